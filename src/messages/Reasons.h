#pragma once
#include <string>
#include <vector>

#include "EngineError.h"

namespace zv::messages {

// The reason a person reads for an engine's error: Polish, built from the
// code and its values, naming the element as the document writes it and its
// path where one applies. An error without a translation keeps the engine's
// own text (never a blank).
std::string ReasonFor(const EngineError& error);

// The codes of an engine that have a Polish wording.
std::vector<int> TranslatedCodes(EngineError::Engine engine);

}  // namespace zv::messages
