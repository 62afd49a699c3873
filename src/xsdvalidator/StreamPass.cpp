#include "StreamPass.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <vector>

#include <libxml/encoding.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include "LibxmlSetup.h"
#include "ValueListText.h"
#include "files/Utf8File.h"

namespace zv::xsd::detail {
namespace {

constexpr std::size_t kChunkBytes = 256u * 1024u;
// The parser reads a few kilobytes ahead of the node it reports on; keeping
// the last chunks lets an error's line and column be turned into an offset.
constexpr std::size_t kKeptChunks = 8;
// srcText of a very long line (a document on one line) is cut around the error.
constexpr std::size_t kSourceContext = 200;

// Where the reading stands, counted the way libxml2 counts: a line break is
// "\n", "\r\n" or a lone "\r"; a column is a character, 1-based.
struct Position {
    long long offset = 0;
    long long line = 1;
    long long column = 1;
    bool afterCr = false;
};

bool Before(const Position& p, long long line, long long column) {
    return p.line < line || (p.line == line && p.column <= column);
}

// The file as libxml2's reader reads it, tracking positions on the way.
class TrackedFile {
public:
    explicit TrackedFile(std::FILE* file) : file_(file) {}
    ~TrackedFile() {
        if (file_ != nullptr) std::fclose(file_);
    }
    TrackedFile(const TrackedFile&) = delete;
    TrackedFile& operator=(const TrackedFile&) = delete;

    static int Read(void* self, char* buffer, int len) { return static_cast<TrackedFile*>(self)->ReadInto(buffer, len); }
    static int Close(void*) { return 0; }

    bool ReadFailed() const { return readFailed_; }
    bool SingleByteCharacters() const { return singleByte_; }
    const std::string& DeclaredEncoding() const { return encoding_; }

    // The byte offset of (line, column), or -1 when it is no longer kept.
    long long OffsetOf(long long line, long long column) const {
        std::size_t first = chunks_.size();
        for (std::size_t i = 0; i < chunks_.size(); ++i) {
            if (Before(chunks_[i].start, line, column)) first = i;
        }
        if (first == chunks_.size()) return -1;
        Position p = chunks_[first].start;
        for (std::size_t i = first; i < chunks_.size(); ++i) {
            for (unsigned char byte : chunks_[i].data) {
                if (p.line > line || (p.line == line && p.column >= column)) return p.offset;
                Advance(p, byte);
            }
        }
        return p.offset;  // at the end of what was read
    }

private:
    struct Chunk {
        Position start;
        std::string data;
    };

    void Advance(Position& p, unsigned char byte) const {
        ++p.offset;
        if (byte == '\r') {
            ++p.line;
            p.column = 1;
            p.afterCr = true;
            return;
        }
        if (byte == '\n') {
            if (!p.afterCr) {
                ++p.line;
                p.column = 1;
            }
            p.afterCr = false;
            return;
        }
        p.afterCr = false;
        if (singleByte_ || (byte & 0xC0) != 0x80) ++p.column;
    }

    // Moves the running position over a whole chunk; the common case (no
    // carriage return) counts line feeds with memchr.
    void AdvanceChunk(Position& p, const std::string& data) const {
        const char* begin = data.data();
        const char* end = begin + data.size();
        if (std::memchr(begin, '\r', data.size()) != nullptr || p.afterCr) {
            for (unsigned char byte : data) Advance(p, byte);
            return;
        }
        const char* lastNewline = nullptr;
        for (const char* at = begin; (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr; ++at) {
            ++p.line;
            lastNewline = at;
        }
        const char* tail = begin;
        if (lastNewline != nullptr) {
            p.column = 1;
            tail = lastNewline + 1;
        }
        long long characters = 0;
        if (singleByte_) {
            characters = end - tail;
        } else {
            for (const char* at = tail; at < end; ++at) characters += (static_cast<unsigned char>(*at) & 0xC0) != 0x80;
        }
        p.column += characters;
        p.offset += static_cast<long long>(data.size());
    }

    void InspectStart(const std::string& data) {
        std::size_t skip = 0;
        if (data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xEF && static_cast<unsigned char>(data[1]) == 0xBB &&
            static_cast<unsigned char>(data[2]) == 0xBF) {
            skip = 3;  // libxml2 does not count the byte order mark as a column
        }
        const std::size_t close = data.find("?>");
        if (data.compare(skip, 5, "<?xml") == 0 && close != std::string::npos) {
            const std::string decl = data.substr(skip, close - skip);
            const std::size_t at = decl.find("encoding");
            if (at != std::string::npos) {
                const std::size_t quote = decl.find_first_of("\"'", at);
                if (quote != std::string::npos) {
                    const std::size_t endQuote = decl.find(decl[quote], quote + 1);
                    if (endQuote != std::string::npos) encoding_ = decl.substr(quote + 1, endQuote - quote - 1);
                }
            }
        }
        std::string upper = encoding_;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        singleByte_ = !upper.empty() && upper != "UTF-8" && upper != "UTF8" && upper.rfind("UTF-16", 0) != 0 &&
                      upper.rfind("UCS", 0) != 0;
        running_.offset = static_cast<long long>(skip);
        startSkip_ = skip;
    }

    int ReadInto(char* buffer, int len) {
        if (len <= 0) return 0;
        if (pending_ == nullptr || served_ == pending_->data.size()) {
            if (!Fill()) return readFailed_ ? -1 : 0;
        }
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), pending_->data.size() - served_);
        std::memcpy(buffer, pending_->data.data() + served_, n);
        served_ += n;
        return static_cast<int>(n);
    }

