/*
 * Runs WriteReportPdf inside a QGuiApplication that lives for this one call.
 */
#include "ConsoleReportPdf.h"

#include <QGuiApplication>

#include "ReportPdf.h"

namespace zv::reportpdf {

bool WriteReportPdfFromConsole(const errorreport::ValidationReport& report, const std::string& path,
                               std::string& error) {
    static char name[] = "zvsondrex-cli";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformOption, platform, nullptr};
    // Qt keeps a reference to this count, so it must outlive `application`.
    int argc = 3;
    // Set first, since constructing the application can already log; it stays set after the
    // return.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QGuiApplication application(argc, argv);
    return WriteReportPdf(report, path, error);
}

}  // namespace zv::reportpdf
