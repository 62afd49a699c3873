#pragma once
#include <functional>
#include <string>

#include <QString>

class QWidget;

namespace zv::app {

// A text of the logic as the dialogs show it: "\r\n", "\r" and "\n" each
// become one line break.
QString DisplayText(const std::string& text);

// The window a modal dialog belongs to: the active window, else `fallback`.
QWidget* DialogOwner(QWidget* fallback);

// Modal message box centred on the screen, word-wrapped, with one default
// "OK" button that Esc also answers; flags MB_NOICON or MB_ICONERROR (the
// error icon). Non-empty `details` (every error found) can be opened below
// the text, to read, select and copy. Returns when it is closed. Tests
// answer it as a user would: the box is QApplication::activeModalWidget()
// while it is shown.
// With `openList` set (and details given), the box also has a button
// "Lista błędów..." that closes it and then calls openList.
void ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption, int flags,
                    const std::string& details = std::string(), const std::function<void()>& openList = {});

// The plain message: a message box with the application title and no icon.
void ShowPlainMessage(QWidget* owner, const std::string& text);

// The default error display: the application title, the error icon and the
// text with the full-stop rule applied.
void ShowDefaultError(QWidget* owner, const std::string& errorText);

}  // namespace zv::app
