/*
 * Decides whether the large maxOccurs bounds that one grammar pool holds as unbounded can be
 * counted separately, and builds the tables for that counting. Match pairs the relaxed pool with
 * the original by namespace and type name, compares the two content trees, and has FindRelaxed
 * collect the particles whose bound was lifted. Matcher then checks that each can be recognised by
 * element name, and PositionBuilder lays out one iteration of a counted group as positions with
 * their followers. The answer is all or nothing: one particle that cannot be counted makes Match
 * return nullopt for the whole schema.
 */
#include "CountedParticles.h"

#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/util/RefHashTableOf.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/common/ContentSpecNode.hpp>
#include <xercesc/validators/common/Grammar.hpp>
#include <xercesc/validators/schema/SchemaElementDecl.hpp>
#include <xercesc/validators/schema/SchemaGrammar.hpp>
#include <xercesc/validators/schema/SchemaSymbols.hpp>
#include <xercesc/validators/schema/XercesGroupInfo.hpp>

#include <map>
#include <set>
#include <utility>

#include "OccursRelaxer.h"

namespace mwxv {

namespace {

using xercesc::ContentSpecNode;
using Name = std::pair<unsigned int, std::u16string>;  // namespace id, local name

// Limits the positions of one counted group, and the copies Repeat makes of one particle. A
// three-element sequence with maxOccurs 2000 inside the group would need 6000 positions, so the
// build stops and the match fails.
constexpr std::size_t kMaxPositions = 4096;

// The low four bits give the kind, so the lax and skip variants of a wildcard are recognised too.
bool IsWildcard(int type) {
    const int kind = type & 0x0f;
    return kind == ContentSpecNode::Any || kind == ContentSpecNode::Any_Other || kind == ContentSpecNode::Any_NS;
}
bool IsSequence(int type) { return type != ContentSpecNode::Any_NS_Choice && (type & 0x0f) == ContentSpecNode::Sequence; }
// Any_NS_Choice shares these low bits, so Once has to rule it out itself.
bool IsChoice(int type) { return (type & 0x0f) == ContentSpecNode::Choice; }
bool IsUnary(int type) {
    return type == ContentSpecNode::ZeroOrOne || type == ContentSpecNode::ZeroOrMore || type == ContentSpecNode::OneOrMore;
}

// Namespace ids are comparable only within one pool. Matcher takes both the heads and the leaves
// from the relaxed pool.
Name NameOf(const xercesc::QName* name) { return Name(name->getURI(), name->getLocalPart()); }

// Both trees came from the same schema text, bounds apart.
bool SameShape(const ContentSpecNode* a, const ContentSpecNode* b) {
    if (a == nullptr || b == nullptr) return a == b;
    if (a->getType() != b->getType()) return false;
    if ((a->getElement() == nullptr) != (b->getElement() == nullptr)) return false;
    // Only local names are compared, because each pool numbers its namespaces on its own.
    if (a->getElement() != nullptr &&
        !xercesc::XMLString::equals(a->getElement()->getLocalPart(), b->getElement()->getLocalPart()))
        return false;
    // Only maxOccurs may differ: 2..5000 pairs with 2..unbounded, but not with 1..unbounded.
    if (a->getMinOccurs() != b->getMinOccurs()) return false;
    return SameShape(a->getFirst(), b->getFirst()) && SameShape(a->getSecond(), b->getSecond());
}

// A particle of the relaxed tree together with the maxOccurs it has in the original one.
struct Relaxed {
    const ContentSpecNode* node;
    std::uint64_t bound;
};

// Finds the particles given to Xerces as unbounded; false when one of them
// repeats with an enclosing group (its count would belong to each of the
// group's iterations).
bool FindRelaxed(const ContentSpecNode* relaxed, const ContentSpecNode* original, bool alone,
                 std::vector<Relaxed>& found) {
    // Testing one side is enough only because SameShape has already accepted both trees; without
    // that, original could be null below.
    if (relaxed == nullptr) return true;
    const int max = original->getMaxOccurs();
    const bool here = relaxed->getMaxOccurs() == -1 && max > kLargeOccurs;
    if (here) {
        if (!alone) return false;
        found.push_back(Relaxed{relaxed, static_cast<std::uint64_t>(max)});
    }
    // Below a relaxed particle, or one that may occur more than once, nothing further may be
    // relaxed. A relaxed element in a group with maxOccurs 3 arrives here with alone false and
    // fails the match; an unbounded group (-1) is caught by max >= 0.
    const bool inner = alone && !here && max >= 0 && max <= 1;
    return FindRelaxed(relaxed->getFirst(), original->getFirst(), inner, found) &&
           FindRelaxed(relaxed->getSecond(), original->getSecond(), inner, found);
}

// Collects the element leaves from left to right. The wildcard flag is only ever raised, so the
// caller must start it as false.
void Leaves(const ContentSpecNode* node, std::vector<const ContentSpecNode*>& leaves, bool& wildcard) {
    if (node == nullptr) return;
    if (IsWildcard(node->getType())) wildcard = true;
    if (node->getType() == ContentSpecNode::Leaf && node->getElement() != nullptr) leaves.push_back(node);
    Leaves(node->getFirst(), leaves, wildcard);
    Leaves(node->getSecond(), leaves, wildcard);
}

// Glushkov positions of one iteration of a group.
class PositionBuilder {
public:
    explicit PositionBuilder(GroupPositions& positions) : g_(positions) {}