    bool Fill() {
        std::string data;
        if (spare_.capacity() >= kChunkBytes) data.swap(spare_);
        data.resize(kChunkBytes);
        const std::size_t got = std::fread(&data[0], 1, kChunkBytes, file_);
        if (got == 0) {
            readFailed_ = std::ferror(file_) != 0;
            return false;
        }
        data.resize(got);
        if (first_) {
            first_ = false;
            InspectStart(data);
            Chunk chunk{running_, data.substr(startSkip_)};
            AdvanceChunk(running_, chunk.data);
            chunks_.push_back(std::move(chunk));
            // libxml2 reads the byte order mark too: hand it the raw chunk.
            firstRawChunk_.data = std::move(data);
            pending_ = &firstRawChunk_;
            served_ = 0;
            return true;
        }
        Chunk chunk{running_, std::move(data)};
        AdvanceChunk(running_, chunk.data);
        if (chunks_.size() == kKeptChunks) {
            spare_.swap(chunks_.front().data);
            chunks_.pop_front();
        }
        chunks_.push_back(std::move(chunk));
        pending_ = &chunks_.back();
        served_ = 0;
        return true;
    }

    std::FILE* file_;
    std::deque<Chunk> chunks_;
    Chunk* pending_ = nullptr;
    Chunk firstRawChunk_;
    std::string spare_;
    std::size_t served_ = 0;
    std::size_t startSkip_ = 0;
    Position running_;
    bool first_ = true;
    bool readFailed_ = false;
    bool singleByte_ = false;
    std::string encoding_;
};

// Collects what the reader and the schema validator report; the first error wins.
struct PassErrors {
    ErrorCollector::Entry first;
    bool overridden = false;
    xmlTextReaderPtr reader = nullptr;

    static void Handler(void* self, xmlErrorPtr error) {
        if (self == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;
        auto* errors = static_cast<PassErrors*>(self);
        if (errors->first.set) return;
        ErrorCollector::Entry& e = errors->first;
        e.set = true;
        e.domain = error->domain;
        e.code = error->code;
        e.level = error->level;
        e.message = error->message != nullptr ? error->message : "";
        while (!e.message.empty() && (e.message.back() == '\n' || e.message.back() == '\r')) e.message.pop_back();
        e.file = error->file != nullptr ? error->file : "";
        e.line = error->line;
        e.column = error->int2;
        if (e.domain == XML_FROM_SCHEMASV && errors->reader != nullptr) {
            // The validator runs inside the parser's callbacks, so the
            // parser stands just after the tag (or the value) at fault.
            e.line = xmlTextReaderGetParserLineNumber(errors->reader);
            e.column = xmlTextReaderGetParserColumnNumber(errors->reader);
        }
    }
};

std::int32_t CodeOf(const ErrorCollector::Entry& e) {
    if (e.domain == XML_FROM_SCHEMASV) return code::SchemaInvalid;
    if (e.domain == XML_FROM_IO) return code::FileNotFound;
    switch (e.code) {
    case XML_ERR_ENTITY_LOOP:
        return code::EntityLimit;
    case XML_ERR_DOCUMENT_EMPTY:
        return code::EmptyDocument;
    default:
        return code::NotWellFormed;
    }
}

std::int32_t Clamp(long long value) {
    return static_cast<std::int32_t>(std::min<long long>(std::max<long long>(value, 0), INT_MAX));
}

// Cuts a byte string to whole UTF-8 characters at both ends.
std::string WholeCharacters(std::string text, bool cutFront) {
    if (cutFront) {
        std::size_t skip = 0;
        while (skip < text.size() && (static_cast<unsigned char>(text[skip]) & 0xC0) == 0x80) ++skip;
        text.erase(0, skip);
    }
    std::size_t end = text.size();
    std::size_t back = end;
    while (back > 0 && (static_cast<unsigned char>(text[back - 1]) & 0xC0) == 0x80) --back;
    if (back > 0) {
        const unsigned char lead = static_cast<unsigned char>(text[back - 1]);
        const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (end - (back - 1) < need) text.erase(back - 1);
    }
    return text;
}

std::string ToUtf8(const std::string& bytes, const std::string& encoding) {
    if (encoding.empty()) return bytes;
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.c_str());
    if (handler == nullptr) return bytes;
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> in(xmlBufferCreate(), &xmlBufferFree);
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> out(xmlBufferCreate(), &xmlBufferFree);
    std::string converted = bytes;
    if (in && out && xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(bytes.data()), static_cast<int>(bytes.size())) == 0 &&
        xmlCharEncInFunc(handler, out.get(), in.get()) >= 0) {
        converted.assign(reinterpret_cast<const char*>(xmlBufferContent(out.get())), static_cast<std::size_t>(xmlBufferLength(out.get())));
    }
    xmlCharEncCloseFunc(handler);
    return converted;
}

