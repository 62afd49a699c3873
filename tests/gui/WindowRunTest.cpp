#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "FileNameEdit.h"
#include "Form_Kartelo.h"
#include "ModalAnswer.h"
#include "QtPrinters.h"
#include "Shown.h"
#include "WindowRun.h"
#include "WindowSettings.h"

namespace zv {
namespace {

using namespace std::chrono_literals;
using test::Shown;
using test::WaitIdle;

// A method that reads a large document slowly, as the real ones do, until
// the user stops it (or, should the stop be lost, gives up after a while).
bool ReadsUntilStopped(ValidationRequest& form) {
    // Two captions follow each other, and the first test waits for the second one: seeing it on
    // the button shows that changes made while the run is under way still reach the window.
    form.SetButtonCaption("Wczytywanie pliku XML ...");
    form.SetButtonEnabled(false);
    form.View.ProcessMessages();
    form.SetButtonCaption("Weryfikacja f(MsOle) XML ...");
    form.View.Repaint();
    form.View.SetCursor(CR_HOURGLASS);
    constexpr std::uint64_t size = 100000;
    // With steps of 50 out of 100000 and 2 ms between them, a full pass needs 2000 steps and at
    // least 4 seconds, long enough for a test to see the bar move more than once.
    form.Control.StartPass(size);
    // 30 s is longer than WaitIdle's default of 20 s, so after a lost stop the waiting test fails
    // before the method gives up. A steady clock keeps the limit independent of changes to the
    // system time.
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    // The amount is capped one below the size, so the pass is never reported as complete however
    // long the loop turns: 99950 + 50 would be 100000 and becomes 99999.
    for (std::uint64_t read = 0; std::chrono::steady_clock::now() < giveUp; read = std::min(read + 50, size - 1)) {
        form.Control.ReportRead(read);
        // Leaves the method by an exception once a stop has been asked for. Checked on each turn,
        // so a stop is noticed after about one sleep.
        form.Control.ThrowIfCancelled();
        std::this_thread::sleep_for(2ms);
    }
    // Reached only when the time is up. The text differs from the stop notice, so a run that ended
    // by itself cannot pass for a stopped one in the message checks.
    form.View.SetCursor(CR_DEFAULT);
    form.RestoreIdle();
    form.View.ShowMessage("Nikt nie przerwał.");
    return false;
}

// All three slots hold the same method, so the tests using this table do not depend on which
// validator is selected.
MethodTable SlowMethods() {
    MethodTable methods;
    methods.Weryfikacja1 = ReadsUntilStopped;
    methods.Weryfikacja2 = ReadsUntilStopped;
    methods.Weryfikacja3 = ReadsUntilStopped;
    return methods;
}

// The controls that a run disables and afterwards returns to their earlier state. b_Walidatuj is
// not listed, because the tests check its state and its caption separately.
std::vector<QWidget*> LockedControls(TForm_Kartelo& w) {
    return {w.JvFilenameEdit_XML, w.ed_NameSpace, w.fn_ShematXSD, w.cbh_GetFromXML,
            w.xsd_1,              w.xsd_2,        w.xsd_3,        w.chb_noDek};
}

// A failed ASSERT returns from this function only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
// to end the test as well. The window has to be active, because QApplication::focusWidget() is
// null while no window of the program has the focus.
void ShowActive(TForm_Kartelo& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Each way of stopping goes through the whole sequence on a window of its own: locked controls,
// moving progress, a resize, the stop, and then the idle state put back.
TEST(LongRun, WindowAnswersShowsGrowingProgressAndPrzerwijOrEscapeStopsIt) {
    const struct {
        const char* name;
        std::function<void(TForm_Kartelo&)> stop;
    } ways[] = {
        {"Przerwij clicked", [](TForm_Kartelo& w) { QTest::mouseClick(w.b_Przerwij, Qt::LeftButton); }},
        {"Escape pressed", [](TForm_Kartelo& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        TForm_Kartelo w{SlowMethods()};
        ASSERT_NO_FATAL_FAILURE(ShowActive(w));
        w.resize(w.minimumSize());  // the run's row must fit the narrowest window too
        w.chb_noDek->setEnabled(false);  // comes back as it was: disabled
        // The focus starts away from b_Walidatuj, while the last check of the loop expects to find
        // it there.
        w.fn_ShematXSD->setFocus();
        // Created anew for each way, so the single message expected below belongs to this run
        // alone.
        test::MessageBoxAnswerer user;

        QTest::mouseClick(w.b_Walidatuj, Qt::LeftButton);
        // The click has returned while the method works.
        ASSERT_TRUE(w.Running());
        // Polled, because the method works on another thread and its caption reaches the button
        // only while this thread handles events.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(w.b_Walidatuj->text()) == "Weryfikacja f(MsOle) XML ..."; }));
        EXPECT_TRUE(w.pb_Postep->isVisible());
        EXPECT_TRUE(w.b_Przerwij->isVisible());
        EXPECT_TRUE(w.b_Przerwij->isEnabled());
        EXPECT_FALSE(w.b_Walidatuj->isEnabled());
        // The method sets the cursor after the caption, so it may not have arrived yet and gets a
        // wait of its own.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.cursor().shape() == Qt::WaitCursor; }));
        for (QWidget* control : LockedControls(w)) EXPECT_FALSE(control->isEnabled());
        // The united rectangle is the smallest one around all three widgets, so one `contains`
        // checks that none of them sticks out. The two `intersects` checks then make sure that
        // neighbours do not overlap.
        const QRect row = w.b_Walidatuj->geometry().united(w.pb_Postep->geometry()).united(w.b_Przerwij->geometry());
        EXPECT_TRUE(w.Client->rect().contains(row));
        EXPECT_FALSE(w.b_Walidatuj->geometry().intersects(w.pb_Postep->geometry()));
        EXPECT_FALSE(w.pb_Postep->geometry().intersects(w.b_Przerwij->geometry()));
        // The caption needs 8 pixels to spare even at the minimum width: text 180 pixels wide
        // calls for a button of at least 188.
        EXPECT_LE(w.b_Walidatuj->fontMetrics().horizontalAdvance(QStringLiteral("Weryfikacja f(MsOle) XML ...")) + 8,
                  w.b_Walidatuj->width());

        // The window answers: the progress grows, and a resize lays the
        // row out again at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.pb_Postep->value() > 0; }));
        // A value above zero shows only that progress has begun; it is kept so that a later,
        // higher one proves the bar is still moving.
        const int first = w.pb_Postep->value();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.pb_Postep->value() > first; }));
        w.resize(w.width() + 60, w.height());
        QCoreApplication::processEvents();
        // QRect::right() is the last column inside the rectangle, so a margin of 8 pixels gives
        // width - 9: in a Client 400 wide the button ends at column 391, leaving 392 to 399 free.
        EXPECT_EQ(w.b_Przerwij->geometry().right(), w.Client->width() - 9);
        // The run must still be going here, or the stop below would be tried on an idle window.
        EXPECT_TRUE(w.Running());

        way.stop(w);
        ASSERT_TRUE(WaitIdle(w));
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].title, QStringLiteral("zvSondrex"));
        EXPECT_EQ(user.seen[0].text, QStringLiteral("Weryfikacja przerwana."));

