#include "StreamPass.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include "LibxmlSetup.h"
#include "OpenElements.h"
#include "PassEvents.h"
#include "SchemaIds.h"
#include "TrackedFile.h"
#include "ValidatorText.h"
#include "ValueListText.h"
#include "WildcardRows.h"
#include "xmldocument/LibxmlErrorRoute.h"
#include "files/Utf8File.h"
#include "messages/ReasonText.h"
#include "messages/Reasons.h"
#include "platform/LibxmlAttributeLimit.h"
#include "runcontrol/DocumentEvents.h"
#include "runcontrol/RunControl.h"
#include "xmldocument/EntityLoop.h"

namespace zv::xsd::detail {

const char* const kDepthReason = "Zagnieżdżenie elementów przekracza dopuszczalne 2048 poziomów.";

namespace {

// Entity text that references may make the parser go through, in all: a
// fixed allowance plus a multiple of what has been read. libxml2 parses an
// entity's text again at every reference, so a small file repeating one big
// entity would keep it busy for hours.
constexpr long long kExpansionAllowance = 64LL * 1024 * 1024;
constexpr long long kExpansionPerByteRead = 16;

const char* Text(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// Reported at error level by libxml2, yet no well-formedness error: an entity
// that the unread external subset may declare, a namespace name that is not
// a plain ASCII URI, and the like.
bool IsOnlyAWarning(int code) {
    switch (code) {
    case XML_WAR_UNDECLARED_ENTITY:
    case XML_WAR_CATALOG_PI:
    case XML_WAR_UNKNOWN_VERSION:
    case XML_WAR_LANG_VALUE:
    case XML_WAR_NS_URI:
    case XML_WAR_NS_URI_RELATIVE:
    case XML_WAR_SPACE_VALUE:
    case XML_WAR_NS_COLUMN:
    case XML_WAR_ENTITY_REDEFINED:
        return true;
    default:
        return false;
    }
}

std::string WithoutTrailingBreaks(const char* message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// What the validator reports at an element's start tag once it has taken
// the element itself, about its attributes: the element is validated all the
// same. Any other error there means the validator checks nothing inside it.
bool IsAboutAttributes(int code) {
    switch (code) {
    case XML_SCHEMAV_CVC_ATTRIBUTE_1:
    case XML_SCHEMAV_CVC_ATTRIBUTE_2:
    case XML_SCHEMAV_CVC_ATTRIBUTE_3:
    case XML_SCHEMAV_CVC_ATTRIBUTE_4:
    case XML_SCHEMAV_CVC_AU:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_1:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_1:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_2:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_4:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_5_1:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_5_2:
    case XML_SCHEMAV_CVC_WILDCARD:
    case XML_SCHEMAV_CVC_TYPE_3_1_1:
    case XML_SCHEMAV_CVC_IDC:
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1:
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_2:
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_3:
    case XML_SCHEMAV_CVC_FACET_VALID:
    case XML_SCHEMAV_CVC_LENGTH_VALID:
    case XML_SCHEMAV_CVC_MINLENGTH_VALID:
    case XML_SCHEMAV_CVC_MAXLENGTH_VALID:
    case XML_SCHEMAV_CVC_MININCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MAXINCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MINEXCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MAXEXCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_TOTALDIGITS_VALID:
    case XML_SCHEMAV_CVC_FRACTIONDIGITS_VALID:
    case XML_SCHEMAV_CVC_PATTERN_VALID:
    case XML_SCHEMAV_CVC_ENUMERATION_VALID:
        return true;
    default:
        return false;
    }
}

// An element its parent's content does not take there: the validator then
// checks none of the parent's content after it either.
bool IsUnexpectedChild(int code) {
    switch (code) {
    case XML_SCHEMAV_ELEMENT_CONTENT:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_1:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_2:
    case XML_SCHEMAV_CVC_TYPE_3_1_2:
    case XML_SCHEMAV_CVC_ELT_3_2_1:
        return true;
    default:
        return false;
    }
}

std::string NamespaceText(const std::string& uri) {
    return uri.empty() ? "(bez przestrzeni nazw)" : "'" + uri + "'";
}

messages::EngineError EngineOf(const xmlError& error) {
    messages::EngineError engine;
    engine.domain = error.domain;
    engine.code = error.code;
    engine.str1 = error.str1 != nullptr ? error.str1 : "";
    engine.str2 = error.str2 != nullptr ? error.str2 : "";
    engine.str3 = error.str3 != nullptr ? error.str3 : "";
    engine.int1 = error.int1;
    engine.message = ShortenValueLists(WithoutTrailingBreaks(error.message));
    return engine;
}

// What one pass concludes, from the validator's side: it sees the document's
// events in order, whether on the parsing thread or on a thread of its own,
// and the reading's findings among them.
struct Pass {
    TrackedFile* file = nullptr;
    RunControl* control = nullptr;
    bool collect = false;
    const PassOptions* options = nullptr;
    std::string url;

    OpenElements open;
    bool rootSeen = false;

    // Where the parser stood at the event being looked at: asked of the
    // parser itself when validating on its thread, taken from the recorded
    // event when on another.
    std::function<long long()> liveOffset;
    long long eventOffset = -1;
    long long EventOffset() const { return liveOffset ? liveOffset() : eventOffset; }

    // Tells the parser to read no further; `validity`: for a validity error,
    // after which a reading the checks beyond the schema listen to reads on.
    std::function<void(bool validity)> stopReading;

    struct First {
        bool set = false;
        int domain = 0;
        int code = 0;
        std::int32_t ourCode = 0;  // set: our own finding, with this code
        std::string reason;
        std::string file;
        long long offset = -1;
        long long line = 0;
        long long column = 0;
        long long lineStart = 0;
    } first;
    bool stopped = false;  // no further error is wanted

    // Duplicate IDs, which libxml2's validator finds only in a tree: each
    // element's start tag is looked at after the validator has taken it,
    // knowing whether it refused the element itself.
    std::unique_ptr<SchemaIds> schemaIds;
    std::unique_ptr<DuplicateIds> ids;
    bool inStart = false;
    bool startRejected = false;
    bool startUnexpected = false;
    std::vector<DuplicateIds::Repeat> repeats;
    long long validatorErrors = 0;  // every error the validator reported, wanted or not

    // Rows a wildcard takes one after another, which the parent's content
    // model need not see (null: no schema).
    std::unique_ptr<WildcardRows> rows;
    WildcardRows::Hand handing = WildcardRows::Hand::Whole;  // the start tag being handed on

    // Records one error: the first decides the outcome; with every error
    // wanted, each validity error goes to the request's list too.
    void Add(int domain, int code, std::int32_t ourCode, messages::EngineError engine, const std::string& source,
             long long at) {
        if (stopped) return;
        const bool inDocument = source.empty() || source == url;
        const long long offset = inDocument ? at : -1;
        TrackedFile::Place place;
        if (offset >= 0) place = file->PlaceOf(offset);
        const std::string reason = messages::ReasonFor(engine);
        if (collect && control != nullptr) {
            FoundError found;
            found.line = place.line;
            found.column = place.column;
            found.offset = std::max<long long>(offset, 0);
            found.path = engine.path;
            found.reason = reason;
            control->Errors().Add(std::move(found));
        }
        if (!first.set) {
            first.set = true;
            first.domain = domain;
            first.code = code;
            first.ourCode = ourCode;
            first.reason = reason;
            first.file = source;
            first.offset = offset;
            first.line = place.line;
            first.column = place.column;
            first.lineStart = place.lineStart;
        }
        const bool validity = domain == XML_FROM_SCHEMASV && ourCode == 0;
        if (!collect || !validity) {
            stopped = true;
            stopReading(validity);
        }
    }

    void Deliver(Finding& finding) {
        if (stopped) return;
        if (finding.withPath && open.Depth() > 0) {
            finding.engine.element = open.Innermost();
            finding.engine.path = open.Path();
        }
        Add(finding.domain, finding.code, finding.ourCode, std::move(finding.engine), finding.source, finding.offset);
    }

    // An error from the schema validator.
    void OnValidatorError(const xmlError& error) {
        if (error.level >= XML_ERR_ERROR) ++validatorErrors;
        if (inStart && error.level >= XML_ERR_ERROR && error.domain == XML_FROM_SCHEMASV && !IsAboutAttributes(error.code)) {
            startRejected = true;
            if (IsUnexpectedChild(error.code)) startUnexpected = true;
        }
        if (error.level < XML_ERR_ERROR || stopped) return;
        if (error.domain != XML_FROM_SCHEMASV && IsOnlyAWarning(error.code)) return;
        messages::EngineError engine = EngineOf(error);
        if (error.domain == XML_FROM_SCHEMASV && open.Depth() > 0) {
            engine.element = open.Innermost();
            engine.path = open.Path();
        }
        Add(error.domain, error.code, 0, std::move(engine), error.file != nullptr ? error.file : "", EventOffset());
    }

    void OnStart(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
        if (open.Start(localName, prefix) > kMaxDepth) {
            OnTooDeep();
            return;
        }
        if (!rootSeen) OnRoot(uri);
    }

    // Whether the validator is given the end tag.
    bool OnEnd() {
        open.End();
        if (ids) ids->End();
        return !rows || rows->End();
    }
    // Text inside an element the validator is not given.
    bool LeavesText() const { return rows && rows->Leaving(); }

    // Around the validator's handling of a start tag: what of it the
    // validator is given, then the start tag.
    WildcardRows::Hand BeforeValidatorStart(const xmlChar* localName, const xmlChar* uri, int attributeCount,
                                            const xmlChar** attributes) {
        inStart = true;
        startRejected = false;
        startUnexpected = false;
        handing = rows ? rows->Start(localName, uri, attributeCount, attributes) : WildcardRows::Hand::Whole;
        return handing;
    }
    template <typename Give>
    void GiveStart(Give&& give) {
        if (handing == WildcardRows::Hand::None) return;
        const WildcardRows::Swap swap = rows ? rows->Before(handing) : WildcardRows::Swap{};
        give();
        WildcardRows::After(swap);
    }
    void AfterValidatorStart(const xmlChar* localName, const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                             int attributeCount, const xmlChar** attributes) {
        inStart = false;
        if (rows && handing != WildcardRows::Hand::None) rows->Started(startRejected, startUnexpected);
        if (!ids || stopped) return;
        repeats.clear();
        ids->Start(localName, uri, namespaceCount, namespaces, attributeCount, attributes, startRejected, startUnexpected,
                   repeats);
        for (const DuplicateIds::Repeat& repeat : repeats) OnRepeatedId(repeat);
    }

    // Worded as the validator's errors are, and reported where libxml2's
    // tree mode reports it (cvc-datatype-valid at the attribute's element).
    [[gnu::noinline]] void OnRepeatedId(const DuplicateIds::Repeat& repeat) {
        messages::EngineError engine;
        engine.domain = XML_FROM_SCHEMASV;
        engine.element = open.Innermost();
        engine.path = open.Path();
        engine.str1 = repeat.value;
        engine.message = "atrybut " + repeat.attribute + ": identyfikator " + messages::text::Quoted(repeat.value) +
                         " powtarza się w dokumencie";
        Add(XML_FROM_SCHEMASV, XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1, 0, std::move(engine), "", EventOffset());
    }

    // Out of OnStart, which runs for every element.
    [[gnu::noinline]] void OnTooDeep() {
        messages::EngineError engine;
        engine.message = kDepthReason;
        Add(XML_FROM_PARSER, 0, code::NotWellFormed, std::move(engine), "", EventOffset());
    }

    [[gnu::noinline]] void OnRoot(const xmlChar* uri) {
        rootSeen = true;
        const std::string rootNamespace = uri != nullptr ? Text(uri) : "";
        const bool covered = options->namespaces != nullptr && options->namespaces->count(rootNamespace) != 0;
        if ((options->schema != nullptr || options->requireSchema) && !covered) {
            // Clearer than the validator's "no matching global declaration".
            messages::EngineError engine;
            engine.domain = XML_FROM_SCHEMASV;
            engine.message = "Brak schematu dla przestrzeni nazw " + NamespaceText(rootNamespace) +
                             " elementu głównego '" + open.Name(0) + "'";
            Add(XML_FROM_SCHEMASV, 0, code::NoSchemaForNamespace, std::move(engine), "", EventOffset());
        }
    }
};

// The parsing side: the parser, what it finds on its own, and where its
// findings go (straight to the pass, or recorded among the events).
struct Reading {
    xmlParserCtxtPtr parser = nullptr;
    TrackedFile* file = nullptr;
    Pass* pass = nullptr;          // validating on this thread
    // The validator's handlers, validating on this thread with a schema.
    xmlSAXHandlerPtr schemaSax = nullptr;
    void* schemaUser = nullptr;
    std::unique_ptr<ValidatorText> text;
    EventQueue* events = nullptr;  // validating on another
    std::atomic<bool> stopAsked{false};  // the other thread wants no more
    bool silenced = false;               // stopped by the request: what follows is no finding
    bool validatorLeft = false;          // reading on for the checks beyond the schema alone
    long long expanded = 0;              // bytes of entity text referenced
    bool overExpanded = false;
    // What says whether this reading shows the whole file well-formed.
    bool anyFinding = false;
    bool sawDoctype = false;
    bool tooDeep = false;
    // Told of every event on this thread, whatever the validator does.
    DocumentEvents* rules = nullptr;
    platform::AttributeLimit* limit = nullptr;  // the bound on the parser's start tags

    void TellStart(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri, int attributeCount,
                   const xmlChar** attributes) const {
        const xmlParserInputPtr input = parser->inputNr > 1 ? parser->inputTab[0] : parser->input;
        rules->StartElement(Text(localName), Text(prefix), Text(uri), attributeCount,
                            reinterpret_cast<const char* const*>(attributes), input->line, input->col);
    }

    // The byte of the file where the parser stands (in the document, also
    // while it reads an entity's text).
    long long Offset() const {
        if (parser == nullptr || parser->input == nullptr) return -1;
        xmlParserInputPtr input = parser->input;
        if (parser->inputNr > 1 && parser->inputTab != nullptr) input = parser->inputTab[0];
        if (input == nullptr || input->buf == nullptr) return -1;
        if (input->buf->encoder == nullptr) return static_cast<long long>(input->consumed) + (input->cur - input->base);
        // Decoded text: only the encoder can say how many bytes it came from.
        xmlParserInputPtr current = parser->input;
        parser->input = input;
        const long long offset = xmlByteConsumed(parser);
        parser->input = current;
        return offset;
    }

    void Deliver(std::unique_ptr<Finding> finding) {
        anyFinding = true;
        if (silenced) return;
        if (events == nullptr) {
            pass->Deliver(*finding);
            return;
        }
        // Any finding ends the reading, as the pass would once it got there.
        Record([&] { event::WriteFinding(*events, std::move(finding)); });
        xmlStopParser(parser);
    }

    void OnParserError(const xmlError& error) {
        if (error.level < XML_ERR_ERROR || silenced) return;
        if (error.domain != XML_FROM_SCHEMASV && IsOnlyAWarning(error.code)) return;
        auto finding = std::make_unique<Finding>();
        finding->domain = error.domain;
        finding->code = error.code;
        finding->engine = EngineOf(error);
        if (error.code == XML_ERR_ENTITY_LOOP) {
            // libxml2 gives one code to a real loop and to a blow-up; say which.
            const bool loop = xml::DeclaredEntitiesLoop(parser->myDoc);
            finding->engine = messages::EngineError{};
            finding->engine.message = loop ? xml::EntityLoopReason() : xml::EntityBlowUpReason();
            if (!loop) finding->ourCode = code::EntityLimit;
        }
        if (error.code == XML_ERR_NO_MEMORY && limit != nullptr && limit->Overflow()) {
            // The parser was stopped at a start tag past the bound, before
            // libxml2 compared its attributes.
            finding->engine = messages::EngineError{};
            finding->engine.message = platform::ReasonFor(*limit->Overflow());
            finding->ourCode = code::NotWellFormed;
        }
        finding->source = error.file != nullptr ? error.file : "";
        finding->offset = Offset();
        Deliver(std::move(finding));
    }

    // Entity text or a DTD past the bound on start tags (see
    // AttributeLimit::RefusesEntity and RefusesDeclaration).
    void OnTooManyAttributes() {
        auto finding = std::make_unique<Finding>();
        finding->domain = XML_FROM_PARSER;
        finding->ourCode = code::NotWellFormed;
        finding->engine.message = platform::ReasonFor(*limit->Overflow());
        finding->offset = Offset();
        Deliver(std::move(finding));
    }

    // False once too much entity text has been referenced.
    bool OnInternalEntity(const xmlEntity& entity) {
        if (overExpanded) return false;
        expanded += entity.length;
        if (expanded <= kExpansionAllowance + kExpansionPerByteRead * file->BytesRead()) return true;
        overExpanded = true;
        auto finding = std::make_unique<Finding>();
        finding->domain = XML_FROM_PARSER;
        finding->ourCode = code::EntityLimit;
        finding->engine.message = xml::EntityBlowUpReason();
        finding->offset = Offset();
        Deliver(std::move(finding));
        return false;
    }

    // An external entity is never read; its content is then missing, and the
    // document cannot be said to be valid.
    void OnExternalEntity(const xmlEntity& entity) {
        auto finding = std::make_unique<Finding>();
        finding->domain = XML_FROM_PARSER;
        finding->ourCode = code::EntityNotRead;
        finding->engine.message = std::string("Encja zewnętrzna '") + Text(entity.name) +
                                  "' nie została wczytana (encji zewnętrznych się nie czyta), więc dokumentu nie sprawdzono w całości";
        finding->withPath = true;
        finding->offset = Offset();
        Deliver(std::move(finding));
    }

    // Validating on another thread: false once it wants no more events.
    // The parser reads on to the end all the same, without recording: the
    // file may then be known well-formed, and the preparation spared
    // reading it again.
    bool Records() const { return !stopAsked.load(std::memory_order_relaxed); }

    // An event that could not be recorded (no memory for a block): nothing
    // may unwind through the parser, so it is halted and the failure
    // raised once it has returned.
    std::exception_ptr recordFailure;
    template <typename Write>
    void Record(Write&& write) noexcept {
        try {
            write();
        } catch (...) {
            if (!recordFailure) recordFailure = std::current_exception();
            stopAsked.store(true, std::memory_order_relaxed);
            xmlStopParser(parser);
        }
    }

    // Called at each start tag, before the element is pushed.
    void CountDepth() {
        if (parser->nameNr < static_cast<int>(kMaxDepth)) return;
        tooDeep = true;
        if (!Records()) xmlStopParser(parser);
    }
};

Reading* ReadingOf(void* context) { return static_cast<Reading*>(static_cast<xmlParserCtxtPtr>(context)->_private); }

// SAX handlers when not recording (validating on the parser's thread, or
// reading for the checks beyond the schema alone): the checks and the pass
// look at each event, then the validator (when there is a schema).
void OnStartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri, int namespaceCount,
                    const xmlChar** namespaces, int attributeCount, int defaulted, const xmlChar** attributes) {
    Reading* reading = ReadingOf(context);
    if (reading->text && !reading->validatorLeft) reading->text->Flush();
    if (reading->rules != nullptr) reading->TellStart(localName, prefix, uri, attributeCount, attributes);
    reading->pass->OnStart(localName, prefix, uri);
    if (reading->schemaSax != nullptr) {
        reading->pass->BeforeValidatorStart(localName, uri, attributeCount, attributes);
        reading->pass->GiveStart([&] {
            reading->schemaSax->startElementNs(reading->schemaUser, localName, prefix, uri, namespaceCount, namespaces,
                                               attributeCount, defaulted, attributes);
        });
        reading->pass->AfterValidatorStart(localName, uri, namespaceCount, namespaces, attributeCount, attributes);
    }
}

void OnEndElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    Reading* reading = ReadingOf(context);
    if (reading->text && !reading->validatorLeft) reading->text->Flush();
    if (reading->rules != nullptr) reading->rules->EndElement();
    const bool handed = reading->pass->OnEnd();
    if (reading->schemaSax != nullptr && handed) reading->schemaSax->endElementNs(reading->schemaUser, localName, prefix, uri);
}

void OnText(void* context, const xmlChar* text, int length) {
    Reading* reading = ReadingOf(context);
    if (reading->rules != nullptr) reading->rules->Text(Text(text), static_cast<std::size_t>(length));
    if (reading->text && !reading->validatorLeft && !reading->pass->LeavesText())
        reading->text->Add(false, text, length, reading->Offset());
}

void OnCData(void* context, const xmlChar* text, int length) {
    Reading* reading = ReadingOf(context);
    if (reading->rules != nullptr) reading->rules->Text(Text(text), static_cast<std::size_t>(length));
    if (reading->text && !reading->validatorLeft && !reading->pass->LeavesText())
        reading->text->Add(true, text, length, reading->Offset());
}

void TellInstruction(void* context, const xmlChar* target, const xmlChar*) {
    Reading* reading = ReadingOf(context);
    if (reading->rules == nullptr) return;
    const xmlParserInputPtr input = reading->parser->inputNr > 1 ? reading->parser->inputTab[0] : reading->parser->input;
    reading->rules->ProcessingInstruction(Text(target), input->line, input->col);
}

// SAX handlers when validating on another thread: each event is recorded
// with the byte where the parser stands.
void RecordStart(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri, int namespaceCount,
                 const xmlChar** namespaces, int attributeCount, int defaulted, const xmlChar** attributes) {
    Reading* reading = ReadingOf(context);
    reading->CountDepth();
    if (reading->rules != nullptr) reading->TellStart(localName, prefix, uri, attributeCount, attributes);
    if (!reading->Records()) return;
    reading->Record([&] {
        event::WriteStart(*reading->events, reading->Offset(), localName, prefix, uri, namespaceCount, namespaces,
                          attributeCount, defaulted, attributes);
    });
}

void RecordEnd(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    Reading* reading = ReadingOf(context);
    if (reading->rules != nullptr) reading->rules->EndElement();
    if (!reading->Records()) return;
    reading->Record([&] { event::WriteEnd(*reading->events, reading->Offset(), localName, prefix, uri); });
}

void RecordText(void* context, const xmlChar* text, int length) {
    Reading* reading = ReadingOf(context);
    if (reading->rules != nullptr) reading->rules->Text(Text(text), static_cast<std::size_t>(length));
    if (!reading->Records()) return;
    reading->Record([&] { event::WriteText(*reading->events, event::Text, reading->Offset(), text, length); });
}

void RecordCData(void* context, const xmlChar* text, int length) {
    Reading* reading = ReadingOf(context);
    if (reading->rules != nullptr) reading->rules->Text(Text(text), static_cast<std::size_t>(length));
    if (!reading->Records()) return;
    reading->Record([&] { event::WriteText(*reading->events, event::CData, reading->Offset(), text, length); });
}

xmlEntityPtr OnGetEntity(void* context, const xmlChar* name) {
    xmlEntityPtr entity = xmlSAX2GetEntity(context, name);
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    Reading* reading = ReadingOf(context);
    if (entity == nullptr || reading == nullptr || parser->inSubset != 0) return entity;
    if (reading->limit != nullptr && !reading->limit->Overflow() && reading->limit->RefusesEntity(parser, *entity)) {
        reading->OnTooManyAttributes();
        xmlStopParser(parser);
        if (parser != reading->parser) xmlStopParser(reading->parser);
        return entity;
    }
    if (entity->etype == XML_INTERNAL_GENERAL_ENTITY) {
        // Entity text is parsed in a context of its own, nested as deep as
        // the entities are: each is halted at its next reference.
        if (!reading->OnInternalEntity(*entity)) xmlStopParser(parser);
    } else if ((entity->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY || entity->etype == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY) &&
               parser->instate == XML_PARSER_CONTENT) {
        reading->OnExternalEntity(*entity);
    }
    return entity;
}

// The DTD's attribute declarations, kept by libxml2 as usual; too many
// defaults for one element stop the pass.
void OnAttributeDecl(void* context, const xmlChar* element, const xmlChar* name, int type, int def,
                     const xmlChar* defaultValue, xmlEnumerationPtr tree) {
    xmlSAX2AttributeDecl(context, element, name, type, def, defaultValue, tree);
    Reading* reading = ReadingOf(context);
    if (reading == nullptr || reading->limit == nullptr || reading->limit->Overflow()) return;
    if (!reading->limit->RefusesDeclaration(element, def, defaultValue)) return;
    reading->OnTooManyAttributes();
    xmlStopParser(reading->parser);
}

void OnInternalSubset(void* context, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId) {
    ReadingOf(context)->sawDoctype = true;
    xmlSAX2InternalSubset(context, name, externalId, systemId);
}

void OnParserError(void* context, xmlErrorPtr error) {
    if (context != nullptr && error != nullptr) static_cast<Reading*>(context)->OnParserError(*error);
}

void OnValidatorError(void* context, xmlErrorPtr error) {
    if (context != nullptr && error != nullptr) static_cast<Pass*>(context)->OnValidatorError(*error);
}

// libxml2's SAX2 handlers for the prolog and the DTD (entities must be known
// to expand references), and nothing that builds a tree or keeps text.
xmlSAXHandler MakeHandler(bool recording, bool validating, bool rules) {
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    xmlSAXVersion(&handler, 2);
    handler.startElementNs = recording ? RecordStart : OnStartElement;
    handler.endElementNs = recording ? RecordEnd : OnEndElement;
    handler.startElement = nullptr;
    handler.endElement = nullptr;
    // The validator takes ignorable white space as text.
    handler.characters = recording ? RecordText : (validating || rules) ? OnText : nullptr;
    handler.ignorableWhitespace = handler.characters;
    handler.cdataBlock = recording ? RecordCData : (validating || rules) ? OnCData : nullptr;
    handler.comment = nullptr;
    handler.processingInstruction = rules ? TellInstruction : nullptr;
    handler.getEntity = OnGetEntity;
    handler.attributeDecl = OnAttributeDecl;
    handler.internalSubset = OnInternalSubset;
    handler.warning = nullptr;
    handler.error = nullptr;
    handler.fatalError = nullptr;
    // Errors come through the thread's handler (see the route in RunPass).
    handler.serror = nullptr;
    return handler;
}

// Hands libxml2 the file chunk by chunk. Between two chunks it reports the
// progress and notices a stop (it cannot throw through the parser: it fails
// the read instead).
struct Feed {
    TrackedFile* file;
    Reading* reading;
    RunControl* control;
    const std::string* chunk = nullptr;
    std::size_t served = 0;
    bool cancelled = false;

