#pragma once
#include <string>

#include "ValidationReport.h"

namespace zv::reportpdf {

// WriteReportPdf for a program without a window: makes the QGuiApplication
// Qt's PDF writer needs, on the "offscreen" platform (no display), and keeps
// Qt's notes about the platform off the console.
bool WriteReportPdfFromConsole(const errorreport::ValidationReport& report, const std::string& path,
                               std::string& error);

// On Windows the command-line program has WriteReportPdfFromConsole from a
// DLL of its own, zvreportpdf.dll, loaded only for a report: Qt's libraries
// take a tenth of a second and 40 MB to load, which every other run of the
// program would pay for nothing. Its one export, by this name:
using ConsoleReportPdfWriter = bool (*)(const errorreport::ValidationReport&, const std::string&, std::string&);
inline constexpr const char* kConsoleReportPdfModule = "zvreportpdf.dll";
inline constexpr const char* kConsoleReportPdfExport = "zvWriteReportPdfFromConsole";

}  // namespace zv::reportpdf
