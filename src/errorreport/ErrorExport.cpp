/*
 * Writes the errors of an ErrorSpill as a CSV table or as numbered text lines. Both writers go
 * through the spill once, split each error into its parts with PlaceOf and write it straight to
 * the stream, so they build no list of their own. The callbacks hand the stream's state back to
 * ForEach.
 */
#include "ErrorExport.h"

#include "ErrorGroups.h"
#include "ErrorPlace.h"

namespace zv::errorreport {

namespace {

// A reason on one line: its own line breaks become blanks.
std::string OneLine(std::string text) {
    // Each character is replaced on its own, so "\r\n" becomes two blanks.
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace

std::string CsvField(const std::string& text) {
    if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside a quoted field is doubled: a"b is written as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

bool WriteCsv(const ErrorSpill& spill, std::ostream& out) {
    out << "\xEF\xBB\xBF"
        << "linia;kolumna;wiersz;element;wartość;przyczyna;ścieżka\r\n";
    spill.ForEach([&](const FoundError& error) {
        const ErrorPlace place = PlaceOf(error);
        out << error.line << ';' << error.column << ';' << CsvField(place.ledgerRow) << ';' << CsvField(place.element)
            << ';' << CsvField(place.value) << ';' << CsvField(place.reason) << ';' << CsvField(error.path) << "\r\n";
        return static_cast<bool>(out);
    });
    // Flushing first brings a failure to write buffered text into the stream's state before it is
    // returned.
    out.flush();
    return static_cast<bool>(out);
}

bool WriteText(const ErrorSpill& spill, std::ostream& out) {
    out << "Znaleziono " << CountOf(spill.Count(), "błąd", "błędy", "błędów") << ".\n";
    std::uint64_t number = 0;
    spill.ForEach([&](const FoundError& error) {
        const ErrorPlace place = PlaceOf(error);
        // Incremented before printing, so the first error is number 1.
        out << ++number << ". linia " << error.line << ", kolumna " << error.column;
        if (!place.ledgerRow.empty()) out << ", " << place.ledgerRow;
        if (!place.element.empty()) out << ", " << place.element;
        if (!place.value.empty()) out << ", wartość " << OneLine(place.value);
        out << ": " << OneLine(place.reason) << "\n";
        return static_cast<bool>(out);
    });
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace zv::errorreport
