/*
 * Turns a validation report into simple HTML, lays it out with QTextDocument and prints it through
 * QPdfWriter into a file that is opened first. Titles, labels and values from the report pass
 * through Html on their way into the markup, so their characters show as text and are not read as
 * tags. The file's error state is looked at once more after closing, before success is reported.
 */
#include "ReportPdf.h"

#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace zv::reportpdf {

namespace {

// Escaped, with the text's own line breaks kept.
QString Html(const std::string& text) {
    // Escaping comes first: after the replacements it would turn the inserted break tags into
    // visible text.
    QString html = QString::fromStdString(text).toHtmlEscaped();
    // The pair goes before the single characters, so "a\r\nb" gets one break instead of two.
    html.replace(QLatin1String("\r\n"), QLatin1String("<br/>"));
    html.replace(QLatin1Char('\r'), QLatin1String("<br/>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return html;
}

// The report as simple HTML: a heading per section, label and value rows.
QString ReportHtml(const errorreport::ValidationReport& report) {
    QString html = QStringLiteral("<html><body><h2>Raport walidacji pliku XML</h2>");
    for (const errorreport::ReportSection& section : errorreport::ReportSections(report)) {
        html += QStringLiteral("<h3>") + Html(section.title) + QStringLiteral("</h3><table cellspacing=\"2\">");
        for (const auto& [label, value] : section.lines) {
            // An empty label marks a value that stands alone and takes both columns.
            if (label.empty())
                html += QStringLiteral("<tr><td colspan=\"2\">") + Html(value) + QStringLiteral("</td></tr>");
            else if (label.find("SHA-256") != std::string::npos)  // a digest is read whole, never broken
                html += QStringLiteral("<tr><td><b>") + Html(label) +
                        QStringLiteral("</b></td><td style=\"white-space: nowrap; font-family: monospace\">") + Html(value) +
                        QStringLiteral("</td></tr>");
            else
                html += QStringLiteral("<tr><td><b>") + Html(label) + QStringLiteral("</b></td><td>") + Html(value) +
                        QStringLiteral("</td></tr>");
        }
        html += QStringLiteral("</table>");
    }
    return html + QStringLiteral("</body></html>");
}

}  // namespace

bool WriteReportPdf(const errorreport::ValidationReport& report, const std::string& path, std::string& error) {
    QFile file(QString::fromStdString(path));
    // Opening empties an existing file, so its old contents are gone even if a later step fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = "Nie można zapisać raportu do pliku " + path + ": " + file.errorString().toStdString();
        return false;
    }
    {
        // This block ends the lives of the document and the writer, which prints into `file`,
        // before the file is closed.
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Raport walidacji: ") + QString::fromStdString(report.fileName));
        writer.setCreator(QStringLiteral("zvSondrex ") + QString::fromStdString(report.programVersion));
        QTextDocument document;
        document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        document.setHtml(ReportHtml(report));
        document.print(&writer);
    }
    file.close();
    // Read after close(), which flushes what is still buffered: a disk that fills up only then
    // shows here.
    if (file.error() != QFileDevice::NoError) {
        error = "Nie można zapisać raportu do pliku " + path + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

}  // namespace zv::reportpdf
