#include "LocalFile.h"

#include <xercesc/util/BinInputStream.hpp>

#include <filesystem>

#include "Text.h"

namespace mwxv {

namespace {

class FileStream final : public xercesc::BinInputStream {
public:
    explicit FileStream(std::FILE* file) : file_(file) {}
    ~FileStream() override { std::fclose(file_); }
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    XMLFilePos curPos() const override { return position_; }
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
        const size_t n = std::fread(toFill, 1, maxToRead, file_);
        position_ += n;
        return n;
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    std::FILE* file_;
    XMLFilePos position_ = 0;
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string AbsolutePath(const std::string& utf8Path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(std::filesystem::u8path(utf8Path), error);
    if (error) return utf8Path;
    return absolute.lexically_normal().u8string();
}

bool IsFileUrl(const std::string& text) {
    if (text.size() < 5) return false;
    std::string scheme = text.substr(0, 5);
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return scheme == "file:";
}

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

FileInputSource::FileInputSource(const std::string& utf8Path) : path_(AbsolutePath(utf8Path)) {
    setSystemId(ToUtf16(path_).c_str());
}

xercesc::BinInputStream* FileInputSource::makeStream() const {
    std::FILE* file = OpenForReading(path_);
    // Null makes Xerces report that the entity cannot be opened.
    return file == nullptr ? nullptr : new FileStream(file);
}

}  // namespace mwxv
