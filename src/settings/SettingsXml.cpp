/*
 * Turns the bytes of a settings file into a tree of elements and back again. Reading settles the
 * character set, decodes the bytes to UTF-8 and lets a recursive parser walk that text with one
 * cursor, filling a fresh document that replaces the caller's after full success. Writing builds
 * the complete text in UTF-8, then encodes it and puts the byte order mark in front. The document
 * carries its character set and encoding name from reading to writing, and markup carries a child
 * index, so both come back in the written file. Parser methods signal failure through one shared
 * error record.
 */
#include "SettingsXml.h"
#include "Charset.h"

#include <optional>
#include <utility>

namespace zv::settings {

// Names are compared exactly, letter case included. The pointer leads into the Children vector, so
// appending to that vector or erasing from it can leave it dangling.
Element* Element::Child(std::string_view name) {
    for (Element& child : Children) {
        if (child.Name == name) return &child;
    }
    return nullptr;
}

// Casting const away writes to nothing here, because the other overload merely searches.
const Element* Element::Child(std::string_view name) const {
    return const_cast<Element*>(this)->Child(name);
}

// The returned reference points into Children and holds until that vector next grows. Fetch it
// again after appending a sibling.
Element& Element::ChildOrAppend(std::string_view name) {
    if (Element* child = Child(name)) return *child;
    // Blanks in an element that had no children were its layout.
    if (Children.empty() && Text.find_first_not_of(" \t\r\n") == std::string::npos) Text.clear();
    Element child;
    child.Name = std::string(name);
    Children.push_back(std::move(child));
    return Children.back();
}

namespace {

// Deeper nesting than this is no settings file; the limit keeps a hostile
// file from exhausting the stack.
constexpr int MaxDepth = 200;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the caller's characters, so it must not outlive them. A text of blanks
// alone gives an empty view.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Zero, most control characters, the surrogates 0xD800 to 0xDFFF, and 0xFFFE and 0xFFFF are
// refused, so a numeric reference cannot bring them into a text.
bool IsXmlChar(char32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

// A character reference ("&#321;" or "&#x141;") at the start of `raw`: its
// character and length; nullopt when it is none or names no XML character.
std::optional<std::pair<char32_t, std::size_t>> CharacterReference(std::string_view raw) {
    // For "&#321;" the digits build 3, 32, 321 and the result is character 321 with length 6.
    // "&#x141;" builds 1, 20, 321 with length 7. A capital "X" does not count as the hexadecimal
    // sign.
    if (raw.substr(0, 2) != "&#") return std::nullopt;
    const bool hex = raw.size() > 2 && raw[2] == 'x';
    std::size_t pos = hex ? 3 : 2;
    const std::size_t start = pos;
    char32_t cp = 0;
    for (; pos < raw.size() && raw[pos] != ';'; ++pos) {
        const char c = raw[pos];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        // Checking after each digit also prevents overflow: a value that passes is at most
        // 0x10FFFF, and sixteen times that plus 15 still fits in 32 bits.
        if (cp > 0x10FFFF) return std::nullopt;
    }
    // Refuses "&#;", which has no digits, and a reference whose ";" never comes.
    if (pos == start || pos >= raw.size() || !IsXmlChar(cp)) return std::nullopt;
    return std::make_pair(cp, pos + 1);
}

// The five predefined entities and character references become their
// characters; any other "&" stands for itself.
std::string Unescape(std::string_view raw) {
    static constexpr std::pair<std::string_view, char> Entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    // The input is scanned once and replaced characters are not looked at again, so "&amp;lt;"
    // becomes the text "&lt;" and not "<".
    std::string out;
    out.reserve(raw.size());
    for (std::size_t pos = 0; pos < raw.size();) {
        if (raw[pos] == '&') {
            bool replaced = false;
            for (const auto& [entity, c] : Entities) {
                if (raw.substr(pos, entity.size()) == entity) {
                    out += c;
                    pos += entity.size();
                    replaced = true;
                    break;
                }
            }
            if (replaced) continue;
            if (const auto reference = CharacterReference(raw.substr(pos))) {
                AppendUtf8(out, reference->first);
                pos += reference->second;
                continue;
            }
        }
        out += raw[pos++];
    }
    return out;
}

// The value of pseudo-attribute `name` inside an XML declaration's body.
std::optional<std::string> PseudoAttribute(std::string_view body, std::string_view name) {
    for (std::size_t pos = body.find(name); pos != std::string_view::npos; pos = body.find(name, pos + 1)) {
        // A match must start the body or follow a blank, so the name found as the tail of a longer
        // name is passed over and the search goes on.
        if (pos > 0 && !IsBlank(body[pos - 1])) continue;
        std::size_t p = pos + name.size();
        while (p < body.size() && IsBlank(body[p])) ++p;
        if (p >= body.size() || body[p] != '=') continue;
        ++p;
        while (p < body.size() && IsBlank(body[p])) ++p;
        if (p >= body.size() || (body[p] != '"' && body[p] != '\'')) continue;
        // The value ends at the same kind of quote that opened it, so the other kind may stand
        // inside. Without a closing quote the search is given up.
        const std::size_t end = body.find(body[p], p + 1);
        if (end == std::string_view::npos) return std::nullopt;
        return std::string(body.substr(p + 1, end - p - 1));
    }
    return std::nullopt;
}

// The character after "<?xml" is checked so that an instruction such as "<?xml-stylesheet" is not
// taken for the declaration.
bool StartsWithDeclaration(std::string_view text) {
    return text.substr(0, 5) == "<?xml" && text.size() > 5 && (IsBlank(text[5]) || text[5] == '?');
}

// The encoding a declaration at the start of ASCII-compatible bytes names.
std::optional<std::string> DeclaredEncoding(std::string_view text) {
    // Leading blanks are skipped just as Parser::Run skips them, so both find the same
    // declaration. This one runs on the raw bytes, before any decoding.
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    text.remove_prefix(start);
    if (!StartsWithDeclaration(text)) return std::nullopt;
    const std::size_t end = text.find("?>");
    if (end == std::string_view::npos) return std::nullopt;
    return PseudoAttribute(text.substr(5, end - 5), "encoding");
}

// A cursor over decoded UTF-8 text. Each reading method starts at pos_ and moves it past what it
// consumed. Use one parser for one Run, since neither the cursor nor the error is reset.
class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    ParseResult Run(Document& document, std::optional<std::string>& declaredEncoding) {
        SkipBlanks();
        if (StartsWithDeclaration(s_.substr(pos_))) {
            const std::size_t end = s_.find("?>", pos_);
            if (end == std::string_view::npos) return Fail(ParseStatus::Malformed, "niedomknięta deklaracja XML");
            declaredEncoding = PseudoAttribute(s_.substr(pos_ + 5, end - pos_ - 5), "encoding");
            pos_ = end + 2;
        }
        bool haveRoot = false;
        while (true) {
            SkipBlanks();
            if (pos_ >= s_.size()) break;
            std::string markup;
            // False has two meanings: no markup stands here, or it is broken. A non-empty error
            // reason tells them apart, which is why it is checked next.
            if (ReadMarkup(markup)) {
                (haveRoot ? document.Epilog : document.Prolog).push_back(std::move(markup));
                continue;
            }
            if (!error_.Reason.empty()) return error_;
            // Exactly one root is accepted. A second element, or any text outside the root, ends
            // in the error below.
            if (s_[pos_] == '<' && !haveRoot) {
                if (!ParseElement(document.Root, 0)) return error_;
                haveRoot = true;
            } else {
                return Fail(ParseStatus::Malformed,
                            haveRoot ? "treść za elementem głównym" : "tekst przed elementem głównym");
            }
        }
        if (!haveRoot) return Fail(ParseStatus::NoDocumentElement, "brak elementu głównego");
        return {};
    }

private:
    // Line and column are counted from the start of the text up to pos_, so the cursor's place at
    // the moment of the call decides what is reported. The reason must not be empty, because
    // callers recognise a failure by it.
    ParseResult Fail(ParseStatus status, std::string reason) {
        error_.Status = status;
        error_.Reason = std::move(reason);
        error_.Line = 1;
        error_.Column = 1;
        for (std::size_t i = 0; i < pos_ && i < s_.size(); ++i) {
            const auto c = static_cast<unsigned char>(s_[i]);
            if (c == '\n') {
                ++error_.Line;
                // UTF-8 continuation bytes (binary 10xxxxxx) add no column, so a two-byte letter
                // such as "ł" counts once.
                error_.Column = 1;
            } else if ((c & 0xC0) != 0x80) {
                ++error_.Column;
            }
        }
        return error_;
    }

    bool Starts(std::string_view what) const { return s_.substr(pos_, what.size()) == what; }

    void SkipBlanks() {
        while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
    }

    // Skips to just after `terminator`; false (with the error set) when it never comes.
    bool SkipPast(std::string_view terminator, const char* unterminated) {
        // On failure pos_ stays at the opening of the markup, so the error points there and not at
        // the end of the file.
        const std::size_t end = s_.find(terminator, pos_);
        if (end == std::string_view::npos) {
            Fail(ParseStatus::Malformed, unterminated);
            return false;
        }
        pos_ = end + terminator.size();
        return true;
    }

    // Reads a comment, processing instruction or document type at pos_ as
    // written. False when there is none, or (with the error set) when it is
    // broken.
    bool ReadMarkup(std::string& markup) {
        const std::size_t start = pos_;
        bool found = false;
        if (Starts("<!--")) {
            found = SkipPast("-->", "niedomknięty komentarz");
        } else if (Starts("<?")) {
            found = SkipPast("?>", "niedomknięta instrukcja przetwarzania");
        } else if (Starts("<!DOCTYPE")) {
            // A ">" inside the square brackets belongs to an inner declaration. In "<!DOCTYPE a
            // [<!ELEMENT b ANY>]>" the first ">" is met at depth 1 and passed over, the last one
            // at depth 0 ends the markup. The loop's own increment then leaves pos_ just after it.
            int depth = 0;
            for (; pos_ < s_.size() && !found; ++pos_) {
                if (s_[pos_] == '[') ++depth;
                if (s_[pos_] == ']') --depth;
                found = s_[pos_] == '>' && depth <= 0;
            }
            if (!found) Fail(ParseStatus::Malformed, "niedomknięta deklaracja typu dokumentu");
        }
        if (found) markup = std::string(s_.substr(start, pos_ - start));
        return found;
    }

    // Stops at a blank, at one of `stops` or at the end of the text. The name may be empty and its
    // characters are not checked, so callers handle the empty case.
    std::string_view ReadName(const char* stops) {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && !IsBlank(s_[pos_]) && std::string_view(stops).find(s_[pos_]) == std::string_view::npos)
            ++pos_;
        return s_.substr(start, pos_ - start);
    }

