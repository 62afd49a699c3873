#include "Catalog.h"

#include <map>
#include <memory>
#include <mutex>

#include <libxml/catalog.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace zv::schemastore::detail {

namespace {

void Silent(void*, const char*, ...) {}
void SilentStructured(void*, xmlErrorPtr) {}

// libxml2 reports a broken catalog on stderr unless told otherwise; its
// handlers are per thread.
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

struct CatalogDeleter {
    void operator()(xmlCatalogPtr catalog) const { xmlFreeCatalog(catalog); }
};
using CatalogPtr = std::unique_ptr<xmlCatalog, CatalogDeleter>;

std::string Take(xmlChar* text) {
    if (text == nullptr) return {};
    std::string result(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return result;
}

}  // namespace

std::string ResolveInCatalogs(const std::vector<std::string>& files, const std::string& address) {
    if (files.empty()) return {};
    // A catalog is read on first use and may read the catalogs it delegates
    // to later: one lookup at a time.
    static std::mutex mutex;
    static std::map<std::string, std::vector<CatalogPtr>> loaded;
    const std::lock_guard<std::mutex> lock(mutex);
    QuietLibxml quiet;
    std::string key;
    for (const std::string& file : files) key += file + '\n';
    auto found = loaded.find(key);
    if (found == loaded.end()) {
        xmlInitParser();
        std::vector<CatalogPtr> catalogs;
        for (const std::string& file : files) {
            if (xmlCatalogPtr catalog = xmlLoadACatalog(file.c_str()))
                catalogs.emplace_back(catalog);
        }
        found = loaded.emplace(key, std::move(catalogs)).first;
    }
    const auto* name = reinterpret_cast<const xmlChar*>(address.c_str());
    for (const CatalogPtr& catalog : found->second) {
        std::string mapped = Take(xmlACatalogResolveURI(catalog.get(), name));
        if (mapped.empty()) mapped = Take(xmlACatalogResolveSystem(catalog.get(), name));
        if (!mapped.empty()) return mapped;
    }
    return {};
}

}  // namespace zv::schemastore::detail
