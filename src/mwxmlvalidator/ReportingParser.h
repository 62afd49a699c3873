#pragma once
// The Xerces-C parser of one check, reporting each error with its code and
// values (zv::messages::EngineError) and the element it belongs to.
#include <xercesc/parsers/SAXParser.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CallControl.h"
#include "ElementTrail.h"
#include "OccursCounter.h"
#include "Outcome.h"
#include "messages/EngineError.h"

namespace mwxv {

// The values Xerces put into a message: its text matched against the
// message's template ("Value '{0}' does not match ...'{1}'").
std::vector<std::string> ValuesOf(const std::u16string& messageTemplate, const std::u16string& text);

class ReportingParser final : public xercesc::SAXParser {
public:
    ReportingParser(xercesc::MemoryManager* memory, xercesc::XMLGrammarPool* pool, const CallControl& control);
    ~ReportingParser() override;
    ReportingParser(const ReportingParser&) = delete;
    ReportingParser& operator=(const ReportingParser&) = delete;

    // While true, an error belongs to the schema and ends the check at once.
    bool inSchema = true;
    // The source named with a document error.
    std::string documentUri;

    // The first error of the document, once one was found and the check went
    // on to collect the others.
    const std::optional<Outcome>& FirstError() const { return first_; }

    const xercesc::XMLScanner& Scanner() const { return getScanner(); }

    // Has the scanner in use send its element events straight to the trail:
    // nobody else listens, and SAXParser's own handling of each event costs
    // as much again. Called once the scanner is chosen.
    void FollowElements();

    // Counts the particles whose large bounds Xerces was given as unbounded,
    // and reports a count above its bound as the content error it stands for.
    void CountOccurs(OccursCounter* counter) {
        occurs_ = counter;
        trail_.CountOccurs(counter);
    }

    // True before the document element starts (the prolog, the DTD).
    bool InProlog() const noexcept { return trail_.Depth() == 0; }

    // Where the scanner stands.
    std::uint64_t Line() const;
    std::uint64_t Column() const;

    // Ends the check with an error the library found itself in the document,
    // at the scanner's place, reported like the engine's own.
    [[noreturn]] void Stop(std::int32_t status, const std::string& reason, const std::string& element,
                           const std::string& path);

    void error(unsigned int errCode, const XMLCh* msgDomain, xercesc::XMLErrorReporter::ErrTypes errType,
               const XMLCh* errorText, const XMLCh* systemId, const XMLCh* publicId, XMLFileLoc lineNum,
               XMLFileLoc colNum) override;

private:
    std::u16string TemplateOf(const XMLCh* domain, unsigned int code);
    std::int64_t Offset() const;
    void Report(Outcome outcome, const std::string& path, bool stop);
    // The enumeration's values or the fixed value of the element an error
    // belongs to, from its declaration, for the reasons to name; for an
    // attribute's value (`decl` null, `startTag` the element whose start tag
    // is being read) the attribute and the values its enumeration allows.
    static void AddWhatTheSchemaAllows(zv::messages::EngineError& engine, const xercesc::XMLElementDecl* decl,
                                       const xercesc::XMLElementDecl* startTag, const xercesc::XMLScanner& scanner);

    const CallControl& control_;
    ElementTrail trail_;
    OccursCounter* occurs_ = nullptr;
    std::optional<Outcome> first_;
    xercesc::XMLMsgLoader* validityTexts_ = nullptr;
    xercesc::XMLMsgLoader* parserTexts_ = nullptr;
    xercesc::XMLMsgLoader* exceptTexts_ = nullptr;
};

}  // namespace mwxv
