/*
 * Connects a validation request to storage that outlasts the run, then copies that storage into
 * the data behind an error list. Attach must come before the run, because it starts a new spill
 * and empties the schema list. The sinks and ListData meet at schemas_, which both touch only
 * while holding mutex_.
 */
#include "RunRecord.h"

#include "FormName.h"

namespace zv::app {

void RunRecord::Attach(ValidationRequest& request) {
    // An ErrorListData made earlier shares ownership of the previous spill, so replacing the
    // pointer here leaves that list's errors alive.
    errors_ = std::make_shared<errorreport::ErrorSpill>();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        schemas_.clear();
    }
    request.Control.Errors().SetSink(errorreport::ErrorSpill::SinkTo(errors_));
    // Both schema sinks capture this, so the record must outlive their last call.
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
    errorreport::ValidationReport& report = data.report;
    report.form = batch::FormName(fields);
    report.nameSpace = fields.ed_NameSpace;
    report.schema = fields.fn_ShematXSD;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        report.schemas = schemas_;
    }
    // The first flag set wins, in the order xsd_1, xsd_2, xsd_3; with none set the method is empty
    // text.
    report.method = fields.xsd_1 ? "MSXML6" : fields.xsd_2 ? "IXMLDOM" : fields.xsd_3 ? "Validate.dll" : "";
    report.checkedAt = errorreport::LocalDateTimeNow();
    report.programVersion = ZV_PROGRAM_VERSION;
    report.status = documentInvalid ? 1 : 2;
    report.messages = {message};
    return data;
}

}  // namespace zv::app
