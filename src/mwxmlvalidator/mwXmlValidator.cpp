// The C border of the validator library: every call runs one check with
// Xerces-C++ and turns whatever happens into a TValidationResult. Nothing
// escapes, nothing is printed, nothing outlives the call.
#include "mwxmlvalidator/mwXmlValidator.h"

#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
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
#include <mutex>
#include <new>
#include <string>

#include "BudgetMemoryManager.h"
#include "LocalFile.h"
#include "SchemaFetcher.h"
#include "Text.h"
#include "schemastore/SchemaStore.h"

namespace mwxv {

namespace {

using xercesc::XMLUni;

constexpr std::uint32_t kSchemaMilliseconds = 10'000;
constexpr std::uint64_t kSchemaBytes = 256ull << 20;
constexpr std::uint64_t kDocumentBytes = 1ull << 30;
constexpr XMLSize_t kEntityExpansionLimit = 100'000;

// What one call reports.
struct Outcome {
    std::int32_t status = MWXV_VALID;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::string message;
    std::string source;
};

// The one way a check ends early: thrown, caught at the border.
struct Failure {
    Outcome outcome;
};

[[noreturn]] void Fail(std::int32_t status, std::string message, std::string source = {}) {
    Failure failure;
    failure.outcome.status = status;
    failure.outcome.message = std::move(message);
    failure.outcome.source = std::move(source);
    throw failure;
}

std::string SourceUriOf(const std::string& systemId) {
    if (systemId.empty() || IsWebAddress(systemId) || IsFileUrl(systemId)) return systemId;
    return FileUri(AbsolutePath(systemId));
}

// A value echoed into a message: a very long one is cut, saying so.
std::string Quoted(const std::string& text) { return "\"" + zv::schemastore::Shortened(text) + "\""; }

// Fails unless `path` names a file that can be opened for reading.
void RequireReadableFile(const std::string& path, std::int32_t status, const char* what) {
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::u8path(path), error))
        Fail(status, std::string(what) + " " + Quoted(path) + " jest folderem, a nie plikiem.", SourceUriOf(path));
    std::FILE* file = OpenForReading(path);
    if (file == nullptr) {
        const int reason = errno;
        Fail(status,
             std::string("Nie można odczytać: ") + what + " " + Quoted(path) + ": " +
                 (reason == zv::files::kNotARegularFile ? "to nie zwykły plik, lecz " + zv::files::SpecialFileKind(path) +
                                                              " (czytane są tylko zwykłe pliki)"
                                                        : std::string(std::strerror(reason))),
             SourceUriOf(path));
    }
    std::fclose(file);
}

// Reports the first error and stops the parse there: the caller shows only
// one problem, and a large invalid file need not be read to its end.
class FirstError final : public xercesc::ErrorHandler {
public:
    bool inSchema = true;

    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException& e) override { Stop(e, MWXV_INVALID); }
    void fatalError(const xercesc::SAXParseException& e) override { Stop(e, MWXV_NOT_WELL_FORMED); }
    void resetErrors() override {}

private:
    [[noreturn]] void Stop(const xercesc::SAXParseException& e, std::int32_t documentStatus) {
        Failure failure;
        failure.outcome.status = inSchema ? MWXV_SCHEMA_ERROR : documentStatus;
        failure.outcome.line = e.getLineNumber();
        failure.outcome.column = e.getColumnNumber();
        failure.outcome.message = ToUtf8(e.getMessage());
        failure.outcome.source = SourceUriOf(ToUtf8(e.getSystemId()));
        throw failure;
    }
};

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

void Configure(xercesc::SAX2XMLReaderImpl& reader) {
    reader.setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    reader.setFeature(XMLUni::fgSAX2CoreValidation, true);
    reader.setFeature(XMLUni::fgXercesDynamic, false);  // validate always, even with no grammar
    reader.setFeature(XMLUni::fgXercesSchema, true);
    reader.setFeature(XMLUni::fgXercesSchemaFullChecking, true);
    reader.setFeature(XMLUni::fgXercesIdentityConstraintChecking, true);
    reader.setFeature(XMLUni::fgXercesHandleMultipleImports, true);
    // The document is checked against the schema given, not against schemas
    // it names itself.
    reader.setFeature(XMLUni::fgXercesUseCachedGrammarInParse, true);
    reader.setFeature(XMLUni::fgXercesCacheGrammarFromParse, false);
    reader.setFeature(XMLUni::fgXercesLoadSchema, false);
    reader.setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    // The schema-only scanner: a third faster than the general one on large
    // files, and it skips a document type declaration instead of expanding
    // its entities, so no entity expansion or external DTD can be used
    // against us (an entity the document then uses is reported undeclared).
    reader.setProperty(XMLUni::fgXercesScannerName, const_cast<XMLCh*>(XMLUni::fgSGXMLScanner));
}

