#include "SchemaIds.h"

#include <cstring>
#include <functional>
#include <unordered_set>

#include <libxml/hash.h>
#include <libxml/tree.h>
#include <libxml/xmlschemastypes.h>
#include <libxml/xmlversion.h>

namespace zv::xsd::detail {

namespace {

// The parts of a compiled schema that libxml2 keeps in structures of its
// own (xmlschemas.c), laid out as there: content models (particles and
// model groups), the attribute uses of a complex type, and the schema of
// each imported namespace. They have kept this layout from 2.7 on; for a
// release outside the range known here nothing is looked at (no ID counts).
#if LIBXML_VERSION >= 20900 && LIBXML_VERSION < 21500
constexpr bool kKnownLayout = true;
#else
constexpr bool kKnownLayout = false;
#endif

struct TreeItem {
    xmlSchemaTypeType type;
    xmlSchemaAnnotPtr annot;
    TreeItem* next;
    TreeItem* children;
};
// A particle: a tree item with its occurrence bounds.
struct Particle {
    TreeItem item;
    int minOccurs;
    int maxOccurs;
};
constexpr int kUnbounded = 1 << 30;  // libxml2's maxOccurs="unbounded"
struct ItemList {
    void** items;
    int nbItems;
    int sizeItems;
};
struct AttributeUse {
    xmlSchemaTypeType type;
    xmlSchemaAnnotPtr annot;
    AttributeUse* next;
    xmlSchemaAttributePtr attrDecl;
};
struct Import {
    int type;
    int flags;
    const xmlChar* schemaLocation;
    const xmlChar* origTargetNamespace;
    const xmlChar* targetNamespace;
    xmlDocPtr doc;
    void* relations;
    int located;
    int parsed;
    int imported;
    int preserveDoc;
    ItemList* globals;
    ItemList* locals;
    xmlSchemaPtr schema;
};

bool IsBlank(unsigned char c) { return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D; }

const xmlChar* const kNoNamespace = reinterpret_cast<const xmlChar*>("##");
const char* const kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";

bool SameNamespace(const xmlChar* a, const xmlChar* b) {
    if (a == nullptr || *a == 0) return b == nullptr || *b == 0;
    return b != nullptr && xmlStrEqual(a, b) != 0;
}

bool IsAnyType(const xmlSchemaType* type) {
    return type->type == XML_SCHEMA_TYPE_BASIC && type->builtInType == XML_SCHEMAS_ANYTYPE;
}

// libxml2's namespace test of a wildcard.
bool Allows(const xmlSchemaWildcard* wild, const xmlChar* ns) {
    if (ns != nullptr && *ns == 0) ns = nullptr;
    if (wild->any != 0) return true;
    if (wild->nsSet != nullptr) {
        for (const xmlSchemaWildcardNs* cur = wild->nsSet; cur != nullptr; cur = cur->next)
            if (xmlStrEqual(cur->value, ns) != 0) return true;
        return false;
    }
    return wild->negNsSet != nullptr && ns != nullptr && xmlStrEqual(wild->negNsSet->value, ns) == 0;
}

// Whether a complex type's content is a particle libxml2 checks children against.
const TreeItem* ParticleOf(const xmlSchemaType* type) {
    if (type->type != XML_SCHEMA_TYPE_COMPLEX) return nullptr;
    if (type->contentType != XML_SCHEMA_CONTENT_ELEMENTS && type->contentType != XML_SCHEMA_CONTENT_MIXED) return nullptr;
    const auto* particle = reinterpret_cast<const TreeItem*>(type->subtypes);
    return particle != nullptr && particle->type == XML_SCHEMA_TYPE_PARTICLE ? particle : nullptr;
}

// Whether an element particle of this declaration takes the element (ns,
// local) whose global declaration (if any) is `global`: by its name, or as
// a member of its substitution group.
bool ParticleTakes(const xmlSchemaElement* decl, const xmlSchemaElement* global, const xmlChar* ns, const xmlChar* local) {
    if (xmlStrEqual(decl->name, local) != 0 && SameNamespace(decl->targetNamespace, ns)) return true;
    if (global == nullptr || (decl->flags & XML_SCHEMAS_ELEM_GLOBAL) == 0) return false;
    int guard = 0;
    for (const xmlSchemaElement* head = global->refDecl; head != nullptr && guard < 256; head = head->refDecl, ++guard)
        if (head == decl) return true;
    return false;
}

// Calls `element` for each element declaration and `wildcard` for each
// wildcard of a content model, through its model groups.
void WalkModel(const TreeItem* particle, const std::function<void(const xmlSchemaElement*)>& element,
               const std::function<void(const xmlSchemaWildcard*)>& wildcard, int depth = 0) {
    for (; particle != nullptr && depth < 256; particle = particle->next) {
        if (particle->type != XML_SCHEMA_TYPE_PARTICLE) continue;
        const TreeItem* term = particle->children;
        if (term == nullptr) continue;
        switch (term->type) {
        case XML_SCHEMA_TYPE_ELEMENT:
            element(reinterpret_cast<const xmlSchemaElement*>(term));
            break;
        case XML_SCHEMA_TYPE_ANY:
            wildcard(reinterpret_cast<const xmlSchemaWildcard*>(term));
            break;
        case XML_SCHEMA_TYPE_GROUP:  // a group definition: its model group
            if (term->children != nullptr) WalkModel(term->children->children, element, wildcard, depth + 1);
            break;
        case XML_SCHEMA_TYPE_SEQUENCE:
        case XML_SCHEMA_TYPE_CHOICE:
        case XML_SCHEMA_TYPE_ALL:
            WalkModel(term->children, element, wildcard, depth + 1);
            break;
        default:
            break;
        }
    }
}

// The attribute uses of a complex type, inherited ones and those of its
// attribute groups included.
template <typename Each>
void EachAttributeUse(const xmlSchemaType* type, Each&& each) {
    const auto* list = static_cast<const ItemList*>(type->attrUses);
    if (list == nullptr || list->items == nullptr) return;
    for (int i = 0; i < list->nbItems; ++i) {
        const auto* use = static_cast<const AttributeUse*>(list->items[i]);
        if (use == nullptr || use->type != XML_SCHEMA_TYPE_ATTRIBUTE_USE || use->attrDecl == nullptr) continue;
        each(*use->attrDecl);
    }
}

bool IsIdAtomic(const xmlSchemaType* type) {
    for (int guard = 0; type != nullptr && guard < 256; ++guard) {
        if (type->type == XML_SCHEMA_TYPE_BASIC) return type->builtInType == XML_SCHEMAS_ID;
        if ((type->flags & (XML_SCHEMAS_TYPE_VARIETY_LIST | XML_SCHEMAS_TYPE_VARIETY_UNION)) != 0) return false;
        type = type->baseType;
    }
    return false;
}

}  // namespace

SchemaIds::IdKind SchemaIds::KindOf(const xmlSchemaType* type) {
    if (type == nullptr) return IdKind::None;
    if (type->type != XML_SCHEMA_TYPE_BASIC && (type->flags & XML_SCHEMAS_TYPE_VARIETY_LIST) != 0) {
        // A list's item type; a list derived by restriction shares its base's.
        const xmlSchemaType* list = type;
        for (int guard = 0; list != nullptr && list->subtypes == nullptr && guard < 256; ++guard) list = list->baseType;
        if (list == nullptr || list->type == XML_SCHEMA_TYPE_BASIC) return IdKind::None;
        return IsIdAtomic(list->subtypes) ? IdKind::List : IdKind::None;
    }
    // A union is left out: which member a value takes decides, and a
    // duplicate falls through to the next member in libxml2.
    return IsIdAtomic(type) ? IdKind::Atomic : IdKind::None;
}

SchemaIds::SchemaIds(xmlSchemaPtr schema) : schema_(schema) {
    if (kKnownLayout && schema_ != nullptr) FindAny();
}

const void* SchemaIds::Global(Slot slot, const xmlChar* ns, const xmlChar* local) const {
    if (!kKnownLayout || schema_ == nullptr || local == nullptr) return nullptr;
    if (ns != nullptr && *ns == 0) ns = nullptr;
    auto table = [slot](const xmlSchema* s) {
        return slot == Slot::Element ? s->elemDecl : slot == Slot::Type ? s->typeDecl : s->attrDecl;
    };
    if (SameNamespace(ns, schema_->targetNamespace)) {
        if (void* found = xmlHashLookup(table(schema_), local)) return found;
    }
    if (schema_->schemasImports == nullptr) return nullptr;
    const auto* import = static_cast<const Import*>(xmlHashLookup(schema_->schemasImports, ns != nullptr ? ns : kNoNamespace));
    // A bucket that does not hold the schema of its namespace is not what
    // this layout expects: nothing is looked up in it.
    if (import == nullptr || import->schema == nullptr || !SameNamespace(import->schema->targetNamespace, ns)) return nullptr;
    return xmlHashLookup(table(import->schema), local);
}

const xmlSchemaType* SchemaIds::RootType(const xmlChar* ns, const xmlChar* local) const {
    const auto* decl = static_cast<const xmlSchemaElement*>(Global(Slot::Element, ns, local));
    return decl != nullptr && decl->type == XML_SCHEMA_TYPE_ELEMENT ? decl->subtypes : nullptr;
}

const xmlSchemaType* SchemaIds::GlobalType(const xmlChar* ns, const xmlChar* local) const {
    if (ns != nullptr && xmlStrEqual(ns, reinterpret_cast<const xmlChar*>("http://www.w3.org/2001/XMLSchema")) != 0)
        return xmlSchemaGetPredefinedType(local, ns);
    return static_cast<const xmlSchemaType*>(Global(Slot::Type, ns, local));
}

const xmlSchemaType* SchemaIds::ChildType(const xmlSchemaType* parent, const xmlChar* ns, const xmlChar* local) {
    if (parent == nullptr) return nullptr;
    const Key key{parent, ns, local};
    const auto cached = children_.find(key);
    if (cached != children_.end()) return cached->second;

    const auto* global = static_cast<const xmlSchemaElement*>(Global(Slot::Element, ns, local));
    if (global != nullptr && global->type != XML_SCHEMA_TYPE_ELEMENT) global = nullptr;
    const xmlSchemaType* anyType = xmlSchemaGetBuiltInType(XML_SCHEMAS_ANYTYPE);
    const xmlSchemaType* found = nullptr;
    if (IsAnyType(parent)) {
        // libxml2 gives anyType's children their global declaration, else anyType.
        found = global != nullptr ? global->subtypes : anyType;
    } else if (const TreeItem* particle = ParticleOf(parent)) {
        bool doubt = false;
        bool named = false;       // a particle of this name, or one the global declaration substitutes
        const xmlSchemaType* byName = nullptr;
        bool wild = false;        // a wildcard takes the name
        const xmlSchemaType* byWildcard = nullptr;
        auto take = [&doubt](bool& seen, const xmlSchemaType*& slot, const xmlSchemaType* type) {
            if (seen && slot != type) doubt = true;
            seen = true;
            slot = type;
        };
        WalkModel(
            particle,
            [&](const xmlSchemaElement* decl) {
                if (xmlStrEqual(decl->name, local) != 0 && SameNamespace(decl->targetNamespace, ns))
                    take(named, byName, decl->subtypes);
                else if (ParticleTakes(decl, global, ns, local))
                    take(named, byName, global->subtypes);
            },
            [&](const xmlSchemaWildcard* w) {
                if (!Allows(w, ns)) return;
                const xmlSchemaType* type = nullptr;  // skip, or strict without a declaration: not validated
                if (w->processContents != XML_SCHEMAS_ANY_SKIP)
                    type = global != nullptr ? global->subtypes : w->processContents == XML_SCHEMAS_ANY_LAX ? anyType : nullptr;
                take(wild, byWildcard, type);
            });
        if (named && wild && byName != byWildcard) doubt = true;
        if (!doubt) found = named ? byName : wild ? byWildcard : nullptr;
    }
    children_.emplace(key, found);
    return found;
}

namespace {

// Whether libxml2 builds a group of these bounds (sequence or choice) into
// the parent's automaton without a counter that repeats of a particle inside
// could move: once (min 0 or 1), or unbounded with at most one required. A
// sequence so bounded has no counter at all; an unbounded choice counts its
// rounds from 0 without a bound (below libxml2's 2^30).
bool FreeBounds(const Particle* particle) {
    return particle->minOccurs <= 1 && (particle->maxOccurs == 1 || particle->maxOccurs == kUnbounded);
}

// The particle of `wild` among `particles` (a model group's), reached
// through groups of free bounds only, or null.
const Particle* ParticleOfWildcard(const TreeItem* particles, const xmlSchemaWildcard* wild, int depth = 0) {
    for (const TreeItem* p = particles; p != nullptr && depth < 256; p = p->next) {
        if (p->type != XML_SCHEMA_TYPE_PARTICLE || p->children == nullptr) continue;
        const auto* particle = reinterpret_cast<const Particle*>(p);
        const TreeItem* term = p->children;
        if (term == reinterpret_cast<const TreeItem*>(wild)) return particle;
        // A group reference's term is its definition, whose model group
        // takes the reference's bounds.
        const TreeItem* group = term->type == XML_SCHEMA_TYPE_GROUP ? term->children : term;
        if (group == nullptr || (group->type != XML_SCHEMA_TYPE_SEQUENCE && group->type != XML_SCHEMA_TYPE_CHOICE)) continue;
        if (!FreeBounds(particle)) continue;
        if (const Particle* found = ParticleOfWildcard(group->children, wild, depth + 1)) return found;
    }
    return nullptr;
}

}  // namespace

SchemaIds::Repeating SchemaIds::RepeatingWildcard(const xmlSchemaType* parent, const xmlChar* ns, const xmlChar* local) {
    if (parent == nullptr || !kKnownLayout) return {};
    const Key key{parent, ns, local};
    const auto cached = wildcards_.find(key);
    if (cached != wildcards_.end()) return cached->second;

    Repeating found;
    if (const TreeItem* top = ParticleOf(parent)) {
        const auto* global = static_cast<const xmlSchemaElement*>(Global(Slot::Element, ns, local));
        if (global != nullptr && global->type != XML_SCHEMA_TYPE_ELEMENT) global = nullptr;
        const xmlSchemaWildcard* taker = nullptr;
        int takers = 0;  // wildcards of the model that take the name
        bool named = false;
        WalkModel(
            top,
            [&](const xmlSchemaElement* decl) {
                if (ParticleTakes(decl, global, ns, local)) named = true;
            },
            [&](const xmlSchemaWildcard* w) {
                if (!Allows(w, ns)) return;
                ++takers;
                taker = w;
            });
        if (!named && takers == 1) {
            // The wildcard loops on itself: libxml2 gives it a counter from
            // minOccurs - 1 without a bound, which a repeat past that
            // minimum moves without changing what may follow; every group
            // around it is free of counters a repeat could move.
            const Particle* particle = ParticleOfWildcard(top, taker);
            if (particle != nullptr && particle->maxOccurs == kUnbounded)
                found = Repeating{taker, particle->minOccurs > 1 ? particle->minOccurs : 1};
        }
    }
    wildcards_.emplace(key, found);
    return found;
}

SchemaIds::IdKind SchemaIds::AttributeKind(const xmlSchemaType* type, const xmlChar* ns, const xmlChar* local) {
    if (type == nullptr) return IdKind::None;
    const Key key{type, ns, local};
    const auto cached = attributes_.find(key);
    if (cached != attributes_.end()) return cached->second;
    IdKind kind = IdKind::None;
    const xmlSchemaWildcard* wildcard = nullptr;
    if (IsAnyType(type)) {
        static const xmlSchemaWildcard laxAny = [] {
            xmlSchemaWildcard w;
            std::memset(&w, 0, sizeof w);
            w.any = 1;
            w.processContents = XML_SCHEMAS_ANY_LAX;
            return w;
        }();
        wildcard = &laxAny;
    } else if (type->type == XML_SCHEMA_TYPE_COMPLEX) {
        bool declared = false;
        EachAttributeUse(type, [&](const xmlSchemaAttribute& decl) {
            if (declared || xmlStrEqual(decl.name, local) == 0 || !SameNamespace(decl.targetNamespace, ns)) return;
            declared = true;
            kind = KindOf(decl.subtypes);
        });
        if (!declared) wildcard = type->attributeWildcard;
    }
    if (wildcard != nullptr && wildcard->processContents != XML_SCHEMAS_ANY_SKIP && Allows(wildcard, ns)) {
        const auto* decl = static_cast<const xmlSchemaAttribute*>(Global(Slot::Attribute, ns, local));
        if (decl != nullptr && decl->type == XML_SCHEMA_TYPE_ATTRIBUTE) kind = KindOf(decl->subtypes);
    }
    attributes_.emplace(key, kind);
    return kind;
}

// Goes through every type the schema can give an element (global ones, and
// the anonymous ones of its element declarations, local ones included) and
// every global attribute, for any attribute of an ID type.
void SchemaIds::FindAny() {
    std::vector<const xmlSchema*> schemas{schema_};
    if (schema_->schemasImports != nullptr) {
        xmlHashScan(
            schema_->schemasImports,
            [](void* payload, void* data, const xmlChar* key) {
                const auto* import = static_cast<const Import*>(payload);
                const xmlChar* ns = xmlStrEqual(key, kNoNamespace) != 0 ? nullptr : key;
                if (import == nullptr || import->schema == nullptr || !SameNamespace(import->schema->targetNamespace, ns)) return;
                static_cast<std::vector<const xmlSchema*>*>(data)->push_back(import->schema);
            },
            &schemas);
    }
    std::unordered_set<const void*> visited;
    std::vector<const xmlSchemaType*> types;
    auto addType = [&](const xmlSchemaType* type) {
        if (type != nullptr && visited.insert(type).second) types.push_back(type);
    };
    auto addElement = [&](const xmlSchemaElement* decl) {
        if (decl != nullptr && visited.insert(decl).second) addType(decl->subtypes);
    };
    for (const xmlSchema* s : schemas) {
        auto scan = [](void* payload, void* data, const xmlChar*) {
            (*static_cast<std::function<void(void*)>*>(data))(payload);
        };
        std::function<void(void*)> onType = [&](void* p) { addType(static_cast<const xmlSchemaType*>(p)); };
        std::function<void(void*)> onElement = [&](void* p) {
            const auto* decl = static_cast<const xmlSchemaElement*>(p);
            if (decl->type == XML_SCHEMA_TYPE_ELEMENT) addElement(decl);
        };
        std::function<void(void*)> onAttribute = [&](void* p) {
            const auto* decl = static_cast<const xmlSchemaAttribute*>(p);
            if (decl->type == XML_SCHEMA_TYPE_ATTRIBUTE && KindOf(decl->subtypes) != IdKind::None) any_ = true;
        };
        if (s->typeDecl != nullptr) xmlHashScan(s->typeDecl, scan, &onType);
        if (s->elemDecl != nullptr) xmlHashScan(s->elemDecl, scan, &onElement);
        if (s->attrDecl != nullptr) xmlHashScan(s->attrDecl, scan, &onAttribute);
    }
    while (!types.empty() && !any_) {
        const xmlSchemaType* type = types.back();
        types.pop_back();
        if (type->type != XML_SCHEMA_TYPE_COMPLEX) continue;
        EachAttributeUse(type, [&](const xmlSchemaAttribute& decl) {
            if (KindOf(decl.subtypes) != IdKind::None) any_ = true;
        });
        addType(type->baseType);
        WalkModel(ParticleOf(type), addElement, [](const xmlSchemaWildcard*) {});
    }
}

// ---------------------------------------------------------------------------

const xmlChar* DuplicateIds::NamespaceOf(const xmlChar* prefix, std::size_t length) const {
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
        const xmlChar* p = it->first;
        const std::size_t n = p != nullptr ? std::strlen(reinterpret_cast<const char*>(p)) : 0;
        if (n == length && (length == 0 || std::memcmp(p, prefix, length) == 0)) return it->second;
    }
    if (length == 3 && std::memcmp(prefix, "xml", 3) == 0) return XML_XML_NAMESPACE;
    return nullptr;
}

