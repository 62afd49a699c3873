#include "SettingsLocation.h"

#include "AppXmlFileStorage.h"

#include <cstdlib>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace zv::settings {

constexpr const char* ProgramFolderName = "zvsondrex";

#ifdef _WIN32

fs::path UserSettingsFolder() {
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (appData == nullptr || *appData == L'\0') return {};
    return fs::path(appData) / ProgramFolderName;
}

bool FolderTakesNewFile(const fs::path& folder) {
    // Rights on Windows come from access lists that no permission bits show:
    // the answer is a file that is made and at once deleted again.
    const fs::path probe = folder / L".ustawienia.xml.probe";
    const HANDLE handle = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                        nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

#else

fs::path UserSettingsFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return fs::path(xdg) / ProgramFolderName;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == '\0') return {};
    return fs::path(home) / ".config" / ProgramFolderName;
}

bool FolderTakesNewFile(const fs::path& folder) {
    // Permission bits, the user's groups, a read-only mount: the system's
    // own answer for this user, without touching the folder.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

#endif

SettingsLocation ChooseSettingsLocation(const fs::path& programFolder, const fs::path& userFolder,
                                        const std::function<bool(const fs::path&)>& takesNewFile) {
    const fs::path beside = SettingsFileIn(programFolder);
    std::error_code ec;
    const bool besideExists = fs::symlink_status(beside, ec).type() != fs::file_type::not_found && !ec;
    if (besideExists || userFolder.empty() || takesNewFile(programFolder)) return {beside, userFolder};
    return {SettingsFileIn(userFolder), {}};
}

}  // namespace zv::settings
