#include "AppXmlFileStorage.h"

#include "SaveSteps.h"
#include "files/Utf8File.h"

#include <cerrno>
#include <chrono>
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

SaveStepHook& StepHook() {
    static SaveStepHook hook = nullptr;
    return hook;
}

[[maybe_unused]] void Reached(SaveStep step) {
    if (StepHook() != nullptr) StepHook()(step);
}

// A file system that lost a write in a crash may leave the file's end as
// NUL bytes; so did this program's own earlier in-place rewrite. They are
// no content: the file is read without them. A UTF-16 file keeps its last
// character's second byte.
std::string_view WithoutTrailingNuls(std::string_view bytes) {
    std::size_t end = bytes.find_last_not_of('\0');
    end = end == std::string_view::npos ? 0 : end + 1;
    std::size_t markLength = 0;
    const std::optional<Charset> marked = CharsetFromByteOrderMark(bytes, markLength);
    if (marked && (*marked == Charset::Utf16LE || *marked == Charset::Utf16BE) && end % 2 != 0) ++end;
    return bytes.substr(0, end);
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
    Reached(SaveStep::TemporaryWritten);
    if (::rename(name.c_str(), target.c_str()) != 0) return giveUp(Outcome::NotPossible);
    // Make the rename itself survive a power cut.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) ::fsync(dir.Get());
    return Outcome::Written;
}

// The temporary files of replacements that a crash or kill stopped before
// their rename: "." + name + "." + six characters, beside the file. One a
// minute old belongs to no write still going on (a write takes
// milliseconds); a younger one may be another copy's of the program.
void RemoveStaleTemporaries(const fs::path& target) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string prefix = "." + target.filename().string() + ".";
    constexpr std::size_t SuffixLength = 6;
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + SuffixLength || name.compare(0, prefix.size(), prefix) != 0) continue;
        std::error_code ignored;
        if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) continue;
        const auto written = it->last_write_time(ignored);
        if (ignored || now - written < std::chrono::minutes(1)) continue;
        fs::remove(it->path(), ignored);
    }
}

// Writes the whole of `bytes` to `file`, created or emptied first, and makes
// it durable.
bool WriteWholeFile(const fs::path& file, const std::string& bytes, mode_t mode) {
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.Get() < 0) return false;
    return WriteAll(fd.Get(), bytes, 0) && ::fsync(fd.Get()) == 0 && fd.Close();
}

// Rewrites the file itself, for when it cannot be replaced. Every state a
// crash can leave reads as a whole settings file:
// - first the new content goes into a spare copy (beside the file, else in
//   the spare folder), which the next start reads if the file itself turns
//   out torn;
// - a file that must grow grows by blanks after its old content, which
//   still reads as the old file; a full disk stops here, before the old
//   content is touched;
// - the new content, padded with blanks to the file's size, is written over
//   it, so no old tail ever follows the new content; only then is the file
//   cut to size.
// If a step fails, the old content is written back.
bool WriteInPlace(const fs::path& target, const std::string& bytes, const std::string& blank,
                  const std::vector<fs::path>& spareCopies) {
    fs::file_type type = fs::file_type::unknown;
    Descriptor fd(OpenRegular(target, O_RDWR, type));
    if (fd.Get() < 0) return false;
    std::string old;
    if (!ReadAll(fd.Get(), old)) return false;
    struct stat st {};
    const mode_t mode = ::fstat(fd.Get(), &st) == 0 ? (st.st_mode & 0666) : 0600;

    const fs::path* spare = nullptr;
    for (const fs::path& copy : spareCopies) {
        if (WriteWholeFile(copy, bytes, mode)) {
            spare = &copy;
            break;
        }
        std::error_code ignored;
        fs::remove(copy, ignored);
    }
    const auto removeSpare = [&] {
        std::error_code ignored;
        if (spare != nullptr) fs::remove(*spare, ignored);
    };
    Reached(SaveStep::SpareCopyWritten);

    // `content` followed by blanks up to `size` bytes.
    const auto padded = [&](const std::string& content, std::size_t size) {
        std::string result = content;
        while (!blank.empty() && result.size() + blank.size() <= size) result += blank;
        result.resize(size, ' ');
        return result;
    };
    std::size_t size = old.size();
    if (bytes.size() > size) {
        if (!WriteAll(fd.Get(), padded(std::string(), bytes.size() - size), static_cast<off_t>(size)) ||
            ::fsync(fd.Get()) != 0) {
            (void)::ftruncate(fd.Get(), static_cast<off_t>(old.size()));
            removeSpare();
            return false;
        }
        size = bytes.size();
        Reached(SaveStep::Extended);
    }
    if (!WriteAll(fd.Get(), padded(bytes, size), 0) || ::fsync(fd.Get()) != 0) {
        if (WriteAll(fd.Get(), padded(old, size), 0)) (void)::ftruncate(fd.Get(), static_cast<off_t>(old.size()));
        ::fsync(fd.Get());
        removeSpare();
        return false;
    }
    Reached(SaveStep::ContentWritten);
    // Should the cut fail, the blanks left after the content harm nothing.
    if (::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) == 0) ::fsync(fd.Get());
    Reached(SaveStep::Truncated);
    removeSpare();
    return true;
}

