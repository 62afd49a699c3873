/*
 * Keeps the cache files of one folder, with one implementation for POSIX systems and one for
 * Windows behind the same class. The constructor runs Open, which leaves one of three states: a
 * usable folder (folder_ is 0 or more), a refusal text, or neither when there was nothing to look
 * at. Read, Remove, Touch and List do nothing without a usable folder, while Write first calls
 * Create, which makes the folder and runs Open again. On POSIX the work goes through the folder's
 * descriptor; on Windows each call builds the path anew from root_.
 */
#include "CacheFolder.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include "SchemaStore.h"
#include "files/Utf8File.h"

namespace zv::schemastore::detail {

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& text) { return "'" + Shortened(text) + "'"; }

// The suffix takes 20 characters, ".tmp" and two numbers of 8 hex digits, so it fits the 32-byte
// buffer with its terminator. Random names keep two writers of the same entry from sharing one
// temporary file.
std::string TemporaryName(const std::string& name) {
    std::random_device random;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%08x%08x", random(), random());
    return name + suffix;
}

}  // namespace

#ifndef _WIN32

namespace {

// Why a file or folder may not be trusted (its owner, then who may write
// it), or empty.
std::string Untrusted(const struct stat& info, const char* owner, const char* writers) {
    // The effective user is compared, as that is the identity under which the process creates its
    // own files.
    if (info.st_uid != ::geteuid()) return owner;
    // Mode 0755 passes because only the owner has a write bit; 0775 fails on the group's. Being
    // readable by others is no reason to refuse.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return writers;
    return {};
}

}  // namespace

CacheFolder::CacheFolder(std::string root) : root_(std::move(root)) { Open(); }

CacheFolder::~CacheFolder() {
    if (folder_ >= 0) ::close(folder_);
}

// A refusal is kept for the life of the object: Create returns early on it, so the folder is not
// looked at again.
void CacheFolder::Open() {
    struct stat info {};
    if (::lstat(root_.c_str(), &info) != 0) return;  // missing: made on the first write
    const std::string prefix = "pamięć podręczna schematów " + Quoted(root_) + " nie jest używana: ";
    if (S_ISLNK(info.st_mode)) {
        refusal_ = prefix + "to dowiązanie symboliczne, a nie folder";
        return;
    }
    if (!S_ISDIR(info.st_mode)) {
        refusal_ = prefix + "to nie jest folder";
        return;
    }
    // O_NOFOLLOW and O_DIRECTORY repeat the checks above at the moment of opening, since the name
    // may point elsewhere by now.
    const int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Replaced by a link or something else since the look above, or unreadable.
        refusal_ = prefix + (errno == ELOOP || errno == ENOTDIR ? "to nie jest folder" : "nie można go otworzyć");
        return;
    }
    // From here the facts come from the open descriptor and not from the path, so owner and mode
    // belong to the very folder that will be used.
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) {
        ::close(fd);
        refusal_ = prefix + "to nie jest folder";
        return;
    }
    if (const std::string why = Untrusted(info, "folder należy do innego użytkownika",
                                              "w folderze mogą zapisywać inni użytkownicy"); !why.empty()) {
        ::close(fd);
        refusal_ = prefix + why;
        return;
    }
    // The object owns the descriptor from here on and the destructor closes it; the refusals above
    // close it themselves.
    folder_ = fd;
}

bool CacheFolder::Create() {
    if (folder_ >= 0) return true;
    if (!refusal_.empty()) return false;
    const fs::path path = files::PathFromUtf8(root_);
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    // Mode 0700 lets the new folder pass the check in Open. EEXIST is no failure, as another
    // process may have made the folder meanwhile; Open then judges it like any other.
    if (::mkdir(root_.c_str(), 0700) != 0 && errno != EEXIST) return false;
    Open();
    return folder_ >= 0;
}

std::optional<CacheFolder::File> CacheFolder::Read(const std::string& name, std::size_t limit) {
    if (folder_ < 0) return std::nullopt;
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer; the pipe is then
    // turned down by the file type check. A symbolic link fails to open and ends in the refusal
    // below.
    const int fd = ::openat(folder_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        return File{{}, "wpis pamięci podręcznej schematów " + Quoted(root_ + "/" + name) + " pominięto: nie jest zwykłym plikiem albo nie można go otworzyć"};
    }
    struct stat info {};
    File file;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        file.refusal = "wpis pamięci podręcznej schematów " + Quoted(root_ + "/" + name) + " pominięto: nie jest zwykłym plikiem";
    } else if (const std::string why = Untrusted(info, "należy do innego użytkownika",
                                                     "mogą go zmieniać inni użytkownicy"); !why.empty()) {
        file.refusal = "wpis pamięci podręcznej schematów " + Quoted(root_ + "/" + name) + " pominięto: " + why;
    } else {
        char buffer[65536];
        ssize_t n = 0;
        // The size is tested before each read, so a file longer than the limit comes back with
        // more than `limit` bytes, by up to one buffer, instead of being read to its end.
        while (file.bytes.size() <= limit && (n = ::read(fd, buffer, sizeof buffer)) > 0)
            file.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return file;
}

