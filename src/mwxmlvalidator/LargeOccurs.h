#pragma once
// Compiling a schema whose content models bound elements or groups at
// thousands of occurrences: Xerces-C gets the schema documents with those
// bounds written "unbounded" (OccursRelaxer) and compiles them in
// milliseconds instead of minutes; the library then counts those particles
// itself while it reads the document (OccursCounter). To know which particle
// of the compiled grammar had which bound, the schema is compiled a second
// time as written, without building its content models (which is cheap), and
// the two grammars are matched type by type (CountedParticles). A schema
// whose large bounds cannot be counted that way is compiled as written.
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "CountedParticles.h"
#include "OccursCounter.h"

namespace mwxv {

class BudgetMemoryManager;
class ReportingParser;
class SchemaFetcher;

class LargeOccurs {
public:
    LargeOccurs(SchemaFetcher& fetcher, BudgetMemoryManager& memory);

    // The resolver for the schema documents while the schema is compiled.
    xercesc::XMLEntityResolver& Schemas() { return sources_; }

    // Compiles the schema at `location` into `parser`'s grammar pool and has
    // the parser count what the compiled grammar leaves uncounted. `schema`
    // receives the source of the schema document itself. Throws as
    // loadGrammar and SchemaFetcher do.
    xercesc::Grammar* Load(ReportingParser& parser, xercesc::XMLGrammarPool& pool, const std::string& location,
                           std::unique_ptr<xercesc::InputSource>& schema);

    // Whether the schema had large bounds that had to be compiled as written.
    bool CompiledAsWritten() const { return asWritten_; }

private:
    // Every schema document as the store gave it, by what Xerces asked for,
    // so that the second compilation reads the same bytes.
    class Sources final : public xercesc::XMLEntityResolver {
    public:
        explicit Sources(SchemaFetcher& fetcher) : fetcher_(fetcher) {}
        xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override;
        xercesc::InputSource* Open(const std::string& location);

        bool relax = true;
        // Whether the documents served are compiled with their content
        // models (full checking), which a huge automaton makes explode.
        bool buildsContentModels = true;
        std::size_t relaxedParticles = 0;

    private:
        struct Stored {
            std::string bytes;
            std::u16string systemId;
        };
        xercesc::InputSource* Serve(const std::string& key, xercesc::InputSource* fetched);

        SchemaFetcher& fetcher_;
        std::map<std::string, Stored> documents_;
    };

    std::optional<CountedParticles> Survey(const std::string& location, xercesc::XMLGrammarPool& relaxed);

    Sources sources_;
    BudgetMemoryManager& memory_;
    std::optional<CountedParticles> particles_;
    std::unique_ptr<OccursCounter> counter_;
    bool asWritten_ = false;
};

}  // namespace mwxv
