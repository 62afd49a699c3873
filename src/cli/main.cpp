// zvsondrex-cli: one validation request, run through the same code as the
// window's Validate button, for scripts and batch use. It reads and writes no
// settings file.

#include <algorithm>
#include <cctype>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "BatchRun.h"
#include "ConsoleView.h"
#include "LastLines.h"
#include "DefaultMethods.h"
#include "ReportRun.h"
#include "ErrorText.h"
#include "Usage.h"
#include "ValidationRequest.h"
#include "forms/DocumentHead.h"
#include "forms/KnownForms.h"
#include "schemastore/SchemaStore.h"
#include "files/ProgramArguments.h"
#include "files/Utf8Console.h"
#include "platform/Heap.h"

namespace {

// Exit statuses.
constexpr int Valid = 0;
// The check finished and found the document itself not valid.
constexpr int Invalid = 1;
// No verdict: a wrong command line, an escaped exception or a check that could not be completed.
constexpr int Failed = 2;
// The method accepted the document, but a rule beyond the schema found an error.
constexpr int Refused = 3;

using zv::cli::Usage;

// The parsed command line. Parse puts the document's name into `fields` only for a single file;
// for a batch the names stay in `files` and RunBatch gives each its own copy of the fields.
struct Options {
    zv::FormState fields;
    bool prepareOnly = false;
    bool allErrors = false;
    bool json = false;
    bool listSchemas = false;
    std::vector<std::string> files;
    bool recursive = false;
    bool quiet = false;
    unsigned jobs = 0;  // 0: one per core
    std::optional<std::string> report;
};

// Fills `options` from the command line; false with `error` set when it is wrong.
bool Parse(const std::vector<std::string>& args, Options& options, std::string& error) {
    auto& fields = options.fields;
    std::vector<std::string>& files = options.files;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> value;
        // Splits "--name=value" at the first '=', so "--schema=a=b" gives the value "a=b" and
        // leaves "--schema" in `arg` for the comparisons below. The size test keeps a bare "--"
        // whole, and after "--" nothing is split, so a file may be called "--x=y".
        if (!optionsEnded && arg.rfind("--", 0) == 0 && arg.size() > 2) {
            const auto equals = arg.find('=');
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
                arg.erase(equals);
            }
        }
        // A value after '=' wins; otherwise the next argument is consumed by moving `i`, so the 4
        // in "--jobs 4" is not taken for a file. "--jobs=" counts as having a value, an empty one,
        // which the option's own check must judge.
        const auto takeValue = [&]() -> bool {
            if (value) return true;
            if (i + 1 >= args.size()) {
                error = "opcja " + arg + " wymaga wartości";
                return false;
            }
            value = args[++i];
            return true;
        };
        // For switches: "--json=1" is refused rather than the "1" being silently dropped.
        const auto noValue = [&]() -> bool {
            if (value) error = "opcja " + arg + " nie przyjmuje wartości";
            return !value;
        };

