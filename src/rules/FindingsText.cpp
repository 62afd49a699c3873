/*
 * Turns findings and their counts into Polish text for display. FindingsBoxText opens with the
 * sentence from CountsText and adds the first few findings, while FindingsDetails writes out the
 * whole vector it is given; both get each line from FindingLine, so a finding reads the same in
 * either place. The functions share no state.
 */
#include "FindingsText.h"

namespace zv::rules {

namespace {

// Polish plural: 1 błąd, 2-4 błędy (not 12-14), else błędów.
std::string Counted(long long n, const char* one, const char* few, const char* many) {
    const long long tens = n % 100;
    const long long units = n % 10;
    // The 12-14 exception is tested on the last two digits, so 22 takes `few` but 12 and 112 take
    // `many`. Only exactly 1 takes `one`; 21 takes `many`.
    const char* word = n == 1 ? one : (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) ? few : many;
    return std::to_string(n) + " " + word;
}

}  // namespace

std::string CountsText(long long errors, long long warnings) {
    std::string text;
    if (errors > 0) text = Counted(errors, "błąd", "błędy", "błędów");
    if (errors > 0 && warnings > 0) text += " i ";
    if (warnings > 0) text += Counted(warnings, "ostrzeżenie", "ostrzeżenia", "ostrzeżeń");
    return text;
}

std::string FindingLine(const Finding& finding) {
    std::string line = finding.error ? "błąd" : "ostrzeżenie";
    line += " [" + finding.rule + "] ";
    if (!finding.path.empty()) line += finding.path + ", ";
    line += "linia " + std::to_string(finding.line) + ": " + finding.message;
    return line;
}

std::string FindingsBoxText(const std::vector<Finding>& findings, long long errors, long long warnings) {
    std::string text = "Poza schematem: " + CountsText(errors, warnings) + ".";
    const std::size_t shown = findings.size() < kFindingsInBox ? findings.size() : kFindingsInBox;
    for (std::size_t i = 0; i < shown; ++i) text += "\r" + FindingLine(findings[i]);
    // Counted from the totals, not from the vector, which may hold fewer: 1200 errors with 1000
    // kept and 5 shown leave 1195.
    const long long rest = errors + warnings - static_cast<long long>(shown);
    if (rest > 0) text += "\r... i jeszcze " + std::to_string(rest) + " (cała lista w szczegółach).";
    return text;
}

std::string FindingsDetails(const std::vector<Finding>& findings, long long omitted) {
    std::string details;
    for (const Finding& finding : findings) {
        if (!details.empty()) details += "\r";
        details += FindingLine(finding);
    }
    if (omitted > 0) details += "\r... i jeszcze " + std::to_string(omitted) + ".";
    return details;
}

}  // namespace zv::rules
