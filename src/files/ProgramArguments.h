#pragma once
#include <string>
#include <vector>

namespace zv::files {

// The program's arguments after its own name, as UTF-8. On Windows main()'s
// argv is in the ANSI code page, where a file name with letters outside it
// (Polish ones on a western system) arrives as question marks: the wide
// command line is read instead.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace zv::files
