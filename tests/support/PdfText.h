#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zv::test {

// What a shell command prints on stdout.
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Whether pdftotext (poppler-utils) is there to read a PDF back.
inline bool CanReadPdf() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

// The text of a PDF file as pdftotext reads it. pdftotext breaks long lines,
// so blanks and line breaks are squeezed into single blanks: compare words.
inline std::string PdfText(const std::string& pdf) {
    return CommandOutput("pdftotext -raw '" + pdf + "' - | tr -s ' \\n' '  '");
}

}  // namespace zv::test