    // Expects pos_ on the "<" and leaves it just after the element's end. The root has depth 0, so
    // depth 200 is still read and 201 is refused. On failure the element stays partly filled, and
    // Parse discards the whole tree.
    bool ParseElement(Element& element, int depth) {
        if (depth > MaxDepth) {
            Fail(ParseStatus::Malformed, "zbyt głęboko zagnieżdżone elementy");
            return false;
        }
        ++pos_;  // "<"
        element.Name = std::string(ReadName("/>=<"));
        if (element.Name.empty()) {
            Fail(ParseStatus::Malformed, "element bez nazwy");
            return false;
        }
        while (true) {
            SkipBlanks();
            if (pos_ >= s_.size()) {
                Fail(ParseStatus::Malformed, "niedomknięty znacznik początkowy <" + element.Name + ">");
                return false;
            }
            // An element closed this way returns before any content is read, so its text, children
            // and markup stay empty.
            if (Starts("/>")) {
                pos_ += 2;
                return true;
            }
            if (s_[pos_] == '>') {
                ++pos_;
                break;
            }
            Attribute attribute;
            attribute.Name = std::string(ReadName("/>=<"));
            SkipBlanks();
            if (attribute.Name.empty() || pos_ >= s_.size() || s_[pos_] != '=') {
                Fail(ParseStatus::Malformed, "błędny atrybut w <" + element.Name + ">");
                return false;
            }
            ++pos_;
            SkipBlanks();
            if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) {
                Fail(ParseStatus::Malformed, "wartość atrybutu bez cudzysłowu w <" + element.Name + ">");
                return false;
            }
            const std::size_t end = s_.find(s_[pos_], pos_ + 1);
            if (end == std::string_view::npos) {
                Fail(ParseStatus::Malformed, "niedomknięta wartość atrybutu w <" + element.Name + ">");
                return false;
            }
            // Unescaping comes after the closing quote is found, so a "&quot;" inside the value
            // cannot end it early.
            attribute.Value = Unescape(s_.substr(pos_ + 1, end - pos_ - 1));
            element.Attributes.push_back(std::move(attribute));
            pos_ = end + 1;
        }
        std::string text;
        while (true) {
            const std::size_t lt = s_.find('<', pos_);
            if (lt == std::string_view::npos) {
                pos_ = s_.size();
                Fail(ParseStatus::Malformed, "element <" + element.Name + "> nie jest zamknięty");
                return false;
            }
            // All pieces of text in the element are joined into one string: "<a>x<b/>y</a>" gives
            // the text "xy". Their position among the children is not kept.
            text += Unescape(s_.substr(pos_, lt - pos_));
            pos_ = lt;
            if (Starts("</")) {
                pos_ += 2;
                const std::string_view name = ReadName(">");
                SkipBlanks();
                if (name != element.Name || pos_ >= s_.size() || s_[pos_] != '>') {
                    Fail(ParseStatus::Malformed,
                         "znacznik końcowy </" + std::string(name) + "> nie pasuje do <" + element.Name + ">");
                    return false;
                }
                ++pos_;
                break;
            }
            if (Starts("<![CDATA[")) {
                const std::size_t start = pos_ + 9;
                if (!SkipPast("]]>", "niedomknięta sekcja CDATA")) return false;
                // CDATA is taken without unescaping, so "&amp;" in it stays five characters. It is
                // written back as ordinary escaped text, not as a CDATA section.
                text.append(s_.substr(start, pos_ - 3 - start));
                continue;
            }
            std::string markup;
            if (ReadMarkup(markup)) {
                // The number of children read so far is the index of the next one, so a comment
                // after the second child is stored with 2.
                element.Markups.push_back({element.Children.size(), std::move(markup)});
                continue;
            }
            if (!error_.Reason.empty()) return false;
            // Must come before the child is parsed, or "<!" would be read as an element whose name
            // begins with "!".
            if (Starts("<!")) {
                Fail(ParseStatus::Malformed, "nieoczekiwany znacznik w <" + element.Name + ">");
                return false;
            }
            // The child is parsed in its final place. The reference holds during the recursion,
            // because deeper calls append to the child's own vector and not to this one.
            element.Children.emplace_back();
            if (!ParseElement(element.Children.back(), depth + 1)) return false;
        }
        // Between child elements, and around markup alone, blanks are the
        // file's layout.
        const bool layout = !element.Children.empty() || (!element.Markups.empty() && Trimmed(text).empty());
        // A leaf without markup keeps its blanks exactly, so "<a>  </a>" holds two blanks as its
        // value.
        element.Text = layout ? std::string(Trimmed(text)) : std::move(text);
        return true;
    }

