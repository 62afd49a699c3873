/*
 * Decides, start tag by start tag, how much of an element libxml2's schema validator is shown, so
 * that long runs of wildcard rows do not fill its automaton. Start picks the hand-over from the
 * schema types followed in levels_; Before and After bracket the validator's own handling of the
 * tag, Started records how it went, and End closes the element. The calls must keep that order,
 * because levels_ and leftOut_ together mirror the open elements. When type tracking is lost or
 * the validator's context does not match, the element is handed on whole.
 */
#include "WildcardRows.h"

#include <atomic>

#include <libxml/schemasInternals.h>
#include <libxml/xmlschemastypes.h>
#include <libxml/xmlregexp.h>
#include <libxml/xmlversion.h>

namespace zv::xsd::detail {

namespace {

// The opening of libxml2's validation context and of its record of an open
// element (xmlschemas.c), laid out as in 2.9: the depth and the records of
// the open elements; an element's name and the type it is validated against. Nothing is left out on another
// release.
#if LIBXML_VERSION >= 20900 && LIBXML_VERSION < 21000
constexpr bool kKnownLayout = true;
#else
constexpr bool kKnownLayout = false;
#endif

// Only ever reached through libxml2's own pointers, never created here, so the record may end at
// the last field needed. The order and types of the fields fix the offset of typeDef and must not
// change.
struct NodeInfo {
    int nodeType;
    xmlNodePtr node;
    int nodeLine;
    const xmlChar* localName;
    const xmlChar* nsName;
    const xmlChar* value;
    xmlSchemaValPtr val;
    const xmlSchemaType* typeDef;
};

struct ValidationContext {
    int type;
    void* errCtxt;
    void (*error)();
    void (*warning)();
    void (*serror)();
    xmlSchemaPtr schema;
    xmlDocPtr doc;
    xmlParserInputBufferPtr input;
    xmlCharEncoding enc;
    xmlSAXHandlerPtr sax;
    xmlParserCtxtPtr parserCtxt;
    void* user_data;
    char* filename;
    int err;
    int nberrors;
    xmlNodePtr node;
    xmlNodePtr cur;
    xmlRegExecCtxtPtr regexp;
    xmlSchemaValPtr value;
    int valueWS;
    int options;
    xmlNodePtr validationRoot;
    void* pctxt;
    int xsiAssemble;
    int depth;
    NodeInfo** elemInfos;
    int sizeElemInfos;
    NodeInfo* inode;
};

std::atomic<bool> enabled{true};

const char* const kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";

// Which xsi: attributes the start tag has.
struct Xsi {
    bool any = false;
    bool type = false;
};
// SAX2 passes five pointers per attribute: local name, prefix, namespace URI, value start, value
// end. The second attribute thus has its name at index 5 and its URI at 7.
Xsi XsiAttributes(int attributeCount, const xmlChar** attributes) {
    Xsi xsi;
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar* uri = attributes[5 * i + 2];
        if (uri == nullptr || xmlStrEqual(uri, reinterpret_cast<const xmlChar*>(kXsiNamespace)) == 0) continue;
        xsi.any = true;
        if (xmlStrEqual(attributes[5 * i], reinterpret_cast<const xmlChar*>("type")) != 0) xsi.type = true;
    }
    return xsi;
}

}  // namespace

void WildcardRows::Enable(bool on) { enabled.store(on, std::memory_order_relaxed); }

WildcardRows::WildcardRows(SchemaIds& ids, xmlSchemaValidCtxtPtr validation) : ids_(ids), validation_(validation) {}

// Returns the address of the type field, not the type, so that Before can overwrite it in place.
// Null means the validator's state could not be matched, and callers then change nothing.
const xmlSchemaType** WildcardRows::ValidatorType(const xmlSchemaType* expected) const {
    if (!kKnownLayout || validation_ == nullptr) return nullptr;
    auto* context = reinterpret_cast<ValidationContext*>(validation_);
    const int depth = context->depth;
    if (depth < 0 || depth >= context->sizeElemInfos || context->elemInfos == nullptr) return nullptr;
    NodeInfo* parent = context->elemInfos[depth];
    // The validator's current element must be this parent, of the type
    // followed here.
    if (parent == nullptr || parent != context->inode || parent->typeDef != expected) return nullptr;
    return &parent->typeDef;
}

