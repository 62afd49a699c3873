#include "FileNameEdit.h"

#include <algorithm>

#include <QAbstractFileIconProvider>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

#include "FileNameRule.h"

namespace zv::widgets {
namespace {

FileNameEdit::DialogRunner& Runner() {
    static FileNameEdit::DialogRunner runner;
    return runner;
}

// "Desc|*.a;*.b|Other|*.*" as Qt name filters: "Desc (*.a *.b)", "Other (*)".
// "*.*" means every file, with or without an extension; Qt's "*.*" wants a
// dot, so it becomes "*". A description that already ends in its pattern
// is not given it twice.
QStringList NameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        QStringList list = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : list) {
            if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
        }
        const QString patterns = list.join(QLatin1Char(' '));
        const QString suffix = QStringLiteral("(%1)").arg(patterns);
        result << (description.endsWith(suffix) ? description : description + QLatin1Char(' ') + suffix);
    }
    return result;
}

// The suggestions show names only. Qt's usual provider finds each file's
// icon by its content type on the window's thread, one file after another:
// a folder of thousands of invoices held the window for over a minute.
class NoFileIcons : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType) const override { return {}; }
    QIcon icon(const QFileInfo&) const override { return {}; }
    // Not looked up by content either; an empty type would hide the entry.
    QString type(const QFileInfo& info) const override {
        return info.isDir() ? QStringLiteral("Folder") : QStringLiteral("File");
    }
};

QUrl FirstLocalUrl(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return {};
    return urls.first();
}

}  // namespace

FileNameEdit::FileNameEdit(QWidget* parent)
    : QLineEdit(parent), button_(new QToolButton(this)), filter_(QStringLiteral("All files (*.*)|*.*")) {
    button_->setText(QStringLiteral("..."));
    button_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    button_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button_->setAutoRaise(true);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    button_->setToolTip(QStringLiteral("Browse"));
    connect(button_, &QToolButton::clicked, this, &FileNameEdit::Browse);
    setTextMargins(0, 0, ButtonWidth, 0);

    auto* completer = new QCompleter(this);
    auto* model = new QFileSystemModel(completer);
    static NoFileIcons noFileIcons;
    model->setIconProvider(&noFileIcons);
    model->setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot);
    model->setRootPath(QString());
    completer->setModel(model);
    // Every row is one line of text: the list need not measure a thousand
    // of them to show seven.
    if (auto* list = qobject_cast<QListView*>(completer->popup())) list->setUniformItemSizes(true);
#ifdef _WIN32
    completer->setCaseSensitivity(Qt::CaseInsensitive);
#endif
    setCompleter(completer);

    setAcceptDrops(true);
    connect(this, &QLineEdit::textChanged, this, &FileNameEdit::CutAtLineBreak);
}

QString FileNameEdit::FileName() const {
    return QString::fromStdString(zv::FileNameOf(text().toStdString()));
}

void FileNameEdit::SetFilter(const QString& filter) { filter_ = filter; }

void FileNameEdit::SetBrowseButtonName(const QString& name) {
    button_->setAccessibleName(name);
    button_->setToolTip(name);
}

void FileNameEdit::SetDialogRunner(DialogRunner runner) { Runner() = std::move(runner); }

bool FileNameEdit::IsValidFileName(const QString& name) {
    // The characters no file name may hold on the platform the rule comes
    // from, less the one that is our own path delimiter.
    static const QString forbidden = [] {
        QString chars = QStringLiteral("/<>\"?*|");
        chars.remove(QLatin1Char(zv::PathDelimiter));
        return chars;
    }();
    if (name.isEmpty()) return false;
    for (const QChar c : name)
        if (forbidden.contains(c)) return false;
    return true;
}

