// The C border of the validator library: every call runs one check with
// Xerces-C++ and turns whatever happens into a TValidationResult. Nothing
// escapes, nothing is printed, nothing outlives the call.
#include "mwxmlvalidator/mwXmlValidator.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/framework/XMLGrammarDescription.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/validators/common/Grammar.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PanicHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "BudgetMemoryManager.h"
#include "CallControl.h"
#include "CallTurn.h"
#include "CodePageTranscoders.h"
#include "LargeOccurs.h"
#include "LocalFile.h"
#include "Outcome.h"
#include "ReportingParser.h"
#include "SchemaFetcher.h"
#include "Text.h"
#include "files/Utf8File.h"
#include "schemastore/SchemaStore.h"

namespace mwxv {

namespace {

using xercesc::XMLUni;

constexpr std::uint32_t kSchemaMilliseconds = 10'000;
constexpr std::uint64_t kSchemaBytes = 256ull << 20;
constexpr std::uint64_t kDocumentBytes = 1ull << 30;
constexpr XMLSize_t kEntityExpansionLimit = 100'000;
// What Xerces may hold of one text, per byte of the document: a CDATA
// section sits in its own buffer, its whitespace-collapsed copy and the
// buffer checked at the end tag at once, each UTF-16 and up to twice its
// length as it grows. The longest text is as long as the document.
constexpr std::uint64_t kLongTextBytesPerByte = 12;

// A value echoed into a message: a very long one is cut, saying so.
std::string Quoted(const std::string& text) { return "\"" + zv::schemastore::Shortened(text) + "\""; }

// Fails unless `path` names a regular file that can be opened for reading;
// returns its size.
std::uint64_t RequireReadableFile(const std::string& path, std::int32_t status, const char* what) {
    OpenFailure failure = OpenFailure::None;
    std::uint64_t size = 0;
    std::FILE* file = OpenRegularFile(path, failure, &size);
    if (file != nullptr) {
        std::fclose(file);
        return size;
    }
    switch (failure) {
        case OpenFailure::Folder:
            Fail(status, std::string(what) + " " + Quoted(path) + " jest folderem, a nie plikiem.", SourceUriOf(path));
        case OpenFailure::NotRegular:
            Fail(status,
                 std::string("Nie można odczytać: ") + what + " " + Quoted(path) + " to nie zwykły plik, lecz " +
                     zv::files::SpecialFileKind(path) + ": czytane są tylko zwykłe pliki.",
                 SourceUriOf(path));
        default: {
            const int reason = errno;
            Fail(status, std::string("Nie można odczytać: ") + what + " " + Quoted(path) + ": " +
                     zv::files::OpenFailureReason(reason),
                 SourceUriOf(path));
        }
    }
}

// Whether the document has a document type declaration before its first
// element: only then may it declare the entities it uses. Looks at the first
// 64 KB, in any of the encodings XML detects (UTF-16 by its zero bytes).
bool HasDocumentType(const std::string& path) {
    OpenFailure failure = OpenFailure::None;
    std::FILE* file = OpenRegularFile(path, failure);
    if (file == nullptr) return false;
    std::string head(64 * 1024, '\0');
    head.resize(std::fread(&head[0], 1, head.size(), file));
    std::fclose(file);
    std::string ascii;
    ascii.reserve(head.size());
    for (char c : head)
        if (c != '\0') ascii += c;
    for (std::size_t at = ascii.find('<'); at != std::string::npos; at = ascii.find('<', at + 1)) {
        if (ascii.compare(at, 9, "<!DOCTYPE") == 0) return true;
        const char next = at + 1 < ascii.size() ? ascii[at + 1] : '\0';
        if (next != '?' && next != '!') return false;  // the document element came first
    }
    return false;
}

// Xerces' default panic handler prints and exits the process.
class ThrowingPanicHandler final : public xercesc::PanicHandler {
public:
    void panic(const PanicReasons reason) override {
        Fail(MWXV_INTERNAL_ERROR, std::string("Biblioteka Xerces-C nie może działać: ") + getPanicReasonString(reason));
    }
};

// Xerces counts its initialisations; the last Terminate() drops all its state,
// so a call leaves nothing behind.
class XercesSession {
public:
    explicit XercesSession(xercesc::PanicHandler* panicHandler) {
        xercesc::XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale, nullptr, panicHandler);
        AddCodePageTranscoders();
    }
    ~XercesSession() { xercesc::XMLPlatformUtils::Terminate(); }
    XercesSession(const XercesSession&) = delete;
    XercesSession& operator=(const XercesSession&) = delete;
};

// Lifts the budget before the parser and the pool are torn down: a throw
// from a destructor would end the process.
class LiftBudgetOnExit {
public:
    explicit LiftBudgetOnExit(BudgetMemoryManager& memory) : memory_(memory) {}
    ~LiftBudgetOnExit() { memory_.Unlimited(); }
    LiftBudgetOnExit(const LiftBudgetOnExit&) = delete;
    LiftBudgetOnExit& operator=(const LiftBudgetOnExit&) = delete;

private:
    BudgetMemoryManager& memory_;
};

// The document's own entities: schema documents go to the schema resolver;
// an external general entity is never read, and a document that uses one
// cannot be called valid, so the check ends there and names it.
class DocumentEntities final : public xercesc::XMLEntityResolver {
public:
    DocumentEntities(xercesc::XMLEntityResolver& schemas, const ReportingParser& parser)
        : schemas_(schemas), parser_(parser) {}

    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override {
        const bool external = resource->getResourceIdentifierType() == xercesc::XMLResourceIdentifier::ExternalEntity;
        if (external && parser_.InProlog()) {
            // The external DTD subset (or a parameter entity of the internal
            // one) only declares; like the other methods, the check goes on
            // without it. An entity it would have declared and the content
            // then used is reported as undeclared.
            static const XMLByte nothing[1] = {0};
            static const XMLCh noName[1] = {0};
            const XMLCh* systemId = resource->getSystemId();
            return new xercesc::MemBufInputSource(nothing, 0, systemId != nullptr ? systemId : noName, false);
        }
        if (external)
            Fail(MWXV_CANNOT_READ,
                 "Plik XML używa encji zewnętrznej " + Quoted(ToUtf8(resource->getSystemId())) +
                     ", której ta metoda nie wczytuje; bez jej treści nie można uznać pliku za zgodny ze schematem.",
                 parser_.documentUri, parser_.Line(), parser_.Column());
        return schemas_.resolveEntity(resource);
    }

private:
    xercesc::XMLEntityResolver& schemas_;
    const ReportingParser& parser_;
};

void Configure(ReportingParser& parser, bool documentType, bool everyError) {
    // The scanner first: a new scanner takes over only some of the settings
    // of the one before (Xerces' setParseSettings), not the handling of
    // several imports of one namespace, which would then read only the first.
    if (documentType) {
        // The general scanner reads the internal subset, so the document's
        // own entities work; its DTD is not used for validation, and no
        // external DTD or entity is read (DocumentEntities).
        parser.useScanner(XMLUni::fgIGXMLScanner);
        parser.setSkipDTDValidation(true);
    } else {
        // The schema-only scanner: a third faster than the general one on
        // large files.
        parser.useScanner(XMLUni::fgSGXMLScanner);
    }
    parser.setDoNamespaces(true);
    parser.setValidationScheme(xercesc::SAXParser::Val_Always);  // even with no grammar
    parser.setDoSchema(true);
    parser.setValidationSchemaFullChecking(true);
    parser.setIdentityConstraintChecking(true);
    parser.setHandleMultipleImports(true);
    // The document is checked against the schema given, not against schemas
    // it names itself.
    parser.useCachedGrammarInParse(true);
    parser.cacheGrammarFromParse(false);
    parser.setLoadSchema(false);
    parser.setLoadExternalDTD(false);
    // Every fatal error ends the check through the error handler; the one it
    // lets pass (an odd-token schemaLocation, a hint the check never uses)
    // must not end the scan silently either.
    parser.setExitOnFirstFatalError(false);
    // Byte offsets cost the reader a tenth of its time; only the list of
    // every error gives them.
    parser.setCalculateSrcOfs(everyError);
}

std::string SchemaTooLarge(const TValidationLimits& limits, BudgetSpent spent, bool largeOccurs) {
    const std::uint32_t ms = limits.SchemaMilliseconds;
    const std::string limit =
        spent == BudgetSpent::Time
            ? "czasu (" + (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s)" : std::to_string(ms) + " ms)")
            : "pamięci (" + std::to_string(limits.SchemaBytes >> 20) + " MB)";
    const std::string cause =
        largeOccurs ? " (Xerces-C rozwija duże wartości minOccurs/maxOccurs tego schematu w osobne stany automatu)" : "";
    return "Schemat XSD jest zbyt złożony dla tej metody (Xerces-C): jego kompilacja przekroczyła limit " + limit +
           cause + ". Sprawdź plik metodą \"IXMLDOM\", która obsługuje ten schemat.";
}