bool CacheFolder::Write(const std::string& name, const std::string& bytes) {
    if (!Create()) return false;
    const std::string temporary = TemporaryName(name);
    // O_EXCL makes the open fail if the name exists, so no other file is written into. Mode 0600
    // lets the entry pass the check in Read after the rename.
    const int fd = ::openat(folder_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        // A write may take fewer bytes than asked: of 10000 bytes it may accept 4096, and the next
        // round goes on from offset 4096.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // The close stands first so that it runs even after a failed write. Its result counts because
    // some file systems report a write error only then.
    ok = ::close(fd) == 0 && ok;
    // Both names are in the same folder, so the rename replaces the old entry in one step.
    if (ok && ::renameat(folder_, temporary.c_str(), folder_, name.c_str()) == 0) return true;
    ::unlinkat(folder_, temporary.c_str(), 0);
    return false;
}

void CacheFolder::Remove(const std::string& name) {
    if (folder_ >= 0) ::unlinkat(folder_, name.c_str(), 0);
}

void CacheFolder::Touch(const std::string& name) {
    // A null time pointer sets the access and modification times to the present.
    if (folder_ >= 0) ::utimensat(folder_, name.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}

std::vector<CacheFolder::Listed> CacheFolder::List() {
    std::vector<Listed> listed;
    if (folder_ < 0) return listed;
    // closedir also closes the descriptor it was given, so it gets a duplicate and folder_ stays
    // open. The duplicate shares its read position with folder_, so without the rewind a second
    // listing would start where the first one ended.
    const int copy = ::dup(folder_);
    if (copy < 0) return listed;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        ::close(copy);
        return listed;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info {};
        if (::fstatat(folder_, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // This also drops the "." and ".." entries, which are folders.
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        const auto modified = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
        listed.push_back({entry->d_name, static_cast<std::uint64_t>(info.st_size), modified});
    }
    ::closedir(dir);
    return listed;
}

#else  // Windows: the folder under the user's own profile, reached by path.

CacheFolder::CacheFolder(std::string root) : root_(std::move(root)) { Open(); }
CacheFolder::~CacheFolder() = default;

// Here folder_ holds no handle: 0 only marks the folder as usable, which is why the destructor has
// nothing to close.
void CacheFolder::Open() {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(files::PathFromUtf8(root_), ec);
    if (ec || !fs::exists(status)) return;
    const std::string prefix = "pamięć podręczna schematów " + Quoted(root_) + " nie jest używana: ";
    if (fs::is_symlink(status)) refusal_ = prefix + "to dowiązanie symboliczne, a nie folder";
    else if (!fs::is_directory(status)) refusal_ = prefix + "to nie jest folder";
    else folder_ = 0;
}

bool CacheFolder::Create() {
    if (folder_ >= 0) return true;
    if (!refusal_.empty()) return false;
    std::error_code ec;
    fs::create_directories(files::PathFromUtf8(root_), ec);
    Open();
    return folder_ >= 0;
}

std::optional<CacheFolder::File> CacheFolder::Read(const std::string& name, std::size_t limit) {
    if (folder_ < 0) return std::nullopt;
    const fs::path path = files::PathFromUtf8(root_) / fs::u8path(name);
    std::error_code ec;
    // symlink_status looks at the link itself, so a link is refused below as not being a regular
    // file.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) return std::nullopt;
    File file;
    if (!fs::is_regular_file(status)) {
        file.refusal = "wpis pamięci podręcznej schematów " + Quoted(root_ + "/" + name) + " pominięto: nie jest zwykłym plikiem";
        return file;
    }
    std::FILE* in = files::OpenForReading(path.u8string());
    if (in == nullptr) return file;
    char buffer[65536];
    std::size_t n = 0;
    while (file.bytes.size() <= limit && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) file.bytes.append(buffer, n);
    std::fclose(in);
    return file;
}

bool CacheFolder::Write(const std::string& name, const std::string& bytes) {
    if (!Create()) return false;
    const fs::path folder = files::PathFromUtf8(root_);
    const fs::path temporary = folder / fs::u8path(TemporaryName(name));
    std::FILE* out = _wfopen(temporary.c_str(), L"wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // The file is closed before the rename or removal, as Windows would normally refuse both while
    // it is open. Closing also flushes the buffer, so a full disk may show only here.
    const bool closed = std::fclose(out) == 0;
    std::error_code ec;
    if (written && closed) {
        fs::rename(temporary, folder / fs::u8path(name), ec);
        if (!ec) return true;
    }
    fs::remove(temporary, ec);
    return false;
}

void CacheFolder::Remove(const std::string& name) {
    std::error_code ec;
    if (folder_ >= 0) fs::remove(files::PathFromUtf8(root_) / fs::u8path(name), ec);
}

void CacheFolder::Touch(const std::string& name) {
    std::error_code ec;
    if (folder_ >= 0) fs::last_write_time(files::PathFromUtf8(root_) / fs::u8path(name), fs::file_time_type::clock::now(), ec);
}

std::vector<CacheFolder::Listed> CacheFolder::List() {
    std::vector<Listed> listed;
    if (folder_ < 0) return listed;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(files::PathFromUtf8(root_), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        // File times use a clock of their own, so the age is carried over instead: a file changed
        // 10 s ago by that clock is given the system time of 10 s ago.
        const auto age = now - it->last_write_time(ec);
        listed.push_back({it->path().filename().u8string(), static_cast<std::uint64_t>(it->file_size(ec)),
                          std::chrono::system_clock::now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(age)});
    }
    return listed;
}

#endif

}  // namespace zv::schemastore::detail
