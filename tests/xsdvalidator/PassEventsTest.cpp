// The hand-over of SAX events between the parsing and the validating thread.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xsdvalidator/PassEvents.h"

namespace {

using namespace zv::xsd::detail;

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// What a replay saw, with the byte after each text and attribute value:
// libxml2's validator reads that byte, so it must be there and be a NUL.
struct Seen {
    std::vector<std::string> events;
    void Start(long long offset, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**, int count, int,
               const xmlChar** attributes) {
        std::string event = "start " + std::string(reinterpret_cast<const char*>(name)) + "@" + std::to_string(offset);
        for (int i = 0; i < count; ++i) {
            const xmlChar* value = attributes[i * 5 + 3];
            const xmlChar* end = attributes[i * 5 + 4];
            event += " " + std::string(reinterpret_cast<const char*>(attributes[i * 5])) + "=" +
                     std::string(reinterpret_cast<const char*>(value), static_cast<std::size_t>(end - value)) +
                     (*end == 0 ? "" : "(unterminated)");
        }
        events.push_back(event);
    }
    void End(long long offset, const xmlChar* name, const xmlChar*, const xmlChar*) {
        events.push_back("end " + std::string(reinterpret_cast<const char*>(name)) + "@" + std::to_string(offset));
    }
    void Text(event::Kind kind, long long offset, const xmlChar* text, int length) {
        events.push_back(std::string(kind == event::CData ? "cdata " : "text ") + std::to_string(length) + "@" +
                         std::to_string(offset) + (text[length] == 0 ? "" : "(unterminated)"));
    }
    void Found(std::unique_ptr<Finding> finding) { events.push_back("found " + finding->engine.message); }
};

// Events come back in order, whole, across blocks, with a text that fills
// its block to the last byte and one longer than any block.
TEST(PassEvents, ReplayGivesBackEveryEventInOrderWithItsValuesTerminated) {
    constexpr std::size_t kBlock = 256;
    EventQueue queue(kBlock, 4);
    const xmlChar* attributes[5] = {X("Nr"), nullptr, nullptr, X("12345"), X("12345") + 3};
    event::WriteStart(queue, 10, X("Pozycja"), nullptr, nullptr, 0, nullptr, 1, 0, attributes);
    const std::size_t startSize = event::kHead + 3 * sizeof(void*) + 3 * sizeof(int) + 3 * sizeof(void*) + sizeof(int) + 3 + 1;
    // Fills the rest of the first block exactly.
    const std::string filling(kBlock - startSize - event::kHead - sizeof(int) - 1, ' ');
    event::WriteText(queue, event::Text, 20, X(filling.c_str()), static_cast<int>(filling.size()));
    const std::string longer(3 * kBlock, 'x');
    event::WriteText(queue, event::CData, 30, X(longer.c_str()), static_cast<int>(longer.size()));
    event::WriteEnd(queue, 40, X("Pozycja"), nullptr, nullptr);
    auto finding = std::make_unique<Finding>();
    finding->engine.message = "koniec";
    finding->offset = 50;
    event::WriteFinding(queue, std::move(finding));
    queue.Close();

    Seen seen;
    std::size_t blocks = 0;
    while (EventQueue::Block* block = queue.Take()) {
        ++blocks;
        if (blocks == 1) {
            EXPECT_EQ(block->used, kBlock) << "the first block is filled to its last byte";
        }
        event::Replay(*block, seen);
        queue.Release(block);
    }
    EXPECT_EQ(blocks, 3u);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"start Pozycja@10 Nr=123", "text " + std::to_string(filling.size()) + "@20",
                                                     "cdata 768@30", "end Pozycja@40", "found koniec"}));
}

}  // namespace
