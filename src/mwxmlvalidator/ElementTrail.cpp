#include "ElementTrail.h"

#include "messages/AttributeLimit.h"

#include <xercesc/validators/DTD/DTDGrammar.hpp>

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/internal/ElemStack.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/common/ContentSpecNode.hpp>
#include <xercesc/validators/common/DFAContentModel.hpp>
#include <xercesc/validators/schema/ComplexTypeInfo.hpp>
#include <xercesc/validators/schema/SchemaElementDecl.hpp>
#include <xercesc/validators/schema/SchemaSymbols.hpp>
#include <xercesc/validators/schema/SchemaValidator.hpp>

#include <map>
#include <utility>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/common/ContentSpecNode.hpp>
#include <xercesc/validators/common/DFAContentModel.hpp>
#include <xercesc/validators/schema/ComplexTypeInfo.hpp>
#include <xercesc/validators/schema/SchemaElementDecl.hpp>
#include <xercesc/validators/schema/SchemaSymbols.hpp>

#include "OccursCounter.h"
#include "Outcome.h"
#include "ReportingParser.h"
#include "Text.h"

namespace mwxv {

namespace {

// What the document's DTD gives defaults to.
struct DtdDefaults {
    const xercesc::Grammar* grammar = nullptr;         // set when it gives any
    const xercesc::DTDElementDecl* tooMany = nullptr;  // an element given more than the limit
};

DtdDefaults DefaultsOf(xercesc::Grammar* grammar) {
    DtdDefaults found;
    if (grammar == nullptr) return found;
    xercesc::NameIdPoolEnumerator<xercesc::DTDElementDecl> elements =
        static_cast<xercesc::DTDGrammar*>(grammar)->getElemEnumerator();
    while (elements.hasMoreElements()) {
        const xercesc::DTDElementDecl& element = elements.nextElement();
        if (!element.hasAttDefs()) continue;
        xercesc::XMLAttDefList& defs = element.getAttDefList();
        std::size_t count = 0;
        for (XMLSize_t i = 0; i < defs.getAttDefCount(); ++i) {
            const xercesc::XMLAttDef::DefAttTypes type = defs.getAttDef(i).getDefaultType();
            if (type == xercesc::XMLAttDef::Default || type == xercesc::XMLAttDef::Fixed) ++count;
        }
        if (count > 0) found.grammar = grammar;
        if (count > zv::messages::kMaxDefaultedAttributes) {
            found.tooMany = &element;
            break;
        }
    }
    return found;
}

}  // namespace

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

// A list of children this long is worth trimming.
constexpr XMLSize_t kTrimFrom = 64;
// Declarations with higher ids are not remembered (a grammar has far fewer).
constexpr XMLSize_t kMaxRememberedId = 1u << 20;

using xercesc::ContentSpecNode;

struct LeafUse {
    const xercesc::QName* name;
    bool repeatsInPlace;
};

// Collects the element leaves of a content model and whether each can repeat
// right where it stands; false when the model has a part this cannot judge
// (wildcards, all groups, counted loops).
bool CollectLeaves(const ContentSpecNode* node, bool outerOk, bool unboundedHere, std::vector<LeafUse>& leaves) {
    if (node == nullptr) return true;
    const int type = node->getType();
    const int min = node->getMinOccurs();
    const int max = node->getMaxOccurs();
    // More than one occurrence of a group (or a minimum above one) makes
    // Xerces copy the particle, so one element then stands at several places.
    const bool layerOk = min <= 1 && (max == 1 || max == -1);
    switch (type) {
        case ContentSpecNode::Leaf:
            leaves.push_back(LeafUse{node->getElement(), outerOk && layerOk && (unboundedHere || max == -1)});
            return true;
        case ContentSpecNode::ZeroOrOne:
        case ContentSpecNode::ZeroOrMore:
        case ContentSpecNode::OneOrMore:
            return CollectLeaves(node->getFirst(), outerOk && layerOk,
                                 unboundedHere || max == -1 || type != ContentSpecNode::ZeroOrOne, leaves);
        default:
            break;
    }
    if ((type & 0x0f) == ContentSpecNode::Choice || (type & 0x0f) == ContentSpecNode::Sequence)
        return CollectLeaves(node->getFirst(), outerOk && layerOk, false, leaves) &&
               CollectLeaves(node->getSecond(), outerOk && layerOk, false, leaves);
    return false;
}

std::string Step(const std::u16string& name, std::uint64_t index) {
    std::string step = "/" + ToUtf8(name.c_str());
    if (index > 1) step += "[" + std::to_string(index) + "]";
    return step;
}

}  // namespace

