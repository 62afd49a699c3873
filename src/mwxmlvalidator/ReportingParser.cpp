#include "ReportingParser.h"

#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/internal/IGXMLScanner.hpp>
#include <xercesc/internal/SGXMLScanner.hpp>
#include <xercesc/util/KVStringPair.hpp>
#include <xercesc/framework/XMLValidityCodes.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/XMLExceptMsgs.hpp>
#include <xercesc/util/XMLMsgLoader.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/datatype/DatatypeValidator.hpp>
#include <xercesc/validators/schema/ComplexTypeInfo.hpp>
#include <xercesc/validators/schema/SchemaAttDef.hpp>
#include <xercesc/validators/schema/SchemaElementDecl.hpp>
#include <xercesc/validators/schema/SchemaSymbols.hpp>

#include "LocalFile.h"
#include "SchemaFetcher.h"
#include "Text.h"
#include "messages/Reasons.h"

namespace mwxv {

namespace {

using xercesc::XMLString;
using xercesc::XMLUni;

// SAXParser hands errors to its own error() only while an error handler is
// set; the handler itself then never hears of them.
class NoErrorHandler final : public xercesc::ErrorHandler {
public:
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException&) override {}
    void fatalError(const xercesc::SAXParseException&) override {}
    void resetErrors() override {}
};

// Holds no state, so one instance can serve parsers on several threads.
NoErrorHandler noErrorHandler;

// The value a "not in enumeration" text of Xerces names.
std::string EnumerationValueOf(const zv::messages::EngineError& engine) {
    if (engine.engine == zv::messages::EngineError::Engine::XercesDatatype) return engine.str1;
    const std::string& text = engine.str1;
    const std::string::size_type open = text.find('\'');
    const std::string::size_type close = text.rfind("' not in enumeration");
    if (open == std::string::npos || close == std::string::npos || close <= open) return std::string();
    return text.substr(open + 1, close - open - 1);
}

bool Holds(const xercesc::RefArrayVectorOf<XMLCh>& values, const std::u16string& value) {
    for (XMLSize_t i = 0; i < values.size(); ++i)
        if (value == values.elementAt(i)) return true;
    return false;
}

// The raw attributes of the start tag being read: a private member of
// either of Xerces' scanners that the library uses, named through an
// explicit instantiation (the one place C++ lets code name a private
// member). Its first entries are the start tag's own, in document order;
// rows past them are left from earlier tags.
using RawAttributeList = xercesc::RefVectorOf<xercesc::KVStringPair>;
template <typename Scanner>
using RawAttributes = RawAttributeList* Scanner::*;
RawAttributes<xercesc::IGXMLScanner> RawAttributesOf(const xercesc::IGXMLScanner*);
RawAttributes<xercesc::SGXMLScanner> RawAttributesOf(const xercesc::SGXMLScanner*);
template <typename Scanner, RawAttributes<Scanner> member>
struct RawAttributesAccess {
    friend RawAttributes<Scanner> RawAttributesOf(const Scanner*) { return member; }
};
template struct RawAttributesAccess<xercesc::IGXMLScanner, &xercesc::IGXMLScanner::fRawAttrList>;
template struct RawAttributesAccess<xercesc::SGXMLScanner, &xercesc::SGXMLScanner::fRawAttrList>;

const RawAttributeList* RawAttributesOf(const xercesc::XMLScanner& scanner) {
    if (XMLString::equals(scanner.getName(), XMLUni::fgIGXMLScanner)) {
        const auto* general = static_cast<const xercesc::IGXMLScanner*>(&scanner);
        return general->*RawAttributesOf(general);
    }
    if (XMLString::equals(scanner.getName(), XMLUni::fgSGXMLScanner)) {
        const auto* schemaOnly = static_cast<const xercesc::SGXMLScanner*>(&scanner);
        return schemaOnly->*RawAttributesOf(schemaOnly);
    }
    return nullptr;
}

// A value with its blanks collapsed, as an enumerated attribute's type
// compares it.
std::u16string Collapsed(const XMLCh* text) {
    std::u16string out;
    bool blank = false;
    for (const XMLCh* c = text; c != nullptr && *c != 0; ++c) {
        if (*c == u' ' || *c == u'\t' || *c == u'\n' || *c == u'\r') {
            blank = !out.empty();
            continue;
        }
        if (blank) out += u' ';
        blank = false;
        out += *c;
    }
    return out;
}

// Xerces checks an element's attributes before it tells of the element and
// names neither the attribute nor its allowed values: the attribute is the
// one of the element's declared attributes whose enumeration lacks the value;
// of several such, the first the start tag gives that value. Where that
// cannot be told, several attributes of one type still give the values.
void AddAttributeEnumeration(zv::messages::EngineError& engine, const xercesc::XMLElementDecl* startTag,
                             const xercesc::XMLScanner& scanner) {
    const auto* element = dynamic_cast<const xercesc::SchemaElementDecl*>(startTag);
    const xercesc::ComplexTypeInfo* type = element != nullptr ? element->getComplexTypeInfo() : nullptr;
    if (type == nullptr || !type->hasAttDefs()) return;
    const std::string value = EnumerationValueOf(engine);
    if (value.empty()) return;
    const std::u16string wanted = ToUtf16(value);
    struct Candidate {
        const XMLCh* name;
        const xercesc::RefArrayVectorOf<XMLCh>* values;
    };
    std::vector<Candidate> candidates;
    xercesc::XMLAttDefList& list = type->getAttDefList();
    for (XMLSize_t i = 0; i < list.getAttDefCount(); ++i) {
        const auto& attribute = static_cast<const xercesc::SchemaAttDef&>(list.getAttDef(i));
        const xercesc::DatatypeValidator* validator = attribute.getDatatypeValidator();
        const xercesc::RefArrayVectorOf<XMLCh>* enumeration = validator != nullptr ? validator->getEnumString() : nullptr;
        if (enumeration != nullptr && attribute.getAttName() != nullptr && !Holds(*enumeration, wanted))
            candidates.push_back({attribute.getAttName()->getLocalPart(), enumeration});
    }
    if (candidates.empty()) return;
    const Candidate* chosen = candidates.size() == 1 ? &candidates.front() : nullptr;
    const RawAttributeList* raw = RawAttributesOf(scanner);
    for (XMLSize_t i = 0; chosen == nullptr && raw != nullptr && i < raw->size(); ++i) {
        const xercesc::KVStringPair* pair = raw->elementAt(i);
        if (pair == nullptr || pair->getKey() == nullptr || Collapsed(pair->getValue()) != wanted) continue;
        const XMLCh* colon = XMLString::findAny(pair->getKey(), u":");
        const XMLCh* local = colon != nullptr ? colon + 1 : pair->getKey();
        for (const Candidate& candidate : candidates)
            if (XMLString::equals(candidate.name, local)) {
                chosen = &candidate;
                break;
            }
    }
    if (chosen == nullptr) {
        for (const Candidate& candidate : candidates)
            if (candidate.values != candidates.front().values) return;  // of other types: which values, cannot be told
    }
    const xercesc::RefArrayVectorOf<XMLCh>* values = chosen != nullptr ? chosen->values : candidates.front().values;
    for (XMLSize_t i = 0; i < values->size(); ++i) engine.allowed.push_back(ToUtf8(values->elementAt(i)));
    if (chosen != nullptr) engine.attribute = ToUtf8(chosen->name);
}

}  // namespace

