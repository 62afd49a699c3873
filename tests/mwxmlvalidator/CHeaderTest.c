/* The library's header is real C: this file is compiled as C11 and calls
 * the library the way a C program would. Exits non-zero on a failure. */
#include "mwxmlvalidator/mwXmlValidator.h"

#include <stdio.h>
#include <string.h>

/* Counted by CHECK and turned into the exit code at the end of main. */
static int failures = 0;

/* Notes the failure and goes on, so later checks and the frees still run. The do-while makes the
   macro a single statement that takes a semicolon, even in an if without braces. */
#define CHECK(condition)                                              \
    do {                                                              \
        if (!(condition)) {                                           \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                               \
        }                                                             \
    } while (0)

/* A null-terminated UTF-16 copy of a UTF-8 text, as an automation string. */
static zvAutoString Wide(const char* utf8) { return zvAutoStringAllocUtf8(utf8, strlen(utf8)); }

/* Reaches both callbacks through the control's Context pointer. */
struct Counts {
    int errors;
    int reads;
    long long firstLine;
};

static void OnError(void* context, int64_t line, int64_t column, int64_t offset, const char* path, const char* reason) {
    struct Counts* counts = (struct Counts*)context;
    /* The old count is compared, so only the first error stores its line. */
    if (counts->errors++ == 0) counts->firstLine = (long long)line;
    (void)column;
    (void)offset;
    (void)path;
    (void)reason;
}

static void OnProgress(void* context, uint64_t bytesRead, uint64_t bytesTotal) {
    ((struct Counts*)context)->reads++;
    (void)bytesRead;
    (void)bytesTotal;
}

int main(void) {
    const char* data = ZV_TEST_DATA "/mwxmlvalidator/";
    char xml[1024], schema[1024];
    snprintf(xml, sizeof xml, "%sinvalid-quantity-three-decimals.xml", data);
    snprintf(schema, sizeof schema, "%sorder.xsd", data);

    zvAutoString xmlPath = Wide(xml);
    zvAutoString schemaPath = Wide(schema);
    /* Starts zeroed, with null strings. After the call the caller owns ErrorMessage and SourceUri
       and frees both, whatever the status. */
    TValidationResult result = {0, 0, 0, NULL, NULL};
    int32_t returned = ValidateFilePath(xmlPath, schemaPath, &result);
    CHECK(returned == MWXV_INVALID);
    CHECK(result.StatusCode == MWXV_INVALID);
    CHECK(result.LineNumer == 5);
    CHECK(result.LinePosition == 62);
    CHECK(zvAutoStringLength(result.ErrorMessage) > 0);
    CHECK(zvAutoStringLength(result.SourceUri) > 0);
    zvAutoStringFree(result.ErrorMessage);
    zvAutoStringFree(result.SourceUri);

    /* An empty schema path, as opposed to a null one, is refused with a status of its own. */
    static const zvChar16 empty[] = {0};
    TValidationResult second = {0, 0, 0, NULL, NULL};
    ValidateFilePath(xmlPath, empty, &second);
    CHECK(second.StatusCode == MWXV_BAD_ARGUMENT);
    zvAutoStringFree(second.ErrorMessage);
    zvAutoStringFree(second.SourceUri);

    /* The controlled entry point: every error, progress, and a stop. */
    struct Counts counts = {0, 0, 0};
    /* The control keeps this variable's address, so setting it later reaches the library without
       filling the control again. */
    volatile int32_t cancel = 0;
    TValidationControl control;
    /* Members not set below stay null. Size tells the library how much of the structure the caller
       knows. */
    memset(&control, 0, sizeof control);
    control.Size = sizeof control;
    control.Cancel = &cancel;
    control.Context = &counts;
    control.Progress = OnProgress;
    control.Error = OnError;
    TValidationResult third = {0, 0, 0, NULL, NULL};
    CHECK(ValidateFilePathControlled(xmlPath, schemaPath, &third, NULL, &control) == MWXV_INVALID);
    CHECK(third.LineNumer == 5);
    CHECK(counts.errors == 2);
    CHECK(counts.firstLine == 5);
    CHECK(counts.reads > 0);
    zvAutoStringFree(third.ErrorMessage);
    zvAutoStringFree(third.SourceUri);

    /* Already raised when the call begins, so the same invalid document now gives MWXV_CANCELLED
       instead of MWXV_INVALID. */
    cancel = 1;
    TValidationResult fourth = {0, 0, 0, NULL, NULL};
    CHECK(ValidateFilePathControlled(xmlPath, schemaPath, &fourth, NULL, &control) == MWXV_CANCELLED);
    zvAutoStringFree(fourth.ErrorMessage);
    zvAutoStringFree(fourth.SourceUri);

    zvAutoStringFree(xmlPath);
    zvAutoStringFree(schemaPath);
    return failures == 0 ? 0 : 1;
}
