#include "ValidationRequest.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "ErrorText.h"
#include "files/Utf8File.h"

namespace zv {

namespace {

// Whether two names reach one file (which another name for it, a link or a
// relative path, would not tell by its text).
bool SameFile(const std::string& one, const std::string& other) {
    if (one.empty() || other.empty()) return false;
    std::error_code error;
    return std::filesystem::equivalent(files::PathFromUtf8(one), files::PathFromUtf8(other), error) && !error;
}

}  // namespace

ValidationRequest::ValidationRequest(FormState& fields, FormView& view, MethodTable methods)
    : Fields(fields), View(checkedView_), checkedView_(*this, view), methods_(std::move(methods)) {
    // Errors listed as they are found wait for the pending check: a file
    // that turns out malformed would have listed none, read whole first.
    Control.Errors().SetAdmission([this] { return DocumentKnownWellFormed(); });
}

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
    RuleErrorFound = false;
    RulesMade = false;
    rules_.reset();
    if (method == nullptr || !*method) return std::nullopt;

    Control.Reset();
    if (Fields.chb_Kontrola) rules_ = std::make_unique<rules::DocumentRules>(RulesToday);
    RunControl::Scope scope(&Control);
    // Whatever way the method ends, a check still running is stopped and
    // its thread gone before the request ends.
    struct DropCheck {
        std::unique_ptr<xml::WellFormedCheck>& check;
        ~DropCheck() { check.reset(); }
    } dropCheck{documentCheck_};
    try {
        // A malformation the pending check finds comes first: the
        // sequential load would have stopped the request on it before the
        // method's stop or failure could happen.
        try {
            const bool result = (*method)(*this);
            AwaitDocumentCheck();
            ShowSchemaNotes();
            ShowRuleFindings(result || DocumentInvalid);
            return result;
        } catch (const RunCancelled&) {
            AwaitDocumentCheck();
            throw;
        } catch (const std::exception&) {
            AwaitDocumentCheck();
            throw;
        }
    } catch (const LoadFailedLate&) {
        return false;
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

void ValidationRequest::AwaitDocumentCheck() {
    if (!documentCheck_) return;
    const std::unique_ptr<xml::WellFormedCheck> check = std::move(documentCheck_);
    if (SameFile(Control.WholeWellFormed(), checkedFile_)) return;  // dropped unread
    try {
        check->Wait();
    } catch (const xml::XmlLoadError& error) {
        ReportLateLoadFailure(error.what(), error.NotWellFormed());
    } catch (const std::exception& error) {
        ReportLateLoadFailure(error.what(), false);
    }
}

bool ValidationRequest::DocumentKnownWellFormed() {
    if (!documentCheck_ || SameFile(Control.WholeWellFormed(), checkedFile_)) return true;
    try {
        documentCheck_->Wait();  // answers again when the request asks
        return true;
    } catch (...) {
        return false;  // a malformed file, or a stop: reported by the request
    }
}

bool ValidationRequest::DocumentCheckPassed() {
    try {
        AwaitDocumentCheck();
        return true;
    } catch (const LoadFailedLate&) {
        return false;
    }
}

void ValidationRequest::ReportLateLoadFailure(const std::string& text, bool notWellFormed) {
    // Back to the state in which the sequential load failed: the fields as
    // the clearing step left them, no document, the loading caption on the
    // disabled button, the default cursor, and nothing the method found.
    Fields.ed_NameSpace = beforeLoad_.ed_NameSpace;
    Fields.fn_ShematXSD = beforeLoad_.fn_ShematXSD;
    schemaFromDocument_ = beforeLoad_.schemaFromDocument;
    schemaDocumentFolder_ = beforeLoad_.schemaDocumentFolder;
    XMLDocument.Release();
    xsdNode = nullptr;
    Control.Errors().Clear();
    DocumentInvalid = false;
    View.Repaint();
    SetButtonCaption("Wczytywanie pliku XML ...");
    SetButtonEnabled(false);
    if (checkedView_.Cursor() != CR_DEFAULT) View.SetCursor(CR_DEFAULT);
    (void)ReportLoadFailure(text, notWellFormed);
    throw LoadFailedLate{};
}

void ValidationRequest::CheckedView::ShowMessage(const std::string& text) {
    request_.AwaitDocumentCheck();
    window_.ShowMessage(text);
}

void ValidationRequest::CheckedView::MessageBox(const std::string& text, const std::string& caption, int flags) {
    request_.AwaitDocumentCheck();
    window_.MessageBox(text, caption, flags);
}

void ValidationRequest::CheckedView::MessageBoxWithDetails(const std::string& text, const std::string& caption,
                                                           int flags, const std::string& details) {
    request_.AwaitDocumentCheck();
    window_.MessageBoxWithDetails(text, caption, flags, details);
}

void ValidationRequest::CheckedView::ShowDefaultError(const std::string& text) {
    request_.AwaitDocumentCheck();
    window_.ShowDefaultError(text);
}

void ValidationRequest::CheckedView::ShowRuleFindings(const std::vector<rules::Finding>& findings, long long errors,
                                                     long long warnings, long long omitted) {
    request_.AwaitDocumentCheck();
    window_.ShowRuleFindings(findings, errors, warnings, omitted);
}

void ValidationRequest::CheckedView::ShowSchemaNotes(const std::string& text) {
    request_.AwaitDocumentCheck();
    window_.ShowSchemaNotes(text);
}

void ValidationRequest::ShowSchemaNotes() {
    const auto notes = Control.SchemaNotes();
    if (notes.empty()) return;
    std::string text = "Schematy wczytano z pominięciem tego, czemu program nie ufa:";
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // A document read twice (two methods' passes, a second compilation) is told once.
        if (std::find(notes.begin(), notes.begin() + static_cast<std::ptrdiff_t>(i), notes[i]) !=
            notes.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        text += "\r\n" + notes[i].first + ": " + notes[i].second;
    }
    View.ShowSchemaNotes(text);
}

void ValidationRequest::ShowRuleFindings(bool verdict) {
    // Whatever reading took the checks is over by now; one that never began
    // leaves them unfed.
    Control.OfferDocumentEvents(nullptr);
    if (!rules_ || !verdict || !rules_->ReadWhole()) return;
    RulesMade = true;
    if (rules_->ErrorCount() + rules_->WarningCount() == 0) return;
    RuleErrorFound = rules_->AnyError();
    View.ShowRuleFindings(rules_->Findings(), rules_->ErrorCount(), rules_->WarningCount(), rules_->Omitted());
}

void ValidationRequest::CheckedView::ButtonChanged(const std::string& caption, bool enabled) {
    window_.ButtonChanged(caption, enabled);
}

void ValidationRequest::CheckedView::Repaint() { window_.Repaint(); }

void ValidationRequest::CheckedView::ProcessMessages() { window_.ProcessMessages(); }

void ValidationRequest::CheckedView::SetCursor(int cursor) {
    cursor_ = cursor;
    window_.SetCursor(cursor);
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
