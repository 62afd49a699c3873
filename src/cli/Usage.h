#pragma once

namespace zv::cli {

// What --help prints, and what follows a wrong command line: in Polish, as
// the window speaks.
extern const char* const Usage;

}  // namespace zv::cli
