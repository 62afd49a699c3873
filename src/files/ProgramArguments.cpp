#include "ProgramArguments.h"

#include <filesystem>

#ifdef _WIN32
// The C runtime's own split of the wide command line, the one a wmain()
// program is given. (CommandLineToArgvW splits alike, but lives in
// shell32.dll, whose load, with the user interface DLLs it pulls in, made up
// a third of the program's start.)
extern "C" int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expandWildcards,
                                      int* newMode);
#endif

namespace zv::files {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    int newMode = 0;
    if (__wgetmainargs(&count, &wide, &environment, 0, &newMode) != 0 || wide == nullptr) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(std::filesystem::path(wide[i]).u8string());
    return arguments;
#else
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
}

}  // namespace zv::files
