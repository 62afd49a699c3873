#pragma once
#include <string>

#include "ValidationReport.h"

namespace zv::reportpdf {

// Writes `report` as an A4 PDF document to `path` (Qt's own PDF writer; a
// QGuiApplication must exist, on any platform, "offscreen" included). False
// with `error` set (Polish) when the file cannot be written.
bool WriteReportPdf(const errorreport::ValidationReport& report, const std::string& path, std::string& error);

}  // namespace zv::reportpdf
