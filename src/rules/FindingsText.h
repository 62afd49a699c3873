#pragma once
#include <string>
#include <vector>

#include "Finding.h"

namespace zv::rules {

// The caption of the box that shows the findings.
inline const char* const kFindingsCaption = "Kontrola poza schematem";
// How many findings the box itself lists; the rest are in its details.
constexpr std::size_t kFindingsInBox = 5;

// "2 błędy i 1 ostrzeżenie", with the Polish plural forms.
std::string CountsText(long long errors, long long warnings);
// One finding on a line: "błąd [nip] /Faktura/Podmiot1/..., linia 12: ...".
std::string FindingLine(const Finding& finding);
// The box's text: the counts and the first few findings ("\r" ends a line).
std::string FindingsBoxText(const std::vector<Finding>& findings, long long errors, long long warnings);
// The box's details: every finding kept, one a line, and how many more.
std::string FindingsDetails(const std::vector<Finding>& findings, long long omitted);

}  // namespace zv::rules
