#include "Reasons.h"

#include "EngineReasons.h"
#include "ReasonText.h"

namespace zv::messages {

std::string ReasonFor(const EngineError& error) {
    // No engine code: a text of the program's own, kept as it is written.
    if (error.code == 0 && !error.message.empty())
        return error.path.empty() ? error.message : error.path + ": " + error.message;
    const std::string reason = error.engine == EngineError::Engine::Libxml2 ? detail::Libxml2Reason(error)
                                                                           : detail::XercesReason(error);
    if (!reason.empty()) return reason;
    // No wording of ours: the engine's own text, its long values cut and its
    // "{namespace}name" forms shortened to the names the document writes.
    text::Names names;
    std::string message = text::Trimmed(error.message);
    if (message.empty()) message = "błąd o kodzie " + std::to_string(error.code);
    const std::size_t open = message.find("'{");
    if (open != std::string::npos) {
        const std::size_t close = message.find('\'', open + 1);
        if (close != std::string::npos) names.Learn(message.substr(open + 1, close - open - 1), error.element);
    }
    message = text::Cut(names.RewriteAll(message), 1000);
    if (!error.path.empty()) return error.path + ": " + message;
    return message;
}

std::vector<int> TranslatedCodes(EngineError::Engine engine) {
    switch (engine) {
        case EngineError::Engine::Libxml2: return detail::Libxml2Codes();
        case EngineError::Engine::XercesValidity: return detail::XercesValidityCodes();
        case EngineError::Engine::XercesParser: return detail::XercesParserCodes();
        case EngineError::Engine::XercesDatatype: return detail::XercesDatatypeCodes();
    }
    return {};
}

}  // namespace zv::messages
