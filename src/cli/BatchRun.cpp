/*
 * Checks many files on several threads and prints the results in the order of the expanded input
 * list. Each check writes into a Slot of its own, holding its text and its FileCheck; the printing
 * callback then takes that slot, writes it to standard output and frees it. The two callbacks
 * share only the slots vector, with one element per file. The printing callback also keeps the
 * worst status, without a lock, so RunInOrder must call it for one index at a time and after that
 * index's check has ended.
 */
#include "BatchRun.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "BatchInputs.h"
#include "ConsoleView.h"
#include "DefaultMethods.h"
#include "FileCheck.h"
#include "JsonString.h"
#include "LastLines.h"
#include "WorkerPool.h"
#include "files/Utf8File.h"
#include "xsdvalidator/XsdValidator.h"

namespace zv::cli {

namespace {

// What one file's check leaves for its turn to print.
struct Slot {
    std::ostringstream schemas;   // the schema lines, printed first
    std::ostringstream messages;  // the messages, after the error lines
    batch::FileCheck check;
};

// Any status other than the three named falls through to "no verdict".
const char* VerdictWord(int status) {
    if (status == batch::kValid) return "valid";
    if (status == batch::kInvalid) return "not valid";
    if (status == batch::kRefused) return "valid, but refused by the checks beyond the schema";
    return "no verdict";
}

void PrintSummary(std::ostream& out, const batch::FileCheck& check, bool json) {
    // A check without an error list counts as zero errors.
    const std::uint64_t errors = check.errors ? check.errors->Count() : 0;
    if (json) {
        out << "{\"summary\":{\"file\":" << JsonString(check.path) << ",\"form\":" << JsonString(check.form)
            << ",\"verdict\":" << JsonString(VerdictWord(check.status)) << ",\"status\":" << check.status
            << ",\"errors\":" << errors << ",\"findings\":" << check.findings.size() << "}}\n";
    } else {
        out << "[summary] " << check.path << ": " << VerdictWord(check.status) << "; form: "
            << (check.form.empty() ? "-" : check.form) << "; errors: " << errors
            << "; other findings: " << check.findings.size() << "\n";
    }
    out.flush();
}

}  // namespace

// Two or more names make a batch whatever they are; a single name does so only when it is a
// folder. The error_code overload makes a missing path answer false instead of throwing.
bool IsBatch(const std::vector<std::string>& inputs) {
    if (inputs.size() > 1) return true;
    std::error_code error;
    return inputs.size() == 1 && std::filesystem::is_directory(files::PathFromUtf8(inputs.front()), error);
}

int RunBatch(const std::vector<std::string>& inputs, const FormState& fields, const BatchOptions& options) {
    const std::vector<std::string> files = batch::ExpandInputs(inputs, options.recursive);
    if (files.empty()) {
        std::cerr << "zvsondrex-cli: no XML files in the folders given\n";
        return batch::kNoVerdict;
    }
    // libxml2's process-wide set-up, made once before any thread needs it.
    xsd::InitLibxml();
    const MethodTable methods = DefaultMethods();
    // Sized before the threads start, so the vector is not reallocated while tasks store into
    // their own elements.
    std::vector<std::unique_ptr<Slot>> slots(files.size());
    int worst = batch::kValid;

    batch::RunInOrder(
        files.size(), options.jobs != 0 ? options.jobs : batch::AllCores(),
        [&](std::size_t i) {
            auto slot = std::make_unique<Slot>();
            // Two buffers, because the error lines are printed between the schema lines and the
            // messages.
            ConsoleView schemaView(slot->schemas, options.json);
            ConsoleView messageView(slot->messages, options.json);
            // The checks run at the same time and each sets its own path, so the shared `fields`
            // is copied, not changed.
            FormState own = fields;
            own.JvFilenameEdit_XML = files[i];
            batch::CheckOptions check;
            check.onSchema = [&schemaView](const std::string& address, const std::string& from) {
                schemaView.SchemaRead(address, from);
            };
            try {
                slot->check = batch::CheckFile(own, messageView, methods, check);
            } catch (const std::exception& error) {
                // When CheckFile throws, nothing was assigned to `check`, so the path and the
                // fields that the summary and the last lines need are filled in here.
                slot->check.path = files[i];
                slot->check.fields = own;
                slot->messages << "zvsondrex-cli: " << error.what() << "\n";
            }
            slots[i] = std::move(slot);
        },
        [&](std::size_t i) {
            // Moving the slot out frees the file's text and errors once it is printed, not at the
            // end of the batch.
            std::unique_ptr<Slot> slot = std::move(slots[i]);
            if (!options.quiet) {
                std::cout << slot->schemas.str();
                if (options.allErrors && slot->check.errors) {
                    ConsoleView errorView(std::cout, options.json);
                    slot->check.errors->ForEach([&](const FoundError& error) {
                        errorView.ShowFoundError(error);
                        return true;
                    });
                }
                std::cout << slot->messages.str();
                ConsoleView lastLines(std::cout, options.json);
                ShowLastLines(lastLines, slot->check.fields, slot->check.result);
            }
            PrintSummary(std::cout, slot->check, options.json);
            worst = batch::WorseStatus(worst, slot->check.status);
        });
    return worst;
}

}  // namespace zv::cli
