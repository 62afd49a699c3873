/*
 * Checks the file name field with its browse button: what the dialog is set up with, what comes
 * back into the text, and how dropped, pasted and typed paths are treated. No test waits for a
 * person, because a dialog runner, shared by all the fields, is replaced by a function that
 * inspects the dialog and returns its result. That runner must be taken away again after use, or
 * it would answer the dialogs of later tests. The fixture makes a fresh temporary folder for each
 * test, and the names in it differ in letter case and extension on purpose.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>

#include "QtPrinters.h"
#include "FileNameEdit.h"

namespace zv::widgets {
namespace {

// How a browse dialog was set up, as the user would find it.
struct SeenDialog {
    QString title;
    QString folder;
    QString proposed;  // the file it selects before the user does anything
    QStringList filters;
    QString selectedFilter;
    // True only for a dialog that opens existing files, not one that saves or picks a folder.
    bool opensFiles = false;
};

// Answers every browse dialog from the test: records it, then confirms
// `answer` or, with none, cancels.
class DialogUser {
public:
    // The runner captures this object, so the object must stay in place while dialogs are opened.
    // There is one runner for all fields, so two DialogUsers must not be alive together: the
    // second replaces the first, and the end of either removes the runner.
    DialogUser() {
        FileNameEdit::SetDialogRunner([this](QFileDialog& dialog) {
            SeenDialog d;
            d.title = dialog.windowTitle();
            d.folder = dialog.directory().absolutePath();
            // What the file name box offers (the offscreen dialog is Qt's own).
            if (auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) d.proposed = box->text();
            d.filters = dialog.nameFilters();
            d.selectedFilter = dialog.selectedNameFilter();
            d.opensFiles = dialog.acceptMode() == QFileDialog::AcceptOpen &&
                           dialog.fileMode() != QFileDialog::Directory;
            // Recorded before the answer is applied, so proposed holds what the field itself put
            // into the dialog.
            seen.push_back(d);
            if (!answer) return static_cast<int>(QDialog::Rejected);
            // The dialog is never run: the selected file and the returned code are all that the
            // field gets to see of the user.
            dialog.selectFile(*answer);
            return static_cast<int>(QDialog::Accepted);
        });
    }
    // An empty function takes the test's runner away, which would otherwise point to a destroyed
    // object.
    ~DialogUser() { FileNameEdit::SetDialogRunner({}); }

    // Stays in force for later dialogs until it is changed or reset.
    std::optional<QString> answer;
    std::vector<SeenDialog> seen;
};

class FileNameEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // Creates deklaracje as well as the folder 2024 inside it; with the three files below,
        // deklaracje holds four entries, a number that later tests rely on.
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("deklaracje/2024")));
        for (const char* name : {"deklaracje/jpk.xml", "deklaracje/VAT7.XML", "deklaracje/notatka.txt"}) {
            QFile file(Path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    QString Path(const char* relative) const { return QDir(root.path()).filePath(QString::fromUtf8(relative)); }

    QTemporaryDir root;
};

TEST_F(FileNameEditTest, BrowseOpensInTheFolderOfTheFileNameAndProposesIt) {
    FileNameEdit edit;
    // The filter is written as pairs of description and pattern, all separated by bars; the dialog
    // must receive the two pairs as two filters.
    edit.SetFilter(QStringLiteral("Pliki XML|*.XML|Wszystkie (*.*)|*.*"));
    DialogUser user;
    const QString folder = Path("deklaracje");
    const QString elsewhere = Path("deklaracje/2024");

    // The cases share one field and their order matters, because the folder carries over from one
    // dialog to the next. "An empty text" expects deklaracje/2024 only because the case before it
    // opened there.
    const struct {
        const char* name;
        QString text;
        QString folder;
        QString proposed;
    } cases[] = {
        {"an existing file", Path("deklaracje/jpk.xml"), folder, QStringLiteral("jpk.xml")},
        {"a folder", folder, folder, QString()},
        {"a folder with its delimiter", folder + QLatin1Char('/'), folder, QString()},
        {"a file not yet there", Path("deklaracje/nowy.xml"), folder, QStringLiteral("nowy.xml")},
        // With no usable name the dialog keeps what its previous use left.
        {"a folder elsewhere", elsewhere, elsewhere, QString()},
        {"an empty text", QString(), elsewhere, QString()},
        {"a text with a wildcard", Path("deklaracje/*.xml"), elsewhere, QString()},
        // What the user typed, whole: the name alone would be confirmed in
        // the folder the dialog opens in.
        {"a missing folder", Path("brak/plik.xml"), elsewhere, QDir::toNativeSeparators(Path("brak/plik.xml"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edit.setText(c.text);
        edit.Browse();
        // Browse returns after the runner has answered, so the last record belongs to this case.
        ASSERT_FALSE(user.seen.empty());
        const SeenDialog& d = user.seen.back();
        EXPECT_EQ(d.title, QStringLiteral("Browse"));
        EXPECT_TRUE(d.opensFiles);
        EXPECT_EQ(d.folder, c.folder);
        EXPECT_EQ(d.proposed, c.proposed);
        // "*.*" is given to Qt as "*", which also takes names without a dot.
        EXPECT_EQ(d.filters, (QStringList{QStringLiteral("Pliki XML (*.XML)"), QStringLiteral("Wszystkie (*.*) (*)")}));
        EXPECT_EQ(d.selectedFilter, QStringLiteral("Pliki XML"));  // shown without its pattern, as written
        EXPECT_EQ(edit.text(), c.text);  // cancelled: the text stays
    }
}

TEST_F(FileNameEditTest, ConfirmedFileReplacesTheTextAndCancelOnlyMovesTheFocus) {
    QWidget window;
    auto* edit = new FileNameEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    // The focus widget is that of the active window, so without an active window the focus checks
    // below would find nothing.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    DialogUser user;

    // The focus starts elsewhere, so that finding it on the field afterwards proves that browsing
    // moved it.
    other->setFocus();
    // A question mark is a wildcard, which makes this text useless as a file name; cancelling must
    // leave even such a text as it is.
    edit->setText(QStringLiteral("bez sensu?"));
    QTest::mouseClick(edit->BrowseButton(), Qt::LeftButton);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(edit->text(), QStringLiteral("bez sensu?"));
    EXPECT_EQ(QApplication::focusWidget(), edit);

    other->setFocus();
    user.answer = Path("deklaracje/VAT7.XML");
    QTest::mouseClick(edit->BrowseButton(), Qt::LeftButton);
    // The chosen path comes back with the separators of the platform, while Path builds it with
    // forward slashes.
    EXPECT_EQ(edit->text(), QDir::toNativeSeparators(Path("deklaracje/VAT7.XML")));
    EXPECT_EQ(QApplication::focusWidget(), edit);

    // Alt+Down opens it too, now in the chosen file's folder even though the
    // text gives no hint.
    user.answer.reset();
    edit->setText(QStringLiteral("?"));
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    // Two clicks and this key press make three dialogs; a count of two would mean that Alt+Down
    // did nothing.
    ASSERT_EQ(user.seen.size(), 3u);
    EXPECT_EQ(user.seen.back().folder, Path("deklaracje"));
    EXPECT_EQ(edit->text(), QStringLiteral("?"));
}

TEST_F(FileNameEditTest, ConfirmingTheProposalForAMissingFolderGivesThePathAsTyped) {
    FileNameEdit edit;
    const QString typed = Path("brak/nowy.xml");
    edit.setText(typed);
    // This runner really confirms the dialog, unlike DialogUser. QFileDialog protects its
    // accept(), so the call goes through QDialog; as the function is virtual, the file dialog's
    // own handling of the typed path still runs.
    FileNameEdit::SetDialogRunner([](QFileDialog& dialog) {
        // The user presses "Open" on what the dialog proposes.
        static_cast<QDialog&>(dialog).accept();
        // Hands on what the dialog itself decided, which need not be acceptance.
        return dialog.result();
    });
    edit.Browse();
    FileNameEdit::SetDialogRunner({});
    EXPECT_EQ(edit.text(), QDir::toNativeSeparators(typed));
}

// The files each filter lists, as the user sees them in the dialog.
QStringList Listed(FileNameEdit& edit, const QString& folder, int filter, QStringList* shownFilters = nullptr) {
    QStringList listed;
    // The lambda works on local variables by reference, which is sound only because Browse runs it
    // before this function returns and the runner is removed right after.
    FileNameEdit::SetDialogRunner([&](QFileDialog& dialog) {
        // The combo box and the file model searched for below are children of Qt's own dialog; a
        // native one would not have them.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (auto* box = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            if (shownFilters != nullptr) {
                for (int i = 0; i < box->count(); ++i) *shownFilters << box->itemText(i);
            }
        }
        // An index outside the list gives an empty name here and does not stop the program.
        dialog.selectNameFilter(dialog.nameFilters().value(filter));
        dialog.show();
        auto* model = dialog.findChild<QFileSystemModel*>();
        if (model == nullptr) return static_cast<int>(QDialog::Rejected);
        // The model reads folders in the background, so right after show() it may still be empty.
        // The wait is for three rows; its result is ignored, since a list that came too late fails
        // the caller's comparison.
        const QModelIndex index = model->index(folder);
        (void)QTest::qWaitFor([&] { return model->rowCount(index) >= 3; }, 5000);
        // Gives the remaining entries time to arrive and the filter time to take effect, as the
        // folder may hold more than the three rows waited for.
        QTest::qWait(50);
        for (int row = 0; row < model->rowCount(index); ++row) {
            const QModelIndex child = model->index(row, 0, index);
            // A file that the filter rejects can stay in the model as a disabled row, so only
            // enabled rows count as listed.
            if (model->flags(child) & Qt::ItemIsEnabled) listed << model->fileName(child);
        }
        // Cancelled, so the field keeps its text and only the listing is of interest.
        return static_cast<int>(QDialog::Rejected);
    });
    // The closing slash marks the text as a folder, so the dialog opens in it and proposes no
    // file.
    edit.setText(folder + QLatin1Char('/'));
    edit.Browse();
    FileNameEdit::SetDialogRunner({});
    // Makes the order independent of the file system. The sort is case-sensitive and puts digits
    // before capitals and capitals before small letters: 2024, README, VAT7.XML, jpk.xml.
    listed.sort();
    return listed;
}

TEST_F(FileNameEditTest, AllFilesFilterListsFilesWithoutAnExtensionAndShowsItsDescriptionAsWritten) {
    // A name without a dot is what a literal *.* pattern would miss.
    QFile bare(Path("deklaracje/README"));
    ASSERT_TRUE(bare.open(QIODevice::WriteOnly));
    bare.close();
    const struct {
        const char* filter;
        QStringList shown;
    } edits[] = {
        {"Pliki XML|*.XML|Wszystkie (*.*)|*.*", {QStringLiteral("Pliki XML"), QStringLiteral("Wszystkie (*.*)")}},
        {"All files (*.*)|*.*", {QStringLiteral("All files (*.*)")}},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.filter);
        FileNameEdit edit;
        edit.SetFilter(QString::fromUtf8(e.filter));
        QStringList shown;
        // The all-files filter is the last one in both cases: index 2 - 1 = 1 in the first and 1 -
        // 1 = 0 in the second.
        const QStringList all = Listed(edit, Path("deklaracje"), static_cast<int>(e.shown.size()) - 1, &shown);
        EXPECT_EQ(shown, e.shown);
        EXPECT_EQ(all, (QStringList{QStringLiteral("2024"), QStringLiteral("README"), QStringLiteral("VAT7.XML"),
                                    QStringLiteral("jpk.xml"), QStringLiteral("notatka.txt")}));
    }
}

// The XML filter is "*.XML"; files named in lower case must show under it too.
TEST_F(FileNameEditTest, XmlFilterMatchesEitherLetterCase) {
    FileNameEdit edit;
    // The XML filter comes first and no other is selected below, so the listing shows what it lets
    // through.
    edit.SetFilter(QStringLiteral("Pliki XML|*.XML|Wszystkie (*.*)|*.*"));
    edit.setText(Path("deklaracje") + QLatin1Char('/'));
    QStringList listed;
    FileNameEdit::SetDialogRunner([&](QFileDialog& dialog) {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        auto* model = dialog.findChild<QFileSystemModel*>();
        if (model == nullptr) return static_cast<int>(QDialog::Rejected);
        // Three is the number of entries the filter should let through, so the wait also ends if
        // the model leaves notatka.txt out altogether.
        const QModelIndex folder = model->index(Path("deklaracje"));
        (void)QTest::qWaitFor([&] { return model->rowCount(folder) >= 3; }, 5000);
        QTest::qWait(50);
        for (int row = 0; row < model->rowCount(folder); ++row) {
            const QModelIndex index = model->index(row, 0, folder);
            if (model->flags(index) & Qt::ItemIsEnabled) listed << model->fileName(index);
        }
        return static_cast<int>(QDialog::Rejected);
    });
    edit.Browse();
    FileNameEdit::SetDialogRunner({});
    listed.sort();
    // The folder 2024 is listed although it has no extension: the pattern applies to files, and
    // folders must remain open to the user.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("2024"), QStringLiteral("VAT7.XML"), QStringLiteral("jpk.xml")}));
}

void Drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // In a real drag, Qt delivers no drop to a widget that refused the enter event, so sending one
    // after a refusal would prove nothing. A failure here leaves only this helper; the calling
    // test goes on to its text check.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

TEST_F(FileNameEditTest, DroppedItemsPutTheFirstOnesFullPathInTheEdit) {
    FileNameEdit edit;
    // The old text must vanish completely: a drop replaces it and does not insert at the cursor.
    // The same field serves all the cases, so each drop also replaces the path of the one before.
    edit.setText(QStringLiteral("stary.xml"));
    const struct {
        const char* name;
        QList<QUrl> urls;
        QString expected;
    } cases[] = {
        {"one file", {QUrl::fromLocalFile(Path("deklaracje/jpk.xml"))}, Path("deklaracje/jpk.xml")},
        {"a folder first, then a file",
         {QUrl::fromLocalFile(Path("deklaracje/2024")), QUrl::fromLocalFile(Path("deklaracje/jpk.xml"))},
         Path("deklaracje/2024")},
        {"a path with a blank, no quotes", {QUrl::fromLocalFile(Path("deklaracje/z odstępem.xml"))},
         Path("deklaracje/z odstępem.xml")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drop(&edit, c.urls);
        EXPECT_EQ(edit.text(), QDir::toNativeSeparators(c.expected));
    }
}

TEST_F(FileNameEditTest, PastedTextIsCutBeforeItsFirstLineBreak) {
    const struct {
        const char* name;
        QString before;
        QString pasted;
        QString expected;
    } cases[] = {
        {"CR LF", QString(), QStringLiteral("/dane/jpk.xml\r\n/dane/inny.xml"), QStringLiteral("/dane/jpk.xml")},
        {"LF", QString(), QStringLiteral("/dane/a.xml\nb"), QStringLiteral("/dane/a.xml")},
        {"CR", QString(), QStringLiteral("/dane/a.xml\rb"), QStringLiteral("/dane/a.xml")},
        {"after typed text", QStringLiteral("/dane/"), QStringLiteral("a.xml\nb"), QStringLiteral("/dane/a.xml")},
        {"a break first", QStringLiteral("/dane/"), QStringLiteral("\na.xml"), QStringLiteral("/dane/")},
        {"no break", QString(), QStringLiteral("/dane/a b.xml"), QStringLiteral("/dane/a b.xml")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new field for each case, so that no text is left over from the paste before.
        FileNameEdit edit;
        edit.setText(c.before);
        // Puts the cursor at the end without selecting anything, so the paste is added to the
        // text: "/dane/" and "a.xml" give "/dane/a.xml". With a break in first place nothing is
        // left to add.
        edit.end(false);
        QApplication::clipboard()->setText(c.pasted);
        edit.paste();
        EXPECT_EQ(edit.text(), c.expected);
    }
}

TEST_F(FileNameEditTest, TypingSuggestsMatchingPaths) {
    QWidget window;
    auto* edit = new FileNameEdit(&window);
    edit->resize(300, 21);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The suggestions appear only for a field that has the focus, hence the shown and active
    // window before this.
    edit->setFocus();

    // The suggestions come from the file system in the background; a person
    // types slower than it reads a folder, so let it read this one first.
    QCompleter* completer = edit->completer();
    ASSERT_NE(completer, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(completer->model());
    ASSERT_NE(files, nullptr);
    const QModelIndex folder = files->index(Path("deklaracje"));
    // Starts the background reading of the folder; the wait below ends when the four entries made
    // in SetUp are there.
    files->fetchMore(folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->rowCount(folder) == 4; }, 5000));

    // Setting the text from code brings up no suggestions, only typing does. So the folder is set
    // first and a single key press, the letter j, starts the search; of the four entries only
    // jpk.xml begins with it.
    edit->setText(QDir::toNativeSeparators(Path("deklaracje")) + QDir::separator());
    QTest::keyClick(edit, Qt::Key_J);
    EXPECT_TRUE(completer->popup()->isVisible());
    EXPECT_EQ(completer->completionCount(), 1);
    EXPECT_EQ(QDir::fromNativeSeparators(completer->currentCompletion()), Path("deklaracje/jpk.xml"));
}

}  // namespace
}  // namespace zv::widgets
