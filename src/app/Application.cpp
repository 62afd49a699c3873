#include "Application.h"

#include <exception>

#include "FormView.h"
#include "MessageDialogs.h"
#include "WindowStyle.h"

namespace zv::app {
namespace {

int& ArgumentCount() {
    static int count = 1;
    return count;
}

char** Arguments(char* programName) {
    static char* arguments[] = {programName, nullptr};
    return arguments;
}

// What the default error display shows for an error that carries no text of
// its own (anything not derived from std::exception).
constexpr const char* UnknownErrorText = "Nieoczekiwany błąd";

}  // namespace

Application::Application(char* programName) : QApplication(ArgumentCount(), Arguments(programName)) {
    setApplicationName(QString::fromUtf8(ApplicationTitle));
    setStyle(CreateWindowStyle());
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentError();
        return false;
    }
}

void ShowCurrentError() noexcept {
    // A failure while showing the error must not escape into Qt either.
    try {
        try {
            throw;
        } catch (const std::exception& error) {
            ShowDefaultError(DialogOwner(nullptr), error.what());
        } catch (...) {
            ShowDefaultError(DialogOwner(nullptr), UnknownErrorText);
        }
    } catch (...) {
    }
}

}  // namespace zv::app