        EXPECT_FALSE(w.pb_Postep->isVisible());
        EXPECT_FALSE(w.b_Przerwij->isVisible());
        // text() also holds the '&' of the Alt letter, so the caption is compared as Shown gives
        // it.
        EXPECT_EQ(Shown(w.b_Walidatuj->text()), QStringLiteral("Walidatuj"));
        EXPECT_TRUE(w.b_Walidatuj->isEnabled());
        // With the bar and b_Przerwij hidden, the button takes the whole row again, 8 pixels in
        // from either side: a Client 400 wide gives it 384.
        EXPECT_EQ(w.b_Walidatuj->geometry(), QRect(8, 191, w.Client->width() - 16, 33));
        EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
        for (QWidget* control : LockedControls(w))
            EXPECT_EQ(control->isEnabled(), control != w.chb_noDek) << control->metaObject()->className();
        // The focus comes back there once the window is active again.
        EXPECT_EQ(w.focusWidget(), w.b_Walidatuj);
    }
}

// Started from the keyboard, the run disables the very button that has the focus, so Qt may pass
// the focus on to b_Przerwij. A second Space or Return must not click it there.
TEST(LongRun, PressingTheValidateKeyAgainDoesNotStopTheRun) {
    TForm_Kartelo w{SlowMethods()};
    ASSERT_NO_FATAL_FAILURE(ShowActive(w));
    test::MessageBoxAnswerer user;
    w.b_Walidatuj->setFocus();
    QTest::keyClick(w.b_Walidatuj, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.pb_Postep->value() > 0; }));
    // The keys go to whatever holds the focus now, as a user's would, or to the window itself when
    // nothing holds it.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused != nullptr ? focused : static_cast<QWidget*>(&w), key);
    }
    // A stop would take effect a little after the key, so the run gets 300 ms in which to end
    // before it is found still working.
    QTest::qWait(300);
    EXPECT_TRUE(w.Running());
    EXPECT_TRUE(user.seen.empty());
    // Shows that the run above was not just deaf to keys: the keyboard can still stop it on
    // purpose.
    QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);  // Przerwij's own letter
    ASSERT_TRUE(WaitIdle(w));
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, QStringLiteral("Weryfikacja przerwana."));
}

