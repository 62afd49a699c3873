#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <libxml/xmlstring.h>

namespace zv::xsd::detail {

// One open element: its name as written and its place among its siblings of
// that name. Names are libxml2's dictionary strings, alive for the whole parse.
struct Frame {
    const xmlChar* localName = nullptr;
    const xmlChar* prefix = nullptr;
    long long index = 0;
    // How many children of each name it has had so far, in the order first
    // met, found through an open-addressed table (slot: place in `children`
    // + 1, 0 free) that stays allocated from one element to the next at this
    // depth: no allocation and no search through the names per element.
    struct Count {
        const xmlChar* localName;
        const xmlChar* prefix;
        long long count;
        std::size_t slot;
    };
    std::vector<Count> children;
    std::vector<std::uint32_t> slots;

    std::size_t SlotOf(const xmlChar* name, const xmlChar* pre) const {
        const std::size_t mask = slots.size() - 1;
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(name) ^ (reinterpret_cast<std::uintptr_t>(pre) >> 3);
        std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
        while (slots[at] != 0) {
            const Count& c = children[slots[at] - 1];
            if (c.localName == name && c.prefix == pre) return at;
            at = (at + 1) & mask;
        }
        return at;
    }

    void Rehash(std::size_t size) {
        slots.assign(size, 0);
        for (std::size_t i = 0; i < children.size(); ++i) {
            const std::size_t at = SlotOf(children[i].localName, children[i].prefix);
            slots[at] = static_cast<std::uint32_t>(i + 1);
            children[i].slot = at;
        }
    }

    long long NextIndexOf(const xmlChar* name, const xmlChar* pre) {
        if (slots.empty()) slots.assign(32, 0);
        const std::size_t at = SlotOf(name, pre);
        if (slots[at] != 0) return ++children[slots[at] - 1].count;
        children.push_back(Count{name, pre, 1, at});
        slots[at] = static_cast<std::uint32_t>(children.size());
        if (children.size() * 2 > slots.size()) Rehash(slots.size() * 2);
        return 1;
    }
    void Reset(const xmlChar* name, const xmlChar* pre, long long at) {
        localName = name;
        prefix = pre;
        index = at;
        for (const Count& c : children) slots[c.slot] = 0;
        children.clear();
    }
};

// The elements open at the validator's current event, for an error's
// element and path: /Root/Child[2]/Leaf, an index from the second sibling
// of one name on.
class OpenElements {
public:
    // Depth after the start (1 for the document element).
    std::size_t Start(const xmlChar* localName, const xmlChar* prefix) {
        if (pendingPop_) {
            --depth_;
            pendingPop_ = false;
        }
        const long long index = depth_ == 0 ? 1 : frames_[depth_ - 1].NextIndexOf(localName, prefix);
        if (frames_.size() <= depth_) frames_.emplace_back();
        frames_[depth_].Reset(localName, prefix, index);
        return ++depth_;
    }

    // The validator still speaks of an element just ended (its content is
    // checked at the end tag), so it is let go only at the next event.
    void End() {
        if (pendingPop_) --depth_;
        pendingPop_ = depth_ > 0;
    }

    std::size_t Depth() const { return depth_; }

    // The innermost open element's name as written; the first: Name(0).
    std::string Name(std::size_t level) const {
        const Frame& f = frames_[level];
        const char* local = reinterpret_cast<const char*>(f.localName);
        if (f.prefix == nullptr) return local;
        return std::string(reinterpret_cast<const char*>(f.prefix)) + ":" + local;
    }
    std::string Innermost() const { return Name(depth_ - 1); }

    std::string Path() const {
        std::string path;
        for (std::size_t i = 0; i < depth_; ++i) {
            path += "/" + Name(i);
            if (i > 0 && frames_[i].index > 1) path += "[" + std::to_string(frames_[i].index) + "]";
        }
        return path;
    }

private:
    std::vector<Frame> frames_;
    std::size_t depth_ = 0;
    bool pendingPop_ = false;
};

}  // namespace zv::xsd::detail
