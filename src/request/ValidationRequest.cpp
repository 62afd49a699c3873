#include "ValidationRequest.h"

#include <exception>
#include <utility>

#include "ErrorText.h"

namespace zv {

ValidationRequest::ValidationRequest(FormState& fields, FormView& view, MethodTable methods)
    : Fields(fields), View(view), methods_(std::move(methods)) {}

void ValidationRequest::b_WalidatujClick() { (void)RunSelectedMethod(); }

std::optional<bool> ValidationRequest::RunSelectedMethod() {
    const ValidationMethod* method = nullptr;
    if (Fields.xsd_1)
        method = &methods_.Weryfikacja1;
    else if (Fields.xsd_2)
        method = &methods_.Weryfikacja2;
    else if (Fields.xsd_3)
        method = &methods_.Weryfikacja3;
    DocumentInvalid = false;
    if (method == nullptr || !*method) return std::nullopt;

    Control.Reset();
    RunControl::Scope scope(&Control);
    try {
        return (*method)(*this);
    } catch (const RunCancelled&) {
        View.SetCursor(CR_DEFAULT);
        RestoreIdle();
        View.ShowMessage("Weryfikacja przerwana.");
        return std::nullopt;
    } catch (const std::exception& error) {
        // What a method does not catch is the application's to show; the
        // button must not stay busy after it.
        ShowUnhandledError(View, error);
        RestoreIdle();
        return std::nullopt;
    }
}

void ValidationRequest::RestoreIdle() {
    SetButtonCaption("Walidatuj");
    SetButtonEnabled(true);
    View.ProcessMessages();
}

void ValidationRequest::SetButtonCaption(const std::string& caption) {
    Fields.b_Walidatuj_Caption = caption;
    View.ButtonChanged(Fields.b_Walidatuj_Caption, Fields.b_Walidatuj_Enabled);
}

void ValidationRequest::SetButtonEnabled(bool enabled) {
    Fields.b_Walidatuj_Enabled = enabled;
    View.ButtonChanged(Fields.b_Walidatuj_Caption, Fields.b_Walidatuj_Enabled);
}

}  // namespace zv
