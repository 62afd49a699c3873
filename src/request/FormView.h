#pragma once
#include <string>
#include <vector>

#include "rules/Finding.h"
#include "rules/FindingsText.h"

namespace zv {

// Message box flags, as the window's platform numbers them.
constexpr int MB_NOICON = 0;
constexpr int MB_ICONERROR = 16;

// Window pointer shapes.
constexpr int CR_DEFAULT = 0;
constexpr int CR_HOURGLASS = -11;

// The application title: caption of every plain message and of the default
// error display.
inline const char* const ApplicationTitle = "zvSondrex";

// Everything the validation logic shows or asks of the window. The Qt window
// implements it; tests implement it with a recorder. Texts are UTF-8 and keep
// their exact characters ("\r" included); turning them into line breaks is
// the window's business.
class FormView {
public:
    virtual ~FormView() = default;

    // Modal message with the application title, no icon and one OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // Modal message box with the caller's caption; flags MB_NOICON or MB_ICONERROR.
    virtual void MessageBox(const std::string& text, const std::string& caption, int flags) = 0;
    // MessageBox that also offers `details` (the list of every error found)
    // to open, select and copy. Empty details: exactly MessageBox.
    virtual void MessageBoxWithDetails(const std::string& text, const std::string& caption, int flags,
                                       const std::string& details) {
        (void)details;
        MessageBox(text, caption, flags);
    }
    // What the checks beyond the schema found, after the method's verdict:
    // one box with the counts and the first few, every finding in its
    // details. `omitted`: findings found but not kept.
    virtual void ShowRuleFindings(const std::vector<rules::Finding>& findings, long long errors, long long warnings,
                                  long long omitted) {
        MessageBoxWithDetails(rules::FindingsBoxText(findings, errors, warnings), rules::kFindingsCaption,
                              errors > 0 ? MB_ICONERROR : MB_NOICON, rules::FindingsDetails(findings, omitted));
    }
    // What the schema store passed over to read the request's schemas (a
    // schema cache it does not trust), after the method's verdict: one box
    // with the caption below and a line per schema document.
    virtual void ShowSchemaNotes(const std::string& text) { MessageBox(text, kSchemaNotesCaption, MB_NOICON); }
    static constexpr const char* kSchemaNotesCaption = "Źródła schematów";
    // An error no handler caught: shown with flags MB_ICONERROR and the
    // application title. `text` already follows the full-stop rule.
    virtual void ShowDefaultError(const std::string& text) = 0;

    // The button's state is mirrored in FormState; these tell the window.
    virtual void ButtonChanged(const std::string& caption, bool enabled) = 0;
    // The field texts in FormState may have changed: show them now.
    virtual void Repaint() = 0;
    // Let the window handle what is pending; the user may change fields meanwhile.
    virtual void ProcessMessages() = 0;
    // The main window's own pointer shape: CR_HOURGLASS or CR_DEFAULT.
    virtual void SetCursor(int cursor) = 0;
};

}  // namespace zv