const xmlSchemaType* DuplicateIds::XsiType(const xmlChar* value, std::size_t length) const {
    std::size_t begin = 0;
    while (begin < length && IsBlank(value[begin])) ++begin;
    while (length > begin && IsBlank(value[length - 1])) --length;
    const std::string qname(reinterpret_cast<const char*>(value) + begin, length - begin);
    const std::size_t colon = qname.find(':');
    const std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
    if (local.empty()) return nullptr;
    const xmlChar* ns = NamespaceOf(value + begin, colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && ns == nullptr) return nullptr;  // the validator refuses it
    return ids_.GlobalType(ns, reinterpret_cast<const xmlChar*>(local.c_str()));
}

void DuplicateIds::Note(const std::string& value, const xmlChar* const* attribute, std::vector<Repeat>& repeats) {
    // Only a value of the ID's form: any other the validator refuses itself.
    if (xmlValidateNCName(reinterpret_cast<const xmlChar*>(value.c_str()), 0) != 0) return;
    if (seen_.insert(value).second) return;
    std::string written;
    if (attribute[1] != nullptr) written = std::string(reinterpret_cast<const char*>(attribute[1])) + ":";
    written += reinterpret_cast<const char*>(attribute[0]);
    repeats.push_back(Repeat{std::move(written), value});
}