// The source line around offset, read back from the file.
std::string SourceLineAt(const std::string& path, long long offset, const TrackedFile& tracked) {
    std::ifstream file(files::PathFromUtf8(path), std::ios::binary);
    const long long from = std::max<long long>(0, offset - static_cast<long long>(kSourceContext));
    if (!file.seekg(static_cast<std::streamoff>(from))) return {};
    std::string window(2 * kSourceContext, '\0');
    file.read(&window[0], static_cast<std::streamsize>(window.size()));
    window.resize(static_cast<std::size_t>(file.gcount()));
    const std::size_t at = static_cast<std::size_t>(std::min<long long>(offset - from, static_cast<long long>(window.size())));
    // The line starts after the last line break before the error; when none
    // is in the window, the window's start cuts a very long line.
    const std::size_t lastBreak = at == 0 ? std::string::npos : window.find_last_of("\r\n", at - 1);
    const std::size_t begin = lastBreak == std::string::npos ? 0 : lastBreak + 1;
    const bool cutFront = lastBreak == std::string::npos && from > 0;
    std::size_t end = window.find_first_of("\r\n", std::max(begin, at));
    if (end == std::string::npos) end = window.size();
    std::string line = window.substr(begin, end - begin);
    if (from == 0 && begin == 0 && line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF &&
        static_cast<unsigned char>(line[1]) == 0xBB && static_cast<unsigned char>(line[2]) == 0xBF) {
        line.erase(0, 3);
    }
    if (tracked.SingleByteCharacters()) return ToUtf8(line, tracked.DeclaredEncoding());
    return WholeCharacters(line, cutFront);
}

std::string NamespaceText(const std::string& uri) { return uri.empty() ? "(no namespace)" : "'" + uri + "'"; }

}  // namespace

