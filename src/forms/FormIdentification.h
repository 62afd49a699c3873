#pragma once
#include <string>
#include <string_view>

namespace zv::forms {

// What a document is, told by its namespace and the `kodSystemowy` and
// `wersjaSchemy` of its KodFormularza element.
struct Identification {
    // The namespace is a known form's.
    bool known = false;
    // The form's kodSystemowy ("JPK_VAT (3)"); for an unknown namespace the
    // document's own kodSystemowy, possibly empty.
    std::string name;
    // The form as the user knows it: "JPK_VAT (3), wzór z 2017-11-13",
    // "e-Faktura FA (3)", "PCC-3 (6)"; for an unknown namespace
    // "nieznany wzór".
    std::string display;
    // For an unknown namespace close to a known form's: that form's display
    // text; else empty.
    std::string resembles;
    // Why it resembles that form, or what in the document disagrees with the
    // known form (its kodSystemowy or wersjaSchemy), in Polish; else empty.
    std::string note;

    // One line for the user: the display text, with what it resembles and
    // the note when there are any.
    std::string Text() const;
};

struct KnownForm;

// A known form as the user knows it: "JPK_VAT (3), wzór z 2017-11-13",
// "e-Faktura FA (3)", "PCC-3 (6)".
std::string DisplayText(const KnownForm& form);

// Names the form of a document. `kodSystemowy` and `wersjaSchemy` are the
// attributes of the document's KodFormularza (empty when unknown); they
// only add to what the namespace tells, and name the form an unknown
// namespace resembles.
Identification Identify(std::string_view namespaceUri, std::string_view kodSystemowy = {},
                        std::string_view wersjaSchemy = {});

}  // namespace zv::forms
