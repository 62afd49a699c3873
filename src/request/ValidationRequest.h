#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "FormState.h"
#include "FormView.h"
#include "rules/DocumentRules.h"
#include "runcontrol/RunControl.h"
#include "xmldocument/XmlDocument.h"

namespace zv {

class ValidationRequest;

// A validation method: true only when it found the XML file valid.
using ValidationMethod = std::function<bool(ValidationRequest&)>;

struct MethodTable {
    ValidationMethod Weryfikacja1;  // "MSXML6"
    ValidationMethod Weryfikacja2;  // "IXMLDOM"
    ValidationMethod Weryfikacja3;  // "Validate.dll"
};

// The widget-free half of the main window: one press of "Walidatuj" turns
// into one run of the selected method, which works on the window's fields
// and shows what it has to say through the view.
class ValidationRequest {
public:

    ValidationRequest(FormState& fields, FormView& view, MethodTable methods);

    // The Validate button's click: runs the selected method; its result is dropped.
    void b_WalidatujClick();

    // The same dispatch, keeping the method's result: nullopt when no method
    // is selected, an error escaped the method (it has been shown by then) or
    // the run was stopped through Control ("Weryfikacja przerwana.").
    std::optional<bool> RunSelectedMethod();

    // Gives the button back its idle caption "Walidatuj" and enables it.
    void RestoreIdle();

    // How the preparation proves the whole file well-formed.
    enum class Preparation {
        // Reads the whole file before it returns.
        Sequential,
        // Reads up to the document element's start tag and checks the rest
        // on another core while the method goes on. Before the request shows
        // anything, and before it ends, it waits for that check; a file that
        // turns out malformed then ends the request exactly as the
        // sequential load's failure would have, at the same state of the
        // window, and nothing the method found is reported. Only for a
        // method run by RunSelectedMethod (one that goes on after a failed
        // preparation asks DocumentCheckPassed before it shows anything).
        Overlapped,
        // As Overlapped, for a method that reads the whole file itself with
        // libxml2: the check of the rest begins only when the request waits
        // for it, and is dropped unread when the method's reading has found
        // the same file well-formed as a whole (RunControl::WholeWellFormed),
        // which is what the check would have found.
        Fused,
    };

    // Loads the XML file, picks the declaration element and fills the
    // namespace and schema fields. False: the failure has been shown and the
    // button is idle.
    bool PrepareDocument(Preparation preparation = Preparation::Sequential);

    // For a method that goes on after a failed preparation: waits for the
    // pending well-formedness check, if any. False when the file turned out
    // malformed: its load failure has been shown as the sequential
    // preparation's would have, with the fields back as that left them and
    // the button idle, and what the method found so far is dropped.
    bool DocumentCheckPassed();

    // Appends "schemat.xsd" to the schema field when it names no ".xsd" file.
    void CompleteSchemaPath();

    // The schema location a method hands to its validator: the schema
    // field's text, except that a relative path the preparation took from
    // the document (its schema reference or attributes) is the document's
    // own and lies under the document's folder. A relative path the user
    // typed is left to the working folder. Messages show the field's text.
    std::string SchemaLocation() const;

    // The busy caption of a method; the enabled state stays as it is.
    void SetButtonCaption(const std::string& caption);
    void SetButtonEnabled(bool enabled);

    FormState& Fields;
    // The window's view, behind a gate that holds every message until the
    // document's pending well-formedness check (Preparation::Overlapped,
    // Preparation::Fused) has answered.
    FormView& View;

    // True when the last request's checks beyond the schema found an
    // error-level rule broken (and showed it). Reset at the start of every
    // request.
    bool RuleErrorFound = false;
    // True when the last request's checks beyond the schema were made: on,
    // fed by a reading of the whole file and given a verdict to follow (what
    // they found, if anything, was shown). Reset at the start of every
    // request.
    bool RulesMade = false;
    // The date the checks take for today (YYYY-MM-DD); empty: the local date.
    std::string RulesToday;

    // True once the preparation or the method has found the document itself
    // at fault (not well-formed, or breaking the schema). A method's false
    // cannot tell that from a check that could not be made; a headless
    // caller needs to. Reset at the start of every request.
    bool DocumentInvalid = false;

    // Shared with the code doing the work: Cancel stops the run, the
    // progress and the list of every error found are read from it. Reset at
    // the start of every request (its collect-errors choice stays).
    RunControl Control;

    xml::Document XMLDocument;
    // The element whose namespace was taken; only valid within one preparation.
    const xml::Element* xsdNode = nullptr;

private:
    // Hands every call on to the window's view; a message, which the user
    // sees and answers, first waits for the pending check.
    class CheckedView : public FormView {
    public:
        CheckedView(ValidationRequest& request, FormView& window) : request_(request), window_(window) {}
        void ShowSchemaNotes(const std::string& text) override;
        void ShowMessage(const std::string& text) override;
        void MessageBox(const std::string& text, const std::string& caption, int flags) override;
        void MessageBoxWithDetails(const std::string& text, const std::string& caption, int flags,
                                   const std::string& details) override;
        void ShowDefaultError(const std::string& text) override;
        void ShowRuleFindings(const std::vector<rules::Finding>& findings, long long errors, long long warnings,
                              long long omitted) override;
        void ButtonChanged(const std::string& caption, bool enabled) override;
        void Repaint() override;
        void ProcessMessages() override;
        void SetCursor(int cursor) override;

        int Cursor() const { return cursor_; }

    private:
        ValidationRequest& request_;
        FormView& window_;
        int cursor_ = CR_DEFAULT;
    };

    // Thrown once the pending check's failure has been reported: ends the
    // method (with false) without any message of its own. Not a
    // std::exception, so no method's handler takes it for its own failure.
    struct LoadFailedLate {};

    // Waits for the pending check, if any. A malformed file is reported as
    // the preparation's load failure (LoadFailedLate thrown); a stopped check
    // throws RunCancelled.
    void AwaitDocumentCheck();
    // Whether the file is known well-formed as a whole, waiting for the
    // pending check if need be but reporting nothing (any thread of the
    // request's work may ask).
    bool DocumentKnownWellFormed();
    [[noreturn]] void ReportLateLoadFailure(const std::string& text, bool notWellFormed);
    // The preparation's load failure: its message, the button idle.
    bool ReportLoadFailure(const std::string& text, bool notWellFormed);

    // After the method's verdict: what the checks beyond the schema found,
    // when the reading that fed them read the whole file.
    void ShowRuleFindings(bool verdict);
    // After the method: what the schema store passed over to read the
    // schemas (the command line prints each note as it comes instead).
    void ShowSchemaNotes();

    CheckedView checkedView_;
    MethodTable methods_;
    // The checks of the current request; null when they are off.
    std::unique_ptr<rules::DocumentRules> rules_;

    // What a late load failure puts back: the fields as the preparation's
    // clearing step left them, and the schema record as it stood before.
    struct BeforeLoad {
        std::string ed_NameSpace;
        std::string fn_ShematXSD;
        std::string schemaFromDocument;
        std::string schemaDocumentFolder;
    };
    BeforeLoad beforeLoad_;
    std::unique_ptr<xml::WellFormedCheck> documentCheck_;
    std::string checkedFile_;  // the file documentCheck_ reads

    // The schema field's text as the preparation last took it from a
    // document, and that document's folder. Kept while the field still
    // holds that text, so a later run with the fields kept reads it alike.
    std::string schemaFromDocument_;
    std::string schemaDocumentFolder_;
};

}  // namespace zv
