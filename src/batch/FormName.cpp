#include "FormName.h"

#include "forms/DocumentHead.h"

namespace zv::batch {

std::string FormName(const FormState& fields) {
    // The form as the document's head tells it (namespace, kodSystemowy);
    // a document that tells of none is named by its namespace.
    if (const auto form = forms::IdentifyDocument(fields.JvFilenameEdit_XML);
        form && (form->known || !form->resembles.empty() || !form->name.empty()))
        return form->Text();
    return fields.ed_NameSpace;
}

}  // namespace zv::batch
