#include "SourceLine.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>
#include <vector>

#ifdef _WIN32
#include <filesystem>
#endif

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

// Follows decoded UTF-8 text, counting lines by line feeds, and keeps the
// start of the line asked for (or, with no line asked for, of the current one).
class LineCollector {
public:
    LineCollector(long target, std::size_t maxChars) : target_(target), maxBytes_(4 * maxChars) {}

    // False once the line asked for is complete: nothing more is needed.
    bool Feed(const char* p, std::size_t n) {
        if (atStart_) {
            atStart_ = false;
            if (n >= 3 && std::memcmp(p, Utf8Bom, 3) == 0) {
                p += 3;
                n -= 3;
            }
        }
        const char* const end = p + n;
        while (p < end) {
            const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (target_ > 0 && line_ < target_) {
                if (lf == nullptr) return true;
                ++line_;
                p = lf + 1;
                continue;
            }
            const char* const stop = lf != nullptr ? lf : end;
            for (const char* q = p; q < stop && !ended_; ++q) {
                if (*q == '\r' || text_.size() >= maxBytes_)
                    ended_ = true;
                else
                    text_ += *q;
            }
            if (lf == nullptr) return true;
            if (target_ > 0) return false;
            ++line_;
            text_.clear();
            ended_ = false;
            p = lf + 1;
        }
        return true;
    }

    long Line() const { return line_; }
    const std::string& Text() const { return text_; }

private:
    long target_;
    std::size_t maxBytes_;
    long line_ = 1;
    bool atStart_ = true;
    bool ended_ = false;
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

SourceLine ReadSourceLine(std::FILE* file, const std::string& encoding, long line, std::size_t maxChars) {
    LineCollector collector(line, maxChars);
    std::vector<char> chunk(ReadSize);
    if (std::fseek(file, 0, SEEK_SET) == 0) {
        xmlCharEncodingHandler* handler = encoding.empty() ? nullptr : xmlFindCharEncodingHandler(encoding.c_str());
        if (handler == nullptr) {
            std::size_t n = 0;
            while ((n = std::fread(chunk.data(), 1, chunk.size(), file)) > 0)
                if (!collector.Feed(chunk.data(), n)) break;
        } else {
            Buffer in(xmlBufferCreate());
            Buffer out(xmlBufferCreate());
            bool more = in && out;
            std::size_t n = 0;
            while (more && (n = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
                xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(chunk.data()), static_cast<int>(n));
                // The converter may stop early when its output fills up; go on
                // until it makes no more progress on what has been read.
                while (more && xmlBufferLength(in.get()) > 0) {
                    const int before = xmlBufferLength(in.get());
                    const int result = xmlCharEncInFunc(handler, out.get(), in.get());
                    more = collector.Feed(reinterpret_cast<const char*>(xmlBufferContent(out.get())),
                                          static_cast<std::size_t>(xmlBufferLength(out.get())));
                    xmlBufferEmpty(out.get());
                    if (xmlBufferLength(in.get()) == before) {
                        if (result == -2) more = false;  // the bytes cannot be decoded: stop here
                        break;                           // otherwise a partial sequence awaits more input
                    }
                }
            }
            xmlCharEncCloseFunc(handler);
        }
    }
    return SourceLine{collector.Line(), Utf8Prefix(collector.Text(), maxChars)};
}

std::FILE* OpenForReading(const std::string& path) {
#ifdef _WIN32
    return _wfopen(std::filesystem::u8path(path).c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace zv::xml
