#pragma once

namespace zv::files {

// Starts libxml2 (xmlInitParser) once for this module. Any number of calls,
// from any thread.
void StartLibxml();

}  // namespace zv::files
