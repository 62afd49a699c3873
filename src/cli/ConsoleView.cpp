/*
 * Writes what the window would show to a stream, either as text blocks or as one JSON object per
 * line. The three message methods go through Write, which picks the layout from json_; the other
 * Show and Schema methods build their own line. Each output ends with a flush, so a reader of the
 * stream sees it at once. JSON output keeps texts as they are apart from escaping, while readable
 * output first turns carriage returns into plain line breaks.
 */
#include "ConsoleView.h"
#include "JsonString.h"

#include <cstdio>
#include <limits>

#include "xmldocument/SourceLine.h"

namespace zv::cli {

namespace {

// "\r\n" and a lone "\r" are line breaks as the window shows them.
std::string WithLineBreaks(const std::string& text) {
    // "a\r\nb\rc" becomes "a\nb\nc": the pair gives one break, because the '\n' after a '\r' is
    // skipped.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Any kind other than "plain" and "box" gets the error title, which is how "error" is handled.
const char* KindTitle(const std::string& kind) {
    if (kind == "plain") return "plain message";
    if (kind == "box") return "message box";
    return "default error display";
}

}  // namespace

// A plain message has no flags, so both layouts leave them out.
void ConsoleView::ShowMessage(const std::string& text) { Write("plain", ApplicationTitle, std::nullopt, text); }

void ConsoleView::MessageBox(const std::string& text, const std::string& caption, int flags) {
    Write("box", caption, flags, text);
}

void ConsoleView::ShowDefaultError(const std::string& text) { Write("error", ApplicationTitle, MB_ICONERROR, text); }

void ConsoleView::Write(const char* kind, const std::string& caption, std::optional<int> flags, const std::string& text) {
    if (json_) {
        // `kind` goes in unescaped, so callers must pass a plain word that needs no escaping.
        out_ << "{\"message\":\"" << kind << "\",\"caption\":" << JsonString(caption);
        if (flags) out_ << ",\"flags\":" << *flags;
        out_ << ",\"text\":" << JsonString(text) << "}\n";
    } else {
        out_ << "[" << KindTitle(kind) << (flags ? ", flags " + std::to_string(*flags) : std::string()) << "] "
             << caption << "\n"
             << WithLineBreaks(text) << "\n\n";
    }
    out_.flush();
}

void ConsoleView::SchemaRead(const std::string& address, const std::string& from) {
    if (json_)
        out_ << "{\"schema\":{\"address\":" << JsonString(address) << ",\"from\":" << JsonString(from) << "}}\n";
    else
        out_ << "schema (" << from << "): " << address << "\n";
    out_.flush();
}

void ConsoleView::SchemaListed(const std::string& address, const std::string& from, const std::string& form) {
    // Without a form the line is exactly the one SchemaRead writes.
    if (form.empty()) return SchemaRead(address, from);
    if (json_)
        out_ << "{\"schema\":{\"address\":" << JsonString(address) << ",\"from\":" << JsonString(from)
             << ",\"form\":" << JsonString(form) << "}}\n";
    else
        out_ << "schema (" << from << "): " << address << " (" << form << ")\n";
    out_.flush();
}

void ConsoleView::ShowFoundError(const FoundError& error) {
    if (json_) {
        out_ << "{\"error\":{\"line\":" << error.line << ",\"column\":" << error.column << ",\"offset\":" << error.offset
             << ",\"path\":" << JsonString(error.path) << ",\"reason\":" << JsonString(error.reason) << "}}\n";
    } else {
        // Breaks are unified first, so a "\r\n" in the reason ends up as one blank and not two.
        // The error then stays on a single line.
        std::string reason = WithLineBreaks(error.reason);
        for (char& c : reason)
            if (c == '\n') c = ' ';
        // The path goes in front only when the reason does not already contain it: path "/A/B"
        // with reason "bad value" gives "/A/B: bad value".
        if (!error.path.empty() && reason.find(error.path) == std::string::npos) reason = error.path + ": " + reason;
        out_ << "[error] line " << error.line << ", column " << error.column << ", offset " << error.offset << ": " << reason
             << "\n";
    }
    out_.flush();
}

void ConsoleView::ShowForm(const forms::Identification& form) {
    if (json_)
        out_ << "{\"form\":{\"name\":" << JsonString(form.name) << ",\"display\":" << JsonString(form.display)
             << ",\"known\":" << (form.known ? "true" : "false") << ",\"resembles\":" << JsonString(form.resembles)
             << ",\"note\":" << JsonString(form.note) << ",\"text\":" << JsonString(form.Text()) << "}}\n";
    else
        out_ << "form: " << form.Text() << "\n";
    out_.flush();
}

void ConsoleView::ShowFields(const FormState& fields, std::optional<bool> result) {
    if (json_) {
        // The result has three states: true, false, and null when there is no result.
        out_ << "{\"fields\":{\"JvFilenameEdit_XML\":" << JsonString(fields.JvFilenameEdit_XML)
             << ",\"ed_NameSpace\":" << JsonString(fields.ed_NameSpace)
             << ",\"fn_ShematXSD\":" << JsonString(fields.fn_ShematXSD)
             << "},\"result\":" << (result ? (*result ? "true" : "false") : "null") << "}\n";
    } else {
        out_ << "JvFilenameEdit_XML: " << fields.JvFilenameEdit_XML << "\n"
             << "ed_NameSpace: " << fields.ed_NameSpace << "\n"
             << "fn_ShematXSD: " << fields.fn_ShematXSD << "\n";
    }
    out_.flush();
}

}  // namespace zv::cli
