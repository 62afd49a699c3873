// zvsondrex-cli: one validation request, run through the same code as the
// window's Validate button, for scripts and batch use. It reads and writes no
// settings file.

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
#include "ValidationRequest.h"
#include "forms/DocumentHead.h"
#include "forms/KnownForms.h"
#include "schemastore/SchemaStore.h"

namespace {

// Exit statuses.
constexpr int Valid = 0;
constexpr int Invalid = 1;
constexpr int Failed = 2;

const char* const Usage =
    "usage: zvsondrex-cli [--method IXMLDOM|MSXML6|Validate.dll] [--namespace TEXT] [--schema TEXT]\n"
    "                     [--keep-fields] [--any-root] [--prepare-only] [--all-errors] [--json] XMLFILE\n"
    "       zvsondrex-cli [options] [--report PDFFILE] XMLFILE\n"
    "       zvsondrex-cli [options] [--recursive] [--quiet] [--jobs N] XMLFILE|FOLDER...\n"
    "       zvsondrex-cli --schemas [--json]\n"
    "\n"
    "Runs one validation request as the window's Validate button would and prints\n"
    "every message it shows, then the XML file, namespace and schema fields.\n"
    "\n"
    "  --method NAME    validation method: IXMLDOM (default), MSXML6 or Validate.dll\n"
    "  --namespace TEXT text of the namespace field\n"
    "  --schema TEXT    text of the schema field (a path or a web address)\n"
    "  --keep-fields    keep the typed namespace and schema instead of taking both\n"
    "                   from the XML file (\"Pobierz NameSpace i Schemat XSD z pliku XML\" unchecked)\n"
    "  --any-root       accept any document element (\"inny niż deklaracje\" checked)\n"
    "  --prepare-only   only load the file and fill the fields; run no method\n"
    "  --all-errors     first every error of the document, in document order, one per line\n"
    "                   as it is found (the messages, verdict and exit status stay the same)\n"
    "  --json           one JSON object per line: each schema document read, each error\n"
    "                   (with --all-errors), each message, then the fields and result\n"
    "  --schemas        list the schemas at hand without the network (shipped, cached)\n"
    "  --report FILE    also write a PDF report of the check to FILE\n"
    "\n"
    "Several files, or a folder (its .xml files), are checked side by side, each\n"
    "as one request; each file's output ends with one summary line:\n"
    "  --recursive      take the .xml files of subfolders too\n"
    "  --quiet          print only the summary lines\n"
    "  --jobs N         check N files at once (default: one per core)\n"
    "\n"
    "Exit status: 0 the file is valid (or, with --prepare-only, prepared), 1 it is not\n"
    "valid, 2 anything else; for several files the worst of theirs.\n";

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
        if (!optionsEnded && arg.rfind("--", 0) == 0 && arg.size() > 2) {
            const auto equals = arg.find('=');
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
                arg.erase(equals);
            }
        }
        const auto takeValue = [&]() -> bool {
            if (value) return true;
            if (i + 1 >= args.size()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        const auto noValue = [&]() -> bool {
            if (value) error = "option " + arg + " takes no value";
            return !value;
        };

        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(args[i]);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--method") {
            if (!takeValue()) return false;
            fields.xsd_1 = *value == "MSXML6";
            fields.xsd_2 = *value == "IXMLDOM";
            fields.xsd_3 = *value == "Validate.dll";
            if (!fields.xsd_1 && !fields.xsd_2 && !fields.xsd_3) {
                error = "unknown method \"" + *value + "\" (IXMLDOM, MSXML6 or Validate.dll)";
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
            if (used == 0 || used != value->size() || jobs == 0 || jobs > 1024) {
                error = "--jobs needs a number from 1 to 1024";
                return false;
            }
            options.jobs = static_cast<unsigned>(jobs);
        } else if (arg == "--report") {
            if (!takeValue()) return false;
            options.report = *value;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (options.listSchemas) {
        if (!files.empty()) {
            error = "--schemas takes no XML file";
            return false;
        }
        return true;
    }
    if (files.empty()) {
        error = "no XML file given";
        return false;
    }
    if (options.report && options.prepareOnly) {
        error = "--report cannot go with --prepare-only";
        return false;
    }
    if (zv::cli::IsBatch(files)) {
        if (options.report || options.prepareOnly) {
            error = std::string(options.report ? "--report" : "--prepare-only") + " takes one XML file";
            return false;
        }
        return true;
    }
    fields.JvFilenameEdit_XML = files.front();
    return true;
}

int Run(Options& options) {
    if (options.report)
        return zv::cli::RunWithReport(options.fields, options.json, options.allErrors, *options.report);
    zv::cli::ConsoleView view(std::cout, options.json);
    zv::ValidationRequest request(options.fields, view, zv::DefaultMethods());
    request.Control.SetSchemaSink(
        [&view](const std::string& address, const std::string& from) { view.SchemaRead(address, from); });
    if (options.allErrors) {
        // Printed as they are found, so a file with millions of errors
        // needs no more memory than one with a few.
        request.Control.SetCollectErrors(true);
        request.Control.Errors().SetSink([&view](const zv::FoundError& error) { view.ShowFoundError(error); });
    }

    std::optional<bool> result;
    bool done = false;
    if (options.prepareOnly) {
        zv::RunControl::Scope scope(&request.Control);
        try {
            done = request.PrepareDocument();
        } catch (const std::exception& error) {
            zv::ShowUnhandledError(view, error);
        }
        request.RestoreIdle();
    } else {
        // An error escaping the method has been shown and gives no result.
        result = request.RunSelectedMethod();
        done = result.value_or(false);
    }
    int status = Failed;
    if (done)
        status = Valid;
    else if (request.DocumentInvalid)
        status = Invalid;
    zv::cli::ShowLastLines(view, options.fields, result);
    return status;
}

// The schemas at hand without the network: shipped ones, then cached ones.
int ListSchemas(const Options& options) {
    zv::cli::ConsoleView view(std::cout, options.json);
    for (const auto& entry : zv::schemastore::List()) {
        const zv::forms::KnownForm* form = zv::forms::FormOfSchemaAddress(entry.address);
        view.SchemaListed(entry.address, zv::schemastore::OriginName(entry.from),
                          form == nullptr ? std::string() : zv::forms::DisplayText(*form));
    }
    return Valid;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            return Valid;
        }
    }
    Options options;
    std::string error;
    if (!Parse(args, options, error)) {
        std::cerr << "zvsondrex-cli: " << error << "\n\n" << Usage;
        return Failed;
    }
    try {
        if (options.listSchemas) return ListSchemas(options);
        if (zv::cli::IsBatch(options.files))
            return zv::cli::RunBatch(options.files, options.fields,
                                     {options.json, options.allErrors, options.quiet, options.recursive, options.jobs});
        return Run(options);
    } catch (const std::exception& failure) {
        std::cerr << "zvsondrex-cli: " << failure.what() << "\n";
        return Failed;
    }
}
