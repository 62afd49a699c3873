#pragma once
#include <optional>
#include <ostream>
#include <string>

#include "FormState.h"
#include "FormView.h"
#include "forms/FormIdentification.h"
#include "runcontrol/ErrorList.h"

namespace zv::cli {

// The window's messages written to a stream, in the order they are shown:
// as readable blocks, or as one JSON object per line with every character
// kept. Nothing waits for a user; repaints and pending events do nothing.
class ConsoleView : public FormView {
public:
    ConsoleView(std::ostream& out, bool json) : out_(out), json_(json) {}

    void ShowMessage(const std::string& text) override;
    void MessageBox(const std::string& text, const std::string& caption, int flags) override;
    void ShowDefaultError(const std::string& text) override;
    // Printed as they come (SchemaNote), before the schema's line.
    void ShowSchemaNotes(const std::string&) override {}
    void ButtonChanged(const std::string&, bool) override {}
    void Repaint() override {}
    void ProcessMessages() override {}
    void SetCursor(int) override {}

    // One schema document the run read, and where it came from ("catalog",
    // "shipped", "cache", "network" or "file").
    void SchemaRead(const std::string& address, const std::string& from);
    // What the store passed over to read that schema document (Polish).
    void SchemaNote(const std::string& address, const std::string& note);
    // One schema at hand (--schemas), with the display text of the form it
    // is the schema of (empty: a type library or an unknown schema): the
    // SchemaRead line, with "form":"..." or " (FORM)" added.
    void SchemaListed(const std::string& address, const std::string& from, const std::string& form);

    // One error of the document, as it is found (--all-errors):
    // {"error":{"line":N,"column":N,"offset":N,"path":"...","reason":"..."}}
    // or a readable line.
    void ShowFoundError(const FoundError& error);

    // The form the document is: {"form":{"name":"...","display":"...",
    // "known":true,"resembles":"...","note":"...","text":"..."}} or
    // "form: TEXT".
    void ShowForm(const forms::Identification& form);

    // What the checks beyond the schema found, one finding a line:
    // {"rule":{"id":"...","severity":"error|warning","path":"...","line":N,"column":N,"message":"..."}}
    // or a readable line; findings not kept are counted on a last plain line.
    void ShowRuleFindings(const std::vector<rules::Finding>& findings, long long errors, long long warnings,
                          long long omitted) override;

    // The last lines: the three field texts and the method's result (null
    // when no method ran; only the JSON form shows it).
    void ShowFields(const FormState& fields, std::optional<bool> result);

private:
    void Write(const char* kind, const std::string& caption, std::optional<int> flags, const std::string& text);

    std::ostream& out_;
    bool json_;
};

}  // namespace zv::cli