// A close during a run acts as a stop but without the usual notice, and the fields typed before it
// must still reach the settings file.
TEST(LongRun, ClosingTheWindowStopsTheRunShowsNothingMoreAndWritesTheSettings) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("ustawienia.xml"));
    // Both objects are on the heap so that the test can end them one at a time, the settings
    // before the window they were made for.
    auto window = std::make_unique<TForm_Kartelo>(SlowMethods());
    auto settings = std::make_unique<app::WindowSettings>(*window, QFile::encodeName(file).toStdString());
    TForm_Kartelo& w = *window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The slow method opens no file, so this path need not exist; it is just a text to find again
    // in the settings.
    w.JvFilenameEdit_XML->setText(QStringLiteral("/dane/jpk-duzy.xml"));
    test::MessageBoxAnswerer user;

    QTest::mouseClick(w.b_Walidatuj, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.pb_Postep->value() > 0; }));
    w.close();
    ASSERT_TRUE(WaitIdle(w));
    // The run may be over before the window is hidden, so the hiding is waited for separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }));
    EXPECT_TRUE(user.seen.empty());

    settings.reset();  // as the program's end does
    window.reset();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("/dane/jpk-duzy.xml"));
}

// Leaving the inner block destroys the window in mid-run. `ended` is read right after it with no
// further wait, so it is true only if the destructor returned after the method had finished.
TEST(LongRun, DestroyingTheWindowDuringARunStopsItAndWaitsForIt) {
    std::atomic<bool> ended{false};
    MethodTable methods;
    methods.Weryfikacja2 = [&](ValidationRequest& form) {
        // A destructor sets the mark, so it is set also when ThrowIfCancelled leaves by an
        // exception, where a line after the call would be skipped. The flag is atomic because the
        // method's thread writes it and the test's thread reads it.
        struct Mark {
            std::atomic<bool>& ended;
            ~Mark() { ended = true; }
        } mark{ended};
        return ReadsUntilStopped(form);
    };
    {
        TForm_Kartelo w{methods};
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.b_Walidatuj, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.pb_Postep->value() > 0; }));
    }
    EXPECT_TRUE(ended);
}