WildcardRows::Hand WildcardRows::Start(const xmlChar* local, const xmlChar* uri, int attributeCount,
                                       const xmlChar** attributes) {
    // Cleared first, so that Started never credits this element to the wildcard that took an
    // earlier one.
    taking_ = nullptr;
    // Inside a left-out row only the depth is counted: a row with one child goes 1, 2, and its two
    // end tags bring it back to 0.
    if (leftOut_ > 0) {
        ++leftOut_;
        return Hand::None;
    }
    const Xsi xsi = XsiAttributes(attributeCount, attributes);
    Hand hand = Hand::Whole;
    const xmlSchemaType* type = nullptr;
    if (levels_.empty()) {
        type = ids_.RootType(uri, local);
    } else {
        const Level& parent = levels_.back();
        if (!parent.skipRest && parent.type != nullptr) {
            type = ids_.ChildType(parent.type, uri, local);
            const SchemaIds::Repeating repeating = ids_.RepeatingWildcard(parent.type, uri, local);
            taking_ = repeating.wildcard;
            required_ = repeating.required;
            const xmlSchemaWildcard* wild = taking_;
            // With required_ at 3, Started counts the first three rows up to 3, so the fourth is
            // the first that may be treated differently.
            if (wild != nullptr && parent.last == wild && parent.taken >= required_ &&
                enabled.load(std::memory_order_relaxed) &&
                ValidatorType(parent.type) != nullptr) {
                // A skipped row never reaches libxml2's identity constraints
                // either: it stops at the wildcard before their evaluation,
                // and nothing inside it is looked at.
                if (wild->processContents == XML_SCHEMAS_ANY_SKIP) {
                    hand = Hand::None;
                } else if (ids_.GlobalElement(uri, local) ||
                           (wild->processContents == XML_SCHEMAS_ANY_LAX && !xsi.type)) {
                    hand = Hand::NoPush;
                }
            }
        }
    }
    // Under an xsi: attribute (xsi:type, xsi:nil) the type is not followed.
    if (xsi.any) type = nullptr;
    // No level is pushed and Started is not called, so the parent's last and taken stay as they
    // are and the next row qualifies as well.
    if (hand == Hand::None) {
        leftOut_ = 1;
        return hand;
    }
    levels_.push_back(Level{type, false, nullptr, 0});
    return hand;
}

void WildcardRows::Started(bool rejected, bool unexpected) {
    if (levels_.empty()) return;
    // With the type gone, Start finds no wildcard for the children, so they are handed on whole.
    if (rejected || unexpected) levels_.back().type = nullptr;
    if (levels_.size() < 2) return;
    Level& parent = levels_[levels_.size() - 2];
    if (unexpected) parent.skipRest = true;
    const xmlSchemaWildcard* took = unexpected ? nullptr : taking_;
    // The count stops at required_, so it cannot overflow however many rows come. Another
    // wildcard, or a child no single wildcard took, starts it again at 1.
    parent.taken = took != nullptr && took == parent.last ? parent.taken + (parent.taken < required_ ? 1 : 0) : 1;
    parent.last = took;
}

bool WildcardRows::End() {
    if (leftOut_ > 0) {
        --leftOut_;
        return false;
    }
    if (!levels_.empty()) levels_.pop_back();
    return true;
}

// An empty Swap makes After do nothing, so callers can run the pair for every hand. The parent is
// the second level from the end, as Start has already pushed the element itself.
WildcardRows::Swap WildcardRows::Before(Hand hand) {
    Swap swap;
    if (hand != Hand::NoPush || levels_.size() < 2) return swap;
    const xmlSchemaType** slot = ValidatorType(levels_[levels_.size() - 2].type);
    if (slot == nullptr) return swap;
    swap.slot = slot;
    swap.was = *slot;
    *slot = xmlSchemaGetBuiltInType(XML_SCHEMAS_ANYTYPE);
    return swap;
}

}  // namespace zv::xsd::detail
