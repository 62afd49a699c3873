#pragma once
#include <filesystem>
#include <functional>

namespace zv::settings {

// The user's own settings folder for the program: $XDG_CONFIG_HOME/zvsondrex
// (an absolute XDG_CONFIG_HOME only), else ~/.config/zvsondrex; on Windows
// %APPDATA%\zvsondrex. Empty when no home is known.
std::filesystem::path UserSettingsFolder();

// True when this user may make a new file in `folder`.
bool FolderTakesNewFile(const std::filesystem::path& folder);

struct SettingsLocation {
    std::filesystem::path File;
    // Where a rewrite in place of File keeps its spare copy when File's own
    // folder takes no new file; empty when that is File's own folder.
    std::filesystem::path SpareFolder;
};

// Where the settings file "ustawienia.xml" is:
// - beside the program, when a file (or a link) of that name is there,
//   whether this user may write it or not (one the user may not write is a
//   fixed configuration: applied at every start, never written, and the
//   user's own folder plays no part), or when the program's folder takes a
//   new file (a copy unpacked into a folder of the user's own);
// - else (an installed copy whose folder belongs to the administrator) the
//   same name in the user's own settings folder.
// `takesNewFile` decides whether a folder takes a new file.
SettingsLocation ChooseSettingsLocation(const std::filesystem::path& programFolder,
                                        const std::filesystem::path& userFolder,
                                        const std::function<bool(const std::filesystem::path&)>& takesNewFile =
                                            FolderTakesNewFile);

}  // namespace zv::settings