TEST(Keyboard, AltLettersAreUniqueMoveToTheirControlsAndAreNeverTyped) {
    int runs = 0;
    MethodTable methods;
    // Only this slot is filled, so xsd_2 has to be selected before Alt+W; the shortcuts tried
    // earlier may have left another validator chosen.
    methods.Weryfikacja2 = [&](ValidationRequest& form) {
        ++runs;
        form.View.ShowMessage("Plik XML jest zgodny ze schematem XSD.");
        return true;
    };
    TForm_Kartelo w{methods};
    ASSERT_NO_FATAL_FAILURE(ShowActive(w));

    // The set keeps a repeated letter once: two captions sharing one letter would leave 9 entries
    // for 10 captions and fail the size check.
    QSet<QString> letters;
    const QString captions[] = {w.Label2->text(),        w.ed_NameSpace_Label->text(), w.Label1->text(),
                                w.b_Walidatuj->text(),   w.b_Przerwij->text(),         w.cbh_GetFromXML->text(),
                                w.xsd_2->text(),         w.xsd_1->text(),              w.xsd_3->text(),
                                w.chb_noDek->text()};
    for (const QString& caption : captions) {
        SCOPED_TRACE(caption.toStdString());
        // A caption without an '&' letter gives an empty sequence. It has to be refused here,
        // since a single empty entry would count as one more distinct letter.
        const QKeySequence letter = QKeySequence::mnemonic(caption);
        ASSERT_FALSE(letter.isEmpty());
        letters.insert(letter.toString());
    }
    EXPECT_EQ(letters.size(), static_cast<int>(std::size(captions)));

    // `focused` must hold the focus after the letter, and `effect` is what the press must have
    // changed. The edit fields change nothing, so theirs is true at once. The entry for
    // cbh_GetFromXML expects it off, and so relies on the box starting checked.
    const struct {
        Qt::Key key;
        QWidget* focused;
        std::function<bool()> effect;
    } shortcuts[] = {
        {Qt::Key_N, w.ed_NameSpace, [] { return true; }},
        {Qt::Key_S, w.fn_ShematXSD, [] { return true; }},
        {Qt::Key_P, w.JvFilenameEdit_XML, [] { return true; }},
        {Qt::Key_X, w.xsd_1, [&] { return w.xsd_1->isChecked(); }},
        {Qt::Key_V, w.xsd_3, [&] { return w.xsd_3->isChecked(); }},
        {Qt::Key_I, w.xsd_2, [&] { return w.xsd_2->isChecked(); }},
        {Qt::Key_D, w.chb_noDek, [&] { return w.chb_noDek->isChecked(); }},
        {Qt::Key_O, w.cbh_GetFromXML, [&] { return !w.cbh_GetFromXML->isChecked(); }},
    };
    for (const auto& s : shortcuts) {
        SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
        // Sent to the current holder of the focus, so each letter is tried from the control that
        // the one before it reached, edit fields included.
        QTest::keyClick(QApplication::focusWidget(), s.key, Qt::AltModifier);
        QTest::qWait(20);  // a check box's Alt letter clicks it with a short animation
        EXPECT_EQ(QApplication::focusWidget(), s.focused);
        EXPECT_TRUE(QTest::qWaitFor(s.effect, 1000));
    }

    // A letter with Alt that is no shortcut types nothing.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(w.JvFilenameEdit_XML), w.ed_NameSpace,
                            static_cast<QLineEdit*>(w.fn_ShematXSD)}) {
        edit->setText(QStringLiteral("abc"));
        edit->setFocus();
        // The text "q" is sent along with the key, so the field has a letter it could insert. The
        // plain "z" after it proves that the field still takes typing: "abcz" means that only the
        // Alt letter was dropped.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Q, QStringLiteral("q"), Qt::AltModifier);
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Z, QStringLiteral("z"), Qt::NoModifier);
        EXPECT_EQ(edit->text(), QStringLiteral("abcz"));
    }

    // Alt+W validates; after the verdict the focus is on "Walidatuj", ready
    // for the next press, wherever it was before.
    w.xsd_2->setChecked(true);
    w.ed_NameSpace->setFocus();
    test::MessageBoxAnswerer user;
    QTest::keyClick(w.ed_NameSpace, Qt::Key_W, Qt::AltModifier);
    // Both conditions are needed: the window is also idle before the run begins, so !Running()
    // alone could end the wait too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1 && !w.Running(); }));
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(w.focusWidget(), w.b_Walidatuj);
    QTest::keyClick(w.b_Walidatuj, Qt::Key_Space);
    ASSERT_TRUE(WaitIdle(w));
    EXPECT_EQ(runs, 2);
}

// Reads the names through QAccessible, the interface that assistive tools use. An empty
// MethodTable is enough, because nothing is run.
TEST(Accessibility, EveryFieldAndButtonHasAName) {
    TForm_Kartelo w{MethodTable{}};
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const struct {
        QWidget* widget;
        QString name;
    } named[] = {
        {w.JvFilenameEdit_XML, QStringLiteral("Plik XML")},
        {w.JvFilenameEdit_XML->BrowseButton(), QStringLiteral("Wybierz plik XML")},
        {w.ed_NameSpace, QStringLiteral("NameSpace")},
        {w.fn_ShematXSD, QStringLiteral("Schemat XSD")},
        {w.fn_ShematXSD->BrowseButton(), QStringLiteral("Wybierz schemat XSD")},
        {w.b_Walidatuj, QStringLiteral("Walidatuj")},
        {w.b_Przerwij, QStringLiteral("Przerwij")},
        {w.pb_Postep, QStringLiteral("Postęp")},
        {w.cbh_GetFromXML, QStringLiteral("Pobierz NameSpace i Schemat XSD z pliku XML")},
        {w.xsd_2, QStringLiteral("IXMLDOM")},
        {w.xsd_1, QStringLiteral("MSXML6")},
        {w.xsd_3, QStringLiteral("Validate.dll")},
        {w.chb_noDek, QStringLiteral("inny niż deklaracje")},
    };
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w);
    // A widget without an accessible interface gives null, so the test has to stop here before
    // using the pointer.
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("zvKartelo (0.7)"));
    for (const auto& n : named) {
        SCOPED_TRACE(n.name.toStdString());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(n.widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), n.name);
    }
}