const xercesc::XMLScanner& ElementTrail::Scanner() const { return parser_.Scanner(); }

std::size_t ElementTrail::Intern(const XMLCh* prefix) {
    if (prefix == nullptr) prefix = u"";
    if (lastPrefix_ < prefixes_.size()) {
        // Nearly every element has the prefix of the one before.
        const std::u16string& last = prefixes_[lastPrefix_];
        std::size_t i = 0;
        while (i < last.size() && prefix[i] == last[i]) ++i;
        if (i == last.size() && prefix[i] == 0) return lastPrefix_;
    }
    for (std::size_t i = 0; i < prefixes_.size(); ++i)
        if (prefixes_[i].compare(prefix) == 0) return lastPrefix_ = i;
    prefixes_.emplace_back(prefix);
    return lastPrefix_ = prefixes_.size() - 1;
}

std::u16string ElementTrail::NameOf(std::size_t depth) const {
    const Level& level = levels_[depth];
    std::u16string name = prefixes_[depth == 0 ? rootPrefix_ : levels_[depth - 1].children[level.child].prefix];
    if (!name.empty()) name += u':';
    name += level.decl->getBaseName();
    return name;
}

std::string ElementTrail::PathTo(std::size_t depth) const {
    std::string path;
    for (std::size_t i = 0; i < depth; ++i) path += Step(NameOf(i), levels_[i].index);
    return path;
}

ElementTrail::Place ElementTrail::ForError() const {
    const xercesc::XMLScanner& scanner = Scanner();
    const void* top = TopRow(scanner);
    const bool inCurrent = top == nullptr || (depth_ >= 1 && top == levels_[depth_ - 1].slot) ||
                           (depth_ >= 2 && top == levels_[depth_ - 2].slot);
    if (depth_ > 0 && inCurrent) {
        return Place{ToUtf8(NameOf(depth_ - 1).c_str()), PathTo(depth_), levels_[depth_ - 1].decl};
    }
    if (top == nullptr) return Place{};

    // A start tag being read: its element is not on the trail yet.
    const XMLCh* written = ScannerInside::StartTagName(scanner);
    const std::u16string name = written != nullptr ? std::u16string(written) : std::u16string();
    std::uint64_t index = 1;
    if (depth_ > 0) {
        for (const Child& child : levels_[depth_ - 1].children) {
            std::u16string childName = prefixes_[child.prefix];
            if (!childName.empty()) childName += u':';
            childName += child.decl->getBaseName();
            if (childName == name) index = child.count + 1;
        }
    }
    return Place{ToUtf8(name.c_str()), PathTo(depth_) + Step(name, index), nullptr,
                 static_cast<const xercesc::ElemStack::StackElem*>(top)->fThisElement};
}

