/*
 * Tests the window that lists a run's errors: its grouped and plain views, filter, copying, saved
 * files, source view and remembered size. The earlier tests build it directly on made-up data of
 * 1500 errors, more than the plain table shows, so they can tell what is cut at a thousand from
 * what covers the whole run. The last two go through the main window instead: a method runs, a
 * message box comes up, and a timer playing the user presses the button that opens the list. Those
 * lists outlive the box and are looked up among the top-level windows afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "DefaultMethods.h"
#include "ErrorListWindow.h"
#include "FileNameEdit.h"
#include "PdfText.h"
#include "WindowRun.h"

namespace zv {
namespace {

const std::string Fixture = std::string(ZV_TEST_DATA) + "/errorreport/mixed-line-ends.xml";

// 1500 errors: a decimal comma in every K_19 of 1499 rows and one more on
// line 5 of the fixture, where "12,50" stands.
app::ErrorListData ManyErrors() {
    app::ErrorListData data;
    data.file = Fixture;
    data.errors = std::make_shared<errorreport::ErrorSpill>();
    // This error differs from the ones in the loop in two ways: its path has no index, and its
    // message repeats the path in front. The list must still show it as "SprzedazWiersz 1" with
    // the bare reason.
    data.errors->Append(FoundError{5, 9, 42, "/a/SprzedazWiersz/K_19", "/a/SprzedazWiersz/K_19: wartość '12,50' nie pasuje do typu TKwotowy"});
    // Rows 2 to 1499 give 1498 errors; with the one above, K_19 has 1499, and the one for Stopka
    // below makes 1500.
    for (int row = 2; row <= 1499; ++row)
        data.errors->Append(FoundError{row + 10, 9, 0, "/a/SprzedazWiersz[" + std::to_string(row) + "]/K_19",
                                       "wartość '" + std::to_string(row) + ",5' nie pasuje do typu TKwotowy"});
    data.errors->Append(FoundError{3000, 2, 0, "/a/Stopka", "/a/Stopka: tekst jest za długi"});
    data.report.method = "IXMLDOM";
    data.report.status = 1;
    return data;
}

// The filter hides rows and does not remove them, so rowCount() alone would not show its effect.
int VisibleRows(const QTableWidget& table) {
    int visible = 0;
    for (int row = 0; row < table.rowCount(); ++row) visible += table.isRowHidden(row) ? 0 : 1;
    return visible;
}

TEST(ErrorListWindow, GroupsByDefaultListsOnDemandAndFilters) {
    app::ErrorListWindow list(ManyErrors());
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_TRUE(list.Summary->text().contains(QStringLiteral("1500 błędów")));

    // Two groups, K_19 and Stopka. The K_19 values differ from row to row ('12,50', '2,5', '3,5'),
    // so the quoted value has to be left out of the reason for 1499 errors to fall into one group.
    ASSERT_EQ(list.Table->rowCount(), 2);
    EXPECT_EQ(list.Table->item(0, 0)->text(), QStringLiteral("1499"));
    EXPECT_EQ(list.Table->item(0, 1)->text(), QStringLiteral("K_19"));
    EXPECT_EQ(list.Table->item(0, 2)->text(), QStringLiteral("wartość nie pasuje do typu TKwotowy"));

    // The table is refilled while the box is being unchecked, so it can be read on the next line
    // without waiting.
    list.Grouped->setChecked(false);
    ASSERT_EQ(list.Table->rowCount(), 1000);  // the table shows the first thousand
    const QStringList first{QStringLiteral("5"), QStringLiteral("9"), QStringLiteral("SprzedazWiersz 1"),
                            QStringLiteral("K_19"), QStringLiteral("12,50"),
                            QStringLiteral("wartość '12,50' nie pasuje do typu TKwotowy")};
    for (int column = 0; column < 6; ++column) EXPECT_EQ(list.Table->item(0, column)->text(), first[column]);
    // Table row 0 is SprzedazWiersz 1, so the last of the thousand rows, 999, is SprzedazWiersz
    // 1000.
    EXPECT_EQ(list.Table->item(999, 2)->text(), QStringLiteral("SprzedazWiersz 1000"));

    QTest::keyClicks(list.Filter, QStringLiteral("SprzedazWiersz 12"));
    EXPECT_EQ(VisibleRows(*list.Table), 1 + 10);  // rows 12 and 120-129; 1200-1299 lie past the table
    list.Filter->clear();
    EXPECT_EQ(VisibleRows(*list.Table), 1000);

    // Copy: the header and the chosen rows, tab-separated.
    list.Table->selectRow(0);
    EXPECT_EQ(list.SelectedText(), QStringLiteral("Linia\tKolumna\tWiersz\tElement\tWartość\tPrzyczyna\n") + first.join('\t') +
                                       QStringLiteral("\n"));
}

TEST(ErrorListWindow, SavesEveryErrorAndTheReport) {
    app::ErrorListWindow list(ManyErrors());
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("bledy.csv"));
    const QString text = folder.filePath(QStringLiteral("bledy.txt"));
    const QString pdf = folder.filePath(QStringLiteral("raport.pdf"));
    ASSERT_TRUE(list.SaveCsv(csv));
    ASSERT_TRUE(list.SaveText(text));
    ASSERT_TRUE(list.SaveReport(pdf));
    QFile csvFile(csv), textFile(text), pdfFile(pdf);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly) && textFile.open(QIODevice::ReadOnly) && pdfFile.open(QIODevice::ReadOnly));
    // Lines end in CR LF and no field holds such a break, so counting them counts records: 1
    // header + 1500 errors = 1501.
    EXPECT_EQ(csvFile.readAll().count("\r\n"), 1501);  // the header and every error, past the first thousand too
    const QByteArray all = textFile.readAll();
    EXPECT_TRUE(all.startsWith("Znaleziono 1500 błędów.\n"));
    // The numbering starts at 1, so the last error carries 1500. The place is given by the
    // element's name, and the path that the message repeats is dropped.
    EXPECT_TRUE(all.contains("1500. linia 3000, kolumna 2, Stopka: tekst jest za długi\n"));
    EXPECT_TRUE(pdfFile.read(5) == "%PDF-");
    // A missing folder is not created; saving reports false.
    EXPECT_FALSE(list.SaveCsv(folder.filePath(QStringLiteral("no/such/folder.csv"))));
}

TEST(ErrorListWindow, ADoubleClickShowsTheFileAroundTheErrorWithThePlaceMarked) {
    app::ErrorListWindow list(ManyErrors());
    list.show();
    list.Grouped->setChecked(false);
    list.ShowSource(0);
    QPlainTextEdit* source = nullptr;
    // The source opens in a window of its own and is known by its object name. The break keeps the
    // hit: without it the next visible window would overwrite the pointer, with null if it has no
    // such child.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && (source = window->findChild<QPlainTextEdit*>(QStringLiteral("source"))) != nullptr) break;
    ASSERT_NE(source, nullptr);
    const QStringList lines = source->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("  1 | line one"));
    EXPECT_EQ(lines[4], QStringLiteral("> 5 |   <K_19>12,50</K_19>"));
    EXPECT_EQ(source->textCursor().block().blockNumber(), 4);
    // The error stands in column 9: two spaces and "<K_19>" take up columns 1 to 8, so 9 is the
    // first character of the value. The 6 characters of "> 5 | " in front bring the cursor to
    // position 14.
    EXPECT_EQ(source->textCursor().positionInBlock(), QStringLiteral("> 5 |   <K_19>").size());
    source->window()->close();
}

TEST(ErrorListWindow, ItsSizeIsKeptForTheNextList) {
    {
        // The inner block destroys the first window before the second is built, so the size has to
        // be stored somewhere outside the window. The second is not shown: it has the size as soon
        // as it is constructed.
        app::ErrorListWindow list(ManyErrors());
        list.show();
        list.resize(900, 500);
    }
    app::ErrorListWindow next(ManyErrors());
    EXPECT_EQ(next.size(), QSize(900, 500));
}

TEST(ErrorListWindow, TheBoxOfARunWithErrorsOpensTheListOfEveryError) {
    MethodTable methods;
    methods.Weryfikacja2 = [](ValidationRequest& form) {
        // The 1200 errors differ only in the row index, so the grouped table must come down to a
        // single row.
        for (int i = 1; i <= 1200; ++i)
            form.Control.Errors().Add(FoundError{i, 1, 0, "/JPK/ZakupWiersz[" + std::to_string(i) + "]/K_43", "wartość 'x' za długa"});
        form.DocumentInvalid = true;
        form.RestoreIdle();
        form.View.MessageBoxWithDetails("Błąd", "IXMLDOM", MB_NOICON, "lista");
        return false;
    };
    TForm_Kartelo w{methods};
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QStringList buttons;
    QTimer user;
    // The message box holds up the run until it is answered, but its event loop still serves
    // timers. The user is therefore played from a tick every 20 ms, which does nothing while no
    // message box is up.
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        // The labels are noted before any button is clicked, since the click may close the box.
        for (QAbstractButton* button : box->buttons()) buttons << button->text();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("&Lista błędów...")) button->click();
    });
    user.start();
    test::PressAndWait(w);
    user.stop();
    // Only the first two labels are compared, because further buttons or another tick on the same
    // box would add more to the list.
    EXPECT_EQ(buttons.mid(0, 2), (QStringList{QStringLiteral("OK"), QStringLiteral("&Lista błędów...")}));
    app::ErrorListWindow* list = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<app::ErrorListWindow*>(window)) list = found;
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->Summary->text().contains(QStringLiteral("1200 błędów"))) << list->Summary->text().toStdString();
    ASSERT_EQ(list->Table->rowCount(), 1);
    EXPECT_EQ(list->Table->item(0, 0)->text(), QStringLiteral("1200"));
    list->close();
}

// The report a list saves tells its own run's checks beyond the schema,
// though the list opens from the verdict's box, before those checks have
// spoken, and later runs have come since.
TEST(ErrorListWindow, ItsReportTellsTheChecksBeyondTheSchemaOfItsOwnRun) {
    // The report can be checked only by turning the PDF back into text, which needs the external
    // pdftotext; without it the test is skipped, not failed.
    if (!test::CanReadPdf()) GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    const std::string rules = std::string(ZV_TEST_DATA) + "/rules/";
    // Expected both for the invalid and for the valid document, since the control sum is checked
    // whatever the schema's verdict.
    const std::string findings = "Sprawdzenia poza schematem błąd jpk-ctrl, linia 47, /tns:JPK/tns:SprzedazCtrl/tns:PodatekNalezny: "
                                 "Suma kontrolna PodatekNalezny = 226,82 zł";
    // The same file runs with the checks and then without them, so a report that took its text
    // from the latest run instead of its own would show the wrong one.
    const struct {
        const char* file;
        bool checks;
        std::vector<std::string> expected;
    } cases[] = {
        // Two schema errors: the list opens from the verdict's box.
        {"jpk-ctrl-invalid.xml", true, {"Werdykt Plik niepoprawny", findings, "błąd jpk-ctrl, linia 60", "Liczba błędów 2"}},
        {"jpk-ctrl-invalid.xml", false, {"Werdykt Plik niepoprawny", "Sprawdzenia poza schematem Nie wykonano. Błędy"}},
        // Valid against the schema: the list opens from the findings' box.
        {"jpk-ctrl.xml", true, {"Werdykt Plik zgodny ze schematem, ale łamie regułę poza schematem", findings, "Liczba błędów 0"}},
    };
    TForm_Kartelo w{DefaultMethods()};
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The user opens the list from the first box that offers it and answers
    // OK to every other.
    bool listOpened = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        for (QAbstractButton* button : box->buttons())
            if (!listOpened && button->text() == QStringLiteral("&Lista błędów...")) {
                // Set before the click, so that a tick arriving while the click is still being
                // handled does not press the button again. The return then keeps the same box from
                // also being answered with its first button.
                listOpened = true;
                button->click();
                return;
            }
        // The first button is OK, as the buttons compared in the test above show.
        box->buttons().front()->click();
    });
    user.start();
    std::vector<app::ErrorListWindow*> lists;
    for (const auto& run : cases) {
        listOpened = false;
        w.JvFilenameEdit_XML->setText(QString::fromStdString(rules + run.file));
        w.chb_Kontrola->setChecked(run.checks);
        test::PressAndWait(w);
        // The lists of earlier runs are still open, so the new one is whichever is not in the
        // vector yet.
        app::ErrorListWindow* opened = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* list = dynamic_cast<app::ErrorListWindow*>(window);
                list != nullptr && std::find(lists.begin(), lists.end(), list) == lists.end())
                opened = list;
        ASSERT_NE(opened, nullptr) << run.file;
        lists.push_back(opened);
    }
    user.stop();

    QTemporaryDir folder;
    // The reports are saved only after the third run has ended. The first list has by then seen
    // two later runs come and go, and its report must still tell its own findings.
    for (std::size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].file) + (cases[i].checks ? " with the checks" : " without the checks"));
        const QString pdf = folder.filePath(QStringLiteral("raport%1.pdf").arg(i));
        ASSERT_TRUE(lists[i]->SaveReport(pdf));
        const std::string text = test::PdfText(pdf.toStdString());
        for (const std::string& expected : cases[i].expected)
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
        lists[i]->close();
    }
}

}  // namespace
}  // namespace zv
