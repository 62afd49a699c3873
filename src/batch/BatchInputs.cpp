/*
 * Expands named inputs into a flat file list, keeping the order of the inputs and any duplicates.
 * Anything that is not a directory, including a name whose lookup fails, passes through
 * unfiltered; only folder contents are limited to regular files with an XML extension.
 */
#include "BatchInputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "files/Utf8File.h"

namespace zv::batch {

namespace {

bool IsXmlName(const std::filesystem::path& path) {
    std::string extension = path.extension().u8string();
    // The unsigned char parameter matters, as std::tolower is undefined for most negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".xml";
}

}  // namespace

std::vector<std::string> ExpandInputs(const std::vector<std::string>& inputs, bool recursive) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const std::string& input : inputs) {
        std::error_code error;
        const fs::path folder = files::PathFromUtf8(input);
        if (!fs::is_directory(folder, error)) {
            files.push_back(input);
            continue;
        }
        std::vector<std::string> found;
        const auto take = [&](const fs::directory_entry& entry) {
            std::error_code ignored;
            if (entry.is_regular_file(ignored) && IsXmlName(entry.path())) found.push_back(entry.path().u8string());
        };
        const auto options = fs::directory_options::skip_permission_denied;
        // A traversal error ends this folder's walk, and the files found so far are kept.
        if (recursive)
            for (fs::recursive_directory_iterator it(folder, options, error), end; !error && it != end; it.increment(error))
                take(*it);
        else
            for (fs::directory_iterator it(folder, options, error), end; !error && it != end; it.increment(error)) take(*it);
        // Directory iteration order is unspecified, so each folder's files are sorted before they
        // join the list.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

}  // namespace zv::batch
