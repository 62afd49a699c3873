/*
 * Turns the facts of one check into titled sections of label and value lines, and those into plain
 * text. While a check runs, the two Note functions build the list of schema documents;
 * ReportSections later lays that list out with the verdict, findings and grouped errors.
 * ReportText only renders those sections, so wording and order are decided in one place.
 */
#include "ValidationReport.h"

#include <ctime>

#include "Sha256.h"

namespace zv::errorreport {

namespace {

std::string OrDash(const std::string& text) { return text.empty() ? "—" : text; }

// An origin not listed here is shown as it came, and an empty one stays empty.
std::string FromText(const std::string& from) {
    if (from == "shipped") return "kopia dołączona do programu";
    if (from == "cache") return "pamięć podręczna schematów";
    if (from == "network") return "sieć";
    if (from == "catalog") return "katalog XML";
    if (from == "file") return "plik lokalny";
    return from;
}

}  // namespace

// Completes the last entry only if it has the same address and still lacks an origin; otherwise it
// starts a new one. Content then read for A gives one entry, while a second read of A gives
// another. The two notes for a document must therefore arrive next to each other, in either order.
void NoteSchemaRead(std::vector<SchemaSource>& schemas, const std::string& address, const std::string& from) {
    if (!schemas.empty() && schemas.back().address == address && schemas.back().from.empty())
        schemas.back().from = from;
    else
        schemas.push_back({address, from, ""});
}

void NoteSchemaContent(std::vector<SchemaSource>& schemas, const std::string& address, const std::string& bytes) {
    Sha256 digest;
    digest.Update(bytes);
    // The mirror of NoteSchemaRead, filling a missing digest. HexDigest spends the object, so each
    // branch calls it just once.
    if (!schemas.empty() && schemas.back().address == address && schemas.back().sha256.empty())
        schemas.back().sha256 = digest.HexDigest();
    else
        schemas.push_back({address, "", digest.HexDigest()});
}

// Follows the command line's exit statuses; 2 and any unknown number give no verdict.
std::string VerdictText(int status) {
    if (status == 0) return "Plik poprawny";
    if (status == 1) return "Plik niepoprawny";
    if (status == 3) return "Plik zgodny ze schematem, ale łamie regułę poza schematem (zostałby odrzucony albo jest błędny)";
    return "Brak werdyktu";
}

std::vector<ReportSection> ReportSections(const ValidationReport& r) {
    std::vector<ReportSection> sections;
    sections.push_back({"Plik",
                        {{"Nazwa", r.fileName},
                         {"Rozmiar", std::to_string(r.fileSize) + " B"},
                         {"SHA-256", OrDash(r.fileSha256)}}});
    ReportSection form{"Formularz i schemat",
                       {{"Formularz", OrDash(r.form)}, {"Przestrzeń nazw", OrDash(r.nameSpace)}, {"Schemat", OrDash(r.schema)}}};
    // An empty list is explained in words, so it does not read as a check made without a schema.
    if (r.schemas.empty()) form.lines.push_back({"", "Metoda nie podaje, skąd wczytała dokumenty schematu."});
    for (const SchemaSource& source : r.schemas) {
        form.lines.push_back({"Dokument schematu", source.address});
        form.lines.push_back({"  źródło", FromText(source.from)});
        form.lines.push_back({"  SHA-256", OrDash(source.sha256)});
    }
    sections.push_back(std::move(form));
    sections.push_back({"Sprawdzenie",
                        {{"Metoda", OrDash(r.method)}, {"Data i godzina", r.checkedAt}, {"Wersja programu", r.programVersion}}});
    ReportSection verdict{"Werdykt", {{"Werdykt", VerdictText(r.status)}}};
    for (const std::string& message : r.messages) verdict.lines.push_back({"", message});
    sections.push_back(std::move(verdict));
    ReportSection other{"Sprawdzenia poza schematem", {}};
    // Keeps checks that were not made apart from checks that found nothing.
    if (!r.otherChecksMade)
        other.lines.push_back({"", "Nie wykonano."});
    else if (r.otherFindings.empty())
        other.lines.push_back({"", "Bez uwag."});
    for (const std::string& finding : r.otherFindings) other.lines.push_back({"", finding});
    sections.push_back(std::move(other));
    // The total is the report's own count, not a sum over the groups.
    ReportSection errors{"Błędy", {{"Liczba błędów", std::to_string(r.errorCount)}}};
    // Gives for example "K_19: <reason> - 1660 wierszy (pierwszy: linia 11, kolumna 31)", the
    // place being that of the group's first error.
    for (const ErrorGroup& group : r.errorGroups)
        errors.lines.push_back({"", group.Label() + " (pierwszy: linia " + std::to_string(group.first.line) + ", kolumna " +
                                        std::to_string(group.first.column) + ")"});
    sections.push_back(std::move(errors));
    return sections;
}

std::string ReportText(const ValidationReport& report) {
    std::string text = "Raport walidacji pliku XML\n";
    for (const ReportSection& section : ReportSections(report)) {
        text += "\n" + section.title + "\n";
        // A line without a label is printed as bare text, with no colon in front.
        for (const auto& [label, value] : section.lines) text += (label.empty() ? value : label + ": " + value) + "\n";
    }
    return text;
}

std::string LocalDateTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // The Windows function takes its arguments in the opposite order to localtime_r. Both fill the
    // caller's own tm instead of a shared static one.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // The format gives 19 characters and a terminator for a four-digit year, well within 32.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace zv::errorreport
