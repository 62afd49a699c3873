#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <libxml/schemasInternals.h>
#include <libxml/xmlschemas.h>

namespace zv::xsd::detail {

// Which attributes of a document are of type xs:ID (or derived from it),
// found from the compiled schema as libxml2's validator finds an element's
// declaration: the document element by its global declaration, a child by
// the parent's content model (an element particle of its name, a member of
// a substitution group, a wildcard), xsi:type over the declared type.
// libxml2's streaming validator checks an ID's form but never that it is
// unique in the document, which only its tree mode does; this lets the pass
// do it without a tree.
//
// Where the schema leaves any doubt (two particles of one name with
// different types, a name both a particle and a wildcard can take, a
// union), the element or attribute counts as unknown: a value is only ever
// called a duplicate when both of its places are surely IDs.
class SchemaIds {
public:
    explicit SchemaIds(xmlSchemaPtr schema);

    // False when no attribute anywhere in the schema is of an ID type: the
    // pass then needs none of this.
    bool Any() const { return any_; }

    // The type an element is validated against; null: unknown, or not
    // validated (skipped by a wildcard, not expected there).
    const xmlSchemaType* RootType(const xmlChar* ns, const xmlChar* local) const;
    const xmlSchemaType* ChildType(const xmlSchemaType* parent, const xmlChar* ns, const xmlChar* local);
    // The type named by an xsi:type value, resolved to (ns, local).
    const xmlSchemaType* GlobalType(const xmlChar* ns, const xmlChar* local) const;

    // The wildcard that alone takes a child of this name under an element of
    // `parent`, when repeating it leaves the parent's content model where it
    // was once it has taken `required` children in a row: the wildcard is
    // unbounded (its own counter, from its minOccurs less one without a
    // bound, stops mattering once that minimum is met), no element particle
    // or other wildcard of the model takes the name, and every sequence or
    // choice around it (nested, a group reference, a derived type's base)
    // occurs at most once or is unbounded, never more than once required,
    // so libxml2 gives none of them a counter a repeat could move. A null
    // wildcard otherwise.
    struct Repeating {
        const xmlSchemaWildcard* wildcard = nullptr;
        int required = 1;  // rows it takes before a repeat moves nothing
    };
    Repeating RepeatingWildcard(const xmlSchemaType* parent, const xmlChar* ns, const xmlChar* local);
    // Whether the schema (or one it imports) declares this element globally.
    bool GlobalElement(const xmlChar* ns, const xmlChar* local) const { return Global(Slot::Element, ns, local) != nullptr; }

    enum class IdKind : unsigned char { None, Atomic, List };
    // What the attribute is on an element of `type`.
    IdKind AttributeKind(const xmlSchemaType* type, const xmlChar* ns, const xmlChar* local);

    static IdKind KindOf(const xmlSchemaType* type);

private:
    enum class Slot { Element, Type, Attribute };
    const void* Global(Slot slot, const xmlChar* ns, const xmlChar* local) const;
    void FindAny();

    struct Key {
        const void* type;
        const xmlChar* ns;
        const xmlChar* local;
        bool operator==(const Key& o) const { return type == o.type && ns == o.ns && local == o.local; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            const auto a = reinterpret_cast<std::uintptr_t>(k.type);
            const auto b = reinterpret_cast<std::uintptr_t>(k.ns);
            const auto c = reinterpret_cast<std::uintptr_t>(k.local);
            return static_cast<std::size_t>((a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ (c >> 3));
        }
    };

    xmlSchemaPtr schema_;
    bool any_ = false;
    // Answers for the names met, by the parser's dictionary strings (alive
    // for the pass): as many as the schema has types times the names a
    // document uses, whatever its size.
    std::unordered_map<Key, const xmlSchemaType*, KeyHash> children_;
    std::unordered_map<Key, IdKind, KeyHash> attributes_;
    std::unordered_map<Key, Repeating, KeyHash> wildcards_;
};

// The IDs of one document, checked along the validator's pass: each open
// element's type and the namespaces in scope (for xsi:type), and every ID
// value seen so far. Nothing is kept per element once it has ended.
class DuplicateIds {
public:
    explicit DuplicateIds(SchemaIds& ids) : ids_(ids) {}

    // An attribute whose value repeats an ID seen before.
    struct Repeat {
        std::string attribute;  // as the document writes it
        std::string value;
    };

    // After the validator has taken the element's start tag. `rejected`:
    // the validator refused the element itself (not one of its attributes),
    // so it checks nothing inside it; `unexpected`: it was not expected
    // there, so the validator checks none of the parent's content after it.
    // Fills `repeats` in the order of the attributes.
    void Start(const xmlChar* local, const xmlChar* uri, int namespaceCount, const xmlChar** namespaces, int attributeCount,
               const xmlChar** attributes, bool rejected, bool unexpected, std::vector<Repeat>& repeats);
    void End();

private:
    struct Level {
        const xmlSchemaType* type;  // null: not validated
        bool skipRest;              // a child was not expected: the rest is not validated
        std::size_t bindings;       // namespace declarations made here
    };
    const xmlChar* NamespaceOf(const xmlChar* prefix, std::size_t length) const;
    const xmlSchemaType* XsiType(const xmlChar* value, std::size_t length) const;
    void Note(const std::string& value, const xmlChar* const* attribute, std::vector<Repeat>& repeats);

    SchemaIds& ids_;
    std::vector<Level> levels_;
    std::vector<std::pair<const xmlChar*, const xmlChar*>> bindings_;  // prefix, URI
    std::unordered_set<std::string> seen_;
};

}  // namespace zv::xsd::detail