void FileNameEdit::Browse() {
    const QString name = FileName();
    if (IsValidFileName(name)) {
        const int cut = name.lastIndexOf(QLatin1Char(zv::PathDelimiter));
        QString folder = cut > 0 ? name.left(cut) : QString();
        if (cut == 0) folder = QString(QLatin1Char(zv::PathDelimiter));  // the root folder
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialogFolder_ = QFileInfo(folder).absoluteFilePath();
        const QString namePart = name.mid(cut + 1);
        dialogProposal_ = IsValidFileName(namePart) ? name : QString();
    }

    QFileDialog dialog(this, QStringLiteral("Browse"));
    // Qt's own dialog on every desktop: its file name box and lists are the
    // ones set up here.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Several existing files may be picked at once (Ctrl or Shift with a
    // click) where they have somewhere to go. ExistingFiles mode would refuse
    // a typed name of a file not yet there, so the mode stays AnyFile and
    // only its lists take more than one: a name typed into the file name box
    // still replaces their selection (Qt's own dialog does that).
    if (severalFiles_) {
        for (const char* list : {"listView", "treeView"})
            if (auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(list)))
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    // The list shows the descriptions as written ("Wszystkie (*.*)"), not
    // the patterns Qt is given.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(NameFilters(filter_));
    if (!dialogFolder_.isEmpty()) dialog.setDirectory(dialogFolder_);
    if (!dialogProposal_.isEmpty()) {
        const QFileInfo proposal(dialogProposal_);
        if (proposal.absoluteDir().exists()) {
            dialog.selectFile(dialogProposal_);
        } else {
            // Qt's dialog garbles a proposed path whose folder is missing (it
            // drops the leading delimiter and joins the rest to its own
            // folder), and the name alone would be confirmed in another
            // folder than the one typed: the file name box gets the whole
            // path, so confirming gives what the user typed.
            dialog.selectFile(proposal.fileName());
            if (auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                box->setText(QDir::toNativeSeparators(proposal.absoluteFilePath()));
        }
    }

    const int answer = Runner() ? Runner()(dialog) : dialog.exec();
    setFocus(Qt::OtherFocusReason);
    if (answer != QDialog::Accepted) return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return;
    if (chosen.size() > 1 && severalFiles_) {
        QStringList paths;
        for (const QString& path : chosen) paths << QFileInfo(path).absoluteFilePath();
        dialogFolder_ = QFileInfo(chosen.first()).absolutePath();
        severalFiles_(paths);
        return;
    }

    const QFileInfo file(chosen.first());
    setText(QDir::toNativeSeparators(file.absoluteFilePath()));
    dialogFolder_ = file.absolutePath();
    dialogProposal_ = text();
}

void FileNameEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void FileNameEdit::PlaceButton() {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    button_->setGeometry(width() - frame - ButtonWidth, frame, ButtonWidth, height() - 2 * frame);
}

void FileNameEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) {
        event->accept();
        Browse();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void FileNameEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (FirstLocalUrl(event->mimeData()).isValid()) {
        event->acceptProposedAction();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

void FileNameEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (FirstLocalUrl(event->mimeData()).isValid()) {
        event->acceptProposedAction();
        return;
    }
    QLineEdit::dragMoveEvent(event);
}

void FileNameEdit::dropEvent(QDropEvent* event) {
    const QUrl first = FirstLocalUrl(event->mimeData());
    if (!first.isValid()) {
        QLineEdit::dropEvent(event);
        return;
    }
    QString path = QFileInfo(first.toLocalFile()).absoluteFilePath();
    if (severalFiles_) {
        QStringList paths;
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile()) paths << QFileInfo(url.toLocalFile()).absoluteFilePath();
        if (paths.size() > 1 || QFileInfo(path).isDir()) {
            event->acceptProposedAction();
            severalFiles_(paths);
            return;
        }
    }
    setText(QDir::toNativeSeparators(path));
    event->acceptProposedAction();
}

void FileNameEdit::CutAtLineBreak(const QString& text) {
    const auto at = std::find_if(text.begin(), text.end(),
                                 [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); });
    if (at != text.end()) setText(text.left(static_cast<int>(at - text.begin())));
}

}  // namespace zv::widgets
