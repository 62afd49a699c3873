/*
 * Opens local files for the parser and converts between paths and file: addresses. An input source
 * fixes its absolute path when it is built, and each stream it makes opens that path anew, so
 * reading starts at the first byte. The opener lets through regular files alone and tells its
 * caller why another was refused. When a list of open files is given, it holds the file and the
 * stream closes it through its slot, so the list must outlive the streams.
 */
#include "LocalFile.h"

#include <xercesc/util/BinInputStream.hpp>

#include <cerrno>
#include <filesystem>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "BudgetMemoryManager.h"
#include "CallControl.h"
#include "Text.h"

namespace mwxv {

namespace {

class FileStream final : public xercesc::BinInputStream {
public:
    // `slot`: where `files` keeps the file, when it is given.
    FileStream(std::FILE* file, std::uint64_t size, const CallControl* control, BudgetMemoryManager* budget,
               OpenFiles* files, std::size_t slot)
        : file_(file), size_(size), control_(control), budget_(budget), files_(files), slot_(slot) {}
    // Exactly one of the two closes happens: a listed file goes through its slot, which also
    // clears the entry, so the list does not close it again.
    ~FileStream() override {
        if (files_ != nullptr)
            files_->Close(slot_);
        else
            std::fclose(file_);
    }
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    XMLFilePos curPos() const override { return position_; }
    // The checks come before the read, so a stopped call throws without consuming more bytes. With
    // a budget, its own check takes the place of the direct one on the control.
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
        if (budget_ != nullptr)
            budget_->ThrowIfSpent();
        else if (control_ != nullptr)
            control_->ThrowIfCancelled();
        const size_t n = std::fread(toFill, 1, maxToRead, file_);
        position_ += n;
        if (control_ != nullptr) control_->Progress(position_, size_);
        return n;
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    std::FILE* file_;
    // Used for progress alone; it does not limit how much is read.
    std::uint64_t size_;
    const CallControl* control_;
    BudgetMemoryManager* budget_;
    OpenFiles* files_;
    std::size_t slot_ = 0;
    XMLFilePos position_ = 0;
};

// Gives 0 to 15, or -1 for a character that is no hex digit, which callers test before combining
// digits.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string SourceUriOf(const std::string& systemId) {
    if (systemId.empty() || IsFileUrl(systemId)) return systemId;
    auto startsWith = [&](const char* prefix) {
        for (std::size_t i = 0; prefix[i] != '\0'; ++i) {
            if (i >= systemId.size()) return false;
            char c = systemId[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    if (startsWith("http://") || startsWith("https://")) return systemId;
    return FileUri(AbsolutePath(systemId));
}

std::FILE* OpenRegularFile(const std::string& utf8Path, OpenFailure& failure, std::uint64_t* size) {
    failure = OpenFailure::None;
#ifdef _WIN32
    std::error_code error;
    // When the status query itself fails, neither refusal below applies and the open decides the
    // outcome.
    const auto status = std::filesystem::status(std::filesystem::u8path(utf8Path), error);
    if (!error && status.type() == std::filesystem::file_type::directory) {
        failure = OpenFailure::Folder;
        return nullptr;
    }
    if (!error && status.type() != std::filesystem::file_type::regular) {
        failure = OpenFailure::NotRegular;
        return nullptr;
    }
    std::FILE* file = zv::files::OpenForReading(utf8Path);
    if (file == nullptr) {
        // A pipe or a device has no status to tell: the open itself refuses it.
        failure = errno == zv::files::kNotARegularFile ? OpenFailure::NotRegular : OpenFailure::System;
        return nullptr;
    }
    if (size != nullptr) {
        const auto bytes = std::filesystem::file_size(std::filesystem::u8path(utf8Path), error);
        *size = error ? 0 : static_cast<std::uint64_t>(bytes);
    }
    return file;
#else
    // Non-blocking, so that a named pipe without a writer opens at once
    // instead of waiting; the type is then taken from what was opened.
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        failure = OpenFailure::System;
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Closing may overwrite errno, which the caller reads for a system failure, so it is saved
        // first.
        const int reason = errno;
        ::close(fd);
        errno = reason;
        failure = OpenFailure::System;
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        failure = S_ISDIR(info.st_mode) ? OpenFailure::Folder : OpenFailure::NotRegular;
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking mode was wanted for the open alone; the other status flags are kept.
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // On success the stream owns the descriptor, and fclose closes both; on failure the descriptor
    // still has to be closed here.
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        const int reason = errno;
        ::close(fd);
        errno = reason;
        failure = OpenFailure::System;
        return nullptr;
    }
    if (size != nullptr) *size = static_cast<std::uint64_t>(info.st_size);
    return file;
#endif
}

std::string AbsolutePath(const std::string& utf8Path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(std::filesystem::u8path(utf8Path), error);
    if (error) return utf8Path;
    // Normalizing works on the text alone: "/a/x/../b.xsd" becomes "/a/b.xsd" without resolving
    // symbolic links.
    return absolute.lexically_normal().u8string();
}

bool IsFileUrl(const std::string& text) {
    if (text.size() < 5) return false;
    std::string scheme = text.substr(0, 5);
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return scheme == "file:";
}

// Expects an address that IsFileUrl accepts, since the first five characters are cut unchecked.
std::string PathFromFileUrl(const std::string& url) {
    std::string rest = url.substr(5);
    if (rest.rfind("//", 0) == 0) {
        // "file://host/path": only an empty host or localhost names this machine.
        const size_t slash = rest.find('/', 2);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
#ifdef _WIN32
    if (rest.size() >= 3 && rest[0] == '/' && rest[2] == ':') rest.erase(0, 1);  // "/C:/..." -> "C:/..."
#endif
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // Two hex digits must follow; otherwise the percent sign is kept as it stands. "%20" gives
        // 2 * 16 + 0 = 32, a space. Decoded text is not scanned again, so "%2541" yields "%41".
        if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
            path += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

std::string FileUri(const std::string& absolutePath) {
    static const char* const hex = "0123456789ABCDEF";
    std::string uri = "file://";
#ifdef _WIN32
    uri += '/';
#endif
    // The bytes are taken as unsigned so that those of non-ASCII letters, 0x80 and up, compare
    // above 0x20 and pass unescaped, and so that the shift gives an index from 0 to 15. A space,
    // 0x20, becomes "%20".
    for (unsigned char c : absolutePath) {
        if (c <= 0x20 || c == '%' || c == '#' || c == '?' || c == '"' || c == 0x7F) {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xF];
        } else if (c == '\\') {
            uri += '/';
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri;
}

OpenFiles::~OpenFiles() {
    for (std::FILE* file : files_)
        if (file != nullptr) std::fclose(file);
}

std::size_t OpenFiles::Add(std::FILE* file) {
    // Entries are never removed, only nulled, so a slot stays valid as the list grows.
    files_.push_back(file);
    return files_.size() - 1;
}

void OpenFiles::Close(std::size_t slot) {
    if (slot < files_.size() && files_[slot] != nullptr) std::fclose(files_[slot]);
    // Nulling the entry makes a second close of the slot, or the destructor, pass over it.
    if (slot < files_.size()) files_[slot] = nullptr;
}

// The control, budget and list are borrowed and handed on to the streams, so they must outlive
// both.
FileInputSource::FileInputSource(const std::string& utf8Path, const CallControl* control, BudgetMemoryManager* budget,
                                 OpenFiles* files)
    : path_(AbsolutePath(utf8Path)), control_(control), budget_(budget), files_(files) {
    setSystemId(ToUtf16(path_).c_str());
}

xercesc::BinInputStream* FileInputSource::makeStream() const {
    OpenFailure failure = OpenFailure::None;
    std::uint64_t size = 0;
    std::FILE* file = OpenRegularFile(path_, failure, &size);
    // Null makes Xerces report that the entity cannot be opened.
    if (file == nullptr) return nullptr;
    std::size_t slot = 0;
    if (files_ != nullptr) {
        try {
            // Listed before the stream exists: if making the stream then throws, the list still
            // closes the file. If listing itself throws, nothing holds the file yet, so it is
            // closed here.
            slot = files_->Add(file);
        } catch (...) {
            std::fclose(file);
            throw;
        }
    }
    if (budget_ == nullptr) return new FileStream(file, size, control_, nullptr, files_, slot);
    // Xerces' placement form of new takes the memory from the budget and remembers the manager, so
    // a plain delete returns it there.
    return new (budget_) FileStream(file, size, control_, budget_, files_, slot);
}

}  // namespace mwxv
