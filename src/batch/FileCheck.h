#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ErrorSpill.h"
#include "FormState.h"
#include "FormView.h"
#include "ValidationReport.h"
#include "ValidationRequest.h"

namespace zv::batch {

// Exit statuses: valid, not valid, no verdict, and valid against the schema
// but breaking an error-level rule beyond it.
constexpr int kValid = 0;
constexpr int kInvalid = 1;
constexpr int kNoVerdict = 2;
constexpr int kRefused = 3;

// The worse of two statuses: no verdict, then not valid, then refused by
// the checks beyond the schema, then valid.
int WorseStatus(int a, int b);

// The status of a finished request whose method answered `result` (none:
// no method ran, or it was stopped or failed).
int StatusOf(const std::optional<bool>& result, const ValidationRequest& request);

// One file checked by one validation request of its own, with what a summary
// and a report need: every error kept in a temporary file, the messages, and
// each schema document read with its digest.
struct FileCheck {
    std::string path;
    FormState fields;  // as the request left them
    std::optional<bool> result;
    int status = kNoVerdict;
    std::shared_ptr<errorreport::ErrorSpill> errors;
    std::vector<std::string> messages;
    std::vector<errorreport::SchemaSource> schemas;
    std::string form;
    bool otherChecksMade = false;        // the checks beyond the schema were made (ValidationRequest::RulesMade)
    std::vector<std::string> findings;  // what they found

    std::string Method() const;
};

// What a check of one file does besides its request's own work.
struct CheckOptions {
    // Every error spilled and counted (the validators then go on after the first).
    bool collectErrors = true;
    // Also told of each error and each schema document as they come (the
    // command line prints them); unset: nothing more.
    ErrorList::Sink onError;
    RunControl::SchemaSink onSchema;
};

// Checks `fields.JvFilenameEdit_XML` with the method `fields` select, showing
// everything through `view`. Safe to run on several threads at once, each
// with its own view.
FileCheck CheckFile(FormState fields, FormView& view, const MethodTable& methods, const CheckOptions& options = {});

// The report of a finished check (the file's size and digest read now).
errorreport::ValidationReport ReportOf(const FileCheck& check, const std::string& programVersion);

}  // namespace zv::batch
