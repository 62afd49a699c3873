#pragma once
#include <string>

namespace zv::rules {

// One broken rule: which (its stable id), how bad, where and what.
struct Finding {
    std::string rule;  // "ksef-bom", "jpk-ctrl", "nip", ...
    bool error = false;  // false: a warning (the file is taken, something is likely amiss)
    std::string path;    // the element's path, as in the validators' errors
    long long line = 0;
    long long column = 0;
    std::string message;  // Polish, naming the element and the values
};

}  // namespace zv::rules
