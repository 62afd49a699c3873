#include "Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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
    setDesktopFileName(QStringLiteral("zvsondrex"));
    setStyle(CreateWindowStyle());
    LoadPolishTranslations();
}

bool Application::LoadPolishTranslations() {
    // The window speaks Polish whatever the desktop's language: so do Qt's
    // own dialogs and standard buttons.
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    QLocale::setDefault(polish);
    auto* translator = new QTranslator(this);
    if (!translator->load(polish, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    installTranslator(translator);
    return true;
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