    // The default value is the empty match: nullable and without positions, so joining it to
    // another fragment changes nothing.
    struct Fragment {
        bool nullable = true;
        std::vector<int> first, last;
    };

    // Once false it stays false and the fragments returned mean nothing, so the caller must test
    // it before using them.
    bool ok = true;

    // Builds a single occurrence and ignores the node's own bounds, which Particle applies for
    // children. Model starts here for that reason: the relaxed group's own repetition is what gets
    // counted, so it must not become a loop in the positions.
    Fragment Once(const ContentSpecNode* node) {
        if (!ok || node == nullptr) return Fragment{};
        const int type = node->getType();
        if (type == ContentSpecNode::Leaf && node->getElement() != nullptr) {
            if (g_.name.size() >= kMaxPositions) {
                ok = false;
                return Fragment{};
            }
            // Every visit to a leaf makes a new position, so an element unrolled three times has
            // three. The name and follow tables grow together and share this index.
            const int p = static_cast<int>(g_.name.size());
            g_.name.push_back(node->getElement());
            g_.follow.emplace_back();
            return Fragment{false, {p}, {p}};
        }
        // C++ leaves the evaluation order of these two arguments open, so position numbers need
        // not follow the schema's order; first, last and follow carry it.
        if (IsSequence(type)) return Concat(Particle(node->getFirst()), Particle(node->getSecond()));
        if (IsChoice(type) && type != ContentSpecNode::Any_NS_Choice) {
            Fragment a = Particle(node->getFirst());
            const Fragment b = Particle(node->getSecond());
            // A missing second branch comes back as a nullable fragment, and merging it would make
            // the whole choice optional.
            if (node->getSecond() == nullptr) return a;
            a.nullable = a.nullable || b.nullable;
            a.first.insert(a.first.end(), b.first.begin(), b.first.end());
            a.last.insert(a.last.end(), b.last.begin(), b.last.end());
            return a;
        }
        if (IsUnary(type)) {
            const int min = type == ContentSpecNode::OneOrMore ? 1 : 0;
            const int max = type == ContentSpecNode::ZeroOrOne ? 1 : -1;
            return Repeat(node->getFirst(), min, max);
        }
        // Other node types, an all group for instance, have no position form here and fail the
        // build.
        ok = false;
        return Fragment{};
    }

private:
    Fragment Particle(const ContentSpecNode* node) {
        if (node == nullptr) return Fragment{};
        return Repeat(node, node->getMinOccurs(), node->getMaxOccurs());
    }

    Fragment Repeat(const ContentSpecNode* node, int min, int max) {
        if (min == 1 && max == 1) return Once(node);
        if (max == 0) return Fragment{};
        // A bounded particle is unrolled max times; an unbounded one min times, but at least once,
        // with its last copy looping. So 2..4 gives four copies, the last two optional, and
        // 2..unbounded gives two.
        const int copies = max < 0 ? (min > 1 ? min : 1) : max;
        if (min < 0 || static_cast<std::size_t>(copies) > kMaxPositions) {
            ok = false;
            return Fragment{};
        }
        Fragment all;
        for (int i = 0; i < copies && ok; ++i) {
            Fragment copy = Once(node);
            if (max < 0 && i == copies - 1)
                for (int l : copy.last) g_.follow[l].insert(g_.follow[l].end(), copy.first.begin(), copy.first.end());
            // Optional copies let an earlier one end the run. An element with bounds 1..3 gets
            // positions 0, 1 and 2: first is {0}, last holds all three, and 0 may be followed by 1
            // or 2.
            if (i >= min) copy.nullable = true;
            all = i == 0 ? copy : Concat(all, copy);
        }
        return all;
    }