    static int Read(void* context, char* buffer, int len) {
        auto* feed = static_cast<Feed*>(context);
        if (len <= 0 || feed->cancelled) return feed->cancelled ? -1 : 0;
        if (feed->chunk == nullptr || feed->served == feed->chunk->size()) {
            if (feed->control != nullptr) {
                feed->control->ReportRead(static_cast<std::uint64_t>(feed->file->BytesRead()));
                if (feed->control->Cancelled()) {
                    feed->cancelled = true;
                    feed->reading->silenced = true;
                    return -1;
                }
            }
            feed->chunk = &feed->file->Next();
            feed->served = 0;
            if (feed->chunk->empty()) return feed->file->ReadFailed() ? -1 : 0;
        }
        const std::size_t n = std::min(static_cast<std::size_t>(len), feed->chunk->size() - feed->served);
        std::memcpy(buffer, feed->chunk->data() + feed->served, n);
        feed->served += n;
        return static_cast<int>(n);
    }
    static int Close(void*) { return 0; }
};

struct ContextFree {
    void operator()(xmlParserCtxt* context) const {
        if (context->myDoc != nullptr) xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
        xmlFreeParserCtxt(context);
    }
};

std::int32_t CodeOf(const Pass::First& e) {
    if (e.ourCode != 0) return e.ourCode;
    if (e.domain == XML_FROM_SCHEMASV) return code::SchemaInvalid;
    if (e.domain == XML_FROM_IO && e.code != XML_IO_ENCODER) return code::FileNotFound;
    switch (e.code) {
    case XML_ERR_ENTITY_LOOP:
        return code::EntityLimit;
    case XML_ERR_DOCUMENT_EMPTY:
        return code::EmptyDocument;
    default:
        return code::NotWellFormed;
    }
}

// Events recorded by the parser, replayed into the pass and the schema
// validator on a thread of their own.
class ValidatingThread {
public:
    ValidatingThread(Pass& pass, Reading& reading, xmlSchemaValidCtxtPtr validation, EventQueue& events)
        : pass_(pass), reading_(reading), validation_(validation), events_(events), text_(pass.validatorErrors, pass.eventOffset) {
        pass_.stopReading = [this](bool) { reading_.stopAsked.store(true, std::memory_order_relaxed); };
        thread_ = std::thread([this] { Run(); });
    }
    ~ValidatingThread() {
        if (!thread_.joinable()) return;
        events_.Close();  // idempotent; the thread ends once it has taken the rest
        thread_.join();
    }
    ValidatingThread(const ValidatingThread&) = delete;
    ValidatingThread& operator=(const ValidatingThread&) = delete;

