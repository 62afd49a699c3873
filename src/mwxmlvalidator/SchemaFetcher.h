#pragma once
#include <xercesc/util/XMLEntityResolver.hpp>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace mwxv {

class BudgetMemoryManager;

// A schema document that could not be had; the text names its address and
// why (Polish). cancelled(): the caller stopped the call while it waited.
class FetchError : public std::runtime_error {
public:
    explicit FetchError(const std::string& text, bool cancelled = false)
        : std::runtime_error(text), cancelled_(cancelled) {}
    bool cancelled() const noexcept { return cancelled_; }

private:
    bool cancelled_;
};

// What is said of a schema document that is no well-formed XML: its
// location and the parser's reason, as the libxml2 methods say it.
std::string NotXmlReason(const std::string& location, const std::string& reason);

// True for an http:// or https:// address (any letter case).
bool IsWebAddress(const std::string& text);

// What one call of the library hands its schema resolver; every member may
// be null. The controlled entry point fills it from its TValidationControl:
//   ResolverHooks hooks{control->Cancel, control->Context, control->SchemaRead};
//   SchemaFetcher fetcher(memory, hooks);
// and maps a FetchError whose cancelled() is true to MWXV_CANCELLED.
struct ResolverHooks {
    // Non-zero: any network wait ends at once (within a tenth of a second).
    const volatile std::int32_t* cancel = nullptr;
    void* context = nullptr;
    // Told of every schema document read: its address and where it came
    // from ("catalog", "shipped", "cache", "network" or "file").
    void (*schemaRead)(void* context, const char* address, const char* from) = nullptr;
    // Told, before schemaRead, of what the store passed over to read a
    // document (a schema cache it does not trust): its address and a note.
    void (*schemaNote)(void* context, const char* address, const char* note) = nullptr;
};

// Opens the schema and every schema document that it includes, imports or
// redefines through the schema store (XML catalogs, the shipped schemas, the
// cache, the network), never through Xerces' own network access. All the
// documents of one call share one deadline; the clock of `budget` stops
// while the network is waited for. A DTD or an entity is never read, and a
// schema that came from a web address never pulls a local file.
class SchemaFetcher final : public xercesc::XMLEntityResolver {
public:
    explicit SchemaFetcher(BudgetMemoryManager& budget, ResolverHooks hooks = {});

    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override;

    // The document at `location` (a local path, a file: URL or a web
    // address) as an input source whose system id is what its relative
    // references resolve against. Throws FetchError.
    xercesc::InputSource* Open(const std::string& location);

private:
    BudgetMemoryManager& budget_;
    ResolverHooks hooks_;
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace mwxv
