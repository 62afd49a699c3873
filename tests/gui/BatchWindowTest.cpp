/*
 * Drives the summary window for several XML files by the three ways into it: built directly on a
 * folder, opened by a drop on the main window's XML field, and opened from that field's file
 * dialog. A substitute validation method decides by file name, so the expected verdicts need no
 * schema. The window works on after it is shown, so each test waits for Finished() before it reads
 * the table. Windows opened by the program are looked up among the visible top-level ones, which
 * is why each is closed before the next step.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

#include "BatchWindow.h"
#include "QtPrinters.h"
#include "ErrorListWindow.h"
#include "FileNameEdit.h"
#include "Form_Kartelo.h"

namespace zv {
namespace {

// The tests count on exactly three XML files here: a-valid.xml, b-invalid.XML and sub/nested.xml.
// One more would change the expected row counts.
const QString Folder = QStringLiteral(ZV_TEST_DATA "/batch");

// A stand-in method: a file whose name says "invalid" breaks its schema
// twice; the others are valid.
MethodTable ByName() {
    MethodTable methods;
    methods.Weryfikacja2 = [](ValidationRequest& form) {
        form.Fields.ed_NameSpace = "urn:zv:test";
        if (form.Fields.JvFilenameEdit_XML.find("invalid") == std::string::npos) return true;
        // These two errors are the "2" expected in the summary row and the "2 błędy" in the list
        // opened from it.
        form.Control.Errors().Add(FoundError{15, 25, 550, "/Deklaracja/P_10", "wartość '1,5' nie pasuje"});
        form.Control.Errors().Add(FoundError{16, 23, 573, "/Deklaracja/P_11", "wartość '2,5' nie pasuje"});
        form.DocumentInvalid = true;
        return false;
    };
    return methods;
}

// Returns the first visible window of the type, or null. The visibility test passes over windows
// that are closed but not yet destroyed.
template <typename T>
T* TopLevel() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<T*>(window); found != nullptr && found->isVisible()) return found;
    return nullptr;
}

TEST(BatchWindow, SummarisesEveryFileOfAFolderAndOpensEachOnesErrors) {
    app::BatchWindow batch({Folder}, FormState{}, ByName());
    batch.show();
    // qWaitFor keeps the event loop turning while it waits, so the window can go on with its
    // files; a plain sleep would block it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return batch.Finished(); }, 20000));
    ASSERT_EQ(batch.Table->rowCount(), 3);
    // The rows show that subfolders are searched, that the extension matches in either case
    // (.XML), and that the folder's own files come before those of sub.
    const QStringList expected[] = {
        {Folder + "/a-valid.xml", "urn:zv:test", "Plik poprawny", "0", "0"},
        {Folder + "/b-invalid.XML", "urn:zv:test", "Plik niepoprawny", "2", "0"},
        {Folder + "/sub/nested.xml", "urn:zv:test", "Plik poprawny", "0", "0"},
    };
    // The row count asserted above matters here: item() returns null for a row that does not
    // exist.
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

// Plays a drag as the two events a widget gets, the enter first and then the drop. sendEvent
// returns after the target has handled the event, so the data and both events can live on the
// stack.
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

    // The folder is a single URL that stands for three files, the second list is two URLs for two
    // files; hence the row count chosen by urls.size() below.
    for (const QList<QUrl>& urls : {QList<QUrl>{QUrl::fromLocalFile(Folder)},
                                    QList<QUrl>{QUrl::fromLocalFile(Folder + "/a-valid.xml"),
                                                QUrl::fromLocalFile(Folder + "/b-invalid.XML")}}) {
        Drop(w.JvFilenameEdit_XML, urls);
        app::BatchWindow* batch = TopLevel<app::BatchWindow>();
        ASSERT_NE(batch, nullptr);
        // A drop of several files leaves the field as it was: it still holds the path from the
        // single-file drop above.
        EXPECT_EQ(w.JvFilenameEdit_XML->text(), Folder + "/a-valid.xml");
        EXPECT_TRUE(QTest::qWaitFor([&] { return batch->Finished(); }, 20000));
        EXPECT_EQ(batch->Table->rowCount(), urls.size() == 1 ? 3 : 2);
        batch->close();
        QApplication::processEvents();
    }
}

// The folder button's dialog as the user works it: clicks on files in its
// list (Ctrl held from the second on), then a name typed, then "Open".
struct Picking {
    // Names relative to Folder, clicked in this order.
    QStringList clicked;
    // Empty leaves the name box with what the clicks put there.
    QString typed;
};

// Takes the place of running the dialog modally and returns its result code. The parts are found
// by the object names Qt's own widget dialog gives them; if one is missing the answer is Rejected,
// and the caller's expectations fail instead of a null pointer being used.
int PickInTheDialog(QFileDialog& dialog, const Picking& picking) {
    dialog.show();
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (list == nullptr || model == nullptr || buttons == nullptr) return QDialog::Rejected;
    for (const QString& name : picking.clicked) {
        // The model fills in a folder in the background, so a file may have no rectangle in the
        // list yet. The wait below gives it up to five seconds before the click needs its centre.
        const QModelIndex index = model->index(Folder + "/" + name);
        (void)QTest::qWaitFor([&] { return list->visualRect(index).isValid(); }, 5000);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, name == picking.clicked.front() ? Qt::NoModifier : Qt::ControlModifier,
                          list->visualRect(index).center());
    }
    if (!picking.typed.isEmpty()) {
        // Into the file name box, over all it holds.
        auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // A widget has the keyboard focus only while its window is active, so the dialog is
        // activated before the box asks for focus.
        QApplication::setActiveWindow(&dialog);
        box->setFocus();
        (void)QTest::qWaitFor([&] { return box->hasFocus(); }, 5000);
        // Ctrl+A selects the names left by the clicks, so the typed text replaces them instead of
        // being added to them.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, picking.typed);
    }
    buttons->button(QDialogButtonBox::Open)->click();
    // Stays Rejected if the click on "Open" did not make the dialog accept.
    return dialog.result();
}

TEST(BatchWindow, SeveralFilesPickedInTheFolderButtonsDialogOpenIt) {
    TForm_Kartelo w{ByName()};
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The cases share one window and run in order, so the field carries over: "two files" expects
    // b-invalid.XML because the case before it left that path there and a pick of several does not
    // touch the field.
    const struct {
        const char* name;
        Picking picking;
        QString field;  // what "Plik XML" holds afterwards
        int files;      // in the summary window; 0: none opens
    } cases[] = {
        {"one file", {{"b-invalid.XML"}, ""}, Folder + "/b-invalid.XML", 0},
        {"two files", {{"a-valid.xml", "b-invalid.XML"}, ""}, Folder + "/b-invalid.XML", 2},
        // A name typed replaces what was picked, also one not there yet.
        {"a new name typed after picking two", {{"a-valid.xml", "b-invalid.XML"}, "nowy.xml"}, Folder + "/nowy.xml", 0},
    };
    // The clicks look for names in Folder, so the field points there before the dialog is first
    // opened.
    w.JvFilenameEdit_XML->setText(Folder + "/");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The runner is called while the mouse click below is being handled. It refers to the
        // current case, so it is taken out again before the loop moves on.
        widgets::FileNameEdit::SetDialogRunner([&](QFileDialog& dialog) { return PickInTheDialog(dialog, c.picking); });
        QTest::mouseClick(w.JvFilenameEdit_XML->BrowseButton(), Qt::LeftButton);
        widgets::FileNameEdit::SetDialogRunner({});
        EXPECT_EQ(w.JvFilenameEdit_XML->text(), c.field);
        app::BatchWindow* batch = TopLevel<app::BatchWindow>();
        if (c.files == 0) {
            EXPECT_EQ(batch, nullptr);
            continue;
        }
        ASSERT_NE(batch, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return batch->Finished(); }, 20000));
        EXPECT_EQ(batch->Table->rowCount(), c.files);
        batch->close();
        QApplication::processEvents();
    }

    // The schema's dialog has nowhere to send several: it picks one.
    int selection = -1;
    // The initial -1 is no selection mode, so the final comparison also fails if the runner is
    // never called or finds no list. Rejected closes the dialog without a choice.
    widgets::FileNameEdit::SetDialogRunner([&](QFileDialog& dialog) {
        if (auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"))) selection = list->selectionMode();
        return static_cast<int>(QDialog::Rejected);
    });
    w.fn_ShematXSD->Browse();
    widgets::FileNameEdit::SetDialogRunner({});
    EXPECT_EQ(selection, QAbstractItemView::SingleSelection);
}

}  // namespace
}  // namespace zv