    // After the events' queue is closed: waits for the last event to be
    // looked at; rethrows what went wrong on the thread.
    void Join() {
        thread_.join();
        if (failure_) std::rethrow_exception(failure_);
    }

    // The request was stopped: what is still queued is not looked at.
    void Abandon() { abandoned_.store(true, std::memory_order_relaxed); }

    // Replay handler.
    void Start(long long offset, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri, int namespaceCount,
               const xmlChar** namespaces, int attributeCount, int defaulted, const xmlChar** attributes) {
        text_.Flush();
        pass_.eventOffset = offset;
        pass_.OnStart(localName, prefix, uri);
        pass_.BeforeValidatorStart(localName, uri, attributeCount, attributes);
        pass_.GiveStart([&] {
            sax_->startElementNs(user_, localName, prefix, uri, namespaceCount, namespaces, attributeCount, defaulted, attributes);
        });
        pass_.AfterValidatorStart(localName, uri, namespaceCount, namespaces, attributeCount, attributes);
    }
    void End(long long offset, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
        text_.Flush();
        pass_.eventOffset = offset;
        if (pass_.OnEnd()) sax_->endElementNs(user_, localName, prefix, uri);
    }
    void Text(event::Kind kind, long long offset, const xmlChar* text, int length) {
        if (!pass_.LeavesText()) text_.Add(kind == event::CData, text, length, offset);
    }
    void Found(std::unique_ptr<Finding> finding) {
        text_.Flush();
        pass_.Deliver(*finding);
    }

private:
    // Takes the rest without looking at it (findings are freed).
    struct Discard {
        void Start(long long, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int, const xmlChar**) {}
        void End(long long, const xmlChar*, const xmlChar*, const xmlChar*) {}
        void Text(event::Kind, long long, const xmlChar*, int) {}
        void Found(std::unique_ptr<Finding>) {}
    };

