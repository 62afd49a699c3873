/*
 * Adds tool tips to the window's controls and gives the "O programie" box two triggers, a shortcut
 * and an event filter on a label. Both triggers end in ShowAbout, which builds the box anew from
 * AboutText and blocks until it is closed. The helper objects are parented to widgets, so Qt
 * deletes them and nothing here keeps a pointer to them.
 */
#include "WindowHelp.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QShortcut>

#include "Form_Kartelo.h"

namespace zv::app {
namespace {

// Opens "O programie" when the credit label is clicked.
class CreditLabelClick : public QObject {
public:
    // The label is the parent, so the filter is deleted together with the object it watches.
    CreditLabelClick(QLabel* label, QWidget* owner) : QObject(label), owner_(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event type is tested first because the cast to QMouseEvent is valid only for mouse
        // events.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            ShowAbout(owner_);
            // Returning true ends the handling here: the label itself does not receive this
            // release.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* owner_;
};

}  // namespace

QString ProgramVersion() { return QStringLiteral(ZV_VERSION); }

QString AboutText() {
    // The two-string arg() fills %1 and %2 in a single pass, so a percent sign inside the version
    // could not be taken for a marker. qVersion() gives the Qt version loaded at run time.
    return QStringLiteral(
               "zvSondrex %1\n"
               "Sprawdza, czy dokument XML jest zgodny ze schematem XSD.\n\n"
               "Licencje bibliotek, z których korzysta program:\n"
               "Qt %2 – GNU LGPL v3\n"
               "libxml2 – licencja MIT\n"
               "Xerces-C++ – Apache License 2.0\n"
               "libcurl – licencja curl (typu MIT/X)")
        .arg(ProgramVersion(), QString::fromLatin1(qVersion()));
}

void ShowAbout(QWidget* owner) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("O programie"), AboutText(), QMessageBox::Ok, owner);
    // Plain text keeps the "\n" line breaks and stops Qt from guessing whether the text is markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void AddWindowHelp(TForm_Kartelo& w) {
    w.xsd_2->setToolTip(QStringLiteral(
        "Domyślna metoda: walidator strumieniowy (libxml2); czyta nawet bardzo duże pliki JPK."));
    w.xsd_1->setToolTip(QStringLiteral(
        "Ten sam silnik (libxml2) wywoływany przez warstwę automatyzacji, jak dawne MSXML 6.0."));
    w.xsd_3->setToolTip(QStringLiteral(
        "Osobna biblioteka walidująca (Xerces-C++): druga opinia o tym samym pliku."));
    w.cbh_GetFromXML->setToolTip(QStringLiteral(
        "Przy każdym sprawdzeniu czyści oba pola i bierze przestrzeń nazw oraz schemat z pliku XML."));
    w.chb_noDek->setToolTip(QStringLiteral(
        "Przyjmuje także dokument, którego element główny nie jest deklaracją (np. e-fakturę)."));

    w.l_zvmirat->setToolTip(QStringLiteral("O programie (F1)"));
    w.l_zvmirat->installEventFilter(new CreditLabelClick(w.l_zvmirat, &w));
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &w);
    // With the window as context object the connection ends when it is destroyed, so the captured
    // reference is not used afterwards.
    QObject::connect(f1, &QShortcut::activated, &w, [&w] { ShowAbout(&w); });
}

}  // namespace zv::app