// Returns four values indexed by placeholder number, or an empty vector when there are no
// placeholders or the text does not fit. For "Value '{0}' is not {1}" and "Value 'abc' is not
// int", the first literal ends at 7, the next is found at 10, so value 0 is "abc"; matching
// resumes at 19 and value 1 is "int", up to the end at 22.
std::vector<std::string> ValuesOf(const std::u16string& messageTemplate, const std::u16string& text) {
    // The template as literal pieces and the value numbers between them.
    std::vector<std::u16string> literals(1);
    // literals stays one longer than slots, so literals[k + 1] below is the text that follows
    // value k.
    std::vector<int> slots;
    for (std::size_t i = 0; i < messageTemplate.size(); ++i) {
        // Only {0} to {3} count as placeholders; any other brace stays part of the literal text.
        if (messageTemplate[i] == u'{' && i + 2 < messageTemplate.size() && messageTemplate[i + 1] >= u'0' &&
            messageTemplate[i + 1] <= u'3' && messageTemplate[i + 2] == u'}') {
            slots.push_back(messageTemplate[i + 1] - u'0');
            literals.emplace_back();
            i += 2;
        } else {
            literals.back() += messageTemplate[i];
        }
    }
    std::vector<std::string> values;
    if (slots.empty() || text.compare(0, literals[0].size(), literals[0]) != 0) return values;
    values.resize(4);
    std::size_t at = literals[0].size();
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const std::u16string& next = literals[k + 1];
        std::size_t end;
        // The last value is bounded from the end of the text, so it may itself contain the closing
        // literal, such as a quote. The length test keeps end from falling before at, which would
        // wrap the unsigned length passed to substr.
        if (k + 1 == slots.size()) {
            // The last value runs to the text's closing literal.
            if (text.size() < at + next.size() || text.compare(text.size() - next.size(), next.size(), next) != 0)
                return {};
            end = text.size() - next.size();
        } else {
            // Two placeholders with nothing between them give no boundary to search for, so the
            // earlier one gets an empty value.
            end = next.empty() ? at : text.find(next, at);
            if (end == std::u16string::npos) return {};
        }
        values[static_cast<std::size_t>(slots[k])] = ToUtf8(text.substr(at, end - at).c_str());
        at = end + next.size();
    }
    return values;
}

