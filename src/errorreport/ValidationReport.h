#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ErrorGroups.h"

namespace zv::errorreport {

// One schema document a check read: its address, where it came from
// ("catalog", "shipped", "cache", "network", "file") and its digest.
struct SchemaSource {
    std::string address;
    std::string from;
    std::string sha256;
};

// A schema document's address and origin, and its bytes, are told apart,
// one after the other; these put both into one entry.
void NoteSchemaRead(std::vector<SchemaSource>& schemas, const std::string& address, const std::string& from);
void NoteSchemaContent(std::vector<SchemaSource>& schemas, const std::string& address, const std::string& bytes);

// What a report kept with a filing says of one check.
struct ValidationReport {
    std::string fileName;
    std::uint64_t fileSize = 0;
    std::string fileSha256;  // empty when the file could not be read
    std::string form;        // the form's name; empty when not known
    std::string nameSpace;
    std::string schema;  // the schema field: path or address
    std::vector<SchemaSource> schemas;
    std::string method;          // "IXMLDOM", "MSXML6", "Validate.dll"
    std::string checkedAt;       // local date and time, "2026-12-15 05:10:02"
    std::string programVersion;  // "0.7"
    int status = 2;              // 0 valid, 1 not valid, 2 no verdict, 3 valid but refused by a rule beyond the schema
    std::vector<std::string> messages;  // what the check showed, in order
    // Checks made beyond the schema, one finding a line; otherChecksMade
    // false when none were made.
    bool otherChecksMade = false;
    std::vector<std::string> otherFindings;
    std::uint64_t errorCount = 0;
    std::vector<ErrorGroup> errorGroups;
};

// A titled part of the report, as label and value lines (an empty label: a
// line of text on its own).
struct ReportSection {
    std::string title;
    std::vector<std::pair<std::string, std::string>> lines;
};

// "Plik poprawny", "Plik niepoprawny", "Brak werdyktu".
std::string VerdictText(int status);

// The report's content, in the order it is printed: the file, the form and
// its schemas, the check, the verdict, the checks beyond the schema, the
// errors grouped.
std::vector<ReportSection> ReportSections(const ValidationReport& report);

// The same as plain text (for a test or a log): the title, then each section.
std::string ReportText(const ValidationReport& report);

// The local date and time now, "YYYY-MM-DD HH:MM:SS".
std::string LocalDateTimeNow();

}  // namespace zv::errorreport
