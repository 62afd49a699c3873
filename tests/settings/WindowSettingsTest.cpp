/*
 * Starts the real main window over a settings file in a temporary folder, closes it, starts it
 * again and checks what came back in the window or in the file. ProgramRun joins the window and
 * its WindowSettings for one run, and its end is part of what is tested, so runs are put in blocks
 * that finish before the file is read. app::RememberedSize() is shared by the whole process and
 * outlives a run, which is why tests that depend on it set it first. Tests of positions wait for
 * the window system, because it places windows with a delay.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <memory>
#include <string>
#include <unistd.h>

#include "CreditLine.h"
#include "ErrorListWindow.h"
#include "FileNameEdit.h"
#include "FormStorage.h"
#include "SettingsXml.h"
#include "Form_Kartelo.h"
#include "ModalAnswer.h"
#include "TempFolder.h"
#include "WindowSettings.h"

namespace zv {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// One run of the program: the window with its settings, shown; the run ends
// when the returned pieces are destroyed (settings first, as in the program).
struct ProgramRun {
    // The settings are built on a finished window and before show(), so the stored place and
    // values are in effect when the window appears. The members are declared in this order because
    // that is the order they are initialised in.
    explicit ProgramRun(const std::filesystem::path& file)
        : window(std::make_unique<TForm_Kartelo>(MethodTable{})),
          settings(std::make_unique<app::WindowSettings>(*window, file)) {
        window->show();
    }
    ~ProgramRun() {
        // The settings go while the window they work on still exists. A run that ends without
        // close() depends on this to have its values written.
        settings.reset();
        window.reset();
    }
    std::unique_ptr<TForm_Kartelo> window;
    std::unique_ptr<app::WindowSettings> settings;
};

TEST(WindowSettings, ClosedAndStartedAgainTheWindowComesBackAtItsPlaceWithItsTextsAndStates) {
    TempFolder folder;
    const auto file = settings::SettingsFileIn(folder.Path());
    QSize designSize;
    {
        ProgramRun first(file);
        TForm_Kartelo& w = *first.window;
        // Measured in the first run, because this test changes the place but not the size, and the
        // second run must open with the same one.
        designSize = w.size();
        w.JvFilenameEdit_XML->setText(QStringLiteral("/dane/JPK & VAT <2026>.xml"));
        w.ed_NameSpace->setText(QStringLiteral("http://crd.gov.pl/wzor/2023/06/29/12648/"));
        w.fn_ShematXSD->setText(QStringLiteral("/schematy/Śląsk.xsd"));
        w.cbh_GetFromXML->setChecked(false);
        w.chb_noDek->setChecked(true);
        // Radio buttons exclude each other, so this also releases xsd_2, which the design has
        // checked. The second run has to show both effects.
        w.xsd_3->setChecked(true);
        w.move(120, 80);
        w.close();
    }
    ProgramRun second(file);
    TForm_Kartelo& w = *second.window;
    EXPECT_EQ(w.pos(), QPoint(120, 80));
    EXPECT_EQ(w.size(), designSize);
    EXPECT_EQ(w.JvFilenameEdit_XML->text(), QStringLiteral("/dane/JPK & VAT <2026>.xml"));
    EXPECT_EQ(w.ed_NameSpace->text(), QStringLiteral("http://crd.gov.pl/wzor/2023/06/29/12648/"));
    EXPECT_EQ(w.fn_ShematXSD->text(), QStringLiteral("/schematy/Śląsk.xsd"));
    EXPECT_FALSE(w.cbh_GetFromXML->isChecked());
    EXPECT_TRUE(w.chb_noDek->isChecked());
    EXPECT_FALSE(w.xsd_1->isChecked());
    EXPECT_FALSE(w.xsd_2->isChecked());
    EXPECT_TRUE(w.xsd_3->isChecked());
    // The logic sees what the window shows.
    EXPECT_EQ(w.Fields().fn_ShematXSD, "/schematy/Śląsk.xsd");
    EXPECT_TRUE(w.Fields().xsd_3);
}

TEST(WindowSettings, FirstStartThenCloseWritesTheEntriesInOrderWithTheDesignStates) {
    // An earlier test may have left another size in this shared value, and the last expected entry
    // is ErrorList_Size=820,420.
    app::RememberedSize() = QSize(820, 420);
    TempFolder folder;
    const auto file = settings::SettingsFileIn(folder.Path());
    // The temporary run is destroyed at the end of this statement, so the file is complete when it
    // is parsed below.
    ProgramRun(file).window->close();

    settings::Document written;
    ASSERT_TRUE(settings::Parse(ReadBytes(file), written));
    ASSERT_EQ(written.Root.Children.size(), 1u);
    std::string entries;
    for (const settings::Element& e : written.Root.Children[0].Children) {
        // For these entries only the name is collected, so their presence and order are still
        // checked while their values may vary. "Pos" matches both MinMaxPos and NormPos, with and
        // without a screen size in the name.
        if (e.Name == "Flags" || e.Name == "PixelsPerInch" || e.Name.find("Pos") != std::string::npos) {
            entries += e.Name + " ";  // placement: depends on the screens
        } else {
            entries += e.Name + "=" + e.Text + " ";
        }
    }
    // The entry names carry the size of the whole desktop, all screens together: 1920 by 1080
    // gives MinMaxPos_1920x1080_.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const std::string size = std::to_string(desktop.width()) + "x" + std::to_string(desktop.height());
    EXPECT_EQ(entries, "FormVersion=0 Flags PixelsPerInch MinMaxPos_" + size + "_ MinMaxPos NormPos_" + size +
                           "_ NormPos JvFilenameEdit_XML_Text= ed_NameSpace_Text= fn_ShematXSD_Text= "
                           "cbh_GetFromXML_Checked=TRUE xsd_1_Checked=FALSE xsd_2_Checked=TRUE "
                           "chb_noDek_Checked=FALSE xsd_3_Checked=FALSE ZV=" +
                           settings::Scramble(CreditLine) + " chb_Kontrola_Checked=TRUE ErrorList_Size=820,420 ");
}

// The error list window opens at the size the last one had, run after run; a
// stored size that is no size, or none, leaves the default.
TEST(WindowSettings, TheErrorListsSizeIsKeptForTheNextRun) {
    TempFolder folder;
    const auto file = settings::SettingsFileIn(folder.Path());
    app::RememberedSize() = QSize(820, 420);
    {
        ProgramRun first(file);
        app::RememberedSize() = QSize(1000, 600);
        first.window->close();
    }
    // Puts the default back, as a new process would have it, so 1000 by 600 can only come from the
    // file.
    app::RememberedSize() = QSize(820, 420);
    { ProgramRun second(file); }
    EXPECT_EQ(app::RememberedSize(), QSize(1000, 600));

    // An empty value, a word, a wrong separator and a pair that is well formed but not accepted as
    // a size. The file is written anew in each round because the end of a run stores the size
    // again.
    for (const char* stored : {"", "duzy", "1000x600", "10,10"}) {
        SCOPED_TRACE(stored);
        WriteBytes(file, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n<Configuration>\r\n  <Form1>\r\n"
                         "    <ErrorList_Size>" + std::string(stored) + "</ErrorList_Size>\r\n  </Form1>\r\n</Configuration>\r\n");
        app::RememberedSize() = QSize(820, 420);
        { ProgramRun run(file); }
        EXPECT_EQ(app::RememberedSize(), QSize(820, 420));
    }
}

TEST(WindowSettings, RadioButtonsFromTheFileIncludingNoneChecked) {
    // In the second case two buttons are TRUE and the later one wins, since checking xsd_3
    // releases xsd_1. The last case needs more than unchecking: Qt refuses to uncheck the checked
    // button of an exclusive group, and the design starts with xsd_2 checked.
    const struct {
        const char* entries;
        bool xsd_1, xsd_2, xsd_3;
    } cases[] = {
        {"<xsd_1_Checked>TRUE</xsd_1_Checked><xsd_2_Checked>FALSE</xsd_2_Checked><xsd_3_Checked>FALSE</xsd_3_Checked>",
         true, false, false},
        {"<xsd_1_Checked>TRUE</xsd_1_Checked><xsd_2_Checked>FALSE</xsd_2_Checked><xsd_3_Checked>TRUE</xsd_3_Checked>",
         false, false, true},
        {"<xsd_1_Checked>FALSE</xsd_1_Checked><xsd_2_Checked>FALSE</xsd_2_Checked><xsd_3_Checked>FALSE</xsd_3_Checked>",
         false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        TempFolder folder;
        const auto file = settings::SettingsFileIn(folder.Path());
        WriteBytes(file, std::string("<Configuration><Form1>") + c.entries + "</Form1></Configuration>");
        ProgramRun run(file);
        EXPECT_EQ(run.window->xsd_1->isChecked(), c.xsd_1);
        EXPECT_EQ(run.window->xsd_2->isChecked(), c.xsd_2);
        EXPECT_EQ(run.window->xsd_3->isChecked(), c.xsd_3);
        EXPECT_EQ(run.window->Fields().xsd_2, c.xsd_2);
    }
}

// Where the window system has put the window's frame once it shows it.
QRect ShownFrame(QWidget& window, const QPoint& expected) {
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. The wait
    // below lasts at most two seconds and its result is dropped, so a window in the wrong place is
    // reported by the caller's comparison with its actual frame.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A window manager reports the frame a little after the window appears.
    (void)QTest::qWaitFor([&] { return window.frameGeometry().topLeft() == expected; }, 2000);
    return window.frameGeometry();
}

// Store then apply must be exact: a window that was moved opens where it
// was left, not shifted by its frame (under a window manager that frames
// it, the title bar's height and the border's width).
TEST(WindowSettings, MovedWindowOpensExactlyWhereItWasLeftRunAfterRun) {
    TempFolder folder;
    const auto file = settings::SettingsFileIn(folder.Path());
    const QPoint left(150, 110);
    QRect frame;
    {
        ProgramRun first(file);
        // The window has to be on screen before it is moved, or the window system could still
        // place it itself and undo the move.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(first.window.get()));
        first.window->move(left);
        frame = ShownFrame(*first.window, left);
        ASSERT_EQ(frame.topLeft(), left);
        first.window->close();
    }
    // Two further runs tell a single shift from one that adds up: with a title bar of 30 pixels, a
    // top of 110 would become 140 and then 170. The whole frame is compared, so a change of size
    // shows as well.
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ProgramRun next(file);
        EXPECT_EQ(ShownFrame(*next.window, left), frame);
        next.window->close();
    }
}

TEST(WindowSettings, MaximisedAtCloseOpensAtTheNormalPlaceNotMaximised) {
    TempFolder folder;
    const auto file = settings::SettingsFileIn(folder.Path());
    {
        ProgramRun first(file);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(first.window.get()));
        first.window->move(60, 40);
        // Makes sure the normal place has taken effect before the window is maximised, as this is
        // the place the next run must find.
        ASSERT_EQ(ShownFrame(*first.window, QPoint(60, 40)).topLeft(), QPoint(60, 40));
        first.window->showMaximized();
        // A window manager maximises it a little later.
        (void)QTest::qWaitFor([&] { return first.window->frameGeometry().topLeft() != QPoint(60, 40); }, 2000);
        ASSERT_TRUE(first.window->isMaximized());
        first.window->close();
    }
    ProgramRun second(file);
    EXPECT_FALSE(second.window->isMaximized());
    EXPECT_EQ(ShownFrame(*second.window, QPoint(60, 40)).topLeft(), QPoint(60, 40));
}

TEST(WindowSettings, PlaceOffAllScreensIsIgnoredButTheTextsAreApplied) {
    TempFolder folder;
    const auto file = settings::SettingsFileIn(folder.Path());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // right() is the last column inside the screen, so on a screen 1920 wide that starts at 0 the
    // stored left edge is 1919 + 100 = 2019, out of view unless another screen lies there.
    WriteBytes(file, "<Configuration><Form1><NormPos>" + std::to_string(screen.right() + 100) +
                         ",10,0,0</NormPos><ed_NameSpace_Text>kept</ed_NameSpace_Text></Form1></Configuration>");
    ProgramRun run(file);
    EXPECT_EQ(run.window->pos(), QPoint(TForm_Kartelo::DesignLeft, TForm_Kartelo::DesignTop));
    EXPECT_EQ(run.window->ed_NameSpace->text(), QStringLiteral("kept"));
}

TEST(WindowSettings, UnparsableFileStopsTheStartWithABoxNamingItAndIsLeftAsItIs) {
    TempFolder folder;
    const auto file = settings::SettingsFileIn(folder.Path());
    const std::string broken = "<Configuration>\r\n  <Form1>\r\n    <ed_NameSpace_Text>ns</Form1>\r\n";
    WriteBytes(file, broken);
    {
        // Has to exist before the settings are built: the box is raised while they load the file,
        // and a modal box would otherwise wait for a user.
        test::MessageBoxAnswerer answerer;
        TForm_Kartelo window{MethodTable{}};
        app::WindowSettings settings(window, file);
        EXPECT_FALSE(settings.Usable());
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].title, QStringLiteral("zvSondrex"));
        EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(answerer.seen[0].text.contains(QString::fromStdString(file.string())));
        EXPECT_TRUE(answerer.seen[0].text.contains(QStringLiteral("linia 3, kolumna ")));
        EXPECT_FALSE(window.isVisible());
    }
    // Compared after the block, so the destruction of the settings is covered too: it must not
    // write over a file that could not be read.
    EXPECT_EQ(ReadBytes(file), broken);
}

// An edit holds 32,767 characters unless told otherwise; a stored value
// longer than that must not be cut at the next save.
TEST(WindowSettings, ValueLongerThanAnEditsDefaultLimitSurvivesTheRunWhole) {
    TempFolder folder;
    const auto file = settings::SettingsFileIn(folder.Path());
    // 6 + 40000 + 4 = 40010 characters, well over the limit. The length is checked in the edit and
    // the full text again in the saved file, since a cut could happen on either way.
    const std::string longPath = "/dane/" + std::string(40000, 'x') + ".xml";
    WriteBytes(file, "<Configuration><Form1><JvFilenameEdit_XML_Text>" + longPath +
                         "</JvFilenameEdit_XML_Text></Form1></Configuration>");
    {
        ProgramRun run(file);
        EXPECT_EQ(run.window->JvFilenameEdit_XML->text().size(), static_cast<qsizetype>(longPath.size()));
        run.window->close();
    }
    EXPECT_NE(ReadBytes(file).find("<JvFilenameEdit_XML_Text>" + longPath + "</JvFilenameEdit_XML_Text>"),
              std::string::npos);
}

TEST(WindowSettings, WindowDestroyedWithoutClosingStillStoresItsValues) {
    TempFolder folder;
    const auto file = settings::SettingsFileIn(folder.Path());
    {
        ProgramRun run(file);
        // Nothing calls close() here, so the value can reach the file only through the destruction
        // of the run.
        run.window->ed_NameSpace->setText(QStringLiteral("not closed"));
    }
    EXPECT_NE(ReadBytes(file).find("<ed_NameSpace_Text>not closed</ed_NameSpace_Text>"), std::string::npos);
}

TEST(WindowSettings, CreditLabelShowsTheDesignValueWhateverTheFileStoresUnderZV) {
    TempFolder folder;
    const auto file = settings::SettingsFileIn(folder.Path());
    // The entry is stored scrambled, so the test has to write it that way for ZV() to give the
    // plain text back.
    WriteBytes(file, "<Configuration><Form1><ZV>" + settings::Scramble("from the file") + "</ZV></Form1></Configuration>");
    ProgramRun run(file);
    EXPECT_EQ(run.settings->ZV(), "from the file");
    EXPECT_EQ(run.window->l_zvmirat->text(), QString::fromUtf8(CreditLine));
}

TEST(WindowSettings, SettingsFileIsNextToTheProgramWhateverTheWorkingFolder) {
    TempFolder folder;
    const std::filesystem::path before = std::filesystem::current_path();
    // The path is asked for while the working folder is a foreign one. The old folder is restored
    // before any check, so the process does not stay in a folder that is about to be removed.
    std::filesystem::current_path(folder.Path());
    const std::filesystem::path file = app::ProgramSettingsFile();
    std::filesystem::current_path(before);

    EXPECT_EQ(file.filename(), "ustawienia.xml");
    // /proc/self/exe is Linux's link to the running program. Both sides are made canonical, so
    // links in either path do not matter.
    EXPECT_EQ(std::filesystem::canonical(file.parent_path()),
              std::filesystem::canonical("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace zv
