/*
 * Shows the errors of one check in a table, grouped by reason or one by one, and writes them out
 * as CSV, text or a PDF report. The constructor copies the first errors out of the spill and
 * groups them once; Fill then rebuilds the table from those two vectors and ends in ApplyFilter,
 * so a change of view keeps the filter. A table row number is also the index into the vector on
 * view, which leads a double click to the error and its source text. CSV and text come from the
 * spill, not from the table. The report takes the run's result from a RunOutcome shared with the
 * run and guarded by its mutex.
 */
#include "ErrorListWindow.h"

#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include "ErrorExport.h"
#include "ErrorPlace.h"
#include "ReportPdf.h"
#include "Sha256.h"
#include "SourceExcerpt.h"
#include "files/Utf8File.h"

namespace zv::app {

// Replaces earlier findings instead of adding to them. FillIn passes them on only after Finish has
// been called.
void RunOutcome::NoteFindings(std::vector<std::string> findings) {
    const std::lock_guard<std::mutex> lock(mutex_);
    findings_ = std::move(findings);
}

// All three values change under one lock, so a reader that sees finished_ set also sees the status
// that belongs to it.
void RunOutcome::Finish(int status, bool otherChecksMade) {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    status_ = status;
    otherChecksMade_ = otherChecksMade;
}

bool RunOutcome::Finished() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

void RunOutcome::FillIn(errorreport::ValidationReport& report) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!finished_) return;
    report.status = status_;
    report.otherChecksMade = otherChecksMade_;
    // When the other checks were not made, noted findings are held back and the report's list is
    // emptied, so it cannot show results of checks it says were not run.
    report.otherFindings = otherChecksMade_ ? findings_ : std::vector<std::string>();
}