    Fragment Concat(Fragment a, const Fragment& b) {
        for (int l : a.last) g_.follow[l].insert(g_.follow[l].end(), b.first.begin(), b.first.end());
        Fragment c;
        c.nullable = a.nullable && b.nullable;
        c.first = a.first;
        // A nullable part lets its neighbour show through: for an optional a followed by b, first
        // holds both and last only b.
        if (a.nullable) c.first.insert(c.first.end(), b.first.begin(), b.first.end());
        c.last = b.last;
        if (b.nullable) c.last.insert(c.last.end(), a.last.begin(), a.last.end());
        return c;
    }

    GroupPositions& g_;
};

class Matcher {
public:
    explicit Matcher(xercesc::XMLGrammarPool& relaxed) {
        auto grammars = relaxed.getGrammarEnumerator();
        while (grammars.hasMoreElements()) {
            xercesc::Grammar& grammar = grammars.nextElement();
            if (grammar.getGrammarType() != xercesc::Grammar::SchemaGrammarType) continue;
            auto& schema = static_cast<xercesc::SchemaGrammar&>(grammar);
            auto declarations = schema.getElemEnumerator();
            while (declarations.hasMoreElements()) {
                const xercesc::SchemaElementDecl& declaration = declarations.nextElement();
                int guard = 0;
                // Climbs the whole chain, since a member of a member can stand for the topmost
                // head too. The guard ends the climb after 64 steps even if the chain were
                // circular.
                for (const xercesc::SchemaElementDecl* head = declaration.getSubstitutionGroupElem();
                     head != nullptr && guard < 64; head = head->getSubstitutionGroupElem(), ++guard)
                    heads_.insert(NameOf(head->getElementName()));
            }
        }
    }

