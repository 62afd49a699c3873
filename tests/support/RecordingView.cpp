/*
 * Stands in for the form's window by appending a ViewCall to calls_ for each view call. Records
 * start in Make, which copies the button's state from the FormState at that moment; the query
 * methods filter the list later and return copies. The FormState is held by reference, so it must
 * outlive the view.
 */
#include "RecordingView.h"

namespace zv::test {

ViewCall RecordingView::Make(const std::string& kind) const {
    ViewCall call;
    call.kind = kind;
    call.buttonCaption = fields_.b_Walidatuj_Caption;
    call.buttonEnabled = fields_.b_Walidatuj_Enabled;
    call.cursor = currentCursor;
    return call;
}

void RecordingView::ShowMessage(const std::string& text) {
    ViewCall call = Make("plain");
    call.text = text;
    call.caption = ApplicationTitle;
    calls_.push_back(call);
}

void RecordingView::MessageBox(const std::string& text, const std::string& caption, int flags) {
    ViewCall call = Make("box");
    call.text = text;
    call.caption = caption;
    call.flags = flags;
    calls_.push_back(call);
}

// MessageBox appends exactly one record, so back() is the one that gets the details.
void RecordingView::MessageBoxWithDetails(const std::string& text, const std::string& caption, int flags,
                                         const std::string& details) {
    MessageBox(text, caption, flags);
    calls_.back().details = details;
}

void RecordingView::ShowDefaultError(const std::string& text) {
    ViewCall call = Make("error");
    call.text = text;
    call.caption = ApplicationTitle;
    call.flags = MB_ICONERROR;
    calls_.push_back(call);
}

// The arguments are ignored: the record shows the button as fields_ holds it.
void RecordingView::ButtonChanged(const std::string&, bool) { calls_.push_back(Make("button")); }

void RecordingView::Repaint() { calls_.push_back(Make("repaint")); }

void RecordingView::ProcessMessages() {
    calls_.push_back(Make("process"));
    // Runs after the record is added, so view calls made by the hook come later in the list.
    if (onProcessMessages) onProcessMessages();
}

void RecordingView::SetCursor(int cursor) {
    // Set before Make, which copies currentCursor, so the record carries the new shape.
    currentCursor = cursor;
    calls_.push_back(Make("cursor"));
    if (onSetCursor) onSetCursor(cursor);
}

std::vector<ViewCall> RecordingView::Messages() const {
    std::vector<ViewCall> out;
    for (const auto& call : calls_)
        if (call.IsMessage()) out.push_back(call);
    return out;
}

// A box with caption "A", flags 0 and text "b", shown while the button "C" is disabled, gives
// "box[A]{0}: b @C (disabled)". Details are left out.
std::vector<std::string> RecordingView::MessageLines() const {
    std::vector<std::string> lines;
    for (const auto& call : Messages()) {
        std::string line = call.kind;
        if (call.kind == "box") line += "[" + call.caption + "]{" + std::to_string(call.flags) + "}";
        line += ": " + Escaped(call.text) + " @" + call.buttonCaption;
        if (!call.buttonEnabled) line += " (disabled)";
        lines.push_back(line);
    }
    return lines;
}

std::vector<int> RecordingView::Cursors() const {
    std::vector<int> out;
    for (const auto& call : calls_)
        if (call.kind == "cursor") out.push_back(call.cursor);
    return out;
}

// Works byte by byte; UTF-8 letters pass unchanged, as their multi-byte sequences never contain CR
// or LF bytes.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

}  // namespace zv::test
