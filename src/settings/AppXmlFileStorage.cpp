#include "AppXmlFileStorage.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace zv::settings {
namespace {

Document EmptyDocument() {
    Document document;
    document.Root.Name = RootElementName;
    return document;
}

bool ReadWholeFile(const fs::path& file, std::string& bytes, std::string& reason) {
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad() || !in.is_open()) {
        reason = errno != 0 ? std::strerror(errno) : "read error";
        return false;
    }
    return true;
}

bool IsBlankOnly(const std::string& bytes) {
    for (char c : bytes) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
}

// Writes `bytes` to a new file beside `target` and renames it over
// `target`. The rename is the only step that touches the old file, so at
// every moment the file is either wholly old or wholly new.
bool WriteAtomically(const fs::path& target, const std::string& bytes) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
#ifdef _WIN32
    const fs::path temporary = folder / (target.filename().string() + ".new");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) fs::remove(temporary, ec);
    return !ec;
#else
    std::string name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    bool ok = true;
    // The new file keeps the old one's permissions; a first file gets the
    // usual ones for a new file.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ok = ::fchmod(fd, 0666 & ~mask) == 0;
    }
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(name.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(name.c_str());
        return false;
    }
    // Make the rename itself survive a power cut.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
#endif
}

}  // namespace

fs::path SettingsFileIn(const fs::path& folder) { return folder / SettingsFileName; }

AppXmlFileStorage::AppXmlFileStorage(fs::path file) : file_(std::move(file)), document_(EmptyDocument()) {}

LoadResult AppXmlFileStorage::Load() {
    LoadResult result;
    document_ = EmptyDocument();
    broken_ = false;
    std::error_code ec;
    const fs::file_status status = fs::status(file_, ec);
    if (status.type() == fs::file_type::not_found) {
        result.Status = LoadStatus::Missing;
        return result;
    }
    std::string bytes;
    if (ec || fs::is_directory(status)) {
        result.Reason = ec ? ec.message() : std::strerror(EISDIR);
        result.Status = LoadStatus::Unreadable;
    } else if (!ReadWholeFile(file_, bytes, result.Reason)) {
        result.Status = LoadStatus::Unreadable;
    } else if (IsBlankOnly(bytes)) {
        // An empty file holds nothing that writing could lose.
        result.Status = LoadStatus::Loaded;
    } else {
        result.Error = Parse(bytes, document_);
        result.Status = result.Error ? LoadStatus::Loaded : LoadStatus::Unparsable;
    }
    broken_ = !result.Usable();
    return result;
}

bool AppXmlFileStorage::ReadOnly() const {
    std::error_code ec;
    const fs::file_status status = fs::status(file_, ec);
    if (ec || !fs::exists(status)) return false;
    constexpr fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (status.permissions() & writable) == fs::perms::none;
}

SaveStatus AppXmlFileStorage::Save() {
    if (broken_) return SaveStatus::SkippedBroken;
    if (ReadOnly()) return SaveStatus::SkippedReadOnly;
    std::error_code ec;
    // Through a symbolic link, the file it points to is replaced, not the link.
    fs::path target = file_;
    if (fs::symlink_status(file_, ec).type() == fs::file_type::symlink) {
        target = fs::weakly_canonical(file_, ec);
        if (ec) return SaveStatus::Failed;
    }
    if (!target.parent_path().empty()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) return SaveStatus::Failed;
    }
    return WriteAtomically(target, Serialize(document_)) ? SaveStatus::Written : SaveStatus::Failed;
}

std::string LoadFailureText(const fs::path& file, const LoadResult& result) {
    std::string text = "Nie można odczytać pliku ustawień\n" + file.u8string() + "\n\n";
    if (result.Status == LoadStatus::Unparsable) {
        text += result.Error.Reason;
        if (result.Error.Line > 0) {
            text += " (wiersz " + std::to_string(result.Error.Line) + ", kolumna " +
                    std::to_string(result.Error.Column) + ")";
        }
    } else {
        text += result.Reason;
    }
    text += ".\n\nPlik pozostaje bez zmian. Popraw go lub usuń i uruchom program ponownie.";
    return text;
}

}  // namespace zv::settings
