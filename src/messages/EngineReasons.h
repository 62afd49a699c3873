#pragma once
#include <string>
#include <vector>

#include "EngineError.h"

// The two engines' tables; each gives an empty text for a code it has no
// wording for (the caller then keeps the engine's own text).
namespace zv::messages::detail {

std::string Libxml2Reason(const EngineError& error);
std::vector<int> Libxml2Codes();

std::string XercesReason(const EngineError& error);
std::vector<int> XercesValidityCodes();
std::vector<int> XercesParserCodes();
std::vector<int> XercesDatatypeCodes();

}  // namespace zv::messages::detail
