#include "LibxmlAttributeLimit.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include <libxml/valid.h>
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

// Only a table grown past the limit is refused: libxml2's other growth, the
// most of it, is smaller and needs no look at the thread's parser (a call
// of its own under MinGW's emulated thread-local storage).
constexpr std::size_t kSmallestRefused = std::min(kAttributeTable, kNamespaceTable) * sizeof(xmlChar*);

void* LimitedRealloc(void* block, std::size_t size) {
    if (size > kSmallestRefused && block != nullptr) {
        if (AttributeLimit* limit = tWatched; limit != nullptr && limit->Refuses(block, size)) return nullptr;
    }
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

bool IsBlank(xmlChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const xmlChar* SkipBlanks(const xmlChar* at) {
    while (IsBlank(*at)) ++at;
    return at;
}

// Past the first `end` from `at`, or at the text's end.
const xmlChar* Past(const xmlChar* at, const char* end) {
    const char* found = std::strstr(reinterpret_cast<const char*>(at), end);
    return found == nullptr ? at + std::strlen(reinterpret_cast<const char*>(at))
                            : reinterpret_cast<const xmlChar*>(found) + std::strlen(end);
}

bool StartsWith(const xmlChar* at, const char* text) {
    return std::strncmp(reinterpret_cast<const char*>(at), text, std::strlen(text)) == 0;
}

struct TagOverflow {
    AttributeOverflow::Kind kind;
    std::string element;
};

bool IsDeclaration(std::string_view name) { return name == "xmlns" || name.substr(0, 6) == "xmlns:"; }

// The first start tag of `text` (an entity's replacement text) past the
// limit, counting as libxml2 does: attributes apart from namespace
// declarations, with those `dtd` gives defaults to that the tag leaves out;
// declarations in force, `inForce` of them outside the text. Markup it
// cannot read ends the count: the parser refuses it anyway.
std::optional<TagOverflow> FirstOverflow(const xmlChar* text, std::size_t inForce, xmlDtdPtr dtd) {
    std::vector<std::size_t> declared;  // by the elements open in the text
    const xmlChar* at = text;
    while (*at != 0) {
        if (*at != '<') {
            ++at;
        } else if (StartsWith(at, "<!--")) {
            at = Past(at + 4, "-->");
        } else if (StartsWith(at, "<![CDATA[")) {
            at = Past(at + 9, "]]>");
        } else if (StartsWith(at, "<?")) {
            at = Past(at + 2, "?>");
        } else if (StartsWith(at, "</")) {
            if (!declared.empty()) {
                inForce -= declared.back();
                declared.pop_back();
            }
            at = Past(at + 2, ">");
        } else if (at[1] == '!') {
            at = Past(at + 2, ">");
        } else {
            const xmlChar* name = ++at;
            while (*at != 0 && !IsBlank(*at) && *at != '/' && *at != '>') ++at;
            const std::string element(reinterpret_cast<const char*>(name), static_cast<std::size_t>(at - name));
            std::size_t attributes = 0;
            std::size_t namespaces = 0;
            std::vector<std::string_view> written;
            auto over = [&]() -> std::optional<TagOverflow> {
                if (attributes > kMaxAttributes) return TagOverflow{AttributeOverflow::Kind::Attributes, element};
                if (inForce + namespaces > kMaxAttributes)
                    return TagOverflow{AttributeOverflow::Kind::Namespaces, element};
                return std::nullopt;
            };
            for (;;) {
                at = SkipBlanks(at);
                if (*at == 0) return std::nullopt;
                if (*at == '>' || (at[0] == '/' && at[1] == '>')) break;
                const xmlChar* attribute = at;
                while (*at != 0 && !IsBlank(*at) && *at != '=' && *at != '>' && *at != '/') ++at;
                const std::size_t length = static_cast<std::size_t>(at - attribute);
                at = SkipBlanks(at);
                if (*at != '=') return std::nullopt;
                at = SkipBlanks(at + 1);
                const xmlChar quote = *at;
                if (quote != '"' && quote != '\'') return std::nullopt;
                while (*++at != 0 && *at != quote) {
                }
                if (*at == 0) return std::nullopt;
                ++at;
                written.emplace_back(reinterpret_cast<const char*>(attribute), length);
                ++(IsDeclaration(written.back()) ? namespaces : attributes);
                if (auto found = over()) return found;
            }
            const xmlElement* decl =
                dtd != nullptr ? xmlGetDtdElementDesc(dtd, reinterpret_cast<const xmlChar*>(element.c_str())) : nullptr;
            for (const xmlAttribute* def = decl != nullptr ? decl->attributes : nullptr; def != nullptr;
                 def = def->nexth) {
                if (def->defaultValue == nullptr || def->def == XML_ATTRIBUTE_REQUIRED || def->def == XML_ATTRIBUTE_IMPLIED)
                    continue;
                std::string defaulted =
                    def->prefix != nullptr ? std::string(reinterpret_cast<const char*>(def->prefix)) + ":" : "";
                defaulted += reinterpret_cast<const char*>(def->name);
                if (std::find(written.begin(), written.end(), defaulted) != written.end()) continue;
                ++(IsDeclaration(defaulted) ? namespaces : attributes);
                if (auto found = over()) return found;
            }
            if (*at == '>') {
                declared.push_back(namespaces);
                inForce += namespaces;
            }
            at = Past(at, ">");
        }
    }
    return std::nullopt;
}

}  // namespace

std::string ReasonFor(const AttributeOverflow& overflow) {
    switch (overflow.kind) {
    case AttributeOverflow::Kind::Attributes: return messages::TooManyAttributesReason(overflow.element);
    case AttributeOverflow::Kind::Namespaces: return messages::TooManyNamespacesReason(overflow.element);
    case AttributeOverflow::Kind::Defaults: break;
    }
    return messages::TooManyDefaultsReason(overflow.element);
}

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
    Record(kind, ElementAt(parser_));
    return true;
}