std::string SchemaTooLarge(const TValidationLimits& limits, BudgetSpent spent) {
    const std::uint32_t ms = limits.SchemaMilliseconds;
    const std::string limit =
        spent == BudgetSpent::Time
            ? "czasu (" + (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s)" : std::to_string(ms) + " ms)")
            : "pamięci (" + std::to_string(limits.SchemaBytes >> 20) + " MB)";
    return "Schemat XSD jest zbyt złożony dla tej metody (Xerces-C): jego kompilacja przekroczyła limit " + limit +
           ". Sprawdź plik metodą \"IXMLDOM\", która obsługuje ten schemat.";
}

Outcome Check(const std::string& xmlPath, const std::string& schemaPath, const TValidationLimits& limits) {
    if (xmlPath.empty()) Fail(MWXV_BAD_ARGUMENT, "Nie podano pliku XML: ścieżka pliku jest pusta.");
    if (schemaPath.empty()) Fail(MWXV_BAD_ARGUMENT, "Nie podano schematu XSD: ścieżka schematu jest pusta.");
    RequireReadableFile(xmlPath, MWXV_CANNOT_READ, "plik XML");

    const bool webSchema = IsWebAddress(schemaPath);
    const std::string localSchema = IsFileUrl(schemaPath) ? PathFromFileUrl(schemaPath) : schemaPath;
    if (!webSchema) RequireReadableFile(localSchema, MWXV_SCHEMA_ERROR, "schemat XSD");

    ThrowingPanicHandler panicHandler;
    XercesSession session(&panicHandler);
    BudgetMemoryManager memory;
    SchemaFetcher fetcher(memory);
    FirstError errors;
    xercesc::SecurityManager security;
    security.setEntityExpansionLimit(kEntityExpansionLimit);

    try {
        xercesc::XMLGrammarPoolImpl pool(&memory);
        std::unique_ptr<xercesc::SAX2XMLReaderImpl> reader(new (&memory) xercesc::SAX2XMLReaderImpl(&memory, &pool));
        LiftBudgetOnExit lift(memory);
        Configure(*reader);
        reader->setErrorHandler(&errors);
        reader->setXMLEntityResolver(&fetcher);
        reader->setProperty(XMLUni::fgXercesSecurityManager, &security);

        memory.StartPhase(std::chrono::milliseconds(limits.SchemaMilliseconds), limits.SchemaBytes);
        errors.inSchema = true;
        std::unique_ptr<xercesc::InputSource> schema(fetcher.Open(webSchema ? schemaPath : localSchema));
        if (reader->loadGrammar(*schema, xercesc::Grammar::SchemaGrammarType, true) == nullptr)
            Fail(MWXV_SCHEMA_ERROR, "Nie udało się wczytać schematu XSD " + Quoted(schemaPath) + ".",
                 SourceUriOf(schemaPath));

        memory.StartPhase(std::chrono::milliseconds(0), limits.DocumentBytes);
        errors.inSchema = false;
        FileInputSource document(xmlPath);
        reader->parse(document);
    } catch (const xercesc::OutOfMemoryException&) {
        if (errors.inSchema && memory.Spent() != BudgetSpent::None)
            Fail(MWXV_SCHEMA_TOO_LARGE, SchemaTooLarge(limits, memory.Spent()), SourceUriOf(schemaPath));
        Fail(MWXV_INTERNAL_ERROR,
             "Zabrakło pamięci podczas sprawdzania pliku XML (limit " + std::to_string(limits.DocumentBytes >> 20) +
                 " MB).",
             SourceUriOf(xmlPath));
    } catch (const xercesc::XMLException& e) {
        Fail(errors.inSchema ? MWXV_SCHEMA_ERROR : MWXV_NOT_WELL_FORMED, ToUtf8(e.getMessage()),
             SourceUriOf(errors.inSchema ? schemaPath : xmlPath));
    } catch (const xercesc::SAXException& e) {
        Fail(errors.inSchema ? MWXV_SCHEMA_ERROR : MWXV_INVALID, ToUtf8(e.getMessage()),
             SourceUriOf(errors.inSchema ? schemaPath : xmlPath));
    } catch (const FetchError& e) {
        if (e.cancelled()) Fail(MWXV_CANCELLED, "Sprawdzanie przerwano.");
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
                      const TValidationLimits* limits) noexcept {
    if (result == nullptr) return MWXV_BAD_ARGUMENT;
    Outcome outcome;
    try {
        if (xmlPath == nullptr || schemaPath == nullptr)
            Fail(MWXV_BAD_ARGUMENT, "Ścieżka pliku XML lub schematu jest pustym wskaźnikiem.");
        // Xerces' initialisation and termination are not thread-safe; calls
        // from several threads take turns.
        static std::mutex oneAtATime;
        const std::lock_guard<std::mutex> lock(oneAtATime);
        outcome = Check(ToUtf8(xmlPath), ToUtf8(schemaPath), WithDefaults(limits));
    } catch (const Failure& failure) {
        outcome = failure.outcome;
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
    return mwxv::Validate(xmlPath, schemaPath, result, nullptr);
}

MWXV_API int32_t MWXV_CALL ValidateFilePathWithLimits(const zvChar16* xmlPath, const zvChar16* schemaPath,
                                                      TValidationResult* result, const TValidationLimits* limits) {
    return mwxv::Validate(xmlPath, schemaPath, result, limits);
}

}  // extern "C"
