#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zv::schemastore::detail {

// The folder of the schema cache, opened once and then reached only through
// that handle: a file in it is opened, written, renamed and deleted relative
// to the folder itself, so nothing swapped in under its name later is used.
//
// A cache is only trusted when nobody else can have written it: the folder
// must be a real folder (a symbolic link is never followed), owned by the
// user running the program and writable by nobody else. A folder that fails
// this is left alone, neither read nor written nor changed, and Refusal()
// says why. The same holds for each file in it: one owned by another user,
// writable by others or not a regular file is skipped.
class CacheFolder {
public:
    // Opens `root` if it exists; a missing folder is made (with its parents)
    // on the first Write.
    explicit CacheFolder(std::string root);
    ~CacheFolder();
    CacheFolder(const CacheFolder&) = delete;
    CacheFolder& operator=(const CacheFolder&) = delete;

    // Polish, without a full stop; empty when the folder may be used.
    const std::string& Refusal() const noexcept { return refusal_; }
    bool Usable() const noexcept { return refusal_.empty(); }

    struct File {
        std::string bytes;
        // Polish, why a file present was skipped; empty when it was read.
        std::string refusal;
    };
    // The file's bytes (at most `limit`+1 of them), or nothing when absent.
    std::optional<File> Read(const std::string& name, std::size_t limit);
    // Written beside the file and renamed over it: a reader sees the old
    // content or the new one, never half of it. False when it could not be.
    bool Write(const std::string& name, const std::string& bytes);
    void Remove(const std::string& name);
    // Marks the file as just used (its modification time).
    void Touch(const std::string& name);

    struct Listed {
        std::string name;
        std::uint64_t size = 0;
        std::chrono::system_clock::time_point modified;
    };
    // The regular files this user owns in the folder.
    std::vector<Listed> List();

private:
    bool Create();
    void Open();

    std::string root_;
    std::string refusal_;
    int folder_ = -1;
};

}  // namespace zv::schemastore::detail