ReportingParser::ReportingParser(xercesc::MemoryManager* memory, xercesc::XMLGrammarPool* pool,
                                 const CallControl& control)
    : xercesc::SAXParser(nullptr, memory, pool), control_(control), trail_(*this) {
    setErrorHandler(&noErrorHandler);
}

void ReportingParser::FollowElements() { const_cast<xercesc::XMLScanner&>(getScanner()).setDocHandler(&trail_); }

// loadMsgSet hands its loaders to the caller, so they are freed here; those never loaded are still
// null, and deleting null does nothing. The parser must be destroyed before Xerces is terminated.
ReportingParser::~ReportingParser() {
    delete validityTexts_;
    delete parserTexts_;
    delete exceptTexts_;
}

// Loads a domain's message set on first use and keeps it for later errors. An unknown domain, a
// set that cannot be loaded or an unknown code gives an empty template, in which ValuesOf() finds
// no placeholders, so the error is reported without separate values.
std::u16string ReportingParser::TemplateOf(const XMLCh* domain, unsigned int code) {
    xercesc::XMLMsgLoader** loader = nullptr;
    if (xercesc::XMLString::equals(domain, XMLUni::fgValidityDomain))
        loader = &validityTexts_;
    else if (xercesc::XMLString::equals(domain, XMLUni::fgXMLErrDomain))
        loader = &parserTexts_;
    else if (xercesc::XMLString::equals(domain, XMLUni::fgExceptDomain))
        loader = &exceptTexts_;
    if (loader == nullptr) return {};
    // loader points at the member itself, so this assignment is what caches the set.
    if (*loader == nullptr) *loader = xercesc::XMLPlatformUtils::loadMsgSet(domain);
    if (*loader == nullptr) return {};
    // The limit passed to loadMsg leaves one character for the terminating zero.
    XMLCh text[1024];
    if (!(*loader)->loadMsg(code, text, 1023)) return {};
    return text;
}

std::uint64_t ReportingParser::Line() const {
    const xercesc::Locator* where = getScanner().getLocator();
    return where != nullptr ? where->getLineNumber() : 0;
}

std::uint64_t ReportingParser::Column() const {
    const xercesc::Locator* where = getScanner().getLocator();
    return where != nullptr ? where->getColumnNumber() : 0;
}

// Used only while errors are collected, the same condition under which Configure() turns on source
// offsets. A failure here must not replace the error being reported.
std::int64_t ReportingParser::Offset() const {
    try {
        return static_cast<std::int64_t>(getSrcOffset());
    } catch (...) {
        return 0;  // the reader cannot tell (an encoding of varying width without support)
    }
}

