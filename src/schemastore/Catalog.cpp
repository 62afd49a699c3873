#include "Catalog.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>

#include "files/LibxmlStart.h"

namespace zv::schemastore::detail {

namespace {

constexpr const char* kCatalogNamespace = "urn:oasis:names:tc:entity:xmlns:xml:catalog";
// Catalogs delegating to or chaining catalogs deeper than this are cut off
// (a loop would never end otherwise).
constexpr int kMaxDepth = 50;

// ---- one catalog file, parsed -----------------------------------------------

struct Rule {
    std::string match;     // the address, or the start of the addresses, it applies to
    std::string location;  // the replacement, or the catalog to go on in
    bool uriKind = true;   // delegateURI (true) or delegateSystem (false)
};

// The entries of one catalog file, indexed so that a lookup costs no more
// than a pass over its rewrite, delegate and next entries (usually few): an
// exact entry is found by hashing. The first exact entry of a name wins, as
// in a pass over the file.
struct Catalog {
    std::unordered_map<std::string, std::string> uri;
    std::unordered_map<std::string, std::string> system;
    std::vector<Rule> rewriteUri;
    std::vector<Rule> rewriteSystem;
    std::vector<Rule> delegates;  // delegateURI and delegateSystem, in file order
    std::vector<std::string> next;
};

void Silent(void*, const char*, ...) {}
void SilentStructured(void*, xmlErrorPtr) {}

// libxml2 reports a broken catalog through the thread's handlers (a
// validator's collector among them) unless they are turned away.
class QuietLibxml {
public:
    QuietLibxml()
        : generic_(xmlGenericError), genericContext_(xmlGenericErrorContext), structured_(xmlStructuredError),
          structuredContext_(xmlStructuredErrorContext) {
        xmlSetGenericErrorFunc(nullptr, &Silent);
        xmlSetStructuredErrorFunc(nullptr, &SilentStructured);
    }
    ~QuietLibxml() {
        xmlSetGenericErrorFunc(genericContext_, generic_);
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
    }
    QuietLibxml(const QuietLibxml&) = delete;
    QuietLibxml& operator=(const QuietLibxml&) = delete;

private:
    xmlGenericErrorFunc generic_;
    void* genericContext_;
    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
};

std::string Take(xmlChar* text) {
    if (text == nullptr) return {};
    std::string result(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return result;
}

std::optional<std::string> Attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return std::nullopt;
    return Take(value);
}

bool InCatalogNamespace(const xmlNode* node) {
    return node->type == XML_ELEMENT_NODE && node->ns != nullptr && node->ns->href != nullptr &&
           xmlStrEqual(node->ns->href, reinterpret_cast<const xmlChar*>(kCatalogNamespace));
}

// The entry's reference made absolute against its xml:base (or the file).
std::optional<std::string> Reference(xmlDocPtr doc, const xmlNode* node, const std::string& value) {
    xmlChar* base = xmlNodeGetBase(doc, node);
    xmlChar* built = xmlBuildURI(reinterpret_cast<const xmlChar*>(value.c_str()), base);
    xmlFree(base);
    if (built == nullptr) return std::nullopt;
    return Take(built);
}

void AddEntries(xmlDocPtr doc, const xmlNode* first, Catalog& catalog) {
    for (const xmlNode* node = first; node != nullptr; node = node->next) {
        if (!InCatalogNamespace(node)) continue;
        const std::string name = reinterpret_cast<const char*>(node->name);
        if (name == "group") {
            AddEntries(doc, node->children, catalog);
            continue;
        }
        const char* matchAttribute = nullptr;
        const char* referenceAttribute = nullptr;
        if (name == "uri") matchAttribute = "name", referenceAttribute = "uri";
        else if (name == "system") matchAttribute = "systemId", referenceAttribute = "uri";
        else if (name == "rewriteURI") matchAttribute = "uriStartString", referenceAttribute = "rewritePrefix";
        else if (name == "rewriteSystem") matchAttribute = "systemIdStartString", referenceAttribute = "rewritePrefix";
        else if (name == "delegateURI") matchAttribute = "uriStartString", referenceAttribute = "catalog";
        else if (name == "delegateSystem") matchAttribute = "systemIdStartString", referenceAttribute = "catalog";
        else if (name == "nextCatalog") referenceAttribute = "catalog";
        else continue;  // public, delegatePublic and the unknown: never used for schema documents
        const std::optional<std::string> match = matchAttribute != nullptr ? Attribute(node, matchAttribute) : std::string();
        const std::optional<std::string> value = Attribute(node, referenceAttribute);
        if (!match || !value) continue;
        const std::optional<std::string> location = Reference(doc, node, *value);
        if (!location) continue;
        if (name == "uri") catalog.uri.emplace(*match, *location);
        else if (name == "system") catalog.system.emplace(*match, *location);
        else if (name == "rewriteURI") catalog.rewriteUri.push_back({*match, *location});
        else if (name == "rewriteSystem") catalog.rewriteSystem.push_back({*match, *location});
        else if (name == "delegateURI") catalog.delegates.push_back({*match, *location, true});
        else if (name == "delegateSystem") catalog.delegates.push_back({*match, *location, false});
        else catalog.next.push_back(*location);
    }
}

// A catalog is an XML document whose root is the OASIS catalog element;
// anything else is an empty one. Its DTD, if any, is never read.
std::shared_ptr<const Catalog> Parse(const std::string& bytes, const std::string& location) {
    auto catalog = std::make_shared<Catalog>();
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return catalog;
    files::StartLibxml();
    QuietLibxml quiet;
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), location.c_str(), nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE),
        &xmlFreeDoc);
    if (!doc) return catalog;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr || !InCatalogNamespace(root) || !xmlStrEqual(root->name, reinterpret_cast<const xmlChar*>("catalog")))
        return catalog;
    AddEntries(doc.get(), root->children, *catalog);
    return catalog;
}