    // A view, not a copy: the decoded text must outlive the parser. What goes into the document is
    // copied into strings.
    std::string_view s_;
    std::size_t pos_ = 0;
    ParseResult error_;
};

bool IsUtf16(Charset c) { return c == Charset::Utf16LE || c == Charset::Utf16BE; }

// The counterpart of Unescape. A double quote needs escaping in attributes alone, because
// WriteElement puts their values between double quotes.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    for (char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '"' && attribute) {
            out += "&quot;";
        } else {
            out += c;
        }
    }
}

void WriteMarkupsBefore(std::string& out, const Element& element, std::size_t child, const std::string& indent) {
    for (const Markup& markup : element.Markups) {
        // The last call, with the child count, also takes markup whose index is now too high. If
        // children were removed and two remain, a comment stored with 3 is written after the
        // second instead of being lost.
        if (markup.Before == child || (child == element.Children.size() && markup.Before > child)) {
            out += indent;
            out += markup.Text;
            out += "\r\n";
        }
    }
}

void WriteElement(std::string& out, const Element& element, int depth) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    const std::string inner(static_cast<std::size_t>(depth + 1) * 2, ' ');
    out += indent;
    out += '<';
    out += element.Name;
    for (const Attribute& attribute : element.Attributes) {
        out += ' ';
        out += attribute.Name;
        out += "=\"";
        AppendEscaped(out, attribute.Value, true);
        out += '"';
    }
    if (element.Children.empty() && element.Text.empty() && element.Markups.empty()) {
        out += "/>\r\n";
        return;
    }
    out += '>';
    AppendEscaped(out, element.Text, false);
    // An element with text and no children stays on one line, since a line break or indentation
    // inside it would be read back as part of its value. With children, or with markup alone, such
    // blanks are dropped as layout on reading.
    if (!element.Children.empty() || element.Text.empty()) {
        out += "\r\n";
        for (std::size_t i = 0; i < element.Children.size(); ++i) {
            WriteMarkupsBefore(out, element, i, inner);
            WriteElement(out, element.Children[i], depth + 1);
        }
        WriteMarkupsBefore(out, element, element.Children.size(), inner);
        out += indent;
    } else {
        // Markup inside a text stays on its line, after the text.
        for (const Markup& markup : element.Markups) out += markup.Text;
    }
    out += "</";
    out += element.Name;
    out += ">\r\n";
}

