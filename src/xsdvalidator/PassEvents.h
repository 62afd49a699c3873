#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <libxml/xmlstring.h>

#include "messages/Reasons.h"

namespace zv::xsd::detail {

// What reading the document found on its own, before any validation: a
// parser error, or a refusal of ours (an entity not read, too much entity
// text). Delivered in document order among the elements' events.
struct Finding {
    int domain = 0;
    int code = 0;
    std::int32_t ourCode = 0;
    messages::EngineError engine;
    std::string source;      // the file it is in; empty: the document
    long long offset = -1;   // byte of the document where the parser stood
    bool withPath = false;   // the open elements' path is added on delivery
};

// The document's SAX events, written by the thread that parses and read, in
// the same order, by the thread that validates. Names are the parser's
// dictionary strings (alive as long as the parser); text and attribute
// values are copied. Blocks go round through a bounded queue, so memory stays
// flat however far the parser runs ahead.
class EventQueue {
public:
    struct Block {
        std::vector<unsigned char> bytes;
        std::size_t used = 0;
    };

    EventQueue(std::size_t blockBytes, std::size_t blockCount);
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Writer: room for an event of `n` bytes, after the current block has
    // been handed over if it lacks it (waits while every block is taken).
    unsigned char* Reserve(std::size_t n) {
        if (current_ == nullptr || current_->used + n > current_->bytes.size()) NextBlock(n);
        unsigned char* at = current_->bytes.data() + current_->used;
        current_->used += n;
        return at;
    }
    // Writer: hands the last block over; Take answers null after it.
    void Close();

    // Reader: the next block in writing order, waiting for it; null at the end.
    Block* Take();
    // Reader: gives a block back to the writer.
    void Release(Block* block);

private:
    void NextBlock(std::size_t atLeast);

