#pragma once
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "FormState.h"
#include "FormView.h"

namespace zv::test {

// One thing the logic showed or asked of the window, with the Validate
// button as it stood at that moment.
struct ViewCall {
    std::string kind;  // "plain", "box", "error", "button", "repaint", "process", "cursor"
    std::string text;
    std::string caption;
    int flags = 0;
    int cursor = 0;
    std::string details;  // the error list a box offers, if any
    std::string buttonCaption;
    bool buttonEnabled = true;

    bool IsMessage() const { return kind == "plain" || kind == "box" || kind == "error"; }
};

// A FormView that records every call in order. Messages carry the button's
// caption and enabled state at the moment they were shown, so a test can
// assert a whole request in one table row.
class RecordingView : public FormView {
public:
    explicit RecordingView(const FormState& fields) : fields_(fields) {}

    void ShowMessage(const std::string& text) override;
    void MessageBox(const std::string& text, const std::string& caption, int flags) override;
    void MessageBoxWithDetails(const std::string& text, const std::string& caption, int flags,
                               const std::string& details) override;
    void ShowDefaultError(const std::string& text) override;
    void ButtonChanged(const std::string& caption, bool enabled) override;
    void Repaint() override;
    void ProcessMessages() override;
    void SetCursor(int cursor) override;

    const std::vector<ViewCall>& Calls() const { return calls_; }
    std::vector<ViewCall> Messages() const;

    // Each message as one line: `plain: text`, `box[caption]{flags}: text` or
    // `error: text`, followed by ` @Caption` and ` (disabled)` when the button
    // was disabled. "\r" and "\n" are written as \r and \n.
    std::vector<std::string> MessageLines() const;

    // The cursor shapes set, in order.
    std::vector<int> Cursors() const;

    // Called inside ProcessMessages, to act as the user would meanwhile.
    std::function<void()> onProcessMessages;
    // Called inside SetCursor, after it is recorded.
    std::function<void(int)> onSetCursor;
    int currentCursor = CR_DEFAULT;

private:
    ViewCall Make(const std::string& kind) const;

    const FormState& fields_;
    std::vector<ViewCall> calls_;
};

// Makes "\r" and "\n" visible in assertion messages.
std::string Escaped(const std::string& text);

}  // namespace zv::test
