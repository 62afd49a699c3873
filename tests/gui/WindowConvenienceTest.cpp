// What a user trips over less: Enter in "Plik XML", a progress bar that
// shows work goes on, tool tips and "O programie".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

#include "FileNameEdit.h"
#include "Form_Kartelo.h"
#include "ModalAnswer.h"
#include "WindowHelp.h"
#include "WindowRun.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

// Key presses and focus need an active window, not just a visible one. A failed ASSERT returns
// from this helper but not from the test, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
// stop as well.
void ShowActive(TForm_Kartelo& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Return and the keypad's Enter are separate key codes, and each has to start one run. Waiting for
// idle in between matters, as the second key would otherwise come while the first run still goes
// on. Return in the schema field leaves the count at 2.
TEST(Convenience, EnterInThePlikXmlFieldValidates) {
    int runs = 0;
    MethodTable methods;
    methods.Weryfikacja2 = [&](ValidationRequest&) { return ++runs > 0; };
    TForm_Kartelo w{methods};
    ASSERT_NO_FATAL_FAILURE(ShowActive(w));
    w.JvFilenameEdit_XML->setFocus();

    QTest::keyClick(w.JvFilenameEdit_XML, Qt::Key_Return);
    ASSERT_TRUE(test::WaitIdle(w));
    QTest::keyClick(w.JvFilenameEdit_XML, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(test::WaitIdle(w));
    EXPECT_EQ(runs, 2);
    QTest::keyClick(w.fn_ShematXSD, Qt::Key_Return);
    EXPECT_EQ(runs, 2);
}

// While schemas compile or the network answers, nothing tells a share: the
// bar is busy; once a pass over the document runs, it shows its percentage.
TEST(Convenience, ProgressBarIsBusyWithoutAShareAndShowsThePercentageDuringAPass) {
    // Handshake between the test and the method, which runs on a worker thread: the method holds
    // at each step until the test has checked the bar and raises `stage`. The 20 s limit lets the
    // method end even when a failed ASSERT leaves the test before the last stage.
    std::atomic<int> stage{0};
    const auto waitFor = [&](int wanted) {
        for (auto until = std::chrono::steady_clock::now() + 20s; stage < wanted && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(5ms);
    };
    MethodTable methods;
    methods.Weryfikacja2 = [&](ValidationRequest& form) {
        waitFor(1);  // as a schema download would
        form.Control.StartPass(1000);
        // 420 of 1000 gives the 42% expected below; the report of 1000 of 1000 then has to turn
        // the bar busy again instead of leaving it at 100%.
        form.Control.ReportRead(420);
        waitFor(2);
        form.Control.ReportRead(1000);  // the pass is over; the schema for the next step compiles
        waitFor(3);
        return true;
    };
    TForm_Kartelo w{methods};
    ASSERT_NO_FATAL_FAILURE(ShowActive(w));
    test::MessageBoxAnswerer user;
    QTest::mouseClick(w.b_Walidatuj, Qt::LeftButton);

    QTest::qWait(300);
    EXPECT_TRUE(w.pb_Postep->isVisible());
    // A maximum of 0, with the minimum at 0 too, is how QProgressBar shows itself busy.
    EXPECT_EQ(w.pb_Postep->maximum(), 0);
    stage = 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.pb_Postep->maximum() == 100; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.pb_Postep->value() == 42; }));
    EXPECT_TRUE(w.pb_Postep->isTextVisible());
    EXPECT_EQ(w.pb_Postep->text(), QStringLiteral("42%"));
    stage = 2;
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.pb_Postep->maximum() == 0; }));
    stage = 3;
    ASSERT_TRUE(test::WaitIdle(w));
    EXPECT_FALSE(w.pb_Postep->isVisible());
}

TEST(Convenience, MethodsAndCheckBoxesExplainThemselvesAndF1TellsAboutTheProgram) {
    TForm_Kartelo w{MethodTable{}};
    for (QWidget* control : {static_cast<QWidget*>(w.xsd_1), static_cast<QWidget*>(w.xsd_2),
                             static_cast<QWidget*>(w.xsd_3), static_cast<QWidget*>(w.cbh_GetFromXML),
                             static_cast<QWidget*>(w.chb_noDek)})
        EXPECT_FALSE(control->toolTip().isEmpty()) << control->objectName().toStdString();
    ASSERT_NO_FATAL_FAILURE(ShowActive(w));

    for (const auto& open : {std::function<void()>([&] { QTest::keyClick(&w, Qt::Key_F1); }),
                             std::function<void()>([&] { QTest::mouseClick(w.l_zvmirat, Qt::LeftButton); })}) {
        // A new answerer for each way of opening, so `seen[0]` is the box this one brought up.
        test::MessageBoxAnswerer user;
        open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !user.seen.empty(); }));
        EXPECT_EQ(user.seen[0].title, QStringLiteral("O programie"));
        EXPECT_TRUE(user.seen[0].text.startsWith(QStringLiteral("zvSondrex ") + app::ProgramVersion()));
        for (const char* licence : {"LGPL", "MIT", "Apache License 2.0", "curl"})
            EXPECT_TRUE(user.seen[0].text.contains(QString::fromLatin1(licence))) << licence;
    }
}

}  // namespace
}  // namespace zv
