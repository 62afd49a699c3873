#pragma once
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/tree.h>

// libxml2 reports two different faults with one code, XML_ERR_ENTITY_LOOP:
// an entity that refers to itself (through others), and entities that refer
// to each other so often that their text would grow out of bounds (the
// "billion laughs" and the quadratic blow-up). These tell them apart and say
// which it is.
namespace zv::xml {

// The reason shown for an entity blow-up that is not a loop.
inline const char* EntityBlowUpReason() {
    return "Odwołania do encji rozwijają się w zbyt dużo tekstu (encje powtarzane wielokrotnie jedna w drugiej); "
           "to nie jest pętla odwołań, ale dokumentu nie można bezpiecznie wczytać.";
}

// The reason shown for entities that really refer to each other in a loop.
inline const char* EntityLoopReason() {
    return "Encje odwołują się do siebie w pętli (encja wprost albo przez inne encje odwołuje się do samej siebie), "
           "więc dokumentu nie można wczytać.";
}

// True when the internal general entities declared in the document's DTD
// refer to each other in a cycle.
inline bool DeclaredEntitiesLoop(xmlDocPtr doc) {
    if (doc == nullptr || doc->intSubset == nullptr || doc->intSubset->entities == nullptr) return false;
    std::map<std::string, std::vector<std::string>> refers;
    xmlHashScan(
        static_cast<xmlHashTablePtr>(doc->intSubset->entities),
        [](void* payload, void* data, const xmlChar* name) {
            const auto* entity = static_cast<const xmlEntity*>(payload);
            auto& graph = *static_cast<std::map<std::string, std::vector<std::string>>*>(data);
            std::vector<std::string>& targets = graph[reinterpret_cast<const char*>(name)];
            if (entity == nullptr || entity->content == nullptr) return;
            const char* text = reinterpret_cast<const char*>(entity->content);
            for (const char* amp = std::strchr(text, '&'); amp != nullptr; amp = std::strchr(amp + 1, '&')) {
                if (amp[1] == '#') continue;
                const char* end = std::strchr(amp, ';');
                if (end == nullptr) break;
                targets.emplace_back(amp + 1, end);
            }
        },
        &refers);
    // Depth-first search with colours: 1 on the current path, 2 finished.
    std::map<std::string, int> colour;
    std::vector<std::pair<std::string, std::size_t>> stack;
    for (const auto& start : refers) {
        if (colour[start.first] != 0) continue;
        stack.emplace_back(start.first, 0);
        colour[start.first] = 1;
        while (!stack.empty()) {
            auto& [name, next] = stack.back();
            const std::vector<std::string>& targets = refers[name];
            if (next == targets.size()) {
                colour[name] = 2;
                stack.pop_back();
                continue;
            }
            const std::string target = targets[next++];
            if (refers.count(target) == 0) continue;
            const int seen = colour[target];
            if (seen == 1) return true;
            if (seen == 0) {
                colour[target] = 1;
                stack.emplace_back(target, 0);
            }
        }
    }
    return false;
}

}  // namespace zv::xml
