#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QStringList>
#include <QWidget>

#include "FileCheck.h"
#include "FormState.h"
#include "ValidationRequest.h"

class QLabel;
class QTableWidget;

namespace zv::widgets {
class FileNameEdit;
}

namespace zv::app {

// Several files checked at once: a summary table (file, form, verdict,
// errors, other findings) filled as the checks end, each file one request of
// its own with the window's options, side by side on one thread per core.
// A double click on a row opens that file's error list. Closing the window
// lets the checks under way end and starts no more.
class BatchWindow : public QWidget {
public:
    // `inputs`: files and folders (a folder gives its .xml files and those
    // of its subfolders); `fields`: the options and the namespace and schema
    // texts each file is checked with.
    BatchWindow(const QStringList& inputs, const FormState& fields, MethodTable methods, QWidget* parent = nullptr);
    ~BatchWindow() override;

    QTableWidget* Table;
    QLabel* Progress;

    // Whether every file has been checked.
    bool Finished() const { return finished_; }
    // Opens the error list of the file in `row`.
    void OpenErrorList(int row);

private:
    void Show(std::size_t index, const batch::FileCheck& check);

    std::vector<std::string> files_;
    std::vector<batch::FileCheck> checks_;
    std::atomic<bool> stop_{false};
    bool finished_ = false;
    std::size_t done_ = 0;
    std::thread worker_;
};

// Lets `window` check several files at once: several files (or a folder)
// dropped on `xmlFile`, or chosen with Ctrl+Shift+O in a dialog that takes
// many, open a BatchWindow with the options `fields` gives at that moment.
void OfferSeveralFiles(QWidget& window, widgets::FileNameEdit& xmlFile, std::function<FormState()> fields,
                       MethodTable methods);

}  // namespace zv::app
