/*
 * Builds a full path from the running program's folder and the module name, loads that DLL and
 * looks the procedure up in it.
 */
#include "ModuleBesideProgram.h"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <string>
#endif

namespace zv::files {

void* ProcedureBesideProgram(const char* module, const char* procedure) {
#ifdef _WIN32
    std::wstring program(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    // A path that does not fit comes back cut, with the buffer's size as its length, so that
    // counts as failure too.
    if (length == 0 || length >= program.size()) return nullptr;
    program.resize(length);
    const std::filesystem::path path = std::filesystem::path(program).parent_path() / module;
    // Its own dependencies are looked for in its folder first.
    HMODULE loaded = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (loaded == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(loaded, procedure));
#else
    (void)module, (void)procedure;
    return nullptr;
#endif
}

}  // namespace zv::files