    void Run() {
        // Nothing libxml2 says on this thread outside the validator's own
        // errors is for anyone.
        xml::LibxmlErrorRoute quiet(nullptr, [](void*, xmlErrorPtr) {});
        Discard discard;
        bool looking = true;
        try {
            // Unplugging writes the handlers back where they were plugged.
            plug_ = xmlSchemaSAXPlug(validation_, &sax_, &user_);
            if (plug_ == nullptr) throw std::runtime_error("Nie udało się uruchomić sprawdzania ze schematem");
            text_.Plug(sax_, user_);
        } catch (...) {
            failure_ = std::current_exception();
            looking = false;
            reading_.stopAsked.store(true, std::memory_order_relaxed);
        }
        while (EventQueue::Block* block = events_.Take()) {
            const bool wasLooking = looking;
            looking = looking && !pass_.stopped && !abandoned_.load(std::memory_order_relaxed);
            if (wasLooking && !looking) text_.Drop();
            try {
                if (looking)
                    event::Replay(*block, *this);
                else
                    event::Replay(*block, discard);
            } catch (...) {
                if (!failure_) failure_ = std::current_exception();
                looking = false;
                text_.Drop();
                reading_.stopAsked.store(true, std::memory_order_relaxed);
            }
            events_.Release(block);
        }
        if (looking && !pass_.stopped) text_.Flush();
        if (plug_ != nullptr) xmlSchemaSAXUnplug(plug_);
    }

