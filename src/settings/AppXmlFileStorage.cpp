#include "AppXmlFileStorage.h"

#include "files/Utf8File.h"

#include <cerrno>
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

bool IsBlankOnly(const std::string& bytes) {
    for (char c : bytes) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
}

// Why the system refused, for the message that stops the start.
std::string SystemReason(int error) { return files::OpenFailureReason(error); }

std::string NotRegularReason(fs::file_type type) {
    switch (type) {
    case fs::file_type::directory: return "to jest folder, nie plik";
    case fs::file_type::fifo: return "to nie jest zwykły plik, lecz potok nazwany";
    case fs::file_type::socket: return "to nie jest zwykły plik, lecz gniazdo";
    case fs::file_type::block:
    case fs::file_type::character: return "to nie jest zwykły plik, lecz urządzenie";
    default: return "to nie jest zwykły plik";
    }
}

#ifdef _WIN32

bool ReadRegularFile(const fs::path& file, std::string& bytes, std::string& reason) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (!ec && status.type() != fs::file_type::regular) {
        reason = NotRegularReason(status.type());
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad() || !in.is_open()) {
        reason = SystemReason(EIO);
        return false;
    }
    return true;
}

bool WriteReplacing(const fs::path& target, const std::string& bytes) {
    const fs::path temporary = target.parent_path() / (target.filename().string() + ".new");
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
}

#else

fs::file_type TypeOf(mode_t mode) {
    if (S_ISREG(mode)) return fs::file_type::regular;
    if (S_ISDIR(mode)) return fs::file_type::directory;
    if (S_ISFIFO(mode)) return fs::file_type::fifo;
    if (S_ISSOCK(mode)) return fs::file_type::socket;
    if (S_ISBLK(mode)) return fs::file_type::block;
    if (S_ISCHR(mode)) return fs::file_type::character;
    return fs::file_type::unknown;
}

// Closes the descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Opens without blocking: a pipe without a writer would otherwise hold the
// start forever. Whatever the name was when it was looked at, only what the
// descriptor is counts.
int OpenRegular(const fs::path& file, int flags, fs::file_type& type) {
    const int fd = ::open(file.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    type = TypeOf(st.st_mode);
    if (type != fs::file_type::regular) {
        ::close(fd);
        errno = 0;
        return -1;
    }
    // A regular file never blocks; reads and writes may now wait as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadAll(int fd, std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, const std::string& bytes, off_t at) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadRegularFile(const fs::path& file, std::string& bytes, std::string& reason) {
    // A device is not even opened: opening one may already do something.
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        reason = NotRegularReason(TypeOf(st.st_mode));
        return false;
    }
    fs::file_type type = fs::file_type::unknown;
    Descriptor fd(OpenRegular(file, O_RDONLY, type));
    if (fd.Get() < 0) {
        reason = errno != 0 ? SystemReason(errno) : NotRegularReason(type);
        return false;
    }
    if (!ReadAll(fd.Get(), bytes)) {
        reason = SystemReason(errno);
        return false;
    }
    return true;
}

// The file a name finally stands for: symbolic links are followed, a
// dangling one to the name it points at. False on a loop.
bool FollowLinks(fs::path name, fs::path& target) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = name;
            return true;
        }
        std::error_code ec;
        const fs::path next = fs::read_symlink(name, ec);
        if (ec) return false;
        name = next.is_absolute() ? next : name.parent_path() / next;
    }
    return false;
}

enum class Outcome { Written, NotPossible, Failed };

