/*
 * Maps a document's namespace, or the address of its schema, to the record of a known form. The
 * records sit in one constant table built on first use; both lookups go through it and hand out
 * pointers into it, or nullptr when nothing matches. An address is first cut back to its namespace
 * and then looked up the same way, so the two lookups cannot disagree.
 */
#include "KnownForms.h"

#include <string>

namespace zv::forms {

// The static is built once and never changed, so the pointers the lookups return stay valid until
// the program ends. Names repeat: JPK_V7M (2) stands under two namespaces, so only the namespace
// identifies a record.
const std::vector<KnownForm>& KnownForms() {
    static const std::vector<KnownForm> forms = {
        {"http://jpk.mf.gov.pl/wzor/2016/03/09/03091/", "JPK_KR (1)", "1-0", "2016-03-09", Family::Jpk},
        {"http://jpk.mf.gov.pl/wzor/2016/03/09/03092/", "JPK_WB (1)", "1-0", "2016-03-09", Family::Jpk},
        {"http://jpk.mf.gov.pl/wzor/2016/03/09/03093/", "JPK_MAG (1)", "1-0", "2016-03-09", Family::Jpk},
        {"http://jpk.mf.gov.pl/wzor/2016/03/09/03094/", "JPK_VAT (1)", "1-0", "2016-03-09", Family::Jpk},
        {"http://jpk.mf.gov.pl/wzor/2016/03/09/03095/", "JPK_FA (1)", "1-0", "2016-03-09", Family::Jpk},
        {"http://jpk.mf.gov.pl/wzor/2016/10/26/10261/", "JPK_VAT (2)", "1-0", "2016-10-26", Family::Jpk},
        {"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/", "JPK_VAT (3)", "1-1", "2017-11-13", Family::Jpk},
        {"http://crd.gov.pl/wzor/2020/05/08/9393/", "JPK_V7M (1)", "", "2020-05-08", Family::Jpk},
        {"http://crd.gov.pl/wzor/2020/05/08/9394/", "JPK_V7K (1)", "", "2020-05-08", Family::Jpk},
        {"http://crd.gov.pl/wzor/2021/07/08/07081/", "JPK_V7M (2)", "1-0E", "2021-07-08", Family::Jpk},
        {"http://crd.gov.pl/wzor/2021/07/08/07082/", "JPK_V7K (2)", "1-0E", "2021-07-08", Family::Jpk},
        {"http://crd.gov.pl/wzor/2021/12/27/11148/", "JPK_V7M (2)", "1-0E", "2021-12-27", Family::Jpk},
        {"http://crd.gov.pl/wzor/2021/12/27/11149/", "JPK_V7K (2)", "1-0E", "2021-12-27", Family::Jpk},
        {"http://crd.gov.pl/wzor/2025/06/18/06181/", "JPK_V7M (3)", "1-0E", "2025-06-18", Family::Jpk},
        {"http://crd.gov.pl/wzor/2025/12/19/14089/", "JPK_V7K (3)", "1-0E", "2025-12-19", Family::Jpk},
        {"http://crd.gov.pl/wzor/2025/12/19/14090/", "JPK_V7M (3)", "1-0E", "2025-12-19", Family::Jpk},
        {"http://crd.gov.pl/wzor/2021/11/29/11089/", "FA (1)", "1-0E", "2021-11-29", Family::EInvoice},
        {"http://crd.gov.pl/wzor/2023/06/29/12648/", "FA (2)", "1-0E", "2023-06-29", Family::EInvoice},
        {"http://crd.gov.pl/wzor/2025/06/25/13775/", "FA (3)", "1-0E", "2025-06-25", Family::EInvoice},
        {"http://crd.gov.pl/wzor/2026/03/06/14189/", "FA_RR (1)", "1-1E", "2026-03-06", Family::EInvoice},
        {"http://crd.gov.pl/wzor/2023/12/13/13064/", "PCC-3 (6)", "1-0E", "2023-12-13", Family::Declaration},
    };
    return forms;
}

const KnownForm* FormOfNamespace(std::string_view namespaceUri) {
    for (const KnownForm& form : KnownForms())
        if (form.namespaceUri == namespaceUri) return &form;
    return nullptr;
}

const KnownForm* FormOfSchemaAddress(std::string_view address) {
    constexpr std::string_view file = "schemat.xsd";
    // The length test comes first: for a shorter address the unsigned subtraction would wrap and
    // substr would throw.
    if (address.size() < file.size() || address.substr(address.size() - file.size()) != file) return nullptr;
    std::string namespaceUri(address.substr(0, address.size() - file.size()));
    // The table holds http namespaces, so the fifth character, the s of https, is dropped before
    // the exact comparison.
    if (namespaceUri.rfind("https://", 0) == 0) namespaceUri.erase(4, 1);
    return FormOfNamespace(namespaceUri);
}

}  // namespace zv::forms