    Pass& pass_;
    Reading& reading_;
    xmlSchemaValidCtxtPtr validation_;
    EventQueue& events_;
    xmlSchemaSAXPlugPtr plug_ = nullptr;
    xmlSAXHandlerPtr sax_ = nullptr;
    void* user_ = nullptr;
    ValidatorText text_;
    std::atomic<bool> abandoned_{false};
    std::exception_ptr failure_;
    std::thread thread_;
};

// Validating on a thread of its own pays when the parser's byte count is
// cheap to take at every event: no decoding between the file and the parser.
bool ReadsAsUtf8(const TrackedFile& file) { return file.CharacterUnits() == Units::Utf8 && file.Encoding().empty(); }

// Each block handed between the threads may wake the other one; a wake-up
// is cheap on Linux and a trip to the Wine server on Windows under Wine.
// Blocks of 1 MB, four of them, are handed over a quarter as often as eight
// of 256 KB, and were faster on both (about 8 % on Linux, 5 % under Wine, on
// a 300 MB JPK) for 2 MB more memory.
constexpr std::size_t kEventBlockBytes = 1024u * 1024u;
constexpr std::size_t kEventBlocks = 4;

}  // namespace

PassResult RunPass(const std::string& path, const PassOptions& options) {
    InitLibxml();
    // libxml2 stops at 256 levels unless told (the pass counts levels itself).
    // A process-wide setting: set once, since passes may run side by side.
    static std::once_flag depthSet;
    std::call_once(depthSet, [] { xmlParserMaxDepth = kMaxDepth; });
    PassResult result;
    result.error.url = path;
    const std::string filePath = LocalPathOf(path);

    std::FILE* raw = files::OpenForReading(filePath);
    if (raw == nullptr) {
        const int err = errno;
        result.error.errorCode = code::FileNotFound;
        result.error.reason = err == files::kNotARegularFile ? files::NotARegularFileText(filePath, path)
                                                             : "Nie można otworzyć pliku '" + path + "': " + files::OpenFailureReason(err);
        result.wellFormedKnown = true;
        return result;
    }
    TrackedFile tracked(raw, filePath);
    std::error_code sizeUnknown;
    const std::uintmax_t fileSize = std::filesystem::file_size(files::PathFromUtf8(filePath), sizeUnknown);
    const std::uint64_t size = sizeUnknown ? 0 : static_cast<std::uint64_t>(fileSize);

    Pass pass;
    pass.file = &tracked;
    pass.options = &options;
    pass.url = AbsoluteLocation(filePath);
    pass.control = RunControl::Current();
    pass.collect = pass.control != nullptr && pass.control->CollectErrors();
    if (pass.control != nullptr) pass.control->StartPass(size);
    if (options.schema != nullptr) {
        pass.schemaIds = std::make_unique<SchemaIds>(options.schema);
        if (pass.schemaIds->Any()) pass.ids = std::make_unique<DuplicateIds>(*pass.schemaIds);
    }

    Reading reading;
    reading.file = &tracked;
    reading.pass = &pass;
    // The parser's errors come through the thread's handler.
    xml::LibxmlErrorRoute route(&reading, &OnParserError);
    // A document may come from anyone: its external DTD subset and external
    // entities are never read. Honouring them would let a document read a
    // local file into an address it then has fetched (or, on Windows, a
    // share it has contacted); a tax document needs neither.
    ExternalsPolicy externals(false);
    FetchLog::Clear();

    // libxml2 pulls the file through Feed; it is told of a stop as a failed
    // read, and the stop is raised here once the parser has returned. The
    // first chunk is read before, to see how the file is encoded.
    Feed feed{&tracked, &reading, pass.control};
    feed.chunk = &tracked.Next();
    const bool ownThread = options.schema != nullptr && ReadsAsUtf8(tracked);
    std::unique_ptr<EventQueue> events;
    if (ownThread) {
        events = std::make_unique<EventQueue>(kEventBlockBytes, kEventBlocks);
        reading.events = events.get();
    }

    // The checks beyond the schema read along, when the request wants them
    // from this reading.
    reading.rules = pass.control != nullptr ? pass.control->TakeDocumentEvents() : nullptr;
    if (reading.rules != nullptr)
        reading.rules->Begin(reinterpret_cast<const unsigned char*>(feed.chunk->data()), feed.chunk->size(), size);
    xmlSAXHandler handler = MakeHandler(ownThread, options.schema != nullptr, reading.rules != nullptr);
    std::unique_ptr<xmlParserCtxt, ContextFree> parser(
        xmlCreateIOParserCtxt(&handler, nullptr, &Feed::Read, &Feed::Close, &feed, XML_CHAR_ENCODING_NONE));
    if (!parser) {
        result.error.errorCode = code::Internal;
        result.error.reason = "The XML parser could not start";
        result.wellFormedKnown = true;
        return result;
    }
    reading.parser = parser.get();
    parser->_private = &reading;
    platform::AttributeLimit limit(parser.get());
    reading.limit = &limit;
    // Entities are replaced by their text, so the validator sees it. No
    // size limit on a text, value or name (an attachment of many megabytes
    // in base64 is a real document, not a malformed one): the nesting and
    // entity text have limits of our own, counted above.
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_HUGE);

