#pragma once
#include <string_view>
#include <vector>

namespace zv::forms {

// How a form is named to the user.
enum class Family {
    Jpk,        // a JPK ledger or file: "JPK_VAT (3), wzór z 2017-11-13"
    EInvoice,   // a KSeF e-invoice: "e-Faktura FA (3)"
    Declaration // an e-declaration: "PCC-3 (6)"
};

// One published form: its namespace (where its schema lives as
// namespace + "schemat.xsd"), the `kodSystemowy` and `wersjaSchemy` its
// KodFormularza element must carry, and the date of the publication.
struct KnownForm {
    std::string_view namespaceUri;  // "http://jpk.mf.gov.pl/wzor/2017/11/13/1113/"
    std::string_view name;          // kodSystemowy: "JPK_VAT (3)"
    std::string_view schemaVersion; // wersjaSchemy: "1-1" (empty: not recorded)
    std::string_view published;     // "2017-11-13"
    Family family;
};

// Every form this program knows by its namespace, oldest publication first.
const std::vector<KnownForm>& KnownForms();

// The form published under `namespaceUri` exactly as written, or nullptr.
const KnownForm* FormOfNamespace(std::string_view namespaceUri);

// The form whose schema lives at `address` (namespace + "schemat.xsd",
// over http or https), or nullptr: a type library or an unknown schema.
const KnownForm* FormOfSchemaAddress(std::string_view address);

}  // namespace zv::forms