        // A lone "-" and an empty argument count as file names, not options.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(args[i]);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--method") {
            if (!takeValue()) return false;
            // "ixmldom" or "VALIDATE.DLL" name the same method.
            std::string method = *value;
            // The unsigned char parameter matters: toupper is undefined for negative values, which
            // UTF-8 bytes above 127 become where char is signed.
            std::transform(method.begin(), method.end(), method.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            // All three flags are assigned each time, so a repeated --method leaves just the last
            // one set and the default is cleared too.
            fields.xsd_1 = method == "MSXML6";
            fields.xsd_2 = method == "IXMLDOM";
            fields.xsd_3 = method == "VALIDATE.DLL";
            if (!fields.xsd_1 && !fields.xsd_2 && !fields.xsd_3) {
                error = "nieznana metoda \"" + *value + "\" (IXMLDOM, MSXML6 lub Validate.dll)";
                return false;
            }
        } else if (arg == "--namespace") {
            if (!takeValue()) return false;
            fields.ed_NameSpace = *value;
        } else if (arg == "--schema") {
            if (!takeValue()) return false;
            fields.fn_ShematXSD = *value;
        } else if (arg == "--keep-fields") {
            if (!noValue()) return false;
            fields.cbh_GetFromXML = false;
        } else if (arg == "--any-root") {
            if (!noValue()) return false;
            fields.chb_noDek = true;
        } else if (arg == "--prepare-only") {
            if (!noValue()) return false;
            options.prepareOnly = true;
        } else if (arg == "--all-errors") {
            if (!noValue()) return false;
            options.allErrors = true;
        } else if (arg == "--no-rules") {
            if (!noValue()) return false;
            fields.chb_Kontrola = false;
        } else if (arg == "--json") {
            if (!noValue()) return false;
            options.json = true;
        } else if (arg == "--schemas") {
            if (!noValue()) return false;
            options.listSchemas = true;
        } else if (arg == "--recursive") {
            if (!noValue()) return false;
            options.recursive = true;
        } else if (arg == "--quiet") {
            if (!noValue()) return false;
            options.quiet = true;
        } else if (arg == "--jobs") {
            if (!takeValue()) return false;
            std::size_t used = 0;
            unsigned long jobs = 0;
            try {
                jobs = std::stoul(*value, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            // `used` must reach the end, which turns down "4x" (used is 1 of 2); 0 marks text that
            // stoul threw on. "-1" wraps to a huge unsigned number and fails the upper bound. A
            // typed 0 is refused because in Options it means that no count was given.
            if (used == 0 || used != value->size() || jobs == 0 || jobs > 1024) {
                error = "--jobs wymaga liczby od 1 do 1024";
                return false;
            }
            options.jobs = static_cast<unsigned>(jobs);
        } else if (arg == "--report") {
            if (!takeValue()) return false;
            options.report = *value;
        } else {
            error = "nieznana opcja " + arg;
            return false;
        }
    }
    // Settled before the test for missing files, since listing schemas needs none.
    if (options.listSchemas) {
        if (!files.empty()) {
            error = "--schemas nie przyjmuje pliku XML";
            return false;
        }
        return true;
    }
    if (files.empty()) {
        error = "nie podano pliku XML";
        return false;
    }
    // A report needs the outcome of a full check, which --prepare-only does not run.
    if (options.report && options.prepareOnly) {
        error = "--report nie może iść w parze z --prepare-only";
        return false;
    }
    // Both options work on one document and are handled only on the single-file path, so they are
    // refused here before a batch starts.
    if (zv::cli::IsBatch(files)) {
        if (options.report || options.prepareOnly) {
            error = std::string(options.report ? "--report" : "--prepare-only") + " przyjmuje tylko jeden plik XML";
            return false;
        }
        return true;
    }
    fields.JvFilenameEdit_XML = files.front();
    return true;
}

// Runs one request in this process and turns its outcome into an exit status. The sinks capture
// `view` by reference, so it is declared before `request` and outlives it, and they are set before
// the request starts so that nothing it reports is missed.
int Run(Options& options) {
    if (options.report)
        return zv::cli::RunWithReport(options.fields, options.json, options.allErrors, *options.report);
    zv::cli::ConsoleView view(std::cout, options.json);
    zv::ValidationRequest request(options.fields, view, zv::DefaultMethods());
    request.Control.SetSchemaSink(
        [&view](const std::string& address, const std::string& from) { view.SchemaRead(address, from); });
    request.Control.SetSchemaNoteSink(
        [&view](const std::string& address, const std::string& note) { view.SchemaNote(address, note); });
    if (options.allErrors) {
        // Printed as they are found, so a file with millions of errors
        // needs no more memory than one with a few.
        request.Control.SetCollectErrors(true);
        request.Control.Errors().SetSink([&view](const zv::FoundError& error) { view.ShowFoundError(error); });
    }

    std::optional<bool> result;
    bool done = false;
    // This path does not go through RunSelectedMethod, so the scope, the showing of an escaped
    // error and the return to idle are spelled out here.
    if (options.prepareOnly) {
        zv::RunControl::Scope scope(&request.Control);
        try {
            done = request.PrepareDocument();
        } catch (const std::exception& error) {
            zv::ShowUnhandledError(view, error);
        }
        // Placed after the catch so that it also runs when preparing threw a std::exception.
        request.RestoreIdle();
    } else {
        // An error escaping the method has been shown and gives no result.
        result = request.RunSelectedMethod();
        // A method that gave no result counts as not done and ends as Invalid or Failed below.
        done = result.value_or(false);
    }
    // Failed stands unless something better is known. A finished check with a rule error gives 3
    // and without one 0; an unfinished or negative one gives 1 only if the document was found
    // invalid. With --prepare-only, 0 means just that preparing succeeded, and `result` stays
    // empty.
    int status = Failed;
    if (done)
        status = request.RuleErrorFound ? Refused : Valid;
    else if (request.DocumentInvalid)
        status = Invalid;
    zv::cli::ShowLastLines(view, options.fields, result);
    return status;
}

// The schemas at hand without the network: shipped ones, then cached ones.
int ListSchemas(const Options& options) {
    zv::cli::ConsoleView view(std::cout, options.json);
    for (const auto& entry : zv::schemastore::List()) {
        // Null for an address that belongs to no known form; the listing then gets an empty form
        // text.
        const zv::forms::KnownForm* form = zv::forms::FormOfSchemaAddress(entry.address);
        view.SchemaListed(entry.address, zv::schemastore::OriginName(entry.from),
                          form == nullptr ? std::string() : zv::forms::DisplayText(*form));
    }
    return Valid;
}

}  // namespace

// Sets up the process, answers --help and --version, then hands the parsed options to one of three
// paths: listing, batch or single file.
int main(int argc, char** argv) {
    // Before anything reaches libxml2.
    zv::platform::heap::UseForLibxml();
    // A named object rather than a temporary, so it lives until main returns and spans all output.
    const zv::files::Utf8Console console;
    const std::vector<std::string> args = zv::files::ProgramArguments(argc, argv);
    // Looked for before parsing, so --help works even beside a wrong option. The scan stops at
    // "--", after which "--help" is a file name.
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            return Valid;
        }
        if (arg == "--version") {
            std::cout << "zvsondrex-cli " ZV_VERSION "\n";
            return Valid;
        }
    }
    Options options;
    std::string error;
    if (!Parse(args, options, error)) {
        // Goes to stderr, so a script reading stdout gets no usage text mixed into its results.
        std::cerr << "zvsondrex-cli: " << error << "\n\n" << Usage;
        return Failed;
    }
    try {
        // Must come first: with --schemas `files` is empty, and Run would start a request without
        // a document.
        if (options.listSchemas) return ListSchemas(options);
        if (zv::cli::IsBatch(options.files))
            return zv::cli::RunBatch(options.files, options.fields,
                                     {options.json, options.allErrors, options.quiet, options.recursive, options.jobs});
        return Run(options);
    } catch (const std::exception& failure) {
        // Whatever std::exception gets past the chosen path still ends in a message and a defined
        // status.
        std::cerr << "zvsondrex-cli: " << failure.what() << "\n";
        return Failed;
    }
}