void ElementTrail::startElement(const xercesc::XMLElementDecl& elemDecl, unsigned int, const XMLCh* prefixName,
                                const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList, XMLSize_t attrCount,
                                bool isEmpty, bool) {
    longValue_.Reset();
    // As libxml2 counts them: the attributes written, namespace declarations
    // apart, and those declarations in force with the ones made here.
    std::size_t attributes = 0;
    std::size_t namespaces = 0;
    for (XMLSize_t i = 0; i < attrCount; ++i) {
        const xercesc::XMLAttr& attribute = *attrList.elementAt(i);
        if (!attribute.getSpecified()) continue;
        const XMLCh* prefix = attribute.getPrefix();
        const bool declaration = (prefix != nullptr && xercesc::XMLString::equals(prefix, u"xmlns")) ||
                                 xercesc::XMLString::equals(attribute.getQName(), u"xmlns");
        ++(declaration ? namespaces : attributes);
    }

    const xercesc::XMLScanner& scanner = Scanner();
    std::uint64_t index = 1;
    std::size_t child = 0;
    const std::size_t prefix = Intern(prefixName);
    if (depth_ > 0) {
        Level& parent = levels_[depth_ - 1];
        std::vector<Child>& children = parent.children;
        auto matches = [&](std::size_t i) {
            return i < children.size() && children[i].decl == &elemDecl && children[i].prefix == prefix;
        };
        // Rows repeat one element, records list theirs in order: the child
        // matched last, or the one after it, is nearly always the one.
        std::size_t found = children.size();
        if (matches(parent.hint)) {
            found = parent.hint;
        } else if (matches(parent.hint + 1)) {
            found = parent.hint + 1;
        } else {
            // Else where this declaration was counted last tells at once
            // whether it is new under this parent; only when a descendant
            // counted it since, or another declaration shares its id, is
            // the list searched.
            const XMLSize_t id = elemDecl.getId();
            const LastSeen* last = id < lastSeen_.size() ? &lastSeen_[id] : nullptr;
            const bool known = last != nullptr && last->decl == &elemDecl;
            const bool neverSeen = id < kMaxRememberedId && (last == nullptr || last->decl == nullptr);
            const bool seenBeforeThisParent = known && last->parent < parent.serial;
            if (known && last->parent == parent.serial && matches(last->child)) {
                found = last->child;
            } else if (!neverSeen && !seenBeforeThisParent) {
                for (std::size_t i = 0; i < children.size(); ++i)
                    if (matches(i)) {
                        found = i;
                        break;
                    }
            }
            if (found == children.size()) children.push_back(Child{&elemDecl, prefix, 0});
            if (id < kMaxRememberedId) {
                if (id >= lastSeen_.size()) lastSeen_.resize(id + 1);
                lastSeen_[id] = LastSeen{&elemDecl, parent.serial, found};
            }
        }
        index = ++children[found].count;
        ++parent.childCount;
        parent.hint = found;
        child = found;
    } else {
        rootPrefix_ = prefix;
    }
    // Before the depth: libxml2 stops inside the start tag.
    if (depth_ == 0) {
        // The DTD is whole by the document element; libxml2 refuses one
        // giving too many defaults to an element where it declares them.
        const DtdDefaults defaults = DefaultsOf(parser_.getGrammar(xercesc::XMLUni::fgDTDEntityString));
        if (defaults.tooMany != nullptr) {
            parser_.Stop(MWXV_NOT_WELL_FORMED,
                         zv::messages::TooManyDefaultsReason(ToUtf8(defaults.tooMany->getFullName())), "", "");
        }
        dtdDefaults_ = defaults.grammar;
    }
    if (dtdDefaults_ != nullptr) CountDtdDefaults(prefixName, elemDecl, attrList, attrCount, attributes, namespaces);
    if (attributes > zv::messages::kMaxAttributes || namespacesInForce_ + namespaces > zv::messages::kMaxAttributes) {
        std::u16string name = prefixName != nullptr ? prefixName : u"";
        if (!name.empty()) name += u':';
        name += elemDecl.getBaseName();
        const std::string element = ToUtf8(name.c_str());
        parser_.Stop(MWXV_NOT_WELL_FORMED,
                     attributes > zv::messages::kMaxAttributes ? zv::messages::TooManyAttributesReason(element)
                                                           : zv::messages::TooManyNamespacesReason(element),
                     element, PathTo(depth_) + Step(name, index));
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
    level.namespaces = namespaces;
    namespacesInForce_ += namespaces;
    level.decl = &elemDecl;
    level.child = child;
    level.index = index;
    level.serial = ++serial_;
    // The scanner keeps one row per depth for the whole parse.
    if (level.slot == nullptr) level.slot = TopRow(scanner);
    level.children.clear();
    level.childCount = 0;
    level.hint = 0;
    level.trimChecked = false;
    level.repeatable = nullptr;
    level.lastChecked = nullptr;
    level.xsiType = false;
    for (XMLSize_t i = 0; i < attrCount; ++i) {
        const xercesc::XMLAttr* attribute = attrList.elementAt(i);
        if (xercesc::XMLString::equals(attribute->getName(), xercesc::SchemaSymbols::fgXSI_TYPE) &&
            xercesc::XMLString::equals(scanner.getURIText(attribute->getURIId()), xercesc::SchemaSymbols::fgURI_XSI))
            level.xsiType = true;
    }
    if (counter_ != nullptr) CountOccurs(elemDecl, prefixName, isEmpty);

    if (isEmpty) endElement(elemDecl, 0, false, prefixName);
}

// Hands the element to the counter, with the type Xerces checks its content
// against (its xsi:type's, when it has one), if Xerces checks it at all.
void ElementTrail::CountOccurs(const xercesc::XMLElementDecl& elemDecl, const XMLCh* prefixName, bool isEmpty) {
    const xercesc::XMLScanner& scanner = Scanner();
    const auto* row = static_cast<const xercesc::ElemStack::StackElem*>(TopRow(scanner));
    const xercesc::ComplexTypeInfo* type = nullptr;
    const xercesc::XMLValidator* validator = scanner.getValidator();
    if (!isEmpty && row != nullptr && row->fValidationFlag && validator != nullptr && validator->handlesSchema())
        type = static_cast<const xercesc::SchemaValidator*>(validator)->getCurrentTypeInfo();
    std::u16string written = prefixName != nullptr ? prefixName : u"";
    if (!written.empty()) written += u':';
    written += elemDecl.getBaseName();
    const void* parentRow = depth_ >= 2 ? levels_[depth_ - 2].slot : nullptr;
    counter_->Start(depth_ - 1, elemDecl, written, const_cast<void*>(parentRow), isEmpty, type);
}

// Those of the attributes `grammar` (a DTD) declares that it gives a value
// to when the element leaves them out; Xerces, validating against a schema,
// does not add them, but libxml2 does.
void ElementTrail::CountDtdDefaults(const XMLCh* prefixName, const xercesc::XMLElementDecl& elemDecl,
                                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList, XMLSize_t attrCount,
                                    std::size_t& attributes, std::size_t& namespaces) const {
    std::u16string name = prefixName != nullptr ? prefixName : u"";
    if (!name.empty()) name += u':';
    name += elemDecl.getBaseName();
    const xercesc::XMLElementDecl* declared = dtdDefaults_->getElemDecl(0, nullptr, name.c_str(), 0);
    if (declared == nullptr) return;
    xercesc::XMLAttDefList& defs = declared->getAttDefList();
    for (XMLSize_t i = 0; i < defs.getAttDefCount(); ++i) {
        const xercesc::XMLAttDef& def = defs.getAttDef(i);
        if (def.getDefaultType() != xercesc::XMLAttDef::Default && def.getDefaultType() != xercesc::XMLAttDef::Fixed)
            continue;
        const XMLCh* defName = def.getFullName();
        bool written = false;
        for (XMLSize_t j = 0; j < attrCount && !written; ++j)
            written = xercesc::XMLString::equals(attrList.elementAt(j)->getQName(), defName);
        if (written) continue;
        const bool declaration = xercesc::XMLString::equals(defName, u"xmlns") ||
                                 xercesc::XMLString::startsWith(defName, u"xmlns:");
        ++(declaration ? namespaces : attributes);
        // Past the limit already: the rest cannot bring it back.
        if (attributes > zv::messages::kMaxAttributes || namespacesInForce_ + namespaces > zv::messages::kMaxAttributes)
            return;
    }
}

void ElementTrail::endElement(const xercesc::XMLElementDecl& elemDecl, unsigned int, bool, const XMLCh*) {
    longValue_.Reset();
    if (depth_ > 0) namespacesInForce_ -= levels_[--depth_].namespaces;
    // A member of a substitution group may stand at its head's place too.
    if (depth_ > 0 && levels_[depth_ - 1].childCount >= kTrimFrom &&
        static_cast<const xercesc::SchemaElementDecl&>(elemDecl).getSubstitutionGroupElem() == nullptr)
        Trim(levels_[depth_ - 1]);
}

void ElementTrail::docCharacters(const XMLCh*, XMLSize_t, bool) {
    // The scanner has added the text to its buffer for the end tag's check
    // just before telling of it.
    longValue_.Added(Scanner(), depth_ > 0 ? levels_[depth_ - 1].decl : nullptr);
}

// The elements of `decl`'s content model that can repeat in place: each
// stands at exactly one place of the model, may occur there without bound
// (from at most one occurrence on), and no enclosing group is copied. Xerces
// builds its automaton from the places of the model (Glushkov), so after
// such an element it is always in the one state of that place, and another
// of it keeps it there. Null when the model has nothing of the kind or a
// part this cannot judge.
const std::vector<const xercesc::QName*>* ElementTrail::RepeatableIn(const xercesc::XMLElementDecl& decl) {
    auto& schemaDecl = const_cast<xercesc::SchemaElementDecl&>(static_cast<const xercesc::SchemaElementDecl&>(decl));
    xercesc::ComplexTypeInfo* type = schemaDecl.getComplexTypeInfo();
    if (type == nullptr) return nullptr;
    const auto known = repeatable_.find(type);
    if (known != repeatable_.end()) return known->second.empty() ? nullptr : &known->second;

    std::vector<const xercesc::QName*>& repeatable = repeatable_[type];
    if (dynamic_cast<const xercesc::DFAContentModel*>(type->getContentModel()) == nullptr) return nullptr;
    std::vector<LeafUse> leaves;
    if (!CollectLeaves(type->getContentSpec(), true, false, leaves)) return nullptr;
    auto same = [](const xercesc::QName* a, const xercesc::QName* b) {
        return a->getURI() == b->getURI() && xercesc::XMLString::equals(a->getLocalPart(), b->getLocalPart());
    };
    for (const LeafUse& leaf : leaves) {
        if (!leaf.repeatsInPlace) continue;
        int places = 0;
        for (const LeafUse& other : leaves) places += same(leaf.name, other.name) ? 1 : 0;
        if (places == 1) repeatable.push_back(leaf.name);
    }
    return repeatable.empty() ? nullptr : &repeatable;
}

// Xerces keeps every child of an open element for the content-model check
// at its end tag: for a document element with millions of rows, tens of
// megabytes a gigabyte. A child that repeats its predecessor where the
// model lets it repeat in place leaves the check's automaton in the same
// state, so the check takes the same path without it: it is dropped from
// the list as soon as it ends, and a run of rows costs two entries.
void ElementTrail::Trim(Level& parent) {
    const xercesc::ElemStack& stack = ScannerInside::Stack(Scanner());
    if (stack.isEmpty()) return;
    auto* row = const_cast<xercesc::ElemStack::StackElem*>(stack.topElement());
    const XMLSize_t count = row->fChildCount;
    if (count < kTrimFrom || row->fThisElement != parent.decl) return;
    if (!parent.trimChecked) {
        parent.trimChecked = true;
        parent.repeatable = parent.xsiType ? nullptr : RepeatableIn(*parent.decl);
    }
    if (parent.repeatable == nullptr) return;
    xercesc::QName* last = row->fChildren[count - 1];
    if (last != row->fChildren[count - 2]) return;
    if (last != parent.lastChecked) {
        parent.lastChecked = last;
        parent.lastRepeatable = false;
        for (const xercesc::QName* name : *parent.repeatable)
            if (name->getURI() == last->getURI() && xercesc::XMLString::equals(name->getLocalPart(), last->getLocalPart()))
                parent.lastRepeatable = true;
    }
    if (parent.lastRepeatable) row->fChildCount = count - 1;
}

}  // namespace mwxv
