#pragma once
#include <QLineEdit>
#include <QString>

#include <functional>

class QFileDialog;
class QToolButton;

namespace zv::widgets {

// A one-line edit for a file path with a small browse button inside its right
// end. The button (or Alt+Down) opens a file-open dialog titled "Browse";
// files and folders dropped from a file manager put the first item's full
// path in the edit; typing offers path suggestions; a text that comes to
// contain a line break is cut before it. No quotes are ever added.
class FileNameEdit : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int ButtonWidth = 21;

    explicit FileNameEdit(QWidget* parent = nullptr);

    // The text by the file-name rule: an existing folder gets a trailing
    // path delimiter, every other text comes back unchanged.
    QString FileName() const;

    // The dialog's filter as description|pattern pairs, e.g.
    // "Pliki XML|*.XML|Wszystkie (*.*)|*.*". The first pair is selected first.
    void SetFilter(const QString& filter);
    QString Filter() const { return filter_; }

    QToolButton* BrowseButton() const { return button_; }
    // What a screen reader calls the browse button, and its tool tip.
    void SetBrowseButtonName(const QString& name);

    // Opens the file-open dialog; a confirmed file (an existing one, or a
    // name typed) replaces the text, several picked files go to the
    // several-files handler, and the edit takes the focus back either way.
    void Browse();

    // Runs the configured dialog modally and returns its QDialog::DialogCode.
    // Tests install their own to inspect and answer the dialog without a
    // display; an empty runner restores exec().
    using DialogRunner = std::function<int(QFileDialog&)>;
    static void SetDialogRunner(DialogRunner runner);

    // Where several items dropped at once, or one folder, go instead of the
    // text, and several files picked at once in the dialog (unset: the first
    // item's path becomes the text, as ever, and the dialog picks one file).
    using SeveralFilesHandler = std::function<void(const QStringList& paths)>;
    void SetSeveralFilesHandler(SeveralFilesHandler handler) { severalFiles_ = std::move(handler); }

    // True for a non-empty text free of the characters a file name may not hold.
    static bool IsValidFileName(const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void PlaceButton();
    void CutAtLineBreak(const QString& text);

    QToolButton* button_;
    QString filter_;
    // Where the dialog opens and what it proposes when the edit's own file
    // name gives no hint: what its previous use in this run left.
    QString dialogFolder_;
    QString dialogProposal_;
    SeveralFilesHandler severalFiles_;
};

}  // namespace zv::widgets