// The text is UTF-8 whatever `encodingName` says. The caller has to encode it to match the
// declaration.
std::string Utf8Text(const Document& document, std::string_view encodingName) {
    std::string text = "<?xml version=\"1.0\" encoding=\"";
    text += encodingName;
    text += "\" standalone=\"no\"?>\r\n";
    for (const std::string& markup : document.Prolog) text += markup + "\r\n";
    WriteElement(text, document.Root, 0);
    for (const std::string& markup : document.Epilog) text += markup + "\r\n";
    return text;
}

}  // namespace

// `document` is assigned at the very end, so on any failure the caller keeps what it held before.
ParseResult Parse(std::string_view bytes, Document& document) {
    std::size_t markLength = 0;
    std::optional<Charset> decodeAs = CharsetFromByteOrderMark(bytes, markLength);
    std::string systemName;  // for an encoding the system's converter turns
    bytes.remove_prefix(markLength);
    if (!decodeAs) {
        // In UTF-16 each ASCII character has a zero byte beside it, so "<?" shows the byte order
        // even without a mark. The explicit length 4 is needed because a plain literal would end
        // at its first zero byte.
        if (bytes.substr(0, 4) == std::string_view("<\0?\0", 4)) {
            decodeAs = Charset::Utf16LE;
        } else if (bytes.substr(0, 4) == std::string_view("\0<\0?", 4)) {
            decodeAs = Charset::Utf16BE;
        } else if (const auto declared = DeclaredEncoding(bytes)) {
            decodeAs = CharsetByName(*declared);
            if (!decodeAs) {
                ParseResult result;
                result.Status = ParseStatus::UnknownEncoding;
                result.Reason = "nieobsługiwane kodowanie znaków \"" + *declared + "\"";
                return result;
            }
            systemName = *declared;
        } else {
            decodeAs = Charset::Utf8;
        }
    }
    std::string text;
    std::size_t badOffset = 0;
    if (!DecodeToUtf8(bytes, *decodeAs, text, badOffset, systemName)) {
        ParseResult result;
        result.Status = ParseStatus::BadEncoding;
        // The decoder was given the bytes after the mark, so the mark's length is added to report
        // the place in the whole file.
        result.Reason = "bajt nr " + std::to_string(badOffset + markLength) + " nie należy do kodowania " +
                        (*decodeAs == Charset::System ? systemName : std::string(CharsetName(*decodeAs)));
        return result;
    }

    Document parsed;
    std::optional<std::string> declared;
    ParseResult result = Parser(text).Run(parsed, declared);
    if (!result) return result;

    // Written back in the encoding the declaration names; a name this
    // program cannot write falls back to what the byte order mark said.
    const std::optional<Charset> named = declared ? CharsetByName(*declared) : std::nullopt;
    // When both the declaration and the bytes are UTF-16, the byte order actually found is kept,
    // together with the declared name. In other cases the declared set wins for writing, even if a
    // mark decided the reading: a file with a UTF-8 mark that declares ISO-8859-2 is written as
    // ISO-8859-2.
    if (named && !(IsUtf16(*named) && IsUtf16(*decodeAs))) {
        parsed.Encoding = *named;
        parsed.EncodingName = *declared;
    } else if (named) {
        parsed.Encoding = *decodeAs;
        parsed.EncodingName = *declared;
    } else {
        parsed.Encoding = *decodeAs;
        parsed.EncodingName = CharsetName(*decodeAs);
    }
    document = std::move(parsed);
    return result;
}

// Takes the document by non-const reference because the fallback changes its encoding, and later
// saves then stay with UTF-8.
std::string Serialize(Document& document) {
    std::string bytes;
    if (!EncodeFromUtf8(Utf8Text(document, document.EncodingName), document.Encoding, bytes, document.EncodingName)) {
        // Rather than lose a character the file's code page lacks, the file
        // becomes UTF-8 from now on. A text that is not valid UTF-8 (it did
        // not come from a widget) is repaired rather than make the file
        // unreadable at the next start.
        document.Encoding = Charset::Utf8;
        document.EncodingName = CharsetName(Charset::Utf8);
        // The text is built a second time because the declaration inside it must now name UTF-8.
        bytes = ValidUtf8(Utf8Text(document, document.EncodingName));
    }
    // The mark is chosen after the fallback, so it matches the encoding really used.
    return ByteOrderMark(document.Encoding) + bytes;
}

}  // namespace zv::settings