void DuplicateIds::Start(const xmlChar* local, const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                         int attributeCount, const xmlChar** attributes, bool rejected, bool unexpected,
                         std::vector<Repeat>& repeats) {
    const std::size_t bound = bindings_.size();
    for (int i = 0; i < namespaceCount; ++i) bindings_.emplace_back(namespaces[2 * i], namespaces[2 * i + 1]);

    const xmlSchemaType* type = nullptr;
    if (levels_.empty()) {
        type = ids_.RootType(uri, local);
    } else {
        Level& parent = levels_.back();
        if (unexpected) parent.skipRest = true;
        else if (!parent.skipRest) type = ids_.ChildType(parent.type, uri, local);
    }
    if (rejected || unexpected) type = nullptr;
    if (type != nullptr) {
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar* const* a = attributes + 5 * i;
            if (a[2] != nullptr && xmlStrEqual(a[2], reinterpret_cast<const xmlChar*>(kXsiNamespace)) != 0 &&
                xmlStrEqual(a[0], reinterpret_cast<const xmlChar*>("type")) != 0) {
                type = XsiType(a[3], static_cast<std::size_t>(a[4] - a[3]));
                break;
            }
        }
    }
    levels_.push_back(Level{type, false, bound});
    if (type == nullptr) return;

    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar* const* a = attributes + 5 * i;
        if (a[2] != nullptr && xmlStrEqual(a[2], reinterpret_cast<const xmlChar*>(kXsiNamespace)) != 0) continue;
        const SchemaIds::IdKind kind = ids_.AttributeKind(type, a[2], a[0]);
        if (kind == SchemaIds::IdKind::None) continue;
        // An ID's value is taken with its blanks collapsed: a list's items
        // are each an ID, an atomic value is one.
        const char* at = reinterpret_cast<const char*>(a[3]);
        const char* const end = reinterpret_cast<const char*>(a[4]);
        std::vector<std::string> items;
        while (at < end) {
            while (at < end && IsBlank(static_cast<unsigned char>(*at))) ++at;
            const char* start = at;
            while (at < end && !IsBlank(static_cast<unsigned char>(*at))) ++at;
            if (at > start) items.emplace_back(start, at);
        }
        if (kind == SchemaIds::IdKind::Atomic && items.size() != 1) continue;  // not an NCName: refused anyway
        for (const std::string& item : items) Note(item, a, repeats);
    }
}

void DuplicateIds::End() {
    if (levels_.empty()) return;
    bindings_.resize(levels_.back().bindings);
    levels_.pop_back();
}

}  // namespace zv::xsd::detail