    std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> validation(nullptr, &xmlSchemaFreeValidCtxt);
    struct Unplug {
        void operator()(xmlSchemaSAXPlugStruct* plug) const { xmlSchemaSAXUnplug(plug); }
    };
    std::unique_ptr<xmlSchemaSAXPlugStruct, Unplug> plug;
    if (options.schema != nullptr) {
        validation.reset(xmlSchemaNewValidCtxt(options.schema));
        if (validation) {
            pass.rows = std::make_unique<WildcardRows>(*pass.schemaIds, validation.get());
            xmlSchemaSetValidStructuredErrors(validation.get(), &OnValidatorError, &pass);
            // On this thread the pass's handlers call the validator's (unplugging
            // writes them back into the reading, which outlives the plug).
            if (!ownThread) {
                plug.reset(xmlSchemaSAXPlug(validation.get(), &reading.schemaSax, &reading.schemaUser));
                reading.text = std::make_unique<ValidatorText>(pass.validatorErrors, pass.eventOffset);
                reading.text->Plug(reading.schemaSax, reading.schemaUser);
            }
        }
        if (!validation || (!ownThread && !plug)) {
            result.error.errorCode = code::Internal;
            result.error.reason = "Nie udało się uruchomić sprawdzania ze schematem";
            return result;
        }
    }