// Writes `bytes` to a new file beside `target` and renames it over `target`.
// The rename is the only step that touches the old file, so at every moment
// the file is either wholly old or wholly new. The new file gets the old
// one's owner, group and mode; when the system does not allow that (the
// file belongs to someone else), or the folder takes no new file, the
// replacement is not possible and nothing has changed.
Outcome WriteReplacing(const fs::path& target, const std::string& bytes, const struct stat* old) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int created = ::mkstemp(name.data());
    if (created < 0) return Outcome::NotPossible;
    Descriptor fd(created);
    const auto giveUp = [&](Outcome outcome) {
        ::unlink(name.c_str());
        return outcome;
    };
    if (old != nullptr) {
        struct stat made {};
        if (::fstat(fd.Get(), &made) != 0) return giveUp(Outcome::NotPossible);
        if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
            ::fchown(fd.Get(), old->st_uid, old->st_gid) != 0)
            return giveUp(Outcome::NotPossible);
        if (::fchmod(fd.Get(), old->st_mode & 07777) != 0) return giveUp(Outcome::NotPossible);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd.Get(), 0666 & ~mask) != 0) return giveUp(Outcome::NotPossible);
    }
    if (!WriteAll(fd.Get(), bytes, 0) || ::fsync(fd.Get()) != 0 || !fd.Close()) return giveUp(Outcome::Failed);
    if (::rename(name.c_str(), target.c_str()) != 0) return giveUp(Outcome::NotPossible);
    // Make the rename itself survive a power cut.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) ::fsync(dir.Get());
    return Outcome::Written;
}

// Rewrites the file itself, for when it cannot be replaced. The space the
// new content needs is taken first, so a full disk stops the write before
// the old content is touched; if a later step fails anyway, the old content
// is written back.
bool WriteInPlace(const fs::path& target, const std::string& bytes) {
    fs::file_type type = fs::file_type::unknown;
    Descriptor fd(OpenRegular(target, O_RDWR, type));
    if (fd.Get() < 0) return false;
    std::string old;
    if (!ReadAll(fd.Get(), old)) return false;
    const auto size = static_cast<off_t>(bytes.size());
    if (bytes.size() > old.size()) {
        if (::posix_fallocate(fd.Get(), 0, size) != 0) {
            // The size may have grown before the disk filled up.
            (void)::ftruncate(fd.Get(), static_cast<off_t>(old.size()));
            return false;
        }
    }
    if (WriteAll(fd.Get(), bytes, 0) && ::ftruncate(fd.Get(), size) == 0 && ::fsync(fd.Get()) == 0) return true;
    if (WriteAll(fd.Get(), old, 0)) (void)::ftruncate(fd.Get(), static_cast<off_t>(old.size()));
    ::fsync(fd.Get());
    return false;
}

#endif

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
    if (ec) {
        result.Reason = SystemReason(ec.value());
        result.Status = LoadStatus::Unreadable;
    } else if (!ReadRegularFile(file_, bytes, result.Reason)) {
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
    if ((status.permissions() & writable) == fs::perms::none) return true;
#ifndef _WIN32
    // The file's own permission for this user decides, whoever owns it.
    if (::access(file_.c_str(), W_OK) != 0) return true;
#endif
    return false;
}

SaveStatus AppXmlFileStorage::Save() {
    if (broken_) return SaveStatus::SkippedBroken;
    if (ReadOnly()) return SaveStatus::SkippedReadOnly;
    const std::string bytes = Serialize(document_);
#ifdef _WIN32
    std::error_code ec;
    fs::path target = file_;
    if (fs::symlink_status(file_, ec).type() == fs::file_type::symlink) {
        target = fs::weakly_canonical(file_, ec);
        if (ec) return SaveStatus::Failed;
    }
    if (!target.parent_path().empty()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) return SaveStatus::Failed;
    }
    return WriteReplacing(target, bytes) ? SaveStatus::Written : SaveStatus::Failed;
#else
    // Through a symbolic link, the file it points to is written, not the link.
    fs::path target;
    if (!FollowLinks(file_, target)) return SaveStatus::Failed;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return SaveStatus::Failed;
    if (!exists && !target.parent_path().empty()) {
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) return SaveStatus::Failed;
    }
    switch (WriteReplacing(target, bytes, exists ? &old : nullptr)) {
    case Outcome::Written: return SaveStatus::Written;
    case Outcome::Failed:
    case Outcome::NotPossible: break;
    }
    // The folder forbids a new file, or the file is someone else's: the
    // file itself is rewritten.
    return exists && WriteInPlace(target, bytes) ? SaveStatus::Written : SaveStatus::Failed;
#endif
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
