/*
 * Builds the application's modal message boxes. The plain and error variants only choose caption
 * and icon, then go through ShowMessageBox, which normalises line breaks, blocks until the box
 * closes and only then runs the optional list callback. These are widgets, so calls belong on the
 * GUI thread.
 */
#include "MessageDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTextEdit>

#include "ErrorText.h"
#include "FormView.h"

namespace zv::app {
namespace {

// QMessageBox places itself over its parent; ours stand in the middle of the
// screen, as the system's own message boxes do.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        // The base class sizes and places the box here, so centring has to come after it or would
        // be overridden.
        QMessageBox::showEvent(event);
        QScreen* where = parentWidget() != nullptr ? parentWidget()->screen() : screen();
        if (where == nullptr) where = QGuiApplication::primaryScreen();
        if (where == nullptr) return;
        QRect frame = frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
};

}  // namespace

QString DisplayText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    // Pairs go first: "a\r\nb\rc" becomes "a\nb\nc", whereas replacing lone \r first would turn
    // the pair into two breaks.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QWidget* DialogOwner(QWidget* fallback) {
    // Null when no window of the application is active; the fallback then owns the box.
    QWidget* active = QApplication::activeWindow();
    return active != nullptr ? active : fallback;
}

void ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption, int flags,
                    const std::string& details, const std::function<void()>& openList) {
    CentredMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(caption));
    // Keeps Qt from reading markup in a message as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(DisplayText(text));
    box.setIcon(flags == MB_ICONERROR ? QMessageBox::Critical : QMessageBox::NoIcon);
    // A read-only text area behind the box's own "Show Details" button.
    if (!details.empty()) {
        box.setDetailedText(DisplayText(details));
        // Selectable from the keyboard too, not only with the mouse.
        if (auto* area = box.findChild<QTextEdit*>())
            area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* list = nullptr;
    if (!details.empty() && openList) {
        list = box.addButton(QStringLiteral("&Lista błędów..."), QMessageBox::ActionRole);
        list->setAccessibleName(QStringLiteral("Lista błędów"));
    }
    box.setDefaultButton(ok);
    // Set explicitly because Qt finds no escape button by itself among OK and an ActionRole
    // button, and would ignore Escape.
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    // Any of these buttons ends exec(), so the list opens after the modal box has gone and is not
    // blocked by it.
    if (list != nullptr && box.clickedButton() == list) openList();
}

void ShowPlainMessage(QWidget* owner, const std::string& text) {
    ShowMessageBox(owner, text, ApplicationTitle, MB_NOICON);
}

void ShowDefaultError(QWidget* owner, const std::string& errorText) {
    ShowMessageBox(owner, zv::WithFullStop(errorText), ApplicationTitle, MB_ICONERROR);
}

}  // namespace zv::app
