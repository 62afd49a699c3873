/*
 * Checks one document, prints the outcome to stdout and writes a PDF from the same check, so the
 * file is not validated twice. The FileCheck from CheckFile feeds everything after it: the last
 * console lines, the caller's fields, the report data and the exit status. Two build switches
 * decide whether PDF output exists at all and whether its writer is linked in or fetched from a
 * module at run time.
 */
#include "ReportRun.h"

#include <iostream>

#include "ConsoleView.h"
#include "DefaultMethods.h"
#include "FileCheck.h"
#include "LastLines.h"

#ifdef ZV_PDF_REPORT
#include "ConsoleReportPdf.h"
#include "files/ModuleBesideProgram.h"
#endif

namespace zv::cli {

#ifdef ZV_PDF_REPORT
namespace {

bool WritePdf(const errorreport::ValidationReport& report, const std::string& path, std::string& error) {
#ifdef ZV_PDF_REPORT_MODULE
    const auto write = reinterpret_cast<reportpdf::ConsoleReportPdfWriter>(
        files::ProcedureBesideProgram(reportpdf::kConsoleReportPdfModule, reportpdf::kConsoleReportPdfExport));
    // A module that did not yield the writer becomes an ordinary error text, which RunWithReport
    // prints in the same way as a failed write.
    if (write == nullptr) {
        error = std::string("nie można wczytać ") + reportpdf::kConsoleReportPdfModule +
                ", bez którego nie powstanie raport PDF";
        return false;
    }
    return write(report, path, error);
#else
    return reportpdf::WriteReportPdfFromConsole(report, path, error);
#endif
}

}  // namespace
#endif

int RunWithReport(FormState& fields, bool json, bool allErrors, const std::string& pdfPath) {
#ifndef ZV_PDF_REPORT
    (void)fields, (void)json, (void)allErrors, (void)pdfPath;
    std::cerr << "zvsondrex-cli: --report is not available in this build (it was built without Qt)\n";
    return batch::kNoVerdict;
#else
    ConsoleView view(std::cout, json);
    batch::CheckOptions options;
    options.onSchema = [&view](const std::string& address, const std::string& from) { view.SchemaRead(address, from); };
    if (allErrors) options.onError = [&view](const FoundError& error) { view.ShowFoundError(error); };
    const batch::FileCheck check = batch::CheckFile(fields, view, DefaultMethods(), options);
    fields = check.fields;
    ShowLastLines(view, check.fields, check.result);

    std::string error;
    // By now the check's own lines are already on stdout. A report that fails replaces even a
    // valid status with kNoVerdict, so a script never takes a missing PDF for success.
    if (!WritePdf(batch::ReportOf(check, ZV_PROGRAM_VERSION), pdfPath, error)) {
        std::cerr << "zvsondrex-cli: " << error << "\n";
        return batch::kNoVerdict;
    }
    return check.status;
#endif
}

}  // namespace zv::cli