    const std::size_t blockBytes_;
    const std::size_t blockCount_;
    std::size_t made_ = 0;
    Block* current_ = nullptr;
    std::mutex mutex_;
    std::condition_variable filled_;
    std::condition_variable emptied_;
    std::deque<Block*> full_;
    std::vector<Block*> free_;
    std::vector<std::unique_ptr<Block>> all_;
    bool closed_ = false;
};

// The events' layout in a block. Text and attribute values are stored with
// a terminating NUL, as in the parser's own buffers: libxml2's validator
// looks at the byte after a piece of text before it checks the length.
namespace event {

enum Kind : unsigned char { Start = 1, End, Text, CData, Found };

template <typename T>
inline unsigned char* Put(unsigned char* at, T value) {
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}
template <typename T>
inline T Get(const unsigned char*& at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

using Name = const xmlChar*;
constexpr std::size_t kHead = 1 + sizeof(long long);

inline void WriteStart(EventQueue& queue, long long offset, Name localName, Name prefix, Name uri, int namespaceCount,
                       const xmlChar** namespaces, int attributeCount, int defaulted, const xmlChar** attributes) {
    std::size_t size = kHead + 3 * sizeof(Name) + 3 * sizeof(int) + 2 * sizeof(Name) * static_cast<std::size_t>(namespaceCount);
    for (int i = 0; i < attributeCount; ++i)
        size += 3 * sizeof(Name) + sizeof(int) + static_cast<std::size_t>(attributes[i * 5 + 4] - attributes[i * 5 + 3]) + 1;
    unsigned char* at = queue.Reserve(size);
    at = Put<unsigned char>(at, Start);
    at = Put(at, offset);
    at = Put(at, localName);
    at = Put(at, prefix);
    at = Put(at, uri);
    at = Put(at, namespaceCount);
    at = Put(at, attributeCount);
    at = Put(at, defaulted);
    if (namespaceCount > 0) {
        const std::size_t bytes = 2 * sizeof(Name) * static_cast<std::size_t>(namespaceCount);
        std::memcpy(at, namespaces, bytes);
        at += bytes;
    }
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar* const* attribute = attributes + i * 5;
        at = Put(at, attribute[0]);
        at = Put(at, attribute[1]);
        at = Put(at, attribute[2]);
        const int length = static_cast<int>(attribute[4] - attribute[3]);
        at = Put(at, length);
        std::memcpy(at, attribute[3], static_cast<std::size_t>(length));
        at += length;
        *at++ = 0;
    }
}

inline void WriteEnd(EventQueue& queue, long long offset, Name localName, Name prefix, Name uri) {
    unsigned char* at = queue.Reserve(kHead + 3 * sizeof(Name));
    at = Put<unsigned char>(at, End);
    at = Put(at, offset);
    at = Put(at, localName);
    at = Put(at, prefix);
    Put(at, uri);
}

inline void WriteText(EventQueue& queue, Kind kind, long long offset, const xmlChar* text, int length) {
    unsigned char* at = queue.Reserve(kHead + sizeof(int) + static_cast<std::size_t>(length) + 1);
    at = Put<unsigned char>(at, kind);
    at = Put(at, offset);
    at = Put(at, length);
    std::memcpy(at, text, static_cast<std::size_t>(length));
    at[length] = 0;
}

// The reader owns the finding from Replay on.
inline void WriteFinding(EventQueue& queue, std::unique_ptr<Finding> finding) {
    unsigned char* at = queue.Reserve(kHead + sizeof(Finding*));
    at = Put<unsigned char>(at, Found);
    at = Put(at, finding->offset);
    Put(at, finding.release());
}

// Calls the handler for each event of the block, in order:
//   Start(offset, localName, prefix, uri, nsCount, namespaces, attrCount, defaulted, attributes)
//   End(offset, localName, prefix, uri)
//   Text(kind, offset, text, length)
//   Found(std::unique_ptr<Finding>)
// Attributes come as libxml2 gives them: name, prefix, URI, value start, value end.
template <typename Handler>
void Replay(const EventQueue::Block& block, Handler& handler) {
    const unsigned char* at = block.bytes.data();
    const unsigned char* const end = at + block.used;
    std::vector<const xmlChar*> namespaces;
    std::vector<const xmlChar*> attributes;
    while (at < end) {
        const auto kind = static_cast<Kind>(*at++);
        const auto offset = Get<long long>(at);
        switch (kind) {
        case Start: {
            const Name localName = Get<Name>(at);
            const Name prefix = Get<Name>(at);
            const Name uri = Get<Name>(at);
            const int namespaceCount = Get<int>(at);
            const int attributeCount = Get<int>(at);
            const int defaulted = Get<int>(at);
            // Only ever grown: most elements have no namespace declaration
            // and few attributes.
            if (namespaces.size() < 2 * static_cast<std::size_t>(namespaceCount))
                namespaces.resize(2 * static_cast<std::size_t>(namespaceCount));
            for (int i = 0; i < 2 * namespaceCount; ++i) namespaces[static_cast<std::size_t>(i)] = Get<Name>(at);
            if (attributes.size() < 5 * static_cast<std::size_t>(attributeCount))
                attributes.resize(5 * static_cast<std::size_t>(attributeCount));
            for (int i = 0; i < attributeCount; ++i) {
                const xmlChar** attribute = attributes.data() + i * 5;
                attribute[0] = Get<Name>(at);
                attribute[1] = Get<Name>(at);
                attribute[2] = Get<Name>(at);
                const int length = Get<int>(at);
                attribute[3] = reinterpret_cast<const xmlChar*>(at);
                at += length;
                attribute[4] = reinterpret_cast<const xmlChar*>(at);
                ++at;  // its NUL
            }
            handler.Start(offset, localName, prefix, uri, namespaceCount, namespaces.data(), attributeCount, defaulted,
                          attributes.data());
            break;
        }
        case End: {
            const Name localName = Get<Name>(at);
            const Name prefix = Get<Name>(at);
            const Name uri = Get<Name>(at);
            handler.End(offset, localName, prefix, uri);
            break;
        }
        case Text:
        case CData: {
            const int length = Get<int>(at);
            handler.Text(kind, offset, reinterpret_cast<const xmlChar*>(at), length);
            at += length + 1;
            break;
        }
        case Found:
            handler.Found(std::unique_ptr<Finding>(Get<Finding*>(at)));
            break;
        }
    }
}

}  // namespace event

}  // namespace zv::xsd::detail
