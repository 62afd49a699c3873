#include "ElementTrail.h"

#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/internal/ElemStack.hpp>
#include <xercesc/sax/Locator.hpp>

#include "Outcome.h"
#include "ReportingParser.h"
#include "Text.h"

namespace mwxv {

namespace {

// The scanner's element stack and the name of the start tag it reads, which
// Xerces keeps for its scanners only.
struct ScannerInside : xercesc::XMLScanner {
    static const xercesc::ElemStack& Stack(const xercesc::XMLScanner& scanner) {
        return scanner.*(&ScannerInside::fElemStack);
    }
    static const XMLCh* StartTagName(const xercesc::XMLScanner& scanner) {
        return (scanner.*(&ScannerInside::fQNameBuf)).getRawBuffer();
    }
};

const void* TopRow(const xercesc::XMLScanner& scanner) {
    const xercesc::ElemStack& stack = ScannerInside::Stack(scanner);
    return stack.isEmpty() ? nullptr : stack.topElement();
}

bool SamePrefix(const std::u16string& kept, const XMLCh* prefix) {
    if (prefix == nullptr) return kept.empty();
    return kept.compare(prefix) == 0;
}

std::string Step(const std::u16string& name, std::uint64_t index) {
    std::string step = "/" + ToUtf8(name.c_str());
    if (index > 1) step += "[" + std::to_string(index) + "]";
    return step;
}

}  // namespace

const xercesc::XMLScanner& ElementTrail::Scanner() const { return parser_.Scanner(); }

std::u16string ElementTrail::NameOf(const Level& level) const {
    std::u16string name = level.prefix;
    if (!name.empty()) name += u':';
    name += level.decl->getBaseName();
    return name;
}

std::string ElementTrail::PathTo(std::size_t depth) const {
    std::string path;
    for (std::size_t i = 0; i < depth; ++i) path += Step(NameOf(levels_[i]), levels_[i].index);
    return path;
}

ElementTrail::Place ElementTrail::ForError() const {
    const xercesc::XMLScanner& scanner = Scanner();
    const void* top = TopRow(scanner);
    const bool inCurrent = top == nullptr || (depth_ >= 1 && top == levels_[depth_ - 1].slot) ||
                           (depth_ >= 2 && top == levels_[depth_ - 2].slot);
    if (depth_ > 0 && inCurrent) {
        const Level& current = levels_[depth_ - 1];
        return Place{ToUtf8(NameOf(current).c_str()), PathTo(depth_)};
    }
    if (top == nullptr) return Place{};

    // A start tag being read: its element is not on the trail yet.
    const XMLCh* written = ScannerInside::StartTagName(scanner);
    const std::u16string name = written != nullptr ? std::u16string(written) : std::u16string();
    std::uint64_t index = 1;
    if (depth_ > 0) {
        for (const Child& child : levels_[depth_ - 1].children) {
            std::u16string childName = child.prefix;
            if (!childName.empty()) childName += u':';
            childName += child.decl->getBaseName();
            if (childName == name) index = child.count + 1;
        }
    }
    return Place{ToUtf8(name.c_str()), PathTo(depth_) + Step(name, index)};
}

void ElementTrail::startElement(const xercesc::XMLElementDecl& elemDecl, unsigned int, const XMLCh* prefixName,
                                const xercesc::RefVectorOf<xercesc::XMLAttr>&, XMLSize_t, bool isEmpty, bool) {
    const xercesc::XMLScanner& scanner = Scanner();
    std::uint64_t index = 1;
    if (depth_ > 0) {
        Level& parent = levels_[depth_ - 1];
        std::vector<Child>& children = parent.children;
        auto matches = [&](std::size_t i) {
            return i < children.size() && children[i].decl == &elemDecl && SamePrefix(children[i].prefix, prefixName);
        };
        // Rows repeat one element, records list theirs in order: the child
        // matched last, or the one after it, is nearly always the one.
        std::size_t found = children.size();
        if (matches(parent.hint))
            found = parent.hint;
        else if (matches(parent.hint + 1))
            found = parent.hint + 1;
        else
            for (std::size_t i = 0; i < children.size(); ++i)
                if (matches(i)) {
                    found = i;
                    break;
                }
        if (found == children.size())
            children.push_back(Child{&elemDecl, prefixName != nullptr ? prefixName : u"", 0});
        index = ++children[found].count;
        parent.hint = found;
    }
    if (depth_ >= kMaxDepth) {
        std::u16string name = prefixName != nullptr ? prefixName : u"";
        if (!name.empty()) name += u':';
        name += elemDecl.getBaseName();
        parser_.Stop(MWXV_NOT_WELL_FORMED,
                     "Zagnieżdżenie elementów przekracza dopuszczalne " + std::to_string(kMaxDepth) + " poziomów.",
                     ToUtf8(name.c_str()), PathTo(depth_) + Step(name, index));
    }

    if (levels_.size() <= depth_) levels_.resize(depth_ + 1);
    Level& level = levels_[depth_++];
    level.decl = &elemDecl;
    if (prefixName != nullptr)
        level.prefix.assign(prefixName);
    else
        level.prefix.clear();
    level.index = index;
    level.slot = TopRow(scanner);
    level.children.clear();
    level.hint = 0;

    if (isEmpty) endElement(elemDecl, 0, false, prefixName);
}

void ElementTrail::endElement(const xercesc::XMLElementDecl&, unsigned int, bool, const XMLCh*) {
    if (depth_ > 0) --depth_;
}

}  // namespace mwxv
