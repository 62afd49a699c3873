/*
 * Runs one validation request per checked file and turns its outcome into an exit status and a
 * report. CheckFile connects the request's error and schema sinks to a FileCheck, runs the
 * selected method, then copies out what the request and the message log gathered. ReportOf later
 * builds the report from that FileCheck alone, apart from the file's digest and size, which it
 * reads from disk.
 */
#include "FileCheck.h"

#include <mutex>

#include "ErrorGroups.h"
#include "FormName.h"
#include "MessageLog.h"
#include "Sha256.h"

namespace zv::batch {

int WorseStatus(int a, int b) {
    // The status numbers don't follow severity, so they are ranked first: kRefused (3) against
    // kInvalid (1) gives ranks 1 and 2, and kInvalid wins. An unknown status ranks with
    // kNoVerdict.
    const auto rank = [](int status) {
        switch (status) {
            case kValid: return 0;
            case kRefused: return 1;
            case kInvalid: return 2;
            default: return 3;
        }
    };
    return rank(a) >= rank(b) ? a : b;
}

int StatusOf(const std::optional<bool>& result, const ValidationRequest& request) {
    // An empty result is treated like false, so DocumentInvalid alone then separates kInvalid from
    // kNoVerdict.
    if (result.value_or(false)) return request.RuleErrorFound ? kRefused : kValid;
    return request.DocumentInvalid ? kInvalid : kNoVerdict;
}

std::string FileCheck::Method() const {
    if (fields.xsd_1) return "MSXML6";
    if (fields.xsd_2) return "IXMLDOM";
    if (fields.xsd_3) return "Validate.dll";
    return "";
}

FileCheck CheckFile(FormState fields, FormView& view, const MethodTable& methods, const CheckOptions& options) {
    FileCheck check;
    check.path = fields.JvFilenameEdit_XML;
    check.errors = std::make_shared<errorreport::ErrorSpill>();
    MessageLog log(&view);
    ValidationRequest request(fields, log, methods);
    request.Control.SetCollectErrors(options.collectErrors);
    // The sink holds its own reference to the spill, and both sinks must be in place before the
    // method runs.
    request.Control.Errors().SetSink([spill = check.errors, onError = options.onError](const FoundError& error) {
        spill->Append(error);
        if (onError) onError(error);
    });
    std::mutex schemasMutex;  // the method may read schemas on a helper thread
    request.Control.SetSchemaContentSink([&](const std::string& address, const std::string& bytes) {
        const std::lock_guard<std::mutex> lock(schemasMutex);
        errorreport::NoteSchemaContent(check.schemas, address, bytes);
    });
    request.Control.SetSchemaSink([&](const std::string& address, const std::string& from) {
        {
            const std::lock_guard<std::mutex> lock(schemasMutex);
            errorreport::NoteSchemaRead(check.schemas, address, from);
        }
        // Called after the lock is released, possibly on a helper thread, so a slow callback
        // doesn't hold up the other sink.
        if (options.onSchema) options.onSchema(address, from);
    });

    check.result = request.RunSelectedMethod();
    check.status = StatusOf(check.result, request);
    check.fields = fields;
    check.messages = log.Texts();
    check.otherChecksMade = request.RulesMade;
    check.findings = log.Findings();
    check.form = FormName(check.fields);
    return check;
}

errorreport::ValidationReport ReportOf(const FileCheck& check, const std::string& programVersion) {
    errorreport::ValidationReport report;
    report.fileName = check.path;
    report.fileSha256 = errorreport::FileSha256(check.path, &report.fileSize);
    report.form = check.form;
    report.nameSpace = check.fields.ed_NameSpace;
    report.schema = check.fields.fn_ShematXSD;
    report.schemas = check.schemas;
    report.method = check.Method();
    report.checkedAt = errorreport::LocalDateTimeNow();
    report.programVersion = programVersion;
    report.status = check.status;
    report.messages = check.messages;
    report.otherChecksMade = check.otherChecksMade;
    report.otherFindings = check.findings;
    // A FileCheck not filled by CheckFile may have no spill; it reports zero errors and no groups.
    report.errorCount = check.errors ? check.errors->Count() : 0;
    if (check.errors) report.errorGroups = errorreport::GroupErrors(*check.errors);
    return report;
}

}  // namespace zv::batch
