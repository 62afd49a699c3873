#include "LibxmlAttributeLimit.h"

#include <libxml/xmlmemory.h>

#include "messages/AttributeLimit.h"

namespace zv::platform {

namespace {

using messages::kMaxAttributes;

// libxml2 keeps five pointers per attribute (name, prefix, namespace, value
// and its end) and one flag, two pointers per namespace declaration.
constexpr std::size_t kAttributeTable = 5 * kMaxAttributes;
constexpr std::size_t kNamespaceTable = 2 * kMaxAttributes;

thread_local AttributeLimit* tWatched = nullptr;
xmlReallocFunc gRealloc = nullptr;

void* LimitedRealloc(void* block, std::size_t size) {
    if (AttributeLimit* limit = tWatched; limit != nullptr && block != nullptr && limit->Refuses(block, size))
        return nullptr;
    return gRealloc(block, size);
}

// The name of the start tag the parser stands in: no '<' can come between
// it and the attribute being read (a value holds none, or the document has
// failed already), and the whole tag stays in the input until it is done.
std::string ElementAt(xmlParserCtxtPtr parser) {
    if (parser->input == nullptr || parser->input->base == nullptr || parser->input->cur == nullptr) return "";
    const xmlChar* begin = parser->input->base;
    const xmlChar* at = parser->input->cur;
    while (at > begin && at[-1] != '<') --at;
    if (at == begin) return "";
    const xmlChar* end = at;
    while (*end != 0 && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n' && *end != '/' && *end != '>')
        ++end;
    return std::string(reinterpret_cast<const char*>(at), static_cast<std::size_t>(end - at));
}

}  // namespace

AttributeLimit::AttributeLimit(xmlParserCtxtPtr parser) : parser_(parser) {
    // Tables exactly the limit's size: libxml2 grows them only to hold one
    // more than the limit, and that growth is refused. Without them (no
    // memory now) the growth past the limit is refused all the same, the
    // limit then being the next size libxml2 grows to.
    if (parser_->atts == nullptr) {
        auto* atts = static_cast<const xmlChar**>(xmlMalloc(kAttributeTable * sizeof(xmlChar*)));
        auto* allocs = static_cast<int*>(xmlMalloc(kMaxAttributes * sizeof(int)));
        if (atts != nullptr && allocs != nullptr) {
            parser_->atts = atts;
            parser_->attallocs = allocs;
            parser_->maxatts = static_cast<int>(kAttributeTable);
        } else {
            xmlFree(atts);
            xmlFree(allocs);
        }
    }
    if (parser_->nsTab == nullptr) {
        if (auto* table = static_cast<const xmlChar**>(xmlMalloc(kNamespaceTable * sizeof(xmlChar*)))) {
            parser_->nsTab = table;
            parser_->nsMax = static_cast<int>(kNamespaceTable);
            parser_->nsNr = 0;
        }
    }
}

bool AttributeLimit::Refuses(const void* block, std::size_t size) {
    AttributeOverflow::Kind kind;
    if (block == parser_->atts && size > kAttributeTable * sizeof(xmlChar*)) {
        kind = AttributeOverflow::Kind::Attributes;
    } else if (block == parser_->nsTab && size > kNamespaceTable * sizeof(xmlChar*)) {
        kind = AttributeOverflow::Kind::Namespaces;
    } else {
        return false;
    }
    if (!overflow_) {
        AttributeOverflow overflow;
        overflow.kind = kind;
        overflow.element = ElementAt(parser_);
        overflow.line = parser_->input != nullptr ? parser_->input->line : 0;
        overflow_ = std::move(overflow);
    }
    return true;
}

AttributeLimit::Watch::Watch(AttributeLimit& limit) : previous_(tWatched) { tWatched = &limit; }

AttributeLimit::Watch::~Watch() { tWatched = previous_; }

void InstallAttributeLimit() {
    xmlFreeFunc free = nullptr;
    xmlMallocFunc malloc = nullptr;
    xmlMallocFunc mallocAtomic = nullptr;
    xmlReallocFunc realloc = nullptr;
    xmlStrdupFunc strdup = nullptr;
    if (xmlGcMemGet(&free, &malloc, &mallocAtomic, &realloc, &strdup) != 0 || realloc == nullptr) return;
    if (realloc == &LimitedRealloc) return;
    gRealloc = realloc;
    xmlGcMemSetup(free, malloc, mallocAtomic, &LimitedRealloc, strdup);
}

}  // namespace zv::platform