void ReportingParser::error(unsigned int errCode, const XMLCh* msgDomain, xercesc::XMLErrorReporter::ErrTypes errType,
                            const XMLCh* errorText, const XMLCh* systemId, const XMLCh*, XMLFileLoc lineNum,
                            XMLFileLoc colNum) {
    if (errType == xercesc::XMLErrorReporter::ErrType_Warning) return;
    // An xsi:schemaLocation with an odd number of tokens is a hint the check
    // never follows (the schema given decides); Xerces calls it fatal, but
    // it says nothing about the document itself.
    if (errCode == xercesc::XMLErrs::BadSchemaLocation && xercesc::XMLString::equals(msgDomain, XMLUni::fgXMLErrDomain))
        return;
    const bool fatal = errType == xercesc::XMLErrorReporter::ErrType_Fatal;

    zv::messages::EngineError engine;
    // The datatype validators' value errors come in the exception domain,
    // with codes that collide with the parser's.
    if (xercesc::XMLString::equals(msgDomain, XMLUni::fgValidityDomain))
        engine.engine = zv::messages::EngineError::Engine::XercesValidity;
    else if (xercesc::XMLString::equals(msgDomain, XMLUni::fgExceptDomain))
        engine.engine = zv::messages::EngineError::Engine::XercesDatatype;
    else
        engine.engine = zv::messages::EngineError::Engine::XercesParser;
    engine.code = static_cast<int>(errCode);
    const std::u16string text = errorText != nullptr ? std::u16string(errorText) : std::u16string();
    engine.message = ToUtf8(text.c_str());
    while (!engine.message.empty() && (engine.message.back() == '\n' || engine.message.back() == '\r'))
        engine.message.pop_back();
    const std::vector<std::string> values = ValuesOf(TemplateOf(msgDomain, errCode), text);
    if (values.size() == 4) {
        engine.str1 = values[0];
        engine.str2 = values[1];
        engine.str3 = values[2];
        engine.str4 = values[3];
    }

    Outcome outcome;
    outcome.line = lineNum;
    outcome.column = colNum;
    if (inSchema) {
        outcome.status = MWXV_SCHEMA_ERROR;
        outcome.message = zv::messages::ReasonFor(engine);
        const std::string system = ToUtf8(systemId);
        outcome.source = system.empty() ? std::string() : SourceUriOf(system);
        // A schema document that is no well-formed XML says so first, as
        // with the other methods, whatever the parser tripped on.
        if (fatal && engine.engine == zv::messages::EngineError::Engine::XercesParser && !system.empty())
            outcome.message = NotXmlReason(system, outcome.message);
        throw Failure{outcome};
    }

    const ElementTrail::Place place = trail_.ForError();
    engine.element = place.element;
    engine.path = place.path;
    AddWhatTheSchemaAllows(engine, place.decl, place.startTag, Scanner());
    outcome.status = fatal ? MWXV_NOT_WELL_FORMED : MWXV_INVALID;
    outcome.message = zv::messages::ReasonFor(engine);
    if (occurs_ != nullptr && engine.engine == zv::messages::EngineError::Engine::XercesValidity &&
        errCode == xercesc::XMLValid::ElementNotValidForContent && occurs_->IsMarker(engine.str1) &&
        trail_.Depth() > 0) {
        const std::string reason = occurs_->Reason(trail_.Depth() - 1);
        if (!reason.empty()) outcome.message = place.path.empty() ? reason : place.path + ": " + reason;
    }
    const std::string system = ToUtf8(systemId);
    outcome.source = system.empty() ? documentUri : SourceUriOf(system);

    if (fatal || !control_.CollectsErrors()) Report(std::move(outcome), place.path, true);
    Report(std::move(outcome), place.path, false);
}

void ReportingParser::AddWhatTheSchemaAllows(zv::messages::EngineError& engine, const xercesc::XMLElementDecl* decl,
                                             const xercesc::XMLElementDecl* startTag, const xercesc::XMLScanner& scanner) {
    using Engine = zv::messages::EngineError::Engine;
    // Only for the errors whose text leaves it out: looked up per error,
    // never per element.
    const bool notInEnumeration =
        (engine.engine == Engine::XercesDatatype && engine.code == xercesc::XMLExcepts::VALUE_NotIn_Enumeration) ||
        (engine.engine == Engine::XercesValidity && engine.code == xercesc::XMLValid::DatatypeError &&
         engine.str1.find("not in enumeration") != std::string::npos);
    if (decl == nullptr && startTag != nullptr && notInEnumeration) {
        AddAttributeEnumeration(engine, startTag, scanner);
        return;
    }
    const auto* element = dynamic_cast<const xercesc::SchemaElementDecl*>(decl);
    if (element == nullptr) return;
    if (notInEnumeration) {
        const xercesc::DatatypeValidator* type = element->getDatatypeValidator();
        const xercesc::RefArrayVectorOf<XMLCh>* values = type != nullptr ? type->getEnumString() : nullptr;
        if (values != nullptr)
            for (XMLSize_t i = 0; i < values->size(); ++i) engine.allowed.push_back(ToUtf8(values->elementAt(i)));
    }
    if (engine.engine == Engine::XercesValidity && engine.code == xercesc::XMLValid::FixedDifferentFromActual &&
        (element->getMiscFlags() & xercesc::SchemaSymbols::XSD_FIXED) != 0 && element->getDefaultValue() != nullptr)
        engine.fixedValue = ToUtf8(element->getDefaultValue());
}

void ReportingParser::Report(Outcome outcome, const std::string& path, bool stop) {
    if (control_.CollectsErrors())
        control_.Error(static_cast<std::int64_t>(outcome.line), static_cast<std::int64_t>(outcome.column), Offset(),
                       path, outcome.message);
    // The move comes after the callback, which still reads the outcome's message.
    if (!first_) first_ = std::move(outcome);
    if (stop) throw Failure{*first_};
}

void ReportingParser::Stop(std::int32_t status, const std::string& reason, const std::string& element,
                           const std::string& path) {
    (void)element;
    Outcome outcome;
    outcome.status = status;
    outcome.line = Line();
    outcome.column = Column();
    // The library's own reasons are Polish already; the path goes in front,
    // as with the engine's.
    outcome.message = path.empty() ? reason : path + ": " + reason;
    outcome.source = documentUri;
    // If errors were collected before, the check ends with the first of them, not with the status
    // given here.
    Report(std::move(outcome), path, true);
    throw Failure{*first_};  // not reached: Report stops
}

}  // namespace mwxv
