/*
 * Identifies the document from the path in the fields, and leaves out the form line when there is
 * no identification or when an unknown form has neither a name nor a resemblance.
 */
#include "LastLines.h"

#include "forms/DocumentHead.h"

namespace zv::cli {

void ShowLastLines(ConsoleView& view, const FormState& fields, std::optional<bool> result) {
    if (const auto form = forms::IdentifyDocument(fields.JvFilenameEdit_XML);
        form && (form->known || !form->resembles.empty() || !form->name.empty()))
        view.ShowForm(*form);
    view.ShowFields(fields, result);
}

}  // namespace zv::cli
