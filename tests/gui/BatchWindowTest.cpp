#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

#include "BatchWindow.h"
#include "ErrorListWindow.h"
#include "FileNameEdit.h"
#include "Form_Kartelo.h"

namespace zv {
namespace {

const QString Folder = QStringLiteral(ZV_TEST_DATA "/batch");

// A stand-in method: a file whose name says "invalid" breaks its schema
// twice; the others are valid.
MethodTable ByName() {
    MethodTable methods;
    methods.Weryfikacja2 = [](ValidationRequest& form) {
        form.Fields.ed_NameSpace = "urn:zv:test";
        // The search is case-sensitive and looks only for the word, so b-invalid.XML fails
        // whatever the case of its extension.
        if (form.Fields.JvFilenameEdit_XML.find("invalid") == std::string::npos) return true;
        form.Control.Errors().Add(FoundError{15, 25, 550, "/Deklaracja/P_10", "wartość '1,5' nie pasuje"});
        form.Control.Errors().Add(FoundError{16, 23, 573, "/Deklaracja/P_11", "wartość '2,5' nie pasuje"});
        // The failed result is told twice, by this flag and by the returned false, next to the two
        // errors that the table must count.
        form.DocumentInvalid = true;
        return false;
    };
    return methods;
}

// Finds the first visible top-level window of type T, or null. Hidden windows are skipped because
// Qt lists them too, so a window closed earlier is not taken for a new one.
template <typename T>
T* TopLevel() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<T*>(window); found != nullptr && found->isVisible()) return found;
    return nullptr;
}

TEST(BatchWindow, SummarisesEveryFileOfAFolderAndOpensEachOnesErrors) {
    app::BatchWindow batch({Folder}, FormState{}, ByName());
    batch.show();
    // The files are checked while the event loop runs, so the test waits, for 20 seconds at most,
    // before it reads the table.
    ASSERT_TRUE(QTest::qWaitFor([&] { return batch.Finished(); }, 20000));
    ASSERT_EQ(batch.Table->rowCount(), 3);
    const QStringList expected[] = {
        {Folder + "/a-valid.xml", "urn:zv:test", "Plik poprawny", "0", "0"},
        {Folder + "/b-invalid.XML", "urn:zv:test", "Plik niepoprawny", "2", "0"},
        {Folder + "/sub/nested.xml", "urn:zv:test", "Plik poprawny", "0", "0"},
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(batch.Table->item(row, column)->text(), expected[row][column]) << row << "," << column;
    EXPECT_EQ(batch.Progress->text(), QStringLiteral("Sprawdzono 3 z 3 plików."));

    // Row 1 is b-invalid.XML, the one file with errors.
    batch.OpenErrorList(1);
    app::ErrorListWindow* list = TopLevel<app::ErrorListWindow>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->Summary->text().contains(QStringLiteral("2 błędy")));
    list->close();
}

// Sends the enter and drop events straight to the widget, with no mouse involved. Both are handled
// before sendEvent returns, so the mime data may live on the stack.
void Drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

TEST(BatchWindow, SeveralFilesOrAFolderDroppedOnTheXmlFieldOpenIt) {
    TForm_Kartelo w{ByName()};
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // One file: its path goes into the field, as ever.
    Drop(w.JvFilenameEdit_XML, {QUrl::fromLocalFile(Folder + "/a-valid.xml")});
    EXPECT_EQ(w.JvFilenameEdit_XML->text(), Folder + "/a-valid.xml");
    EXPECT_EQ(TopLevel<app::BatchWindow>(), nullptr);

    for (const QList<QUrl>& urls : {QList<QUrl>{QUrl::fromLocalFile(Folder)},
                                    QList<QUrl>{QUrl::fromLocalFile(Folder + "/a-valid.xml"),
                                                QUrl::fromLocalFile(Folder + "/b-invalid.XML")}}) {
        Drop(w.JvFilenameEdit_XML, urls);
        app::BatchWindow* batch = TopLevel<app::BatchWindow>();
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(w.JvFilenameEdit_XML->text(), Folder + "/a-valid.xml");
        EXPECT_TRUE(QTest::qWaitFor([&] { return batch->Finished(); }, 20000));
        // A single URL is the folder with its three files; otherwise the two files dropped are the
        // two rows.
        EXPECT_EQ(batch->Table->rowCount(), urls.size() == 1 ? 3 : 2);
        // Closed before the next round, or TopLevel could find this window instead of the new one.
        batch->close();
        QApplication::processEvents();
    }
}

}  // namespace
}  // namespace zv
