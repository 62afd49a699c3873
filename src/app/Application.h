#pragma once
#include <QApplication>

namespace zv::app {

// The application object. It owns the last line of defence of the default
// error display: an exception that leaves an event handler is caught here,
// before Qt could unwind through its own code, and shown; the program goes on.
class Application : public QApplication {
public:
    // Qt sees only the program's name, never its other arguments (the
    // program's own one, an XML file, is main's). Qt's Polish translations
    // are loaded.
    explicit Application(char* programName);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    // False when Qt's Polish translations are not installed; the dialogs
    // then speak Qt's English.
    bool LoadPolishTranslations();
};

// Shows the exception being handled by the default error display (message
// box, application title, error icon, full-stop rule). Call it only inside a
// catch block.
void ShowCurrentError() noexcept;

// Runs one handler of ours; an error it raises goes to the default error
// display. Returns false when it did.
template <typename Handler>
bool RunHandler(Handler&& handler) noexcept {
    try {
        handler();
        return true;
    } catch (...) {
        ShowCurrentError();
        return false;
    }
}

}  // namespace zv::app