    int status = 0;
    bool readOn = false;  // read to the end past the validator's stop, for the checks beyond the schema
    if (ownThread) {
        ValidatingThread validating(pass, reading, validation.get(), *events);
        {
            platform::AttributeLimit::Watch watch(limit);
            status = xmlParseDocument(parser.get());
        }
        if (feed.cancelled) validating.Abandon();
        events->Close();
        validating.Join();
        if (reading.recordFailure) std::rethrow_exception(reading.recordFailure);
    } else {
        Reading* live = &reading;
        pass.liveOffset = [live] { return live->Offset(); };
        pass.stopReading = [live](bool validity) {
            // The checks beyond the schema see the whole file, whatever the
            // validator found: the parser reads on, with the validator left out.
            if (validity && live->rules != nullptr) {
                live->schemaSax = nullptr;
                live->validatorLeft = true;
                return;
            }
            xmlStopParser(live->parser);
        };
        {
            platform::AttributeLimit::Watch watch(limit);
            status = xmlParseDocument(parser.get());
        }
        if (reading.text && !pass.stopped && !feed.cancelled) reading.text->Flush();
        readOn = reading.validatorLeft;
    }
    if (pass.control != nullptr) {
        pass.control->ReportRead(static_cast<std::uint64_t>(tracked.BytesRead()));
        if (feed.cancelled) throw RunCancelled{};
    }
    const bool readFailed = tracked.ReadFailed();

