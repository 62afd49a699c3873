#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "SettingsXml.h"

namespace zv::settings {

// The settings file's name; it lies in the folder of the executable.
inline const char* const SettingsFileName = "ustawienia.xml";
// The document element of a new settings document.
inline const char* const RootElementName = "Configuration";

// The settings file in `folder` (the executable's folder for the program).
std::filesystem::path SettingsFileIn(const std::filesystem::path& folder);

enum class LoadStatus {
    Missing,     // no file: the document is empty and a new file is written at the end
    Loaded,      // read and parsed
    Unreadable,  // exists but cannot be opened or read, or is no regular file
    Unparsable,  // read but not understood (see Error)
};

struct LoadResult {
    LoadStatus Status = LoadStatus::Missing;
    ParseResult Error;   // for Unparsable
    std::string Reason;  // for Unreadable: why, in Polish
    // The file was torn by a write that a crash stopped; the document comes
    // from the spare copy that write made first.
    bool FromSpareCopy = false;

    // True when the program may go on: the file was read or is missing.
    bool Usable() const { return Status == LoadStatus::Missing || Status == LoadStatus::Loaded; }
};

enum class SaveStatus {
    Written,
    SkippedReadOnly,  // this user may not write the file: it is never written
    SkippedBroken,    // the file could not be read or parsed: it is kept as it is
    Failed,           // the folder or the disk refused; the old file is intact
};

// The XML settings file storage: reads the whole file into a document once,
// and writes the document back once.
class AppXmlFileStorage {
public:
    // `spareFolder`: where a rewrite in place keeps its spare copy when the
    // file's own folder takes no new file (the user's own settings folder).
    explicit AppXmlFileStorage(std::filesystem::path file, std::filesystem::path spareFolder = {});

    // Reads the file. A missing or empty file gives an empty document. Only
    // a regular file is opened: a pipe, device or socket is refused at once.
    // NUL bytes at the file's end, which a crash may leave, are no content.
    // A file that does not parse but whose spare copy does (a rewrite in
    // place was stopped) is read from the copy.
    LoadResult Load();

    // Writes the document unless the file is read-only for this user or
    // could not be read. Through a symbolic link (dangling or not) the file
    // it points to is written and the link stays. The new content is made
    // in memory, written beside the file with the file's owner, group and
    // mode, and renamed over it (temporary files that a crash left there are
    // removed first); where the folder or the system forbids that, the file
    // is rewritten in place, in steps that each leave a readable file or a
    // spare copy to read, and a failed write puts the old content back.
    // Either way the file is never left truncated.
    SaveStatus Save();

    const std::filesystem::path& FileName() const { return file_; }
    Document& Doc() { return document_; }
    Element& Root() { return document_.Root; }
    // True when the file exists and this user may not write it (no write
    // permission for anyone, or none for this user).
    bool ReadOnly() const;

private:
    // Where a rewrite in place keeps the new content while it works: beside
    // the file, else in the spare folder.
    std::vector<std::filesystem::path> SpareCopies() const;
    bool LoadSpareCopy();

    std::filesystem::path file_;
    std::filesystem::path spareFolder_;
    Document document_;
    bool broken_ = false;
};

// The text of the message box that stops the start when the settings file
// cannot be read: it names the file and the error.
std::string LoadFailureText(const std::filesystem::path& file, const LoadResult& result);

}  // namespace zv::settings
