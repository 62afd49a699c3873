/*
 * Gathers what a validation run reports and packs it for the error list. Attach comes first: it
 * makes a new error store and outcome and points the request's sinks at them and at the schema
 * list. ListData then shares the store and outcome by pointer, but copies the schema list under
 * the mutex.
 */
#include "RunRecord.h"

#include "FormName.h"
#include "MessageLog.h"

namespace zv::app {

void RunRecord::Attach(ValidationRequest& request) {
    // New objects, not cleared ones, so a list still open from an earlier run keeps its own errors
    // and outcome.
    errors_ = std::make_shared<errorreport::ErrorSpill>();
    outcome_ = std::make_shared<RunOutcome>();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        schemas_.clear();
    }
    request.Control.Errors().SetSink(errorreport::ErrorSpill::SinkTo(errors_));
    // The sink captures this, so the record must outlive the request's use of it.
    request.Control.SetSchemaSink([this](const std::string& address, const std::string& from) {
        const std::lock_guard<std::mutex> lock(mutex_);
        errorreport::NoteSchemaRead(schemas_, address, from);
    });
    request.Control.SetSchemaContentSink([this](const std::string& address, const std::string& bytes) {
        const std::lock_guard<std::mutex> lock(mutex_);
        errorreport::NoteSchemaContent(schemas_, address, bytes);
    });
}

ErrorListData RunRecord::ListData(const FormState& fields, const std::string& message, bool documentInvalid) const {
    ErrorListData data;
    data.file = fields.JvFilenameEdit_XML;
    data.errors = errors_;
    data.run = outcome_;
    errorreport::ValidationReport& report = data.report;
    report.form = batch::FormName(fields);
    report.nameSpace = fields.ed_NameSpace;
    report.schema = fields.fn_ShematXSD;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        report.schemas = schemas_;
    }
    // The first flag set wins: xsd_1 and xsd_2 together give "MSXML6"; none gives an empty method.
    report.method = fields.xsd_1 ? "MSXML6" : fields.xsd_2 ? "IXMLDOM" : fields.xsd_3 ? "Validate.dll" : "";
    report.checkedAt = errorreport::LocalDateTimeNow();
    report.programVersion = ZV_PROGRAM_VERSION;
    report.status = documentInvalid ? 1 : 2;
    report.messages = {message};
    return data;
}

void RunRecord::NoteFindings(const std::vector<rules::Finding>& findings) {
    std::vector<std::string> lines;
    for (const rules::Finding& finding : findings) lines.push_back(batch::ReportLine(finding));
    // Before the first Attach there is no outcome, and the lines are dropped.
    if (outcome_) outcome_->NoteFindings(std::move(lines));
}

void RunRecord::Finish(int status, bool otherChecksMade) {
    if (outcome_) outcome_->Finish(status, otherChecksMade);
}

}  // namespace zv::app
