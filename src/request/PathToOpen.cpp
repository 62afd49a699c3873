/*
 * Turns the text of a path field into something that can be opened. The text is first tried
 * exactly as given; only when nothing exists under it are the outer blanks, the quotes and a file:
 * address worked off, in that order. The result is used if it exists or is a web address,
 * otherwise the caller gets the original text back.
 */
#include "PathToOpen.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "FileNameRule.h"

namespace zv {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The prefix must be given in lower case, since only the text is lowered before comparing.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    for (std::size_t i = 0; prefix[i] != '\0'; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must be present: "%20" gives 2 * 16 + 0 = 32, a blank, while "%2" at the
        // end or "%zz" stays as written.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "file:///C:/a%20b.xml", "file:/home/a.xml", "file://localhost/home/a.xml".
std::string LocalPathOfFileAddress(const std::string& address) {
    std::string rest = address.substr(5);  // after "file:"
    if (rest.compare(0, 2, "//") == 0) {
        rest.erase(0, 2);
        const std::size_t slash = rest.find('/');
        std::string host = rest.substr(0, slash);
        if (slash == std::string::npos) return address;
        rest.erase(0, slash);
        if (!host.empty() && !StartsWithNoCase(host, "localhost")) {
#ifdef _WIN32
            rest = "//" + host + rest;  // a share: \\server\share\...
#else
            return address;
#endif
        }
    }
    // Decoding waits until the host is split off, so an encoded slash ("%2F") cannot be taken for
    // the end of the host.
    std::string path = PercentDecoded(rest);
#ifdef _WIN32
    // "/C:/..." is the drive's path.
    if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) && path[2] == ':')
        path.erase(0, 1);
    for (char& c : path)
        if (c == '/') c = '\\';
#endif
    return path;
}

bool Exists(const std::string& path) {
    std::error_code error;
    // With the error code passed, a failed query counts as not existing instead of throwing.
    return !path.empty() && std::filesystem::exists(std::filesystem::u8path(path), error);
}

bool IsWebAddress(const std::string& text) {
    return StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://");
}

}  // namespace

std::string UsablePath(const std::string& text) {
    std::string path = Trimmed(text);
    // The length check keeps a lone quote from counting as both ends of a pair.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = Trimmed(path.substr(1, path.size() - 2));
    if (StartsWithNoCase(path, "file:")) path = LocalPathOfFileAddress(path);
    return path;
}

std::string PathToOpen(const std::string& text) {
    if (text.empty() || Exists(text)) return text;
    const std::string usable = UsablePath(text);
    if (usable != text && (Exists(usable) || IsWebAddress(usable))) return usable;
    return text;
}

}  // namespace zv
