#pragma once
#include <xercesc/sax/InputSource.hpp>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/Utf8File.h"

namespace mwxv {

class BudgetMemoryManager;
class CallControl;

// How a source is named in the result: a web or file: address unchanged, a
// path as a file: URI of its absolute form.
std::string SourceUriOf(const std::string& systemId);

// Why a file could not be opened.
enum class OpenFailure { None, System, Folder, NotRegular };

// Opens a regular file for reading. A folder, a named pipe, a device or a
// socket is refused without waiting (opening a pipe would wait for a writer
// and reading a device may never end). On failure returns null with the
// reason, and errno for OpenFailure::System. `size` gets the file's size.
std::FILE* OpenRegularFile(const std::string& utf8Path, OpenFailure& failure, std::uint64_t* size = nullptr);

// The absolute form of a UTF-8 path, against the working folder.
std::string AbsolutePath(const std::string& utf8Path);

// The local path of a file: URL ("file:///a/b%20c.xsd" -> "/a/b c.xsd").
std::string PathFromFileUrl(const std::string& url);
bool IsFileUrl(const std::string& text);

// "file://" and the absolute path, with the characters that would end or
// break a URI escaped; other letters (Polish ones too) stay readable.
std::string FileUri(const std::string& absolutePath);

// The files one call has open. A file is closed with its stream; one whose
// stream Xerces never got to own (it drops a half-made reader on an
// out-of-memory exception) is closed when the call ends.
class OpenFiles {
public:
    OpenFiles() = default;
    ~OpenFiles();
    OpenFiles(const OpenFiles&) = delete;
    OpenFiles& operator=(const OpenFiles&) = delete;

    std::size_t Add(std::FILE* file);
    void Close(std::size_t slot);

private:
    std::vector<std::FILE*> files_;
};

// Reads a local regular file by its UTF-8 name, so that Xerces never has to
// turn a path into the locale's code page. Its system id is the absolute
// path, against which relative includes resolve. With a control, every read
// first checks the caller's stop flag and then reports the bytes read. With
// a budget, every read is also where a spent budget stops the call, the
// stream is made from the budget's memory and its file is kept in `files`.
class FileInputSource final : public xercesc::InputSource {
public:
    explicit FileInputSource(const std::string& utf8Path, const CallControl* control = nullptr,
                             BudgetMemoryManager* budget = nullptr, OpenFiles* files = nullptr);
    xercesc::BinInputStream* makeStream() const override;

private:
    std::string path_;
    const CallControl* control_;
    BudgetMemoryManager* budget_;
    OpenFiles* files_;
};

}  // namespace mwxv
