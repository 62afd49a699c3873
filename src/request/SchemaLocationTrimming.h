#pragma once
#include <string>

namespace zv {

// Whether a character may stay in a trimmed schema location: ".", "/", the
// digits, ":", "A"-"Z", "\" and "a"-"z" (code points 46-58, 65-90, 92, 97-122).
bool IsPathCharacter(char32_t c);

// Cuts an xsi:schemaLocation value down to a schema file: everything after the
// first ".xsd" (found case-insensitively) goes, then, scanning back from the
// character before the last four, the first character outside the path
// character set goes with everything before it. A value of four characters
// or fewer stays as it is. Counts characters, not bytes (UTF-8).
std::string TrimSchemaLocation(const std::string& value);

}  // namespace zv
