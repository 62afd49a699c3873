/*
 * Expands the chosen files and folders into a fixed list, checks them in the background and fills
 * one table row per file. The list index ties everything together: it is the slot in files_ and
 * checks_ and the table row. A worker writes only its own slot of checks_, then queues Show on the
 * window's thread, which alone touches the widgets and the done_ counter. A finished row can be
 * opened as an error list. The destructor stops and joins the worker before the members it uses go
 * away.
 */
#include "BatchWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QFileDialog>
#include <QKeySequence>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "BatchInputs.h"
#include "ErrorGroups.h"
#include "ErrorListWindow.h"
#include "FileNameEdit.h"
#include "MessageLog.h"
#include "WorkerPool.h"

namespace zv::app {

namespace {

QTableWidgetItem* Item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace

BatchWindow::BatchWindow(const QStringList& inputs, const FormState& fields, MethodTable methods, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Sprawdzanie wielu plików"));
    setAccessibleName(windowTitle());
    std::vector<std::string> named;
    for (const QString& input : inputs) named.push_back(input.toStdString());
    files_ = batch::ExpandInputs(named, true);
    // Sized once before the thread starts: the workers write to separate elements, and the vector
    // must not reallocate under them.
    checks_.resize(files_.size());

    Progress = new QLabel(this);
    Table = new QTableWidget(static_cast<int>(files_.size()), 5, this);
    Table->setAccessibleName(QStringLiteral("Pliki"));
    Table->setHorizontalHeaderLabels({QStringLiteral("Plik"), QStringLiteral("Formularz"), QStringLiteral("Werdykt"),
                                      QStringLiteral("Błędy"), QStringLiteral("Inne uwagi")});
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < Table->rowCount(); ++row) {
        Table->setItem(row, 0, Item(QString::fromStdString(files_[static_cast<std::size_t>(row)])));
        // Every cell gets an item here, since Show calls item()->setText without a null test.
        for (int column = 1; column < 5; ++column) Table->setItem(row, column, Item(QString()));
        Table->item(row, 2)->setText(QStringLiteral("czeka"));
    }
    Table->resizeColumnToContents(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Progress);
    layout->addWidget(Table, 1);
    connect(Table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OpenErrorList(row); });
    resize(820, 400);
    Progress->setText(QStringLiteral("Sprawdzono 0 z %1 plików.").arg(files_.size()));
    // With nothing to check no thread is started, and the destructor's joinable test covers that
    // case.
    if (files_.empty()) {
        finished_ = true;
        return;
    }

    // The checks run on a thread of their own that hands the pool its work;
    // each result comes back to the window's thread.
    worker_ = std::thread([this, fields, methods = std::move(methods)] {
        batch::RunInOrder(
            files_.size(), batch::AllCores(),
            [&](std::size_t i) {
                // Tested at the start of each file, so after a stop the remaining indexes pass
                // through quickly.
                if (stop_) return;
                // Each check gets its own copy, because the file name differs and the captured
                // fields are shared between threads.
                FormState own = fields;
                own.JvFilenameEdit_XML = files_[i];
                batch::MessageLog silent;  // the summary says it; no box per file
                try {
                    checks_[i] = batch::CheckFile(own, silent, methods);
                } catch (const std::exception& error) {
                    // A failed check still fills its slot, so the row is reported like the others
                    // and the message can serve as the tip.
                    checks_[i].path = files_[i];
                    checks_[i].messages = {error.what()};
                }
            },
            [&](std::size_t i) {
                if (stop_) return;
                // The queued call runs Show in the window's thread. The window is its context
                // object, so Qt drops calls still pending when the window is destroyed.
                QMetaObject::invokeMethod(this, [this, i] { Show(i, checks_[i]); }, Qt::QueuedConnection);
            });
    });
}

BatchWindow::~BatchWindow() {
    // The flag is set before the join, so that the wait covers only the checks already started and
    // not the whole list.
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

void BatchWindow::Show(std::size_t index, const batch::FileCheck& check) {
    const int row = static_cast<int>(index);
    const std::uint64_t errors = check.errors ? check.errors->Count() : 0;
    Table->item(row, 1)->setText(QString::fromStdString(check.form));
    Table->item(row, 2)->setText(QString::fromStdString(errorreport::VerdictText(check.status)));
    Table->item(row, 3)->setText(QString::number(errors));
    Table->item(row, 4)->setText(QString::number(check.findings.size()));
    // Why there is no verdict: the first message says it.
    if (check.status == batch::kNoVerdict && !check.messages.empty())
        Table->item(row, 2)->setToolTip(QString::fromStdString(check.messages.front()));
    // Counts finished rows. OpenErrorList compares a row with this count, which works because
    // results arrive in index order: with done_ at 3, rows 0 to 2 can be opened.
    ++done_;
    finished_ = done_ == files_.size();
    Progress->setText(QStringLiteral("Sprawdzono %1 z %2 plików.").arg(done_).arg(files_.size()));
}

void BatchWindow::OpenErrorList(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= checks_.size() || static_cast<std::size_t>(row) >= done_) return;
    const batch::FileCheck& check = checks_[static_cast<std::size_t>(row)];
    ErrorListData list;
    list.file = check.path;
    // A check without an error store gets an empty one, so the list opens with zero errors.
    list.errors = check.errors ? check.errors : std::make_shared<errorreport::ErrorSpill>();
    list.report = batch::ReportOf(check, ZV_PROGRAM_VERSION);
    (new ErrorListWindow(std::move(list), this))->show();
}

void OfferSeveralFiles(QWidget& window, widgets::FileNameEdit& xmlFile, std::function<FormState()> fields,
                       MethodTable methods) {
    const auto open = [&window, fields, methods](const QStringList& paths) {
        // fields() is called here, at the moment of opening, so later changes in the form do not
        // reach a running batch. The window deletes itself when closed.
        if (!paths.isEmpty()) (new BatchWindow(paths, fields(), methods, &window))->show();
    };
    xmlFile.SetSeveralFilesHandler(open);
    auto* choose = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+O")), &window);
    QObject::connect(choose, &QShortcut::activated, &window, [&window, open] {
        open(QFileDialog::getOpenFileNames(&window, QStringLiteral("Wybierz pliki XML"), QString(),
                                           QStringLiteral("Pliki XML (*.xml *.XML);;Wszystkie (*)")));
    });
}

}  // namespace zv::app
