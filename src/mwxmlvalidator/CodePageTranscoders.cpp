/*
 * Registers with Xerces a table-driven transcoder for single-byte code pages, under their various
 * names. The first call builds the byte tables from the system and keeps them for the life of the
 * process. Each registration adds a small factory per name, and when a document declares that
 * encoding, the factory makes a transcoder that refers to the shared tables instead of copying
 * them.
 */
#include "CodePageTranscoders.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransENameMap.hpp>
#include <xercesc/util/TranscodingException.hpp>
#include <xercesc/util/XML256TableTranscoder.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/CodePages.h"

namespace mwxv {
namespace {

using xercesc::MemoryManager;
using xercesc::XMLTransService;

// U+FFFF is a noncharacter that XML text may not contain, so it cannot be mistaken for a real
// mapping.
constexpr XMLCh kRefused = 0xFFFF;

// One code page's tables, as XML256TableTranscoder takes them.
struct Tables {
    std::array<XMLCh, 256> from{};
    std::vector<XMLTransService::TransRec> to;  // by character
};

struct Named {
    std::u16string name;  // upper case, as Xerces looks names up
    const Tables* tables;
};

// Every name with its tables, built once: the system's tables do not change.
const std::vector<Named>& AllNames() {
    static const auto tables = [] {
        std::vector<std::pair<const zv::platform::CodePage*, std::unique_ptr<Tables>>> built;
        for (const zv::platform::CodePage& page : zv::platform::KnownCodePages()) {
            if (!page.SingleByte() || page.number == 28591) continue;  // ISO-8859-1: Xerces' own
            const std::optional<zv::platform::ByteTable> system = zv::platform::SystemByteTable(page.number);
            // A page the system has no table for is left out, so none of its names is registered.
            if (!system) continue;
            auto t = std::make_unique<Tables>();
            for (std::size_t byte = 0; byte < 256; ++byte) {
                const char32_t c = (*system)[byte];
                // XMLCh holds one UTF-16 unit: a cast of U+1F600 would silently give U+F600, so
                // anything above U+FFFF is refused.
                t->from[byte] = c == zv::platform::kNoCharacter || c > 0xFFFF ? kRefused : static_cast<XMLCh>(c);
                if (t->from[byte] != kRefused && byte != 0)
                    t->to.push_back({t->from[byte], static_cast<XMLByte>(byte)});
            }
            // The base class looks characters up by binary search, so the records must be in
            // ascending character order.
            std::stable_sort(t->to.begin(), t->to.end(), [](const auto& a, const auto& b) { return a.intCh < b.intCh; });
            // Each table has its own allocation, so its address stays valid when the vector grows;
            // names and transcoders keep pointers to it.
            built.emplace_back(&page, std::move(t));
        }
        return built;
    }();
    static const std::vector<Named> names = [] {
        std::vector<Named> all;
        for (const auto& [page, t] : tables) {
            for (const char* name : page->names) {
                // Skips this one name, not the page: its other names are still registered.
                if (std::strcmp(name, "WINDOWS-1252") == 0) continue;  // Xerces' own
                std::u16string upper;
                for (const char* c = name; *c != '\0'; ++c)
                    upper += static_cast<char16_t>(std::toupper(static_cast<unsigned char>(*c)));
                all.push_back({upper, t.get()});
            }
        }
        return all;
    }();
    return names;
}

class CodePageTranscoder final : public xercesc::XML256TableTranscoder {
public:
    CodePageTranscoder(const XMLCh* name, XMLSize_t blockSize, const Tables& tables, MemoryManager* manager)
        : XML256TableTranscoder(name, blockSize, tables.from.data(), tables.to.data(), tables.to.size(), manager),
          from_(tables.from) {}

    // A byte the system reads as no character is refused, as Xerces'
    // Windows transcoder refuses it; the table transcoder would drop it.
    XMLSize_t transcodeFrom(const XMLByte* const srcData, const XMLSize_t srcCount, XMLCh* const toFill,
                            const XMLSize_t maxChars, XMLSize_t& bytesEaten, unsigned char* const charSizes) override {
        // One byte gives one character, so only bytes this call can consume are checked. With 100
        // bytes and room for 40, a refused byte at index 60 is reported when a later call reaches
        // it.
        const XMLSize_t count = std::min(srcCount, maxChars);
        for (XMLSize_t i = 0; i < count; ++i) {
            if (from_[srcData[i]] != kRefused) continue;
            // Room for 16 digits and the terminator; byte 0x81 is reported as "81".
            XMLCh byte[17];
            xercesc::XMLString::binToText(static_cast<unsigned int>(srcData[i]), byte, 16, 16, getMemoryManager());
            ThrowXMLwithMemMgr2(xercesc::TranscodingException, xercesc::XMLExcepts::Trans_BadSrcCP, byte,
                                getEncodingName(), getMemoryManager());
        }
        return XML256TableTranscoder::transcodeFrom(srcData, srcCount, toFill, maxChars, bytesEaten, charSizes);
    }

private:
    const std::array<XMLCh, 256>& from_;
};

class CodePageName final : public xercesc::ENameMap {
public:
    CodePageName(const XMLCh* name, const Tables& tables) : ENameMap(name), tables_(tables) {}

    xercesc::XMLTranscoder* makeNew(const XMLSize_t blockSize, MemoryManager* const manager) const override {
        return new (manager) CodePageTranscoder(getKey(), blockSize, tables_, manager);
    }

private:
    const Tables& tables_;
};

}  // namespace

void AddCodePageTranscoders() {
    for (const Named& named : AllNames()) {
        auto* map = new CodePageName(reinterpret_cast<const XMLCh*>(named.name.c_str()), *named.tables);
        // The key passed is the map's own, so it lives as long as the entry.
        XMLTransService::addEncoding(map->getKey(), map);
    }
}

}  // namespace mwxv