bool AttributeLimit::RefusesDeclaration(const xmlChar* element, int def, const xmlChar* defaultValue) {
    // What libxml2 adds to its defaults of the element (every declaration,
    // a repeated one too).
    if (element == nullptr || defaultValue == nullptr || def == XML_ATTRIBUTE_IMPLIED || def == XML_ATTRIBUTE_REQUIRED)
        return false;
    const std::string name = reinterpret_cast<const char*>(element);
    if (++defaults_[name] <= messages::kMaxDefaultedAttributes) return false;
    Record(AttributeOverflow::Kind::Defaults, name);
    return true;
}

bool AttributeLimit::RefusesEntity(xmlParserCtxtPtr at, const xmlEntity& entity) {
    if (entity.etype != XML_INTERNAL_GENERAL_ENTITY || entity.content == nullptr) return false;
    if (std::strchr(reinterpret_cast<const char*>(entity.content), '<') == nullptr) return false;
    const std::size_t inForce = at != nullptr && at->nsNr > 0 ? static_cast<std::size_t>(at->nsNr) / 2 : 0;
    xmlDtdPtr dtd = parser_->myDoc != nullptr ? parser_->myDoc->intSubset : nullptr;
    const std::optional<TagOverflow> found = FirstOverflow(entity.content, inForce, dtd);
    if (!found) return false;
    Record(found->kind, found->element);
    return true;
}

void AttributeLimit::Record(AttributeOverflow::Kind kind, std::string element) {
    if (overflow_) return;
    AttributeOverflow overflow;
    overflow.kind = kind;
    overflow.element = std::move(element);
    // The document's line: an entity's text counts lines of its own.
    const xmlParserInputPtr input = parser_->inputNr > 1 ? parser_->inputTab[0] : parser_->input;
    overflow.line = input != nullptr ? input->line : 0;
    overflow_ = std::move(overflow);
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