// One value for the whole process, returned by reference so that callers can overwrite it; 820 by
// 420 holds until someone does.
QSize& RememberedSize() {
    static QSize size(820, 420);
    return size;
}

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Keeps a cell, and so a copied row, on one line. Each character is replaced on its own, so a CR
// LF pair becomes two spaces.
QString OneLine(const std::string& text) {
    QString line = Q(text);
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

// Leaves out the editable flag. The table owns the item once setItem has taken it.
QTableWidgetItem* Item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

QTableWidgetItem* NumberItem(std::int64_t n) {
    auto* item = Item(QString::number(n));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Opens in binary mode so that line ends reach the disk just as the writer made them.
bool WriteWith(const QString& path, bool (*write)(const errorreport::ErrorSpill&, std::ostream&),
               const errorreport::ErrorSpill& spill) {
    std::ofstream out(files::PathFromUtf8(path.toStdString()), std::ios::binary | std::ios::trunc);
    // The order matters: a file that did not open is never written to, and the stream is closed
    // before the last test because buffered data may fail to reach the disk only then.
    return out && write(spill, out) && (out.close(), !out.fail());
}

}  // namespace

// Qt::Window gives a top-level window even with a parent, which still deletes it when it goes. The
// argument is moved from here, so the body must read data_, not list.
ErrorListWindow::ErrorListWindow(ErrorListData list, QWidget* parent) : QWidget(parent, Qt::Window), data_(std::move(list)) {
    // Closing deletes the object, so a window that gets closed must have been created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Lista błędów - ") + Q(data_.file));
    setAccessibleName(QStringLiteral("Lista błędów"));

    Summary = new QLabel(this);
    // A file name that happens to contain markup is shown as written.
    Summary->setTextFormat(Qt::PlainText);
    Filter = new QLineEdit(this);
    Filter->setPlaceholderText(QStringLiteral("Filtr: element, wiersz, wartość lub przyczyna"));
    Filter->setAccessibleName(QStringLiteral("Filtr"));
    Filter->setClearButtonEnabled(true);
    Grouped = new QCheckBox(QStringLiteral("&Grupuj jednakowe przyczyny"), this);
    Grouped->setChecked(true);
    Table = new QTableWidget(this);
    Table->setAccessibleName(QStringLiteral("Błędy"));
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->setWordWrap(false);
    CopyButton = new QPushButton(QStringLiteral("&Kopiuj"), this);
    SaveCsvButton = new QPushButton(QStringLiteral("Zapisz &CSV..."), this);
    SaveTextButton = new QPushButton(QStringLiteral("Zapisz &tekst..."), this);
    SaveReportButton = new QPushButton(QStringLiteral("Zapisz &raport..."), this);
    auto* closeButton = new QPushButton(QStringLiteral("&Zamknij"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(Filter, 1);
    top->addWidget(Grouped);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {CopyButton, SaveCsvButton, SaveTextButton, SaveReportButton}) buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Summary);
    layout->addLayout(top);
    layout->addWidget(Table, 1);
    layout->addLayout(buttons);

    // The table shows the first kKept; the groups count every error.
    if (data_.errors) {
        // The error is stored before the size is tested, so the callback already returns false on
        // the error that fills the list to kKept.
        data_.errors->ForEach([this](const FoundError& error) {
            shown_.push_back(error);
            return shown_.size() < ErrorList::kKept;
        });
        groups_ = errorreport::GroupErrors(*data_.errors);
    }
    // Without a spill the count is zero and both vectors stay empty: the window opens with an
    // empty table.
    const std::uint64_t total = data_.errors ? data_.errors->Count() : 0;
    QString summary = Q(data_.file) + QStringLiteral(": ") +
                      Q(errorreport::CountOf(total, "błąd", "błędy", "błędów"));
    if (total > shown_.size())
        summary += QStringLiteral(" (bez grupowania widać pierwsze %1; zapis obejmuje wszystkie)").arg(shown_.size());
    Summary->setText(summary);

    // Connected only after the box was ticked above, so that first change does not call Fill
    // before the vectors are loaded.
    connect(Grouped, &QCheckBox::toggled, this, [this] { Fill(); });
    connect(Filter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    connect(Table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ShowSource(row); });
    connect(CopyButton, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(SelectedText()); });
    auto* copyShortcut = new QShortcut(QKeySequence::Copy, Table);
    // Ctrl+C copies rows only while the table itself has the focus; in the filter field it still
    // copies the field's text.
    copyShortcut->setContext(Qt::WidgetShortcut);
    connect(copyShortcut, &QShortcut::activated, this, [this] { QApplication::clipboard()->setText(SelectedText()); });
    connect(SaveCsvButton, &QPushButton::clicked, this, [this] {
        SaveAs(QStringLiteral("Zapisz błędy jako CSV"), QStringLiteral("CSV (*.csv)"), QStringLiteral(".csv"),
               &ErrorListWindow::SaveCsv);
    });
    connect(SaveTextButton, &QPushButton::clicked, this, [this] {
        SaveAs(QStringLiteral("Zapisz błędy jako tekst"), QStringLiteral("Tekst (*.txt)"), QStringLiteral(".txt"),
               &ErrorListWindow::SaveText);
    });
    connect(SaveReportButton, &QPushButton::clicked, this, [this] {
        // What the checks beyond the schema found is known only at the run's end.
        if (data_.run && !data_.run->Finished()) {
            QMessageBox::information(this, QStringLiteral("Zapisz raport"),
                                     QStringLiteral("Sprawdzanie jeszcze trwa: raport można zapisać po jego zakończeniu."));
            return;
        }
        SaveAs(QStringLiteral("Zapisz raport"), QStringLiteral("PDF (*.pdf)"), QStringLiteral(".pdf"),
               &ErrorListWindow::SaveReport);
    });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    resize(RememberedSize());
    // Must stay last: it reads the check box, the filter, the table and both vectors.
    Fill();
}

// With several lists open, the one destroyed last decides the size.
ErrorListWindow::~ErrorListWindow() { RememberedSize() = size(); }

// Rows go in vector order and are never sorted, because ErrorOfRow uses the row number as an index
// into the same vector.
void ErrorListWindow::Fill() {
    Table->clearContents();
    if (Grouped->isChecked()) {
        Table->setColumnCount(4);
        Table->setHorizontalHeaderLabels(
            {QStringLiteral("Liczba"), QStringLiteral("Element"), QStringLiteral("Przyczyna"), QStringLiteral("Pierwszy")});
        Table->setRowCount(static_cast<int>(groups_.size()));
        for (int row = 0; row < Table->rowCount(); ++row) {
            const errorreport::ErrorGroup& group = groups_[static_cast<std::size_t>(row)];
            Table->setItem(row, 0, NumberItem(static_cast<std::int64_t>(group.count)));
            Table->setItem(row, 1, Item(Q(group.element)));
            Table->setItem(row, 2, Item(OneLine(group.reason)));
            Table->setItem(row, 3,
                           Item(QStringLiteral("linia %1, kolumna %2").arg(group.first.line).arg(group.first.column)));
        }
    } else {
        Table->setColumnCount(6);
        Table->setHorizontalHeaderLabels({QStringLiteral("Linia"), QStringLiteral("Kolumna"), QStringLiteral("Wiersz"),
                                          QStringLiteral("Element"), QStringLiteral("Wartość"), QStringLiteral("Przyczyna")});
        Table->setRowCount(static_cast<int>(shown_.size()));
        for (int row = 0; row < Table->rowCount(); ++row) {
            const FoundError& error = shown_[static_cast<std::size_t>(row)];
            const errorreport::ErrorPlace place = errorreport::PlaceOf(error);
            Table->setItem(row, 0, NumberItem(error.line));
            Table->setItem(row, 1, NumberItem(error.column));
            Table->setItem(row, 2, Item(Q(place.ledgerRow)));
            Table->setItem(row, 3, Item(Q(place.element)));
            Table->setItem(row, 4, Item(OneLine(place.value)));
            Table->setItem(row, 5, Item(OneLine(place.reason)));
            // The reason's tooltip is the only place in the table that shows the error's full
            // path.
            Table->item(row, 5)->setToolTip(Q(error.path));
        }
    }
    Table->resizeColumnsToContents();
    // A row hidden under the old contents may stay hidden after the refill, so each row's
    // visibility has to be worked out again.
    ApplyFilter();
}