// How a check that ran out of its budget, or was stopped, ends.
[[noreturn]] void BudgetEnded(BudgetSpent spent, bool inSchema, bool largeOccurs, const TValidationLimits& limits,
                              const std::string& xmlPath, const std::string& schemaPath, const CallControl& control) {
    if (spent == BudgetSpent::Cancelled || control.CancelRequested()) throw Cancelled{};
    if (inSchema && spent != BudgetSpent::None)
        Fail(MWXV_SCHEMA_TOO_LARGE, SchemaTooLarge(limits, spent, largeOccurs), SourceUriOf(schemaPath));
    Fail(MWXV_INTERNAL_ERROR,
         "Zabrakło pamięci podczas sprawdzania pliku XML (limit " + std::to_string(limits.DocumentBytes >> 20) +
             " MB).",
         SourceUriOf(xmlPath));
}

Outcome Check(const std::string& xmlPath, const std::string& schemaPath, const TValidationLimits& limits,
              const CallControl& control) {
    if (xmlPath.empty()) Fail(MWXV_BAD_ARGUMENT, "Nie podano pliku XML: ścieżka pliku jest pusta.");
    if (schemaPath.empty()) Fail(MWXV_BAD_ARGUMENT, "Nie podano schematu XSD: ścieżka schematu jest pusta.");
    const std::uint64_t xmlBytes = RequireReadableFile(xmlPath, MWXV_CANNOT_READ, "plik XML");

    const bool webSchema = IsWebAddress(schemaPath);
    const std::string localSchema = IsFileUrl(schemaPath) ? PathFromFileUrl(schemaPath) : schemaPath;
    if (!webSchema) RequireReadableFile(localSchema, MWXV_SCHEMA_ERROR, "schemat XSD");
    control.ThrowIfCancelled();
    const bool documentType = HasDocumentType(xmlPath);

    ThrowingPanicHandler panicHandler;
    XercesSession session(&panicHandler);
    BudgetMemoryManager memory;
    memory.WatchCancel(control.CancelFlag());
    ResolverHooks hooks;
    hooks.cancel = control.CancelFlag();
    hooks.context = control.Context();
    hooks.schemaRead = control.SchemaReadCallback();
    hooks.schemaNote = control.SchemaNoteCallback();
    SchemaFetcher fetcher(memory, hooks);
    OpenFiles files;
    // Bounds the expansions of entities the document declares. Only the
    // general scanner reads declarations; the schema-only one counts the
    // five predefined references too ("&amp;"), which any ledger may hold
    // by the hundred thousand, so it gets no limit: nothing it reads expands.
    xercesc::SecurityManager security;
    security.setEntityExpansionLimit(kEntityExpansionLimit);
    bool inSchema = true;
    LargeOccurs occurs(fetcher, memory);

    try {
        xercesc::XMLGrammarPoolImpl pool(&memory);
        std::unique_ptr<ReportingParser> parser(new (&memory) ReportingParser(&memory, &pool, control));
        LiftBudgetOnExit lift(memory);
        Configure(*parser, documentType, control.CollectsErrors());
        parser->FollowElements();
        parser->setXMLEntityResolver(&occurs.Schemas());
        if (documentType) parser->setSecurityManager(&security);

        memory.StartPhase(std::chrono::milliseconds(limits.SchemaMilliseconds), limits.SchemaBytes);
        parser->inSchema = true;
        std::unique_ptr<xercesc::InputSource> schema;
        xercesc::Grammar* grammar = occurs.Load(*parser, pool, webSchema ? schemaPath : localSchema, schema);
        if (grammar == nullptr)
            Fail(MWXV_SCHEMA_ERROR, "Nie udało się wczytać schematu XSD " + Quoted(schemaPath) + ".",
                 SourceUriOf(schemaPath));
        // A schema without a target namespace serves a document without one:
        // Xerces looks such a grammar up only through a location, which it
        // then finds in the cache.
        const XMLCh* target = grammar->getTargetNamespace();
        if (target == nullptr || *target == 0) parser->setExternalNoNamespaceSchemaLocation(schema->getSystemId());
        // A stop or a budget spent where Xerces could not be interrupted.
        memory.ThrowIfSpent();

        memory.StartPhase(std::chrono::milliseconds(0), limits.DocumentBytes, kLongTextBytesPerByte * xmlBytes);
        inSchema = false;
        parser->inSchema = false;
        parser->documentUri = SourceUriOf(xmlPath);
        DocumentEntities entities(fetcher, *parser);
        parser->setXMLEntityResolver(&entities);
        FileInputSource document(xmlPath, &control, &memory, &files);
        parser->parse(document);
        if (parser->FirstError()) return *parser->FirstError();
    } catch (const xercesc::OutOfMemoryException&) {
        BudgetEnded(memory.Spent(), inSchema, occurs.CompiledAsWritten(), limits, xmlPath, schemaPath, control);
    } catch (const BudgetStop& stop) {
        BudgetEnded(stop.spent, inSchema, occurs.CompiledAsWritten(), limits, xmlPath, schemaPath, control);
    } catch (const xercesc::XMLException& e) {
        Fail(inSchema ? MWXV_SCHEMA_ERROR : MWXV_NOT_WELL_FORMED, ToUtf8(e.getMessage()),
             SourceUriOf(inSchema ? schemaPath : xmlPath));
    } catch (const xercesc::SAXException& e) {
        Fail(inSchema ? MWXV_SCHEMA_ERROR : MWXV_INVALID, ToUtf8(e.getMessage()),
             SourceUriOf(inSchema ? schemaPath : xmlPath));
    } catch (const FetchError& e) {
        if (e.cancelled() || control.CancelRequested()) throw Cancelled{};
        Fail(MWXV_SCHEMA_ERROR, e.what(), SourceUriOf(schemaPath));
    }
    return Outcome{};
}

