#pragma once
#include <xercesc/sax/InputSource.hpp>

#include <cstdio>
#include <string>

#include "files/Utf8File.h"

namespace mwxv {

using zv::files::OpenForReading;

// The absolute form of a UTF-8 path, against the working folder.
std::string AbsolutePath(const std::string& utf8Path);

// The local path of a file: URL ("file:///a/b%20c.xsd" -> "/a/b c.xsd").
std::string PathFromFileUrl(const std::string& url);
bool IsFileUrl(const std::string& text);

// "file://" and the absolute path, with the characters that would end or
// break a URI escaped; other letters (Polish ones too) stay readable.
std::string FileUri(const std::string& absolutePath);

// Reads a local file through OpenForReading, so that Xerces never has to
// turn a path into the locale's code page. Its system id is the absolute
// path, against which relative includes resolve.
class FileInputSource final : public xercesc::InputSource {
public:
    explicit FileInputSource(const std::string& utf8Path);
    xercesc::BinInputStream* makeStream() const override;

private:
    std::string path_;
};

}  // namespace mwxv
