#include "SourceLine.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>
#include <vector>


namespace zv::xml {

namespace {

constexpr std::size_t ReadSize = 64 * 1024;
constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// Length of the well-formed UTF-8 sequence at s[i], or 0.
std::size_t SequenceLength(const std::string& s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = byte(0);
    if (c < 0x80) return 1;
    std::size_t len = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) low = 0xA0;   // overlong
        if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) low = 0x90;   // overlong
        if (c == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t k = 2; k < len; ++k)
        if ((byte(k) & 0xC0) != 0x80) return 0;
    return len;
}

// Follows the decoded UTF-8 text up to the place asked for, counting lines as
// XML does (a carriage return, a line feed or both end a line), and keeps the
// start of the line that holds the place. An offset counts the bytes fed, a
// leading byte order mark included; a decoding caller marks the place itself.
class LineCollector {
public:
    LineCollector(const SourcePlace& place, std::size_t maxChars)
        : place_(place), maxBytes_(4 * maxChars), sideBytes_(4 * (maxChars / 2)) {}

    // The text fed from now on lies at or after the place.
    void MarkPlace() { Found(); }

    // False once the line holding the place is complete: nothing more is needed.
    bool Feed(const char* p, std::size_t n) {
        if (atStart_) {
            atStart_ = false;
            if (n >= 3 && std::memcmp(p, Utf8Bom, 3) == 0) {
                position_ += 3;
                p += 3;
                n -= 3;
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!found_) {
                if (place_.offset >= 0 ? position_ >= place_.offset
                                       : place_.lineFeeds > 0 && lineFeedLine_ >= place_.lineFeeds) {
                    Found();
                    if (place_.offset < 0) column_ = 0;  // only the line is known
                }
            }
            const char c = p[i];
            ++position_;
            if (c == '\n') {
                ++lineFeedLine_;
                if (afterCarriageReturn_) {
                    afterCarriageReturn_ = false;
                    continue;
                }
            }
            if (c == '\n' || c == '\r') {
                if (found_) return false;
                ++line_;
                text_.clear();
                before_.clear();
                charsInLine_ = 0;
                afterCarriageReturn_ = c == '\r';
                continue;
            }
            afterCarriageReturn_ = false;
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++charsInLine_;
            if (text_.size() < maxBytes_) text_ += c;
            if (!found_) {
                // The last bytes before the place, for a place far into a line.
                before_ += c;
                if (before_.size() > 2 * sideBytes_) before_.erase(0, before_.size() - sideBytes_);
            } else if (after_.size() < sideBytes_) {
                after_ += c;
            }
            if (found_ && text_.size() >= maxBytes_ && after_.size() >= sideBytes_) return false;
        }
        return true;
    }

    long Line() const { return line_; }
    const std::string& Text() const { return text_; }
    long long Column() const { return column_; }
    // The bytes just before the place and from it on, both cut to whole
    // characters by the caller.
    std::string Before() const { return before_.size() > sideBytes_ ? before_.substr(before_.size() - sideBytes_) : before_; }
    const std::string& After() const { return after_; }

private:
    void Found() {
        found_ = true;
        column_ = charsInLine_ + 1;
    }

    SourcePlace place_;
    std::size_t maxBytes_;
    std::size_t sideBytes_;
    long long charsInLine_ = 0;
    long long column_ = 0;
    std::string before_;
    std::string after_;
    long long position_ = 0;
    long line_ = 1;
    long lineFeedLine_ = 1;
    bool atStart_ = true;
    bool afterCarriageReturn_ = false;
    bool found_ = false;
    std::string text_;
};

struct BufferFree {
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
using Buffer = std::unique_ptr<xmlBuffer, BufferFree>;

}  // namespace

std::string Utf8Prefix(const std::string& text, std::size_t maxChars) {
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size() && chars < maxChars; ++chars) {
        const std::size_t len = SequenceLength(text, i);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, len);
            i += len;
        }
    }
    return out;
}

std::string Utf8Suffix(const std::string& text, std::size_t maxChars) {
    // Bytes cut off in the middle of a character are no character of it.
    std::size_t start = 0;
    while (start < text.size() && start < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    const std::string whole = Utf8Prefix(text.substr(start), text.size());
    // Count characters from the end of the valid text.
    std::size_t chars = 0, at = whole.size();
    while (at > 0 && chars < maxChars) {
        --at;
        if ((static_cast<unsigned char>(whole[at]) & 0xC0) != 0x80) ++chars;
    }
    return whole.substr(at);
}

SourceLine ReadSourceLine(std::FILE* file, const std::string& encoding, const SourcePlace& place,
                          std::size_t maxChars) {
    xmlCharEncodingHandler* handler = encoding.empty() ? nullptr : xmlFindCharEncodingHandler(encoding.c_str());
    LineCollector collector(handler == nullptr ? place : SourcePlace{-1, place.lineFeeds}, maxChars);
    std::vector<char> chunk(ReadSize);
    if (std::fseek(file, 0, SEEK_SET) == 0) {
        if (handler == nullptr) {
            std::size_t n = 0;
            while ((n = std::fread(chunk.data(), 1, chunk.size(), file)) > 0)
                if (!collector.Feed(chunk.data(), n)) break;
        } else {
            Buffer in(xmlBufferCreate());
            Buffer out(xmlBufferCreate());
            bool more = in && out;
            long long read = 0;
            // Decodes what has been added; false when nothing more is needed.
            const auto decode = [&]() {
                // The converter may stop early when its output fills up; go on
                // until it makes no more progress on what has been added.
                while (xmlBufferLength(in.get()) > 0) {
                    const int before = xmlBufferLength(in.get());
                    const int result = xmlCharEncInFunc(handler, out.get(), in.get());
                    const bool wanted = collector.Feed(reinterpret_cast<const char*>(xmlBufferContent(out.get())),
                                                       static_cast<std::size_t>(xmlBufferLength(out.get())));
                    xmlBufferEmpty(out.get());
                    if (!wanted) return false;
                    if (xmlBufferLength(in.get()) == before) return result != -2;  // -2: undecodable bytes
                }
                return true;
            };
            std::size_t n = 0;
            while (more && (n = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
                std::size_t split = 0;  // bytes of this chunk before the place
                if (place.offset >= read && place.offset < read + static_cast<long long>(n)) {
                    split = static_cast<std::size_t>(place.offset - read);
                    xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(chunk.data()), static_cast<int>(split));
                    more = decode();
                    collector.MarkPlace();
                }
                read += static_cast<long long>(n);
                if (!more) break;
                xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(chunk.data() + split),
                             static_cast<int>(n - split));
                more = decode();
            }
        }
    }
    if (handler != nullptr) xmlCharEncCloseFunc(handler);
    SourceLine result{collector.Line(), Utf8Prefix(collector.Text(), maxChars), collector.Column(), std::string()};
    if (result.column > 0) {
        // "..." where the line goes on beyond what is shown.
        const std::size_t half = maxChars / 2;
        const std::string after = Utf8Prefix(collector.After(), maxChars - half + 1);
        const std::string shownAfter = Utf8Prefix(after, maxChars - half);
        result.around = (result.column > static_cast<long long>(half) + 1 ? "..." : "") +
                        Utf8Suffix(collector.Before(), half) + shownAfter + (shownAfter != after ? "..." : "");
    }
    return result;
}

}  // namespace zv::xml
