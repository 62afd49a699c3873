/*
 * Resolves relative references against a document's folder. Only the form of the text decides;
 * whether the file exists is not checked.
 */
#include "DocumentRelative.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace zv {

namespace {

bool HasScheme(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    // Another character before the colon makes it a path: "dir/a:b" stops at the slash.
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace

bool IsRelativeLocalPath(const std::string& text) {
    if (text.empty() || HasScheme(text)) return false;
    return !std::filesystem::u8path(text).has_root_path();
}

std::string FolderOf(const std::string& filePath) {
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::u8path(filePath), ignored);
    // absolute() yields an empty path on failure; the path is then used as given.
    if (absolute.empty()) absolute = std::filesystem::u8path(filePath);
    // Normalised as text, without following links: "/a/b/../x.xml" gives "/a".
    return absolute.lexically_normal().parent_path().u8string();
}

std::string ResolvedAgainst(const std::string& text, const std::string& folder) {
    if (folder.empty() || !IsRelativeLocalPath(text)) return text;
    return (std::filesystem::u8path(folder) / std::filesystem::u8path(text)).lexically_normal().u8string();
}

}  // namespace zv