    Pass::First& e = pass.first;
    if (readFailed && !e.set) {
        e.set = true;
        e.domain = XML_FROM_IO;
        e.reason = "Nie udało się odczytać pliku";
    }
    if (!e.set && !pass.stopped && (status != 0 || parser->wellFormed == 0)) {
        e.set = true;
        e.reason = "Dokument nie jest poprawnym dokumentem XML";
    }
    if (!e.set && options.requireSchema && !pass.rootSeen) {
        e.set = true;
        e.code = XML_ERR_DOCUMENT_EMPTY;
        e.reason = "Dokument nie ma elementu głównego";
    }

    const bool syntaxError = e.set && e.domain != XML_FROM_SCHEMASV && e.ourCode != code::NoSchemaForNamespace;
    const bool wholeRead = !pass.stopped;
    result.wellFormedKnown = wholeRead || syntaxError;
    result.wellFormed = !syntaxError && wholeRead;
    // Read to its end without a fault (on its own thread the parser reads
    // on after the validator has stopped) and without a document type, whose
    // entities and subsets other readers may take otherwise.
    const bool readCleanly = status == 0 && parser->wellFormed != 0 && !readFailed && !reading.anyFinding &&
                             !reading.tooDeep && !reading.sawDoctype;
    result.wholeWellFormed = readCleanly && !syntaxError && (ownThread || wholeRead);
    if (result.wholeWellFormed && pass.control != nullptr) pass.control->NoteWholeWellFormed(filePath);
    if (reading.rules != nullptr)
        reading.rules->Finish(status == 0 && parser->wellFormed != 0 && !readFailed && !reading.anyFinding &&
                              !reading.tooDeep && (ownThread || wholeRead || readOn));
    if (!e.set) return result;

    result.error.errorCode = CodeOf(e);
    result.error.reason = e.reason;
    const bool inDocument = e.file.empty() || e.file == pass.url;
    if (!inDocument) {
        result.error.url = e.file;
        return result;
    }
    if (e.offset >= 0) {
        result.error.line = e.line;
        result.error.linepos = e.column;
        result.error.filepos = e.offset;
        result.error.srcText = tracked.SourceLine(e.offset, e.lineStart);
    }
    return result;
}

}  // namespace zv::xsd::detail
