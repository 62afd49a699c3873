/*
 * Appends the path delimiter to a text naming an existing directory; when the status query fails,
 * the text comes back unchanged.
 */
#include "FileNameRule.h"

#include <filesystem>
#include <system_error>

namespace zv {

std::string FileNameOf(const std::string& text) {
    if (text.empty()) return text;
    std::error_code error;
    const auto status = std::filesystem::status(std::filesystem::u8path(text), error);
    if (error || !std::filesystem::is_directory(status)) return text;
    if (text.back() == PathDelimiter) return text;
    return text + PathDelimiter;
}

}  // namespace zv
