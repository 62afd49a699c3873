#pragma once
#include <string>
#include <vector>

#include "FormState.h"

namespace zv::cli {

// Whether the command line names several files or a folder.
bool IsBatch(const std::vector<std::string>& inputs);

struct BatchOptions {
    bool json = false;
    bool allErrors = false;
    bool quiet = false;
    bool recursive = false;
    unsigned jobs = 0;  // 0: one per core
};

// Checks every file the inputs name, each as one request of its own with a
// copy of `fields`, several at once. Prints, file by file in the order
// named, what a check of that file alone prints, then its summary line
// (with `quiet` only the summary lines). Returns the worst exit status.
int RunBatch(const std::vector<std::string>& inputs, const FormState& fields, const BatchOptions& options);

}  // namespace zv::cli