std::uint64_t Fingerprint(const std::string& bytes) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash ^ bytes.size();
}

// ---- reading catalogs ---------------------------------------------------------

class Catalogs {
public:
    explicit Catalogs(const CatalogReader& read) : read_(read) {}

    std::shared_ptr<const Catalog> Load(const std::string& location) {
        if (auto known = loadedNow_.find(location); known != loadedNow_.end()) return known->second;
        std::shared_ptr<const Catalog> catalog;
        if (std::optional<std::string> bytes = read_(location)) {
            const std::uint64_t fingerprint = Fingerprint(*bytes);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                auto kept = kept_.find(location);
                if (kept != kept_.end() && kept->second.first == fingerprint) catalog = kept->second.second;
            }
            if (!catalog) {
                catalog = Parse(*bytes, location);
                const std::lock_guard<std::mutex> lock(mutex_);
                kept_[location] = {fingerprint, catalog};
            }
        } else {
            catalog = std::make_shared<Catalog>();
        }
        loadedNow_.emplace(location, catalog);
        return catalog;
    }

private:
    const CatalogReader& read_;
    // Read once per lookup, whatever number of times it is named.
    std::map<std::string, std::shared_ptr<const Catalog>> loadedNow_;
    // Parsed catalogs of earlier lookups, by location and content.
    static inline std::mutex mutex_;
    static inline std::map<std::string, std::pair<std::uint64_t, std::shared_ptr<const Catalog>>> kept_;
};

// ---- resolving ------------------------------------------------------------------

enum class Outcome { Found, NotFound, Stop };  // Stop: delegated and not found there
struct Result {
    Outcome outcome = Outcome::NotFound;
    std::string location;
};

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

const Rule* LongestRewrite(const std::vector<Rule>& rules, const std::string& address) {
    const Rule* best = nullptr;
    for (const Rule& rule : rules) {
        if (StartsWith(address, rule.match) && (best == nullptr || rule.match.size() > best->match.size())) best = &rule;
    }
    return best;
}

// One catalog, as a URI (asUri) or as a system identifier.
Result Resolve(Catalogs& catalogs, const Catalog& catalog, const std::string& address, bool asUri, int depth) {
    if (depth > kMaxDepth) return {};
    const auto& exact = asUri ? catalog.uri : catalog.system;
    if (auto found = exact.find(address); found != exact.end()) return {Outcome::Found, found->second};
    if (const Rule* rewrite = LongestRewrite(asUri ? catalog.rewriteUri : catalog.rewriteSystem, address))
        return {Outcome::Found, rewrite->location + address.substr(rewrite->match.size())};
    // Delegation: the catalogs of every matching entry are asked in turn,
    // and nothing else is (a URI is delegated by delegateSystem entries too).
    bool delegated = false;
    std::set<std::string> asked;
    for (const Rule& rule : catalog.delegates) {
        if ((!asUri && rule.uriKind) || !StartsWith(address, rule.match)) continue;
        delegated = true;
        if (!asked.insert(rule.location).second) continue;
        const Result result = Resolve(catalogs, *catalogs.Load(rule.location), address, asUri, depth + 1);
        if (result.outcome != Outcome::NotFound) return result;
    }
    if (delegated) return {Outcome::Stop, {}};
    for (const std::string& next : catalog.next) {
        const Result result = Resolve(catalogs, *catalogs.Load(next), address, asUri, depth + 1);
        if (result.outcome != Outcome::NotFound) return result;
    }
    return {};
}

}  // namespace

std::string ResolveInCatalogs(const std::vector<std::string>& files, const std::string& address, const CatalogReader& read) {
    if (files.empty()) return {};
    Catalogs catalogs(read);
    for (const std::string& file : files) {
        const std::shared_ptr<const Catalog> catalog = catalogs.Load(file);
        for (const bool asUri : {true, false}) {
            const Result result = Resolve(catalogs, *catalog, address, asUri, 0);
            if (result.outcome == Outcome::Found) return result.location;
        }
    }
    return {};
}

}  // namespace zv::schemastore::detail
