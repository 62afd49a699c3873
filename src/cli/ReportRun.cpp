/*
 * Runs one check, prints its lines as they come, then makes a PDF from the same FileCheck. Without
 * ZV_PDF_REPORT it runs no check at all: it prints an error and returns kNoVerdict. All console
 * output of the check comes before Qt starts, so it is already printed if the PDF fails.
 */
#include "ReportRun.h"

#include <iostream>

#include "ConsoleView.h"
#include "DefaultMethods.h"
#include "FileCheck.h"
#include "LastLines.h"

#ifdef ZV_PDF_REPORT
#include <QGuiApplication>

#include "ReportPdf.h"
#endif

namespace zv::cli {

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
    // Hands the fields back to the caller as the check left them.
    fields = check.fields;
    ShowLastLines(view, check.fields, check.result);

    // Qt's PDF writer needs a GUI application; "offscreen" needs no display.
    static char name[] = "zvsondrex-cli";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformOption, platform, nullptr};
    // QGuiApplication keeps references to argc and argv, so both must outlive it; argc is declared
    // first and is therefore destroyed after it.
    int argc = 3;
    // Qt's notes about the platform are not the command line's output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QGuiApplication application(argc, argv);
    std::string error;
    if (!reportpdf::WriteReportPdf(batch::ReportOf(check, ZV_PROGRAM_VERSION), pdfPath, error)) {
        std::cerr << "zvsondrex-cli: " << error << "\n";
        // A failed report replaces the check's own status, even when the document was valid.
        return batch::kNoVerdict;
    }
    return check.status;
#endif
}

}  // namespace zv::cli