std::int32_t Clamped(std::uint64_t value) {
    constexpr auto top = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(value > top ? top : value);
}

// Writes an outcome into the caller's record. A text that cannot be
// allocated is left null, which reads as empty.
void Store(const Outcome& outcome, TValidationResult& result) {
    result.StatusCode = outcome.status;
    result.LineNumer = Clamped(outcome.line);
    result.LinePosition = Clamped(outcome.column);
    if (outcome.status == MWXV_VALID) return;
    result.ErrorMessage = zv::autostring::AllocUtf8(outcome.message);
    result.SourceUri = outcome.source.empty() ? nullptr : zv::autostring::AllocUtf8(outcome.source);
}

TValidationLimits WithDefaults(const TValidationLimits* limits) {
    TValidationLimits effective{};
    if (limits != nullptr) effective = *limits;
    if (effective.SchemaMilliseconds == 0) effective.SchemaMilliseconds = kSchemaMilliseconds;
    if (effective.SchemaBytes == 0) effective.SchemaBytes = kSchemaBytes;
    if (effective.DocumentBytes == 0) effective.DocumentBytes = kDocumentBytes;
    return effective;
}

}  // namespace

std::int32_t Validate(const char16_t* xmlPath, const char16_t* schemaPath, TValidationResult* result,
                      const TValidationLimits* limits, const TValidationControl* controlGiven) noexcept {
    if (result == nullptr) return MWXV_BAD_ARGUMENT;
    Outcome outcome;
    try {
        if (xmlPath == nullptr || schemaPath == nullptr)
            Fail(MWXV_BAD_ARGUMENT, "Ścieżka pliku XML lub schematu jest pustym wskaźnikiem.");
        const CallControl control(controlGiven);
        const CallTurn turn(control);
        outcome = Check(ToUtf8(xmlPath), ToUtf8(schemaPath), WithDefaults(limits), control);
    } catch (const Failure& failure) {
        outcome = failure.outcome;
    } catch (const Cancelled&) {
        outcome = Outcome{MWXV_CANCELLED, 0, 0, "Sprawdzanie przerwane na żądanie.", {}};
    } catch (const std::bad_alloc&) {
        outcome = Outcome{MWXV_INTERNAL_ERROR, 0, 0, "Zabrakło pamięci podczas sprawdzania pliku XML.", {}};
    } catch (const xercesc::XMLException& e) {
        outcome = Outcome{MWXV_INTERNAL_ERROR, 0, 0, "Biblioteka Xerces-C: " + ToUtf8(e.getMessage()), {}};
    } catch (const std::exception& e) {
        outcome = Outcome{MWXV_INTERNAL_ERROR, 0, 0, std::string("Nieoczekiwany błąd walidatora: ") + e.what(), {}};
    } catch (...) {
        outcome = Outcome{MWXV_INTERNAL_ERROR, 0, 0, "Nieoczekiwany błąd walidatora.", {}};
    }
    try {
        Store(outcome, *result);
    } catch (...) {
        result->StatusCode = outcome.status == MWXV_VALID ? MWXV_INTERNAL_ERROR : outcome.status;
    }
    return result->StatusCode;
}

}  // namespace mwxv

extern "C" {

MWXV_API int32_t MWXV_CALL ValidateFilePath(const zvChar16* xmlPath, const zvChar16* schemaPath,
                                            TValidationResult* result) {
    return mwxv::Validate(xmlPath, schemaPath, result, nullptr, nullptr);
}

MWXV_API int32_t MWXV_CALL ValidateFilePathWithLimits(const zvChar16* xmlPath, const zvChar16* schemaPath,
                                                      TValidationResult* result, const TValidationLimits* limits) {
    return mwxv::Validate(xmlPath, schemaPath, result, limits, nullptr);
}

MWXV_API int32_t MWXV_CALL ValidateFilePathControlled(const zvChar16* xmlPath, const zvChar16* schemaPath,
                                                      TValidationResult* result, const TValidationLimits* limits,
                                                      const TValidationControl* control) {
    return mwxv::Validate(xmlPath, schemaPath, result, limits, control);
}

}  // extern "C"
