#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Object.h"

namespace zv::automation {

// Makes objects by program identifier, matched without regard to case.
// A copy can be changed freely: tests replace an entry to make creation fail
// or to hand out a wrapped object.
class Registry {
public:
    using Factory = std::function<ObjectRef()>;

    // Adds the identifier, or replaces the factory it already has.
    void Register(std::string programId, Factory factory);

    // A new object. Throws AutomationError naming the identifier when it is
    // not registered; a factory's own failure keeps its text.
    ObjectRef Create(std::string_view programId) const;

private:
    struct Entry {
        std::string programId;
        Factory factory;
    };
    std::vector<Entry> entries_;
};

// The registry the program uses: "MSXML2.XMLSchemaCache.6.0" and
// "MSXML2.DOMDocument.6.0" backed by the XSD validator services.
const Registry& DefaultRegistry();

}  // namespace zv::automation
