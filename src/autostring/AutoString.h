/* Automation strings: length-prefixed UTF-16 text that one module allocates
 * and another frees. The program and the validator library both link this
 * library, so a string allocated on one side is freed on the other by the
 * same allocator.
 *
 * Layout of a string of n code units (the pointer points at the first unit):
 *
 *     [uint32 byte length = 2n][n UTF-16 code units][uint16 zero]
 *                               ^ zvAutoString
 *
 * A null pointer reads as the empty string everywhere. */
#ifndef ZV_AUTOSTRING_H
#define ZV_AUTOSTRING_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
typedef char16_t zvChar16;
#else
#include <uchar.h>
typedef char16_t zvChar16;
#endif

#if defined(_WIN32)
#  if defined(ZV_AUTOSTRING_BUILD)
#    define ZV_AUTOSTRING_API __declspec(dllexport)
#  else
#    define ZV_AUTOSTRING_API __declspec(dllimport)
#  endif
#else
#  define ZV_AUTOSTRING_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A pointer to the first code unit of an automation string, or null. */
typedef zvChar16* zvAutoString;

/* Copies `length` code units from `text` (null: that many zero units) into a
 * new string. Null when out of memory or the length does not fit. */
ZV_AUTOSTRING_API zvAutoString zvAutoStringAlloc(const zvChar16* text, size_t length);

/* Converts `bytes` bytes of UTF-8 into a new string; malformed sequences
 * become U+FFFD. Null when out of memory. */
ZV_AUTOSTRING_API zvAutoString zvAutoStringAllocUtf8(const char* utf8, size_t bytes);

/* Frees a string made by this library; null is ignored. */
ZV_AUTOSTRING_API void zvAutoStringFree(zvAutoString text);

/* The number of code units (0 for null). */
ZV_AUTOSTRING_API size_t zvAutoStringLength(const zvChar16* text);

/* The stored length in bytes (0 for null). */
ZV_AUTOSTRING_API uint32_t zvAutoStringByteLength(const zvChar16* text);

/* Writes `units` UTF-16 code units as UTF-8 into `out` (at most `capacity`
 * bytes, no terminator) and returns the number of bytes the whole text
 * needs; lone surrogates become U+FFFD. Pass capacity 0 to measure. */
ZV_AUTOSTRING_API size_t zvUtf16ToUtf8(const zvChar16* units, size_t length, char* out, size_t capacity);

/* Writes `bytes` bytes of UTF-8 as UTF-16 into `out` (at most `capacity`
 * code units, no terminator) and returns the number of code units the whole
 * text needs; malformed sequences become U+FFFD. */
ZV_AUTOSTRING_API size_t zvUtf8ToUtf16(const char* utf8, size_t bytes, zvChar16* out, size_t capacity);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* ZV_AUTOSTRING_H */