void ErrorListWindow::ApplyFilter() {
    // A filter of blanks alone counts as empty and shows all rows.
    const QString wanted = Filter->text().trimmed();
    for (int row = 0; row < Table->rowCount(); ++row) {
        bool match = wanted.isEmpty();
        for (int column = 0; !match && column < Table->columnCount(); ++column)
            match = Table->item(row, column) != nullptr && Table->item(row, column)->text().contains(wanted, Qt::CaseInsensitive);
        Table->setRowHidden(row, !match);
    }
}

// Builds the text from the table as it stands, so the columns follow the current view and the
// reasons are already on one line.
QString ErrorListWindow::SelectedText() const {
    QStringList header;
    for (int column = 0; column < Table->columnCount(); ++column) header << Table->horizontalHeaderItem(column)->text();
    QStringList lines{header.join(QLatin1Char('\t'))};
    const bool anySelected = !Table->selectionModel()->selectedRows().isEmpty();
    for (int row = 0; row < Table->rowCount(); ++row) {
        // A selected row that the filter hides is not copied. If that goes for all selected rows,
        // only the header line remains.
        if (Table->isRowHidden(row)) continue;
        if (anySelected && !Table->selectionModel()->isRowSelected(row, QModelIndex())) continue;
        QStringList cells;
        // Relies on Fill having set an item in every cell; a new column must be filled for each
        // row as well.
        for (int column = 0; column < Table->columnCount(); ++column) cells << Table->item(row, column)->text();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Hiding rows does not renumber them, so the index holds under a filter. The pointer leads into
// this window's vectors and must not outlive it; null means no such row.
const FoundError* ErrorListWindow::ErrorOfRow(int row) const {
    if (row < 0) return nullptr;
    const auto index = static_cast<std::size_t>(row);
    if (Grouped->isChecked()) return index < groups_.size() ? &groups_[index].first : nullptr;
    return index < shown_.size() ? &shown_[index] : nullptr;
}

void ErrorListWindow::ShowSource(int row) {
    const FoundError* error = ErrorOfRow(row);
    if (error == nullptr) return;
    errorreport::SourceExcerpt excerpt;
    try {
        // The file is read again at this moment, so it may have gone or become unreadable since
        // the check; the failure is shown and no dialog opens.
        excerpt = errorreport::ReadSourceExcerpt(data_.file, error->offset, error->line);
    } catch (const std::exception& failure) {
        QMessageBox::warning(this, windowTitle(), Q(failure.what()));
        return;
    }
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Linia %1, kolumna %2 - %3").arg(error->line).arg(error->column).arg(Q(data_.file)));
    auto* text = new QPlainTextEdit(dialog);
    text->setObjectName(QStringLiteral("source"));
    text->setAccessibleName(QStringLiteral("Tekst pliku wokół błędu"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFont(QStringLiteral("DejaVu Sans Mono")));
    // Line numbers in front, as the list counts lines; the error's line marked.
    const QString before = QString::fromUtf8(excerpt.text.data(), static_cast<int>(excerpt.mark));
    // The mark is a byte offset into UTF-8, while the editor counts UTF-16 units. Decoding the two
    // sides separately converts it: a mark 3 bytes in, after "ąb", becomes position 2.
    const QString after = QString::fromUtf8(excerpt.text.data() + excerpt.mark, static_cast<int>(excerpt.text.size() - excerpt.mark));
    QString whole = before + after;
    // CR LF must go first; replacing single CRs before it would turn each pair into two line
    // breaks and shift the numbers.
    whole.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    whole.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The text before the mark gets the same replacements, or its line count would not match the
    // split lines.
    QString markedBefore = before;
    markedBefore.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    markedBefore.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = whole.split(QLatin1Char('\n'));
    const int markLine = static_cast<int>(markedBefore.count(QLatin1Char('\n')));
    const int markColumn = static_cast<int>(markedBefore.size() - markedBefore.lastIndexOf(QLatin1Char('\n')) - 1);
    QStringList numbered;
    const int width = static_cast<int>(QString::number(excerpt.firstLine + lines.size() - 1).size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString prefix = (i == markLine ? QStringLiteral("> ") : QStringLiteral("  ")) +
                               QStringLiteral("%1 | ").arg(excerpt.firstLine + i, width);
        numbered << prefix + (i == 0 && excerpt.cutBefore ? QStringLiteral("…") : QString()) + lines[i] +
                        (i == lines.size() - 1 && excerpt.cutAfter ? QStringLiteral("…") : QString());
    }
    // One text block per entry, so markLine is also the block number.
    text->setPlainText(numbered.join(QLatin1Char('\n')));
    // The error's line highlighted, the cursor at its place.
    QTextBlock block = text->document()->findBlockByNumber(markLine);
    QTextEdit::ExtraSelection line;
    line.format.setBackground(QColor(255, 236, 160));
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = QTextCursor(block);
    QTextCursor at(block);
    // Marker, number and separator, plus the ellipsis if it stands on this line. With width 3 that
    // is 8, so column 4 lands at offset 12.
    const int prefixLength = 2 + width + 3 + (markLine == 0 && excerpt.cutBefore ? 1 : 0);
    // A block's length includes its end, so length minus one is the last valid place on the line;
    // the cursor cannot slip into the next one.
    at.setPosition(block.position() + std::min(prefixLength + markColumn, block.length() - 1));
    QTextEdit::ExtraSelection place;
    place.format.setBackground(QColor(255, 120, 120));
    place.cursor = at;
    // Only the copy is stretched over the marked character; the editor's own cursor stays without
    // a selection.
    place.cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
    text->setExtraSelections({line, place});
    text->setTextCursor(at);
    auto* layout = new QVBoxLayout(dialog);
    auto* reason = new QLabel(OneLine(errorreport::PlaceOf(*error).reason), dialog);
    reason->setWordWrap(true);
    reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(reason);
    layout->addWidget(text, 1);
    auto* close = new QPushButton(QStringLiteral("Zamknij"), dialog);
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    layout->addWidget(close, 0, Qt::AlignRight);
    dialog->resize(760, 360);
    // Not modal: the list stays usable and several excerpts can be open at once.
    dialog->show();
    // Comes after show, when the editor has its real size to scroll by.
    text->ensureCursorVisible();
}

// A missing spill returns false, which SaveAs reports like a failed write.
bool ErrorListWindow::SaveCsv(const QString& path) {
    return data_.errors && WriteWith(path, &errorreport::WriteCsv, *data_.errors);
}

bool ErrorListWindow::SaveText(const QString& path) {
    return data_.errors && WriteWith(path, &errorreport::WriteText, *data_.errors);
}

bool ErrorListWindow::SaveReport(const QString& path) {
    // Works on a copy, so each save starts from the report as it was handed over.
    errorreport::ValidationReport report = data_.report;
    if (data_.run) data_.run->FillIn(report);
    report.fileName = data_.file;
    // Reads the file when saving and also sets the size through the pointer.
    report.fileSha256 = errorreport::FileSha256(data_.file, &report.fileSize);
    report.errorCount = data_.errors ? data_.errors->Count() : 0;
    report.errorGroups = groups_;
    std::string error;
    return reportpdf::WriteReportPdf(report, path.toStdString(), error);
}

void ErrorListWindow::SaveAs(const QString& title, const QString& filter, const QString& suffix,
                             bool (ErrorListWindow::*save)(const QString&)) {
    // The suffix is added to the full name, so "a.xml" suggests "a.xml.csv" and not the checked
    // file itself.
    QString path = QFileDialog::getSaveFileName(this, title, Q(data_.file) + suffix, filter);
    // An empty path means the dialog was cancelled, which needs no message.
    if (path.isEmpty()) return;
    if (!(this->*save)(path))
        QMessageBox::warning(this, title, QStringLiteral("Nie można zapisać pliku ") + path + QStringLiteral("."));
}

}  // namespace zv::app
