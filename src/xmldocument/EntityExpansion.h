#pragma once
#include <cstring>
#include <string>
#include <unordered_map>

#include <libxml/entities.h>
#include <libxml/tree.h>

namespace zv::xml {

// How much text an internal entity stands for once every reference in it is
// replaced, however the parser itself goes about it (it may read an entity's
// text once and keep the result). Each entity is worked out once; the
// figure stops growing at a bound far beyond any allowance.
class EntityExpansion {
public:
    long long Of(xmlDocPtr doc, const xmlEntity& entity) { return Of(doc, entity, 0); }

private:
    static constexpr long long kBound = 1LL << 60;
    // Deeper than libxml2 lets entities nest: it refuses such a document anyway.
    static constexpr int kDeepest = 1100;

    long long Of(xmlDocPtr doc, const xmlEntity& entity, int depth) {
        const auto known = lengths_.find(&entity);
        if (known != lengths_.end()) return known->second;
        if (entity.content == nullptr || entity.etype != XML_INTERNAL_GENERAL_ENTITY) return 0;
        if (depth > kDeepest) return kBound;
        lengths_[&entity] = 0;  // a reference back to it (a loop, refused by the parser) adds nothing
        long long total = 0;
        const char* text = reinterpret_cast<const char*>(entity.content);
        const char* at = text;
        for (const char* amp = std::strchr(at, '&'); amp != nullptr; amp = std::strchr(at, '&')) {
            const char* end = std::strchr(amp, ';');
            if (end == nullptr) break;
            total += amp - at;
            at = end + 1;
            if (amp[1] == '#') {
                total += 1;
                continue;
            }
            const std::string name(amp + 1, end);
            const xmlEntity* inner = xmlGetDocEntity(doc, reinterpret_cast<const xmlChar*>(name.c_str()));
            if (inner == nullptr) continue;
            total += inner->etype == XML_INTERNAL_PREDEFINED_ENTITY ? 1 : Of(doc, *inner, depth + 1);
            if (total > kBound) total = kBound;
        }
        total += static_cast<long long>(std::strlen(at));
        if (total > kBound) total = kBound;
        lengths_[&entity] = total;
        return total;
    }

    std::unordered_map<const xmlEntity*, long long> lengths_;
};

}  // namespace zv::xml
