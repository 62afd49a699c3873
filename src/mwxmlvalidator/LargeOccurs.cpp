/*
 * Compiles a schema first from documents whose large bounds are written as unbounded, then, if any
 * bound was relaxed, a second time as written to learn the real bounds. Both passes draw on one
 * store of document bytes, and the flags relax and buildsContentModels decide what each request
 * gets back, so they must be set before the schema is opened. When the two grammars match, a
 * counter goes to the parser; otherwise the relaxed grammar is dropped and the schema is compiled
 * as written.
 */
#include "LargeOccurs.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include <algorithm>

#include "BudgetMemoryManager.h"
#include "OccursRelaxer.h"
#include "ReportingParser.h"
#include "SchemaFetcher.h"
#include "Text.h"

namespace mwxv {

namespace {

// Turns errors into a number: the base class would throw on a fatal error and ignore an ordinary
// one, and here both must make the survey fail.
class CountErrors final : public xercesc::HandlerBase {
public:
    int errors = 0;
    void error(const xercesc::SAXParseException&) override { ++errors; }
    void fatalError(const xercesc::SAXParseException&) override { ++errors; }
};

// Reads until readBytes gives 0; a source without a stream yields an empty string.
std::string ReadAll(xercesc::InputSource& source) {
    std::unique_ptr<xercesc::BinInputStream> stream(source.makeStream());
    std::string bytes;
    if (stream == nullptr) return bytes;
    XMLByte buffer[16384];
    for (XMLSize_t got; (got = stream->readBytes(buffer, sizeof buffer)) > 0;)
        bytes.append(reinterpret_cast<const char*>(buffer), got);
    return bytes;
}

// The source adopts its own copy of the bytes, so it may outlive the string it was made from. The
// caller owns the source.
xercesc::InputSource* MemorySource(const std::string& bytes, const std::u16string& systemId) {
    auto* buffer = new XMLByte[bytes.empty() ? 1 : bytes.size()];
    std::copy(bytes.begin(), bytes.end(), buffer);
    return new xercesc::MemBufInputSource(buffer, bytes.size(), systemId.c_str(), true);
}

}  // namespace

// Takes ownership of fetched, which may be null when the key is already stored. A null for an
// unknown key is passed on and not remembered.
xercesc::InputSource* LargeOccurs::Sources::Serve(const std::string& key, xercesc::InputSource* fetched) {
    auto known = documents_.find(key);
    if (known == documents_.end()) {
        if (fetched == nullptr) return nullptr;
        std::unique_ptr<xercesc::InputSource> source(fetched);
        Stored stored;
        stored.bytes = ReadAll(*source);
        stored.systemId = source->getSystemId() != nullptr ? source->getSystemId() : u"";
        known = documents_.emplace(key, std::move(stored)).first;
    } else {
        delete fetched;
    }
    // Runs even when relax is off, because the size check needs leavesAsWritten. The stored bytes
    // stay as fetched, so either form can be served later.
    const RelaxedText relaxed = RelaxLargeOccurs(known->second.bytes);
    // An automaton this large would take gigabytes before Xerces reaches a
    // point where it can be stopped: refused as over the memory budget.
    if (buildsContentModels && (relax ? relaxed.leavesRelaxed : relaxed.leavesAsWritten) > kLargestAutomaton)
        throw BudgetStop{BudgetSpent::Memory};
    if (!relax) return MemorySource(known->second.bytes, known->second.systemId);
    relaxedParticles += relaxed.particles;
    return MemorySource(relaxed.bytes, known->second.systemId);
}

// Keys: "open" and the location for the schema itself, "resolve", the
// address and the base address for what it names.
xercesc::InputSource* LargeOccurs::Sources::Open(const std::string& location) {
    const std::string key = "open\n" + location;
    return Serve(key, documents_.count(key) ? nullptr : fetcher_.Open(location));
}

xercesc::InputSource* LargeOccurs::Sources::resolveEntity(xercesc::XMLResourceIdentifier* resource) {
    using Kind = xercesc::XMLResourceIdentifier::ResourceIdentifierType;
    const Kind kind = resource->getResourceIdentifierType();
    if (kind != Kind::SchemaGrammar && kind != Kind::SchemaImport && kind != Kind::SchemaInclude &&
        kind != Kind::SchemaRedefine)
        return fetcher_.resolveEntity(resource);
    // An import without a location: the fetcher declines it, and Xerces goes on without.
    if (resource->getSystemId() == nullptr || *resource->getSystemId() == 0) return fetcher_.resolveEntity(resource);
    // The base address is part of the key because a relative address such as types.xsd can mean
    // different documents under two bases.
    const std::string key = "resolve\n" + ToUtf8(resource->getSystemId()) + "\n" + ToUtf8(resource->getBaseURI());
    return Serve(key, documents_.count(key) ? nullptr : fetcher_.resolveEntity(resource));
}

LargeOccurs::LargeOccurs(SchemaFetcher& fetcher, BudgetMemoryManager& memory) : sources_(fetcher), memory_(memory) {}

// Every nullopt from here sends Load to the compilation as written.
std::optional<CountedParticles> LargeOccurs::Survey(const std::string& location, xercesc::XMLGrammarPool& relaxed) {
    sources_.relax = false;
    sources_.buildsContentModels = false;
    // Declared before the parser that uses it, so it is destroyed after it.
    xercesc::XMLGrammarPoolImpl pool(&memory_);
    xercesc::SAXParser survey(nullptr, &memory_, &pool);
    CountErrors errors;
    survey.setErrorHandler(&errors);
    survey.setDoNamespaces(true);
    survey.setValidationScheme(xercesc::SAXParser::Val_Always);
    survey.setDoSchema(true);
    // Without full checking Xerces builds no content model while it
    // compiles: the bounds as written cost nothing here.
    survey.setValidationSchemaFullChecking(false);
    survey.setHandleMultipleImports(true);
    survey.setLoadExternalDTD(false);
    survey.setXMLEntityResolver(&sources_);
    try {
        std::unique_ptr<xercesc::InputSource> schema(sources_.Open(location));
        // The last argument caches the grammar in pool, where Match looks for it.
        if (survey.loadGrammar(*schema, xercesc::Grammar::SchemaGrammarType, true) == nullptr || errors.errors != 0)
            return std::nullopt;
    } catch (const xercesc::OutOfMemoryException&) {
        // Running out of memory must reach the caller: as nullopt it would start the costlier
        // compilation.
        throw;
    } catch (const xercesc::XMLException&) {
        return std::nullopt;
    } catch (const xercesc::SAXException&) {
        return std::nullopt;
    }
    return CountedParticles::Match(relaxed, pool);
}

xercesc::Grammar* LargeOccurs::Load(ReportingParser& parser, xercesc::XMLGrammarPool& pool, const std::string& location,
                                    std::unique_ptr<xercesc::InputSource>& schema) {
    sources_.relax = true;
    schema.reset(sources_.Open(location));
    xercesc::Grammar* grammar = parser.loadGrammar(*schema, xercesc::Grammar::SchemaGrammarType, true);
    // With no particle relaxed, the grammar already holds the bounds as written.
    if (grammar == nullptr || sources_.relaxedParticles == 0) return grammar;

    particles_ = Survey(location, pool);
    sources_.buildsContentModels = true;
    if (particles_) {
        if (!particles_->Empty()) {
            counter_ = std::make_unique<OccursCounter>(*particles_, &memory_);
            // The parser gets a plain pointer, so this object must outlive its use of the counter.
            parser.CountOccurs(counter_.get());
        }
        return grammar;
    }
    // Bounds this cannot count: Xerces compiles them as written, as long as
    // its budget lets it.
    asWritten_ = true;
    // The relaxed grammars must leave the pool before the same namespaces are compiled again.
    parser.resetCachedGrammarPool();
    sources_.relax = false;
    sources_.buildsContentModels = true;
    // Served from the stored bytes without another fetch, but now refused if the automaton as
    // written is too large.
    schema.reset(sources_.Open(location));
    return parser.loadGrammar(*schema, xercesc::Grammar::SchemaGrammarType, true);
}

}  // namespace mwxv
