#pragma once
#include <memory>

#include "xsdvalidator/XsdValidator.h"

namespace zv {

// Creates the validator objects of the "IXMLDOM" method, one pair per
// request. Tests hand in objects that fail on purpose.
class XsdServices {
public:
    virtual ~XsdServices() = default;
    // The DOM document; a creation failure is raised as an error.
    virtual std::unique_ptr<xsd::Document> CreateDocument();
    // The schema cache; a creation failure is raised as an error.
    virtual std::shared_ptr<xsd::SchemaCache> CreateSchemaCache();
};

}  // namespace zv
