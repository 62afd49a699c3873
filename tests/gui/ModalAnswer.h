#pragma once
#include <QMessageBox>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

namespace zv::test {

// A message box as the user saw it.
struct SeenBox {
    QString title;
    QString text;
    bool plainText = false;  // shown as written, never as markup
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString detailedText;            // the details the box offers, if any
    bool detailsSelectable = false;  // ... in a read-only area to select and copy
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
    bool modal = false;
    QRect frame;       // where it stood
    QRect available;   // the screen's available area
};

// Plays the user in front of modal message boxes: while it lives, every
// message box that comes up is recorded (and `onShown` runs, to look at the
// rest of the application meanwhile) and then closed with `key` pressed on it.
class MessageBoxAnswerer : public QObject {
public:
    explicit MessageBoxAnswerer(int key = Qt::Key_Return);

    std::vector<SeenBox> seen;
    std::function<void(const SeenBox&)> onShown;

private:
    void Poll();

    int key_;
    QTimer timer_;
};

}  // namespace zv::test
