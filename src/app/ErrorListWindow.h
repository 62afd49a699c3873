#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QWidget>

#include "ErrorGroups.h"
#include "ErrorSpill.h"
#include "ValidationReport.h"

class QCheckBox;
class QSize;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zv::app {

// What the error list shows: the checked file, every error of the check (in
// its temporary file) and the report of the check without the file's digest
// and the groups, which are worked out when the report is saved.
// The size the next error list opens with: the last one's, or the stored
// one at the program's start.
QSize& RememberedSize();

// How the window's run ended, for the report of an error list opened during
// it: the list opens from the verdict's box, before the checks beyond the
// schema have told what they found and before the run's status is known.
// Written on the run's threads, read when the report is saved.
class RunOutcome {
public:
    void NoteFindings(std::vector<std::string> findings);
    void Finish(int status, bool otherChecksMade);
    bool Finished() const;
    // The status and the checks beyond the schema into `report`, once the
    // run has finished; before, `report` stays as it is.
    void FillIn(errorreport::ValidationReport& report) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> findings_;
    bool finished_ = false;
    int status_ = 2;
    bool otherChecksMade_ = false;
};

struct ErrorListData {
    std::string file;
    std::shared_ptr<errorreport::ErrorSpill> errors;
    errorreport::ValidationReport report;
    // The window's run the list belongs to; null: `report` tells it all.
    std::shared_ptr<const RunOutcome> run;
};

// The errors of one check in a window of their own: a table of line, column,
// ledger row, element, value and reason, the same reasons grouped with their
// count (ungrouped on demand), a filter, copying, saving every error as CSV
// or text, the report as PDF, and the file's text around an error on a
// double click. Resizable; its size is kept for the next list, and in the
// settings file for the next run (RememberedSize). The table shows the first ErrorList::kKept errors; the
// groups and the saved files cover all of them.
class ErrorListWindow : public QWidget {
public:
    explicit ErrorListWindow(ErrorListData list, QWidget* parent = nullptr);
    ~ErrorListWindow() override;

    // The controls, for tests and the screen reader.
    QLineEdit* Filter;
    QCheckBox* Grouped;
    QTableWidget* Table;
    QLabel* Summary;
    QPushButton* CopyButton;
    QPushButton* SaveCsvButton;
    QPushButton* SaveTextButton;
    QPushButton* SaveReportButton;

    // What the buttons do, with the file chosen (tests call them directly).
    bool SaveCsv(const QString& path);
    bool SaveText(const QString& path);
    bool SaveReport(const QString& path);
    // The selected rows (all shown rows when none is selected) as
    // tab-separated text with a header line, as Copy puts it on the clipboard.
    QString SelectedText() const;
    // The error a table row stands for (a group's first error).
    const FoundError* ErrorOfRow(int row) const;
    // The file's text around the error of `row`, in a dialog of its own.
    void ShowSource(int row);

private:
    void Fill();
    void ApplyFilter();
    void SaveAs(const QString& title, const QString& filter, const QString& suffix, bool (ErrorListWindow::*save)(const QString&));

    ErrorListData data_;
    std::vector<FoundError> shown_;  // the first kKept, in document order
    std::vector<errorreport::ErrorGroup> groups_;
};

}  // namespace zv::app
