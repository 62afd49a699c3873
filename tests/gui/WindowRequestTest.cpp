/*
 * Drives whole validation requests through the window with scripted methods in the MethodTable,
 * and checks what the user sees before, during and after a run. A method runs on a worker thread
 * and gets a ValidationRequest; to look at widgets it hands a callback to `OnWindowThread`, while
 * `PressAndWait` starts the run from the test and waits for its end. Message boxes are answered by
 * a MessageBoxAnswerer, which has to exist before the box comes up. Further tests cover the
 * message texts and errors that escape a handler or a method.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>
#include <string>

#include "QtPrinters.h"
#include "FileNameEdit.h"
#include "Form_Kartelo.h"
#include "ModalAnswer.h"
#include "Shown.h"
#include "WindowRun.h"

namespace zv {
namespace {

using test::OnWindowThread;
using test::PressAndWait;
using test::Shown;

// `enabled` starts as true, so a test expecting false also notices when the state was never read.
struct ButtonState {
    QString caption;
    bool enabled = true;
};

// Reads widgets, so a method has to call it through `OnWindowThread`.
ButtonState ButtonOf(const TForm_Kartelo& w) { return {Shown(w.b_Walidatuj->text()), w.b_Walidatuj->isEnabled()}; }

// Soft checks throughout, so one call reports everything that is off. The box may miss the centre
// by 2 pixels in all: 1 across and 1 down passes, 2 across and 1 down does not.
void ExpectOneOkButtonCentredAndModal(const test::SeenBox& box) {
    EXPECT_TRUE(box.plainText);
    EXPECT_EQ(box.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(box.defaultButton, QStringLiteral("OK"));
    EXPECT_EQ(box.escapeButton, QStringLiteral("OK"));
    EXPECT_TRUE(box.modal);
    EXPECT_LE((box.frame.center() - box.available.center()).manhattanLength(), 2);
}

TEST(ValidateButton, PressRunsTheSelectedMethodWithTheButtonBusyAndShowsItsMessage) {
    int runs = 0;
    ButtonState whileBusy;
    std::string fileSeen;
    // Filled in once the window exists: the table with the lambda has to be ready before the
    // constructor takes it, so the lambda reaches the window through this pointer.
    TForm_Kartelo* window = nullptr;
    MethodTable methods;
    methods.Weryfikacja1 = [&](ValidationRequest& form) {
        ++runs;
        fileSeen = form.Fields.JvFilenameEdit_XML;
        form.SetButtonCaption("Wczytywanie pliku XML ...");
        form.SetButtonEnabled(false);
        form.View.ProcessMessages();
        // Second caption in one run; `whileBusy` must show this one and not the first.
        form.SetButtonCaption("Weryfikacja f(MsOle) XML ...");
        // Written to the run's own fields, not to the edit; the text has to be in the window's
        // edit after the run.
        form.Fields.ed_NameSpace = "http://crd.gov.pl/wzor/2023/06/29/12648/";
        form.View.Repaint();
        OnWindowThread(*window, [&] {
            whileBusy = ButtonOf(*window);
            // A second press while busy must not start a second request.
            QTest::mouseClick(window->b_Walidatuj, Qt::LeftButton);
            // The click meets a disabled button; the direct call goes past that and reaches the
            // handler itself, so `runs` stays at 1 only if the handler turns it down too.
            window->b_WalidatujClick();
        });
        form.RestoreIdle();
        // Holds three kinds of line break: \r\n, \r and \n each have to come out as a single \n,
        // which makes four lines.
        form.View.ShowMessage("Plik XML jest zgodny ze schematem XSD.\r\nLinia: 1\rKolumna: 2\nKoniec");
        return true;
    };
    TForm_Kartelo w{methods};
    window = &w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Weryfikacja1 belongs to xsd_1; the window starts with xsd_2, so the selection has to change
    // first.
    QTest::mouseClick(w.xsd_1, Qt::LeftButton);
    QTest::keyClicks(w.JvFilenameEdit_XML, QStringLiteral("/dane/jpk.xml"));

    test::MessageBoxAnswerer user(Qt::Key_Escape);
    ButtonState whileShown;
    user.onShown = [&](const test::SeenBox&) { whileShown = ButtonOf(w); };
    PressAndWait(w);

    EXPECT_EQ(runs, 1);
    EXPECT_EQ(fileSeen, "/dane/jpk.xml");
    EXPECT_EQ(whileBusy.caption, QStringLiteral("Weryfikacja f(MsOle) XML ..."));
    EXPECT_FALSE(whileBusy.enabled);
    ASSERT_EQ(user.seen.size(), 1u);
    const test::SeenBox& box = user.seen[0];
    EXPECT_EQ(box.title, QStringLiteral("zvSondrex"));
    EXPECT_EQ(box.text, QStringLiteral("Plik XML jest zgodny ze schematem XSD.\nLinia: 1\nKolumna: 2\nKoniec"));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    ExpectOneOkButtonCentredAndModal(box);
    // The method made the button idle before its message; the window lets
    // it be pressed once the run's worker has ended.
    EXPECT_EQ(whileShown.caption, QStringLiteral("Walidatuj"));
    EXPECT_EQ(w.ed_NameSpace->text(), QStringLiteral("http://crd.gov.pl/wzor/2023/06/29/12648/"));
    EXPECT_EQ(Shown(w.b_Walidatuj->text()), QStringLiteral("Walidatuj"));
    EXPECT_TRUE(w.b_Walidatuj->isEnabled());
}

TEST(ValidateButton, WhatChangesInTheWindowDuringARunDoesNotReachTheRun) {
    // Two snapshots of the run's fields, one on each side of the tampering; equal ones show that
    // the run works on its own copy and not on the widgets.
    FormState before;
    FormState after;
    bool lockedWhileRunning = false;
    TForm_Kartelo* window = nullptr;
    MethodTable methods;
    methods.Weryfikacja2 = [&](ValidationRequest& form) {
        before = form.Fields;
        OnWindowThread(*window, [&] {
            TForm_Kartelo& w = *window;
            lockedWhileRunning = !w.JvFilenameEdit_XML->isEnabled() && !w.ed_NameSpace->isEnabled() &&
                                 !w.fn_ShematXSD->isEnabled() && !w.cbh_GetFromXML->isEnabled() &&
                                 !w.chb_noDek->isEnabled() && !w.xsd_1->isEnabled() && !w.xsd_2->isEnabled() &&
                                 !w.xsd_3->isEnabled() && !w.JvFilenameEdit_XML->BrowseButton()->isEnabled();
            // Typing and clicking reach nothing; even a change made behind
            // the user's back stays out of the run.
            QTest::keyClicks(w.ed_NameSpace, QStringLiteral("urn:wpisany"));
            QTest::mouseClick(w.chb_noDek, Qt::LeftButton);
            // `setText` and `setChecked` work on disabled widgets too, unlike typing and clicking,
            // so these changes do land in the window. The run's fields have to stay as they were,
            // and the window has to show them again afterwards.
            w.JvFilenameEdit_XML->setText(QStringLiteral("/inny/plik.xml"));
            w.xsd_3->setChecked(true);
        });
        after = form.Fields;
        return false;
    };
    TForm_Kartelo w{methods};
    window = &w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.JvFilenameEdit_XML->setText(QStringLiteral("/dane/jpk.xml"));
    w.ed_NameSpace->setText(QStringLiteral("urn:stary"));
    PressAndWait(w);

    EXPECT_TRUE(lockedWhileRunning);
    EXPECT_EQ(after.JvFilenameEdit_XML, "/dane/jpk.xml");
    EXPECT_EQ(after.ed_NameSpace, "urn:stary");
    EXPECT_FALSE(after.chb_noDek);
    EXPECT_TRUE(after.xsd_2);
    EXPECT_FALSE(after.xsd_3);
    EXPECT_EQ(before.JvFilenameEdit_XML, after.JvFilenameEdit_XML);
    // After the run the window shows the run's fields, every control usable.
    EXPECT_EQ(w.JvFilenameEdit_XML->text(), QStringLiteral("/dane/jpk.xml"));
    EXPECT_EQ(w.ed_NameSpace->text(), QStringLiteral("urn:stary"));
    EXPECT_TRUE(w.xsd_2->isChecked());
    for (QWidget* control : {static_cast<QWidget*>(w.JvFilenameEdit_XML), static_cast<QWidget*>(w.ed_NameSpace),
                             static_cast<QWidget*>(w.fn_ShematXSD), static_cast<QWidget*>(w.cbh_GetFromXML),
                             static_cast<QWidget*>(w.chb_noDek), static_cast<QWidget*>(w.xsd_1),
                             static_cast<QWidget*>(w.xsd_2), static_cast<QWidget*>(w.xsd_3)})
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
}

TEST(ValidateButton, EnterOrSpaceOnTheFocusedButtonPressesIt) {
    int runs = 0;
    MethodTable methods;
    methods.Weryfikacja2 = [&](ValidationRequest&) { return ++runs > 0; };
    TForm_Kartelo w{methods};
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.b_Walidatuj->setFocus();
    // Each key needs an idle window: a press during a run starts nothing.
    QTest::keyClick(w.b_Walidatuj, Qt::Key_Return);
    ASSERT_TRUE(test::WaitIdle(w));
    QTest::keyClick(w.b_Walidatuj, Qt::Key_Space);
    ASSERT_TRUE(test::WaitIdle(w));
    EXPECT_EQ(runs, 2);
    // Enter in an edit presses nothing.
    QTest::keyClick(w.ed_NameSpace, Qt::Key_Return);
    EXPECT_EQ(runs, 2);
}

TEST(ValidateButton, NoSelectedMethodChangesNothing) {
    bool ran = false;
    // All three share one flag, so it stays false only if none of them ran; `ran = true` is an
    // assignment whose value is returned.
    MethodTable methods{[&](ValidationRequest&) { return ran = true; }, [&](ValidationRequest&) { return ran = true; },
                        [&](ValidationRequest&) { return ran = true; }};
    TForm_Kartelo w{methods};
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // As a settings file may leave it: no method selected.
    w.Fields().xsd_2 = false;
    w.ShowFields();
    EXPECT_FALSE(w.xsd_1->isChecked() || w.xsd_2->isChecked() || w.xsd_3->isChecked());
    test::MessageBoxAnswerer user;
    PressAndWait(w);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(user.seen.empty());
    EXPECT_EQ(Shown(w.b_Walidatuj->text()), QStringLiteral("Walidatuj"));
}

TEST(MessageDialogs, ShowTheLogicsTextsWithTheirCaptionIconAndOneOkButton) {
    TForm_Kartelo w{MethodTable{}};
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Each entry calls the window directly, without a run. The texts mix line breaks, letters
    // outside ASCII and markup characters; the last text must come out as typed, with its angle
    // brackets visible.
    const struct {
        const char* name;
        std::function<void()> show;
        QString title;
        QString text;
        QMessageBox::Icon icon;
    } cases[] = {
        {"plain message", [&] { w.ShowMessage("Błąd:\r\nLinia 3\rx\ny"); }, QStringLiteral("zvSondrex"),
         QStringLiteral("Błąd:\nLinia 3\nx\ny"), QMessageBox::NoIcon},
        {"message box, no icon", [&] { w.MessageBox("Ostrzeżenie", "Weryfikacja", MB_NOICON); },
         QStringLiteral("Weryfikacja"), QStringLiteral("Ostrzeżenie"), QMessageBox::NoIcon},
        {"message box, error icon", [&] { w.MessageBox("Nie można\r\nutworzyć", "MSXML6", MB_ICONERROR); },
         QStringLiteral("MSXML6"), QStringLiteral("Nie można\nutworzyć"), QMessageBox::Critical},
        {"default error display", [&] { w.ShowDefaultError("Brak pliku."); }, QStringLiteral("zvSondrex"),
         QStringLiteral("Brak pliku."), QMessageBox::Critical},
        {"a text that looks like markup", [&] { w.ShowMessage("Element '<b>Kwota</b>' & nic więcej"); },
         QStringLiteral("zvSondrex"), QStringLiteral("Element '<b>Kwota</b>' & nic więcej"), QMessageBox::NoIcon},
    };
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (key == Qt::Key_Escape ? ", closed by Esc" : ", closed by Enter"));
            // Created before `show`, which blocks until the box is closed; a fresh one for each
            // case keeps `seen` at one entry.
            test::MessageBoxAnswerer user(key);
            c.show();  // returns only once the box was closed
            ASSERT_EQ(user.seen.size(), 1u);
            EXPECT_EQ(user.seen[0].title, c.title);
            EXPECT_EQ(user.seen[0].text, c.text);
            EXPECT_EQ(user.seen[0].icon, c.icon);
            ExpectOneOkButtonCentredAndModal(user.seen[0]);
        }
    }
}

// An object whose handler fails, as any of ours might.
class FailingHandler : public QObject {
public:
    // User throws, User + 1 counts, and other events take the normal way. The count shows that
    // events still reach the object after the throw.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("Odmowa dostępu do pliku");
        if (e->type() == QEvent::User + 1) ++delivered;
        return QObject::event(e);
    }
    int delivered = 0;
};

TEST(DefaultErrorDisplay, AnErrorEscapingAHandlerIsShownAndTheProgramGoesOn) {
    {
        SCOPED_TRACE("an event handler");
        FailingHandler handler;
        test::MessageBoxAnswerer user;
        QEvent failing(QEvent::User);
        // `sendEvent` delivers at once, within this call: the exception is caught and its box
        // answered before the next line. The thrown text has no full stop, while the shown one has
        // to end with one.
        QCoreApplication::sendEvent(&handler, &failing);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].title, QStringLiteral("zvSondrex"));
        EXPECT_EQ(user.seen[0].text, QStringLiteral("Odmowa dostępu do pliku."));
        EXPECT_EQ(user.seen[0].icon, QMessageBox::Critical);
        QEvent next(static_cast<QEvent::Type>(QEvent::User + 1));
        QCoreApplication::sendEvent(&handler, &next);
        EXPECT_EQ(handler.delivered, 1);
    }

    // Thrown from inside a run instead of an event handler. The int stands for anything not
    // derived from std::exception: there is no `what()` to show, so a general sentence is
    // expected.
    const struct {
        const char* name;
        std::function<void()> raise;
        QString shown;
    } cases[] = {
        {"an error from a method", [] { throw std::runtime_error("Serwer nie odpowiada"); },
         QStringLiteral("Serwer nie odpowiada.")},
        {"an error carrying no text", [] { throw 42; }, QStringLiteral("Nieoczekiwany błąd.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MethodTable methods;
        methods.Weryfikacja2 = [&](ValidationRequest& form) -> bool {
            form.SetButtonCaption("Wczytywanie pliku XML ...");
            form.SetButtonEnabled(false);
            // Throws in both cases, so the method ends with the button still busy and never calls
            // `RestoreIdle`. The idle button checked below has to come from outside the method.
            c.raise();
            return true;
        };
        TForm_Kartelo w{methods};
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        test::MessageBoxAnswerer user;
        PressAndWait(w);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].title, QStringLiteral("zvSondrex"));
        EXPECT_EQ(user.seen[0].text, c.shown);
        EXPECT_EQ(user.seen[0].icon, QMessageBox::Critical);
        EXPECT_EQ(Shown(w.b_Walidatuj->text()), QStringLiteral("Walidatuj"));
        EXPECT_TRUE(w.b_Walidatuj->isEnabled());
    }
}

// The preparation itself, driven from the window: the fields it clears and
// fills show in the edits, and the button is busy while it loads.
TEST(ValidateButton, RealPreparationFillsTheWindowsFieldsFromTheDocument) {
    ButtonState whileLoading;
    QString namespaceShown;
    // Written by the run and read by the test after `PressAndWait`; the second press overwrites
    // it, so it tells about the latest run.
    bool prepared = false;
    TForm_Kartelo* window = nullptr;
    MethodTable methods;
    methods.Weryfikacja2 = [&](ValidationRequest& form) {
        prepared = form.PrepareDocument();
        // Still in the run: the fields the preparation filled show already.
        OnWindowThread(*window, [&] {
            whileLoading = ButtonOf(*window);
            namespaceShown = window->ed_NameSpace->text();
        });
        // Restored by hand on success alone; after a failed preparation the button has to be idle
        // without this call.
        if (prepared) form.RestoreIdle();
        return prepared;
    };
    TForm_Kartelo w{methods};
    window = &w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.JvFilenameEdit_XML->setText(QStringLiteral(ZV_TEST_DATA "/gui/deklaracja-bez-schematu.xml"));
    // The old namespace and schema are there to be replaced: both have to come from the document
    // afterwards.
    w.ed_NameSpace->setText(QStringLiteral("urn:stary"));
    w.fn_ShematXSD->setText(QStringLiteral("/stary/schemat"));

    test::MessageBoxAnswerer user;
    PressAndWait(w);

    EXPECT_TRUE(prepared);
    EXPECT_TRUE(user.seen.empty());
    EXPECT_EQ(whileLoading.caption, QStringLiteral("Wczytywanie pliku XML ..."));
    EXPECT_FALSE(whileLoading.enabled);
    EXPECT_EQ(namespaceShown, QStringLiteral("http://crd.gov.pl/wzor/2023/06/29/12648/"));
    EXPECT_EQ(w.ed_NameSpace->text(), QStringLiteral("http://crd.gov.pl/wzor/2023/06/29/12648/"));
    // Here the schema's address is the namespace with schemat.xsd added at the end.
    EXPECT_EQ(w.fn_ShematXSD->text(), QStringLiteral("http://crd.gov.pl/wzor/2023/06/29/12648/schemat.xsd"));
    EXPECT_EQ(Shown(w.b_Walidatuj->text()), QStringLiteral("Walidatuj"));
    EXPECT_TRUE(w.b_Walidatuj->isEnabled());

    // A file that is not there: the preparation's own message, cleared
    // fields, and the button idle again.
    w.JvFilenameEdit_XML->setText(QStringLiteral(ZV_TEST_DATA "/gui/nie-ma-takiego-pliku.xml"));
    // `user` is the same as in the first press, which left `seen` empty, so the one box counted
    // here belongs to the missing file.
    PressAndWait(w);
    EXPECT_FALSE(prepared);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].title, QStringLiteral("zvSondrex"));
    EXPECT_TRUE(user.seen[0].text.startsWith(QStringLiteral("Błąd wczytania pliku XML:\n"))) << user.seen[0].text.toStdString();
    EXPECT_TRUE(w.ed_NameSpace->text().isEmpty());
    EXPECT_TRUE(w.fn_ShematXSD->text().isEmpty());
    EXPECT_EQ(Shown(w.b_Walidatuj->text()), QStringLiteral("Walidatuj"));
    EXPECT_TRUE(w.b_Walidatuj->isEnabled());
}

}  // namespace
}  // namespace zv