TEST(MessageDialogs, ABoxWithDetailsKeepsItsTextAndOffersEveryErrorToSelectAndCopy) {
    // The list arrives with \r\n and the message text with a lone \r; the box must show both as
    // plain \n, as the comparisons below expect.
    const std::string details = "Linia 3, kolumna 7: tns:KodKraju\r\nLinia 9, kolumna 2: tns:P_1";
    MethodTable methods;
    methods.Weryfikacja2 = [&](ValidationRequest& form) {
        form.RestoreIdle();
        form.View.MessageBoxWithDetails("Plik XML niezgodny ze schematem XSD.\rLine: 3", "IXMLDOM", MB_ICONERROR,
                                        details);
        form.View.MessageBoxWithDetails("Bez listy", "IXMLDOM", MB_NOICON, std::string());
        return false;
    };
    TForm_Kartelo w{methods};
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Both boxes are answered with Escape, so the method gets past the first one only if that key
    // closes it.
    test::MessageBoxAnswerer user(Qt::Key_Escape);
    test::PressAndWait(w);

    ASSERT_EQ(user.seen.size(), 2u);
    const test::SeenBox& box = user.seen[0];
    EXPECT_EQ(box.title, QStringLiteral("IXMLDOM"));
    EXPECT_EQ(box.text, QStringLiteral("Plik XML niezgodny ze schematem XSD.\nLine: 3"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    // Reports can contain '<' and '&' from fields and documents, which Qt could otherwise take for
    // rich text.
    EXPECT_TRUE(box.plainText);
    EXPECT_EQ(box.detailedText, QStringLiteral("Linia 3, kolumna 7: tns:KodKraju\nLinia 9, kolumna 2: tns:P_1"));
    EXPECT_TRUE(box.detailsSelectable);
    EXPECT_EQ(box.defaultButton, QStringLiteral("OK"));
    EXPECT_EQ(box.escapeButton, QStringLiteral("OK"));
    // Without details it is the plain message box.
    EXPECT_EQ(user.seen[1].text, QStringLiteral("Bez listy"));
    EXPECT_TRUE(user.seen[1].detailedText.isEmpty());
    // QMessageBox adds a button for showing the details when it has any, so a lone OK confirms
    // that this box was given none.
    EXPECT_EQ(user.seen[1].buttons, QStringList{QStringLiteral("OK")});
}

// The test sets neither the locale nor a translation, so both must be in place before it starts.
// The button texts come from Qt's standard buttons, not from the window.
TEST(Language, QtsOwnDialogsAndButtonsSpeakPolish) {
    EXPECT_EQ(QLocale().language(), QLocale::Polish);
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    EXPECT_EQ(Shown(buttons.button(QDialogButtonBox::Cancel)->text()), QStringLiteral("Anuluj"));
    EXPECT_EQ(Shown(buttons.button(QDialogButtonBox::Yes)->text()), QStringLiteral("Tak"));
}

TEST(CommandLine, AGivenXmlFileGoesOverTheRememberedOne) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("ustawienia.xml"));
    const std::string settingsFile = QFile::encodeName(file).toStdString();
    {
        // The block destroys the settings and then the window, so the first pair is finished with
        // the file before the second pair reads it.
        TForm_Kartelo w{MethodTable{}};
        app::WindowSettings settings(w, settingsFile);
        w.show();
        w.JvFilenameEdit_XML->setText(QStringLiteral("/dane/zapamietany.xml"));
        w.close();
    }
    TForm_Kartelo w{MethodTable{}};
    app::WindowSettings settings(w, settingsFile);
    w.show();  // as the program: the remembered values first
    ASSERT_EQ(w.JvFilenameEdit_XML->text(), QStringLiteral("/dane/zapamietany.xml"));
    // The name passed next is relative, so the current folder decides the full path that the field
    // must show.
    QDir::setCurrent(folder.path());
    w.OpenXmlFile(QStringLiteral("z-menedzera.xml"));
    EXPECT_EQ(w.JvFilenameEdit_XML->text(), QDir::toNativeSeparators(folder.filePath(QStringLiteral("z-menedzera.xml"))));
    // The path is also held in Fields(), which must follow the visible text.
    EXPECT_EQ(w.Fields().JvFilenameEdit_XML, w.JvFilenameEdit_XML->text().toStdString());
}

}  // namespace
}  // namespace zv
