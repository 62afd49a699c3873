/*
 * Lets a test call code that blocks in a modal message box: a 5 ms timer, served by the event loop
 * that runs behind the box, finds it, copies what it shows into `seen`, runs `onShown` and presses
 * the key. The answerer therefore has to exist before the box opens, in the thread of the widgets.
 */
#include "ModalAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

namespace zv::test {

MessageBoxAnswerer::MessageBoxAnswerer(int key) : key_(key) {
    connect(&timer_, &QTimer::timeout, this, &MessageBoxAnswerer::Poll);
    timer_.start(5);
}

void MessageBoxAnswerer::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || box->property("zvAnswered").toBool()) return;
    // The mark stays on the box, so a later tick that still finds it open neither records nor
    // answers it twice.
    box->setProperty("zvAnswered", true);

    SeenBox shown;
    shown.title = box->windowTitle();
    shown.text = box->text();
    shown.plainText = box->textFormat() == Qt::PlainText;
    shown.icon = box->icon();
    shown.detailedText = box->detailedText();
    if (auto* details = box->findChild<QTextEdit*>()) {
        shown.detailsSelectable = details->isReadOnly() &&
                                  (details->textInteractionFlags() & Qt::TextSelectableByMouse) &&
                                  (details->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    }
    for (QAbstractButton* button : box->buttons()) shown.buttons << button->text();
    if (box->defaultButton() != nullptr) shown.defaultButton = box->defaultButton()->text();
    if (box->escapeButton() != nullptr) shown.escapeButton = box->escapeButton()->text();
    shown.modal = box->isModal();
    shown.frame = box->frameGeometry();
    if (box->screen() != nullptr) shown.available = box->screen()->availableGeometry();
    seen.push_back(shown);
    // Runs with the box still open; the key comes last because it is meant to close it.
    if (onShown) onShown(shown);
    QTest::keyClick(box, static_cast<Qt::Key>(key_));
}

}  // namespace zv::test