PassResult RunPass(const std::string& path, const PassOptions& options) {
    InitLibxml();
    PassResult result;
    result.error.url = path;
    const std::string filePath = LocalPathOf(path);

    std::FILE* raw = files::OpenForReading(filePath);
    if (raw == nullptr) {
        const int err = errno;
        result.error.errorCode = code::FileNotFound;
        result.error.reason = err == files::kNotARegularFile ? files::NotARegularFileText(filePath, path)
                                                             : "Cannot open the file '" + path + "': " + std::strerror(err);
        result.wellFormedKnown = true;
        return result;
    }
    auto tracked = std::make_unique<TrackedFile>(raw);
    const std::string url = AbsoluteLocation(filePath);

    ErrorCollector stray;  // whatever does not come through the reader
    PassErrors errors;
    // A document may come from anyone: its external DTD subset and external
    // entities are never read. Honouring them would let a document read a
    // local file into an address it then has fetched (or, on Windows, a
    // share it has contacted); a tax document needs neither.
    ExternalsPolicy externals(false);
    FetchLog::Clear();

    // Declared before the reader: the reader unplugs from it when it is freed.
    std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> validation(nullptr, &xmlSchemaFreeValidCtxt);
    const int parseOptions = XML_PARSE_NOENT;
    std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(
        xmlReaderForIO(&TrackedFile::Read, &TrackedFile::Close, tracked.get(), url.c_str(), nullptr, parseOptions),
        &xmlFreeTextReader);
    if (!reader) {
        result.error.errorCode = code::Internal;
        result.error.reason = "The XML reader could not start";
        result.wellFormedKnown = true;
        return result;
    }
    errors.reader = reader.get();
    xmlTextReaderSetStructuredErrorHandler(reader.get(), &PassErrors::Handler, &errors);

    if (options.schema != nullptr) {
        validation.reset(xmlSchemaNewValidCtxt(options.schema));
        if (!validation || (xmlSchemaSetValidStructuredErrors(validation.get(), &PassErrors::Handler, &errors),
                            xmlTextReaderSchemaValidateCtxt(reader.get(), validation.get(), 0) != 0)) {
            result.error.errorCode = code::Internal;
            result.error.reason = "The schema validation could not start";
            return result;
        }
    }

    bool rootSeen = false;
    int rc = 0;
    while ((rc = xmlTextReaderRead(reader.get())) == 1) {
        if (!rootSeen && xmlTextReaderNodeType(reader.get()) == XML_READER_TYPE_ELEMENT) {
            rootSeen = true;
            const xmlChar* ns = xmlTextReaderConstNamespaceUri(reader.get());
            const std::string rootNamespace = ns != nullptr ? reinterpret_cast<const char*>(ns) : "";
            const bool covered = options.namespaces != nullptr && options.namespaces->count(rootNamespace) != 0;
            if ((options.schema != nullptr || options.requireSchema) && !covered) {
                // Clearer than the validator's "no matching global declaration",
                // and at its place when it has spoken.
                ErrorCollector::Entry place = errors.first;
                if (!place.set) {
                    const xmlNode* node = xmlTextReaderCurrentNode(reader.get());
                    place.line = node != nullptr ? static_cast<int>(xmlGetLineNo(node)) : 0;
                    place.column = 1;
                }
                errors.first = ErrorCollector::Entry{};
                errors.first.set = true;
                errors.first.domain = XML_FROM_SCHEMASV;
                errors.first.message = "The schema cache holds no schema for the namespace " + NamespaceText(rootNamespace) +
                                       " of the document element '" +
                                       reinterpret_cast<const char*>(xmlTextReaderConstName(reader.get())) + "'";
                errors.first.file = url;
                errors.first.line = place.line;
                errors.first.column = place.column;
                errors.overridden = true;
                break;
            }
        }
        if (errors.first.set) break;
    }
    if (rc == 0 && !errors.first.set && options.requireSchema && !rootSeen) {
        errors.first.set = true;
        errors.first.code = XML_ERR_DOCUMENT_EMPTY;
        errors.first.message = "The document has no document element";
    }

    if (rc == -1 && !errors.first.set) {
        if (tracked->ReadFailed()) {
            errors.first.set = true;
            errors.first.domain = XML_FROM_IO;
            errors.first.message = "Reading the file failed";
        } else if (stray.firstError.set) {
            errors.first = stray.firstError;
        } else {
            errors.first.set = true;
            errors.first.message = "The document is not well-formed";
            errors.first.line = xmlTextReaderGetParserLineNumber(reader.get());
            errors.first.column = xmlTextReaderGetParserColumnNumber(reader.get());
        }
    }

    const bool syntaxError = errors.first.set && errors.first.domain != XML_FROM_SCHEMASV;
    result.wellFormedKnown = rc == 0 || syntaxError;
    result.wellFormed = rc == 0 && !syntaxError;
    if (!errors.first.set) return result;

    const ErrorCollector::Entry& e = errors.first;
    result.error.errorCode = e.code == XML_ERR_DOCUMENT_EMPTY && errors.overridden == false && e.domain == 0
                                 ? code::EmptyDocument
                                 : (errors.overridden ? code::NoSchemaForNamespace : CodeOf(e));
    result.error.reason = ShortenValueLists(e.message);
    result.error.line = Clamp(e.line);
    result.error.linepos = Clamp(e.column);
    const bool inDocument = e.file.empty() || e.file == url;
    if (!inDocument) {
        result.error.url = e.file;
        return result;
    }
    if (e.line > 0) {
        const long long column = std::max(e.column, 1);
        const long long offset = tracked->OffsetOf(e.line, column);
        if (offset >= 0) {
            result.error.filepos = Clamp(offset);
            if (result.error.linepos == 0) result.error.linepos = static_cast<std::int32_t>(column);
            result.error.srcText = SourceLineAt(filePath, offset, *tracked);
        }
    }
    return result;
}

}  // namespace zv::xsd::detail
