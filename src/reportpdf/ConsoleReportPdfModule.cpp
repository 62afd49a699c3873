// zvreportpdf.dll: the command-line program's PDF report on Windows.
#include "ConsoleReportPdf.h"

extern "C" __declspec(dllexport) bool zvWriteReportPdfFromConsole(const zv::errorreport::ValidationReport& report,
                                                                  const std::string& path, std::string& error) {
    return zv::reportpdf::WriteReportPdfFromConsole(report, path, error);
}
