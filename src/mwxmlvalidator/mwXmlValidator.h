/* mwXmlValidator: checks an XML file against an XSD schema (Xerces-C++).
 *
 * One call, one check: the library keeps nothing between calls, never writes
 * to stdout or stderr and lets no error escape. Calls from several threads
 * take turns; a call made from inside a callback of a running call on the
 * same thread is refused with MWXV_REENTERED. The texts it puts into the
 * result are automation strings (autostring/AutoString.h) that the caller
 * owns and frees with zvAutoStringFree. */
#ifndef MW_XML_VALIDATOR_H
#define MW_XML_VALIDATOR_H

#include <stddef.h>
#include <stdint.h>

#include "autostring/AutoString.h"

#if defined(_WIN32)
#  if defined(MWXV_BUILD)
#    define MWXV_API __declspec(dllexport)
#  else
#    define MWXV_API __declspec(dllimport)
#  endif
#else
#  define MWXV_API __attribute__((visibility("default")))
#endif

/* 32-bit Windows: the system libraries' convention, exported undecorated. */
#if defined(_WIN32) && !defined(_WIN64)
#  define MWXV_CALL __stdcall
#else
#  define MWXV_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* StatusCode values. Positive: the document does not conform. Negative: the
 * check itself could not be done. */
enum {
    MWXV_VALID = 0,
    MWXV_INVALID = 1,          /* the document breaks the schema */
    MWXV_NOT_WELL_FORMED = 2,  /* the document is not well-formed XML */
    MWXV_BAD_ARGUMENT = -1,    /* a null pointer, an empty path */
    MWXV_CANNOT_READ = -2,     /* the XML file cannot be read */
    MWXV_SCHEMA_ERROR = -3,    /* the schema cannot be fetched, read or compiled */
    MWXV_SCHEMA_TOO_LARGE = -4,/* compiling the schema ran out of its time or memory budget */
    MWXV_INTERNAL_ERROR = -5,  /* out of memory or an unexpected failure */
    MWXV_CANCELLED = -6,       /* the caller asked the check to stop */
    MWXV_REENTERED = -7        /* called again on a thread whose check is still running (from one of
                                  its callbacks): refused at once; checks do not nest */
};

/* The verdict of one call. Fields in this order; on 32-bit Windows 4 bytes
 * each, 20 in all. */
typedef struct TValidationResult {
    int32_t StatusCode;        /* always set: 0 valid, else see above */
    int32_t LineNumer;         /* line of the first problem (0 when none applies) */
    int32_t LinePosition;      /* column of the first problem (0 when none applies) */
    zvAutoString ErrorMessage; /* text of the first problem, or null */
    zvAutoString SourceUri;    /* the file or address the problem is in, or null */
} TValidationResult;

#if defined(__cplusplus)
#  define MWXV_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#  define MWXV_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

#if defined(_WIN32) && !defined(_WIN64)
MWXV_STATIC_ASSERT(sizeof(TValidationResult) == 20, "TValidationResult is 20 bytes on 32-bit Windows");
MWXV_STATIC_ASSERT(offsetof(TValidationResult, ErrorMessage) == 12, "ErrorMessage at offset 12");
MWXV_STATIC_ASSERT(offsetof(TValidationResult, SourceUri) == 16, "SourceUri at offset 16");
#else
/* Elsewhere the natural layout: three integers, then the pointers aligned. */
#define MWXV_POINTERS_AT ((12 + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*))
MWXV_STATIC_ASSERT(offsetof(TValidationResult, LineNumer) == 4, "LineNumer at offset 4");
MWXV_STATIC_ASSERT(offsetof(TValidationResult, LinePosition) == 8, "LinePosition at offset 8");
MWXV_STATIC_ASSERT(offsetof(TValidationResult, ErrorMessage) == MWXV_POINTERS_AT, "ErrorMessage after the integers");
MWXV_STATIC_ASSERT(offsetof(TValidationResult, SourceUri) == MWXV_POINTERS_AT + sizeof(void*), "SourceUri follows ErrorMessage");
MWXV_STATIC_ASSERT(sizeof(TValidationResult) == MWXV_POINTERS_AT + 2 * sizeof(void*), "no trailing padding");
#endif

/* Validates the XML file at `xmlPath` against the schema at `schemaPath` (a
 * local path, a file: URL or an http/https address), both null-terminated
 * UTF-16. Sets result->StatusCode on every call and, for the first problem,
 * LineNumer, LinePosition, ErrorMessage and SourceUri; text fields the call
 * does not fill are left as they were (the caller passes them null).
 * Returns the status code. */
MWXV_API int32_t MWXV_CALL ValidateFilePath(const zvChar16* xmlPath, const zvChar16* schemaPath,
                                            TValidationResult* result);

/* The budget of one call; 0 in a field means the default. Compiling the
 * schema stops with MWXV_SCHEMA_TOO_LARGE once it has taken SchemaMilliseconds
 * or holds SchemaBytes of memory; the document check stops once it holds
 * DocumentBytes, besides the buffers of long texts, which are bounded by the
 * document's size instead. */
typedef struct TValidationLimits {
    uint32_t SchemaMilliseconds; /* default 10 000 */
    uint64_t SchemaBytes;        /* default 256 MiB */
    uint64_t DocumentBytes;      /* default 1 GiB */
} TValidationLimits;

/* ValidateFilePath with an explicit budget (`limits` may be null). */
MWXV_API int32_t MWXV_CALL ValidateFilePathWithLimits(const zvChar16* xmlPath, const zvChar16* schemaPath,
                                                      TValidationResult* result, const TValidationLimits* limits);

/* What a caller may follow and steer while one check runs. Every member may
 * be null. Callbacks run on the calling thread, texts are UTF-8 and live
 * only during the callback. */
typedef struct TValidationControl {
    uint32_t Size;                   /* sizeof(TValidationControl), for later growth */
    const volatile int32_t* Cancel;  /* non-zero: stop at the next read or network wait, MWXV_CANCELLED;
                                        raised from any thread, with an atomic store */
    void* Context;                   /* handed to every callback */
    /* The XML file's bytes read so far and its size (0 when unknown). */
    void (*Progress)(void* context, uint64_t bytesRead, uint64_t bytesTotal);
    /* A schema document was read: its address and where it came from
     * ("catalog", "shipped", "cache", "network" or "file"). */
    void (*SchemaRead)(void* context, const char* address, const char* from);
    /* Set: the check goes on after the first validity error and reports
     * every error here, in document order; the result record still holds
     * the first. path is the element's path ("/tns:JPK/tns:K_1[2]"), or "". */
    void (*Error)(void* context, int64_t line, int64_t column, int64_t offset, const char* path,
                  const char* reason);
    /* Before a schema document's SchemaRead: what the schema store passed
     * over to read it (a schema cache folder or entry it does not trust,
     * so the document came from the network), a Polish note. */
    void (*SchemaNote)(void* context, const char* address, const char* note);
} TValidationControl;

/* ValidateFilePathWithLimits that the caller can stop and follow
 * (`limits` and `control` may be null). */
MWXV_API int32_t MWXV_CALL ValidateFilePathControlled(const zvChar16* xmlPath, const zvChar16* schemaPath,
                                                      TValidationResult* result, const TValidationLimits* limits,
                                                      const TValidationControl* control);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* MW_XML_VALIDATOR_H */