#endif

}  // namespace

fs::path SettingsFileIn(const fs::path& folder) { return folder / SettingsFileName; }

AppXmlFileStorage::AppXmlFileStorage(fs::path file, fs::path spareFolder)
    : file_(std::move(file)), spareFolder_(std::move(spareFolder)), document_(EmptyDocument()) {}

void SetSaveStepHook(SaveStepHook hook) { StepHook() = hook; }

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
    } else if (IsBlankOnly(std::string(WithoutTrailingNuls(bytes)))) {
        // An empty file holds nothing that writing could lose.
        result.Status = LoadStatus::Loaded;
    } else {
        result.Error = Parse(WithoutTrailingNuls(bytes), document_);
        result.Status = result.Error ? LoadStatus::Loaded : LoadStatus::Unparsable;
    }
    if (result.Status == LoadStatus::Unparsable && LoadSpareCopy()) {
        // A rewrite in place was stopped half way: the copy it made first
        // holds the whole new content, and the next write mends the file.
        result = LoadResult{};
        result.Status = LoadStatus::Loaded;
        result.FromSpareCopy = true;
    }
    broken_ = !result.Usable();
    return result;
}

std::vector<fs::path> AppXmlFileStorage::SpareCopies() const {
    const std::string name = "." + fs::path(SettingsFileName).filename().string() + ".kopia";
    fs::path target = file_;
#ifndef _WIN32
    if (!FollowLinks(file_, target)) target = file_;
#endif
    std::vector<fs::path> copies{target.parent_path() / name};
    if (!spareFolder_.empty()) copies.push_back(spareFolder_ / name);
    return copies;
}

bool AppXmlFileStorage::LoadSpareCopy() {
    for (const fs::path& copy : SpareCopies()) {
        std::string bytes, reason;
        std::error_code ec;
        if (!fs::is_regular_file(copy, ec) || !ReadRegularFile(copy, bytes, reason)) continue;
        Document document = EmptyDocument();
        if (Parse(bytes, document) && document.Root.Name == RootElementName) {
            document_ = std::move(document);
            return true;
        }
    }
    document_ = EmptyDocument();
    return false;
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
    RemoveStaleTemporaries(target);
    const auto removeSpareCopies = [this] {
        for (const fs::path& copy : SpareCopies()) {
            std::error_code ignored;
            fs::remove(copy, ignored);
        }
    };
    switch (WriteReplacing(target, bytes, exists ? &old : nullptr)) {
    case Outcome::Written: removeSpareCopies(); return SaveStatus::Written;
    case Outcome::Failed:
    case Outcome::NotPossible: break;
    }
    // The folder forbids a new file, or the file is someone else's: the
    // file itself is rewritten. Blanks that pad the content are the file's
    // own encoding's.
    std::string blank;
    if (!EncodeFromUtf8(" ", document_.Encoding, blank, document_.EncodingName)) blank = " ";
    if (!exists || !WriteInPlace(target, bytes, blank, SpareCopies())) return SaveStatus::Failed;
    removeSpareCopies();
    return SaveStatus::Written;
#endif
}

std::string LoadFailureText(const fs::path& file, const LoadResult& result) {
    std::string text = "Nie można odczytać pliku ustawień\n" + file.u8string() + "\n\n";
    if (result.Status == LoadStatus::Unparsable) {
        text += result.Error.Reason;
        if (result.Error.Line > 0) {
            text += " (linia " + std::to_string(result.Error.Line) + ", kolumna " +
                    std::to_string(result.Error.Column) + ")";
        }
    } else {
        text += result.Reason;
    }
    text += ".\n\nPlik pozostaje bez zmian. Popraw go lub usuń i uruchom program ponownie.";
    return text;
}

}  // namespace zv::settings
