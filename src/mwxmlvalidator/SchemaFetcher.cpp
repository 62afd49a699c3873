#include "SchemaFetcher.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLURL.hpp>

#include <algorithm>

#include "BudgetMemoryManager.h"
#include "CallControl.h"
#include "LocalFile.h"
#include "Outcome.h"
#include "Text.h"
#include "schemastore/SchemaStore.h"

namespace mwxv {

namespace store = zv::schemastore;

namespace {

constexpr int kSchemaSeconds = 20;  // every schema document of one call together

// Resumes the budget's clock however the wait ends.
class PausedClock {
public:
    explicit PausedClock(BudgetMemoryManager& budget) : budget_(budget) { budget_.PauseClock(); }
    ~PausedClock() { budget_.ResumeClock(); }
    PausedClock(const PausedClock&) = delete;
    PausedClock& operator=(const PausedClock&) = delete;

private:
    BudgetMemoryManager& budget_;
};

// Whether the bytes can be XML at all: after a byte order mark and blanks
// their first character is '<' (in UTF-8, UTF-16 or UTF-32, told by the
// zero bytes around it). Plain text is not, and Xerces would call it only
// a "wrong document structure".
bool StartsAsMarkup(const std::string& bytes) {
    std::size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (c == '\0' || c == '\xFE' || c == '\xFF') return true;  // UTF-16 or UTF-32: Xerces decides
        if (c == '<') return true;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;  // empty, or only blanks: Xerces names that itself
}

}  // namespace

std::string NotXmlReason(const std::string& location, const std::string& reason) {
    return "Schemat '" + store::Shortened(location) + "' nie jest poprawnym dokumentem XML: " + reason;
}

bool IsWebAddress(const std::string& text) { return store::IsWebAddress(text); }

SchemaFetcher::SchemaFetcher(BudgetMemoryManager& budget, ResolverHooks hooks)
    : budget_(budget),
      hooks_(hooks),
      deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(kSchemaSeconds)) {}

xercesc::InputSource* SchemaFetcher::Open(const std::string& location) {
    store::Wait wait;
    wait.deadline = deadline_;
    if (hooks_.cancel != nullptr) {
        const volatile std::int32_t* cancel = hooks_.cancel;
        wait.cancelled = [cancel] { return StopRaised(cancel); };
    }
    store::Document document;
    try {
        PausedClock paused(budget_);
        document = store::Fetch(location, wait);
    } catch (const store::FetchError& e) {
        throw FetchError(e.what(), e.failure() == store::Failure::Cancelled);
    }
    if (hooks_.schemaNote != nullptr && !document.note.empty())
        hooks_.schemaNote(hooks_.context, location.c_str(), document.note.c_str());
    if (hooks_.schemaRead != nullptr) hooks_.schemaRead(hooks_.context, location.c_str(), store::OriginName(document.from));
    if (!StartsAsMarkup(document.bytes))
        Fail(MWXV_SCHEMA_ERROR,
             NotXmlReason(location, "To nie jest dokument XML: treść nie zaczyna się od znacznika '<'"),
             SourceUriOf(document.base), 1, 1);

    // The source copies nothing: it adopts a buffer of its own kind.
    auto* buffer = new XMLByte[document.bytes.empty() ? 1 : document.bytes.size()];
    std::copy(document.bytes.begin(), document.bytes.end(), buffer);
    const std::u16string systemId = ToUtf16(document.base);
    return new xercesc::MemBufInputSource(buffer, document.bytes.size(), systemId.c_str(), true);
}

xercesc::InputSource* SchemaFetcher::resolveEntity(xercesc::XMLResourceIdentifier* resource) {
    // Xerces asks for each schema document between two of its steps, where
    // it unwinds cleanly: a stop or a spent budget ends the call here.
    budget_.ThrowIfSpent();
    using Kind = xercesc::XMLResourceIdentifier::ResourceIdentifierType;
    const Kind kind = resource->getResourceIdentifierType();
    if (kind != Kind::SchemaGrammar && kind != Kind::SchemaImport && kind != Kind::SchemaInclude &&
        kind != Kind::SchemaRedefine) {
        // A DTD or external entity named by a document or a schema is never
        // read: both may come from anyone, and reading them would let them put
        // a local file into an address that is fetched next. An empty source,
        // not a null one: for null Xerces would fetch it on its own.
        static const XMLByte nothing[1] = {0};
        static const XMLCh noName[1] = {0};
        const XMLCh* systemId = resource->getSystemId();
        return new xercesc::MemBufInputSource(nothing, 0, systemId != nullptr ? systemId : noName, false);
    }
    const XMLCh* systemId = resource->getSystemId();
    if (systemId == nullptr || *systemId == 0) return nullptr;

    const std::string location = ToUtf8(systemId);
    const XMLCh* base = resource->getBaseURI();
    const std::string baseText = ToUtf8(base);
    const bool webBase = !baseText.empty() && !store::IsLocal(baseText);

    std::string target;
    if (!store::IsLocal(location) || IsFileUrl(location)) {
        target = location;
    } else if (webBase) {
        const xercesc::XMLURL combined(base, systemId);
        target = ToUtf8(combined.getURLText());
    } else if (baseText.empty() || !xercesc::XMLPlatformUtils::isRelative(systemId)) {
        target = location;
    } else {
        xercesc::MemoryManager* memory = xercesc::XMLPlatformUtils::fgMemoryManager;
        XMLCh* woven = xercesc::XMLPlatformUtils::weavePaths(base, systemId, memory);
        target = ToUtf8(woven);
        memory->deallocate(woven);
    }
    if (webBase && store::IsLocal(target)) {
        throw FetchError("Nie można odczytać schematu '" + store::Shortened(target) +
                         "': schemat pobrany z adresu internetowego nie może wskazywać pliku lokalnego");
    }
    return Open(target);
}

}  // namespace mwxv
