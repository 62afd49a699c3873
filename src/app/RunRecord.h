#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ErrorListWindow.h"
#include "ValidationRequest.h"

namespace zv::app {

// What the window keeps of its latest run for the error list and its report:
// every error in a temporary file, each schema document read, with its
// digest, and what the checks beyond the schema found. Attached to the request before each run; filled on the run's
// threads.
class RunRecord {
public:
    void Attach(ValidationRequest& request);

    // The error list of the run so far, for the file `fields` name; `message`
    // is the text of the box that offers it.
    ErrorListData ListData(const FormState& fields, const std::string& message, bool documentInvalid) const;

    // What the run's checks beyond the schema found (on the run's thread),
    // and how it ended: its lists' reports then tell them.
    void NoteFindings(const std::vector<rules::Finding>& findings);
    void Finish(int status, bool otherChecksMade);

private:
    std::shared_ptr<errorreport::ErrorSpill> errors_;
    std::shared_ptr<RunOutcome> outcome_;
    mutable std::mutex mutex_;
    std::vector<errorreport::SchemaSource> schemas_;
};

}  // namespace zv::app