    // The counted particles of one content model; false when one cannot be counted.
    bool Model(const ContentSpecNode* root, const std::vector<Relaxed>& relaxed, CountedModel& model) {
        std::vector<const ContentSpecNode*> leaves;
        bool wildcard = false;
        Leaves(root, leaves, wildcard);
        // A wildcard might accept an element with a counted name, which could not be told from the
        // particle's own.
        if (wildcard) return false;
        for (const Relaxed& particle : relaxed) {
            CountedParticle counted;
            counted.bound = particle.bound;
            std::vector<const ContentSpecNode*> inside;
            bool unused = false;
            Leaves(particle.node, inside, unused);
            std::set<Name> names;
            for (const ContentSpecNode* leaf : inside) {
                // A group's element that other elements may stand for is not
                // followed by name.
                if (particle.node->getType() != ContentSpecNode::Leaf && heads_.count(NameOf(leaf->getElement())))
                    return false;
                if (names.insert(NameOf(leaf->getElement())).second) counted.names.push_back(leaf->getElement());
            }
            for (const ContentSpecNode* leaf : leaves) {
                bool mine = false;
                for (const ContentSpecNode* own : inside) mine = mine || own == leaf;
                // Nodes are compared, not names: in a sequence of a counted a, then b, then
                // another a, the last a is a different node with the same name, so an a in the
                // document could belong to either.
                if (!mine && names.count(NameOf(leaf->getElement()))) return false;
            }
            if (particle.node->getType() != ContentSpecNode::Leaf) {
                counted.group = true;
                PositionBuilder builder(counted.positions);
                const PositionBuilder::Fragment body = builder.Once(particle.node);
                // A group without any element leaves nothing to count.
                if (!builder.ok || counted.positions.name.empty()) return false;
                counted.positions.first = body.first;
                // The list of final positions becomes one flag per position, so it can be looked
                // up by index.
                counted.positions.last.assign(counted.positions.name.size(), false);
                for (int l : body.last) counted.positions.last[static_cast<std::size_t>(l)] = true;
            } else if (heads_.count(NameOf(particle.node->getElement()))) {
                // Members of its substitution group count as the element;
                // none of them may stand in the model on its own.
                for (const ContentSpecNode* leaf : leaves)
                    if (leaf != particle.node && heads_.count(NameOf(leaf->getElement()))) return false;
            }
            model.particles.push_back(std::move(counted));
        }
        return true;
    }

private:
    std::set<Name> heads_;
};

// The map points into the pool, which must outlive it.
std::map<std::u16string, xercesc::SchemaGrammar*> ByNamespace(xercesc::XMLGrammarPool& pool) {
    std::map<std::u16string, xercesc::SchemaGrammar*> grammars;
    auto all = pool.getGrammarEnumerator();
    while (all.hasMoreElements()) {
        xercesc::Grammar& grammar = all.nextElement();
        if (grammar.getGrammarType() != xercesc::Grammar::SchemaGrammarType) continue;
        const XMLCh* target = grammar.getTargetNamespace();
        grammars[target != nullptr ? target : u""] = &static_cast<xercesc::SchemaGrammar&>(grammar);
    }
    return grammars;
}

}  // namespace

// A result without models means that nothing was relaxed, which differs from nullopt, where
// counting is impossible.
std::optional<CountedParticles> CountedParticles::Match(xercesc::XMLGrammarPool& relaxed,
                                                        xercesc::XMLGrammarPool& original) {
    CountedParticles result;
    Matcher matcher(relaxed);
    const auto originals = ByNamespace(original);
    std::set<const xercesc::ComplexTypeInfo*> holding;  // types with a relaxed particle
    for (const auto& entry : ByNamespace(relaxed)) {
        const auto other = originals.find(entry.first);
        if (other == originals.end()) return std::nullopt;
        xercesc::RefHashTableOf<xercesc::ComplexTypeInfo>* types = entry.second->getComplexTypeRegistry();
        xercesc::RefHashTableOf<xercesc::ComplexTypeInfo>* otherTypes = other->second->getComplexTypeRegistry();
        if (types == nullptr) continue;
        // False keeps the enumerator from adopting the registry, which belongs to the grammar.
        xercesc::RefHashTableOfEnumerator<xercesc::ComplexTypeInfo> each(types, false);
        while (each.hasMoreElements()) {
            const XMLCh* key = static_cast<const XMLCh*>(each.nextElementKey());
            xercesc::ComplexTypeInfo* type = types->get(key);
            xercesc::ComplexTypeInfo* same = otherTypes != nullptr ? otherTypes->get(key) : nullptr;
            if (type == nullptr || same == nullptr) return std::nullopt;
            const ContentSpecNode* spec = type->getContentSpec();
            if (!SameShape(spec, same->getContentSpec())) return std::nullopt;
            std::vector<Relaxed> found;
            if (!FindRelaxed(spec, same->getContentSpec(), true, found)) return std::nullopt;
            // Types without a relaxed particle skip Matcher, so its limits, such as the ban on
            // wildcards, do not touch them.
            if (found.empty()) continue;
            holding.insert(type);
            CountedModel model;
            if (!matcher.Model(spec, found, model)) return std::nullopt;
            // The key is the relaxed pool's own type object, not the original's.
            result.models_.emplace(type, std::move(model));
        }
    }
    // A redefined group is checked against its original by its bounds too.
    for (const auto& entry : ByNamespace(relaxed)) {
        xercesc::RefHashTableOf<xercesc::XercesGroupInfo>* groups = entry.second->getGroupInfoRegistry();
        // With nothing relaxed the bounds are intact, so redefined groups are no obstacle.
        if (groups == nullptr || holding.empty()) continue;
        xercesc::RefHashTableOfEnumerator<xercesc::XercesGroupInfo> group(groups, false);
        while (group.hasMoreElements())
            if (group.nextElement().getBaseGroup() != nullptr) return std::nullopt;
    }
    // A restriction is checked against its base by the bounds, which the
    // relaxed grammar no longer holds.
    for (const auto& entry : ByNamespace(relaxed)) {
        xercesc::RefHashTableOf<xercesc::ComplexTypeInfo>* types = entry.second->getComplexTypeRegistry();
        if (types == nullptr) continue;
        xercesc::RefHashTableOfEnumerator<xercesc::ComplexTypeInfo> each(types, false);
        while (each.hasMoreElements()) {
            const xercesc::ComplexTypeInfo& type = each.nextElement();
            const xercesc::ComplexTypeInfo* base = type.getBaseComplexTypeInfo();
            // Needs the complete set from the first pass, as the base may belong to another
            // namespace. If 5000 and 9000 were both relaxed, a restriction widening the first to
            // the second would compare unbounded with unbounded and pass.
            if (type.getDerivedBy() == xercesc::SchemaSymbols::XSD_RESTRICTION && base != nullptr &&
                (holding.count(&type) || holding.count(base)))
                return std::nullopt;
        }
    }
    return result;
}

}  // namespace mwxv
