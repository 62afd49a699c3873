#include "LibxmlEncodings.h"
#include "LibxmlAttributeLimit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/xmlversion.h>

namespace zv::platform {
namespace {

// One single-byte encoding as libxml2 reads and writes it.
struct Slot {
    // Each byte's character in UTF-8; length 0 for a byte that stands for none.
    std::array<std::array<unsigned char, 4>, 256> utf8{};
    std::array<unsigned char, 256> length{};
    // The bytes of the characters from U+0080 on, by character.
    std::vector<std::pair<char32_t, unsigned char>> bytes;
};

// libxml2 (2.9) calls a reader and a writer without a context, so each
// encoding gets functions of its own: one instance of the templates below
// per slot.
constexpr std::size_t kSlots = 64;
std::array<Slot, kSlots> gSlots;
std::size_t gSlotsUsed = 0;
std::mutex gSlotsMutex;

std::size_t PutUtf8(char32_t c, unsigned char* out) {
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

// The contract is iconv's, as libxml2 wraps it: 0 (or the bytes written)
// when all went, -1 when the output is full, -2 at a byte or character that
// cannot be converted, -3 at a character cut off at the end of the input;
// `inlen` and `outlen` say how far it got.
int Decode(const Slot& slot, unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    if (out == nullptr || outlen == nullptr || inlen == nullptr) return -1;
    if (in == nullptr) {
        *outlen = 0;
        *inlen = 0;
        return 0;
    }
    const unsigned char* const inStart = in;
    const unsigned char* const inEnd = in + *inlen;
    unsigned char* const outStart = out;
    unsigned char* const outEnd = out + *outlen;
    int result = 0;
    while (in < inEnd) {
        const unsigned char byte = *in;
        const std::size_t n = slot.length[byte];
        if (n == 0) {
            result = -2;
            break;
        }
        if (static_cast<std::size_t>(outEnd - out) < n) {
            result = -1;
            break;
        }
        for (std::size_t i = 0; i < n; ++i) out[i] = slot.utf8[byte][i];
        out += n;
        ++in;
    }
    *inlen = static_cast<int>(in - inStart);
    *outlen = static_cast<int>(out - outStart);
    return result;
}

// UTF-8 back into the encoding; libxml2 asks it to learn how many bytes of
// the file the text not yet parsed came from.
int Encode(const Slot& slot, unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    if (out == nullptr || outlen == nullptr || inlen == nullptr) return -1;
    if (in == nullptr) {
        *outlen = 0;
        *inlen = 0;
        return 0;
    }
    const unsigned char* const inStart = in;
    const unsigned char* const inEnd = in + *inlen;
    unsigned char* const outStart = out;
    unsigned char* const outEnd = out + *outlen;
    int result = 0;
    while (in < inEnd) {
        if (out == outEnd) {
            result = -1;
            break;
        }
        const unsigned char lead = *in;
        if (lead < 0x80) {
            if (slot.length[lead] != 1 || slot.utf8[lead][0] != lead) {
                result = -2;
                break;
            }
            *out++ = lead;
            ++in;
            continue;
        }
        std::size_t n;
        char32_t c;
        if ((lead & 0xE0) == 0xC0) {
            n = 2, c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            n = 3, c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            n = 4, c = lead & 0x07;
        } else {
            result = -2;
            break;
        }
        if (static_cast<std::size_t>(inEnd - in) < n) {
            result = -3;
            break;
        }
        bool sound = true;
        for (std::size_t i = 1; i < n; ++i) {
            sound = sound && (in[i] & 0xC0) == 0x80;
            c = (c << 6) | (in[i] & 0x3F);
        }
        const auto found = std::lower_bound(slot.bytes.begin(), slot.bytes.end(), std::make_pair(c, static_cast<unsigned char>(0)));
        if (!sound || found == slot.bytes.end() || found->first != c) {
            result = -2;
            break;
        }
        *out++ = found->second;
        in += n;
    }
    *inlen = static_cast<int>(in - inStart);
    *outlen = static_cast<int>(out - outStart);
    return result;
}

template <std::size_t I>
int DecodeIn(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    return Decode(gSlots[I], out, outlen, in, inlen);
}

template <std::size_t I>
int EncodeIn(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    return Encode(gSlots[I], out, outlen, in, inlen);
}

template <std::size_t... I>
constexpr std::array<xmlCharEncodingInputFunc, kSlots> Decoders(std::index_sequence<I...>) {
    return {&DecodeIn<I>...};
}

template <std::size_t... I>
constexpr std::array<xmlCharEncodingOutputFunc, kSlots> Encoders(std::index_sequence<I...>) {
    return {&EncodeIn<I>...};
}

constexpr std::array<xmlCharEncodingInputFunc, kSlots> kDecoders = Decoders(std::make_index_sequence<kSlots>());
constexpr std::array<xmlCharEncodingOutputFunc, kSlots> kEncoders = Encoders(std::make_index_sequence<kSlots>());

// Fills a free slot with `table`; its index, or kSlots when none is free.
std::size_t TakeSlot(const ByteTable& table) {
    std::lock_guard<std::mutex> lock(gSlotsMutex);
    if (gSlotsUsed == kSlots) return kSlots;
    Slot& slot = gSlots[gSlotsUsed];
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        const char32_t c = table[byte];
        if (c == kNoCharacter || c > 0x10FFFF) continue;
        slot.length[byte] = static_cast<unsigned char>(PutUtf8(c, slot.utf8[byte].data()));
        if (c >= 0x80) slot.bytes.emplace_back(c, static_cast<unsigned char>(byte));
    }
    std::sort(slot.bytes.begin(), slot.bytes.end());
    // A character two bytes stand for is written as the first of them.
    slot.bytes.erase(std::unique(slot.bytes.begin(), slot.bytes.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     slot.bytes.end());
    return gSlotsUsed++;
}

#if !defined(LIBXML_ICONV_ENABLED) && !defined(LIBXML_ICU_ENABLED)

// Each byte's character as a handler of libxml2's own reads it.
ByteTable TableOf(const xmlCharEncodingHandler& handler) {
    ByteTable table;
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        table[byte] = kNoCharacter;
        const unsigned char in = static_cast<unsigned char>(byte);
        unsigned char out[8];
        int inlen = 1;
        int outlen = sizeof out;
        if (handler.input(out, &outlen, &in, &inlen) < 0 || inlen != 1 || outlen < 1) continue;
        const unsigned char lead = out[0];
        const int n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (outlen != n) continue;
        char32_t c = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
        for (int i = 1; i < n; ++i) c = (c << 6) | (out[i] & 0x3F);
        table[byte] = c;
    }
    return table;
}

// libxml2's ISO-8859-x tables (2.9) read well, but their writer, which
// libxml2 asks how many bytes the text not yet parsed came from, writes past
// its 32,000-byte buffer on a longer text (the stack overflows, the process
// dies), and a byte the code page leaves undefined stalls the parser where
// iconv refuses it. The handler keeps libxml2's table (as iconv reads the
// code page) and gets this file's reader and writer.
void MendIsoHandlers() {
    for (int part = 2; part <= 16; ++part) {
        if (part == 12) continue;
        const std::string name = "ISO-8859-" + std::to_string(part);
        xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(name.c_str());
        if (handler == nullptr || handler->input == nullptr || handler->name == nullptr || name != handler->name)
            continue;
        ByteTable table = TableOf(*handler);
        if (const CodePage* page = CodePageByName(name)) table = AsIconvReads(*page, table);
        const std::size_t slot = TakeSlot(table);
        if (slot == kSlots) return;
        handler->input = kDecoders[slot];
        handler->output = kEncoders[slot];
    }
}

void AddWhatIconvReads() {
    MendIsoHandlers();
    for (const CodePage& page : KnownCodePages()) {
        if (page.kind == CodePageKind::Iso) {
            // libxml2's own tables, under the other names iconv knows.
            xmlCharEncodingHandlerPtr own = xmlFindCharEncodingHandler(page.names.front());
            if (own == nullptr || own->name == nullptr) continue;
            for (std::size_t i = 1; i < page.names.size(); ++i) xmlAddEncodingAlias(own->name, page.names[i]);
            continue;
        }
        if (!page.SingleByte()) continue;
#ifdef _WIN32
        if (const std::optional<ByteTable> system = SystemByteTable(page.number))
            AddLibxmlEncoding(page.names, AsIconvReads(page, *system));
#endif
    }
}

#endif

}  // namespace

bool AddLibxmlEncoding(const std::vector<const char*>& names, const ByteTable& table) {
    if (names.empty()) return false;
    const std::size_t slot = TakeSlot(table);
    if (slot == kSlots) return false;
    // libxml2 frees a handler it has no room for and still returns it: only
    // a look-up tells whether it was taken.
    (void)xmlNewCharEncodingHandler(names.front(), kDecoders[slot], kEncoders[slot]);
    xmlCharEncodingHandlerPtr taken = xmlFindCharEncodingHandler(names.front());
    if (taken == nullptr) return false;
    if (taken->input != kDecoders[slot]) {
        xmlCharEncCloseFunc(taken);  // one libxml2 made for the look-up (iconv's)
        return false;
    }
    for (std::size_t i = 1; i < names.size(); ++i) xmlAddEncodingAlias(taken->name, names[i]);
    return true;
}

void InitLibxml2() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Before libxml2 allocates anything of a parser.
        InstallAttributeLimit();
        xmlInitParser();
#if !defined(LIBXML_ICONV_ENABLED) && !defined(LIBXML_ICU_ENABLED)
        AddWhatIconvReads();
#endif
    });
}

}  // namespace zv::platform
