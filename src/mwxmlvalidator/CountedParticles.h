#pragma once
// The particles whose large maxOccurs the schema text had and Xerces was
// given as "unbounded" (OccursRelaxer), found in the compiled grammar, with
// what the check of a document needs to count their occurrences under each
// element: per complex type, each such particle with its bound.
#include <xercesc/framework/XMLGrammarPool.hpp>
#include <xercesc/util/QName.hpp>
#include <xercesc/validators/schema/ComplexTypeInfo.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mwxv {

// One iteration of a counted group as positions (Glushkov): each position
// is one element occurrence the group's content allows; follow lists the
// positions that may come next within the same iteration.
struct GroupPositions {
    std::vector<const xercesc::QName*> name;
    std::vector<std::vector<int>> follow;
    std::vector<int> first;
    std::vector<bool> last;
};

struct CountedParticle {
    bool group = false;
    std::uint64_t bound = 0;  // the schema's maxOccurs
    // An element: its name (the document may also use the members of its
    // substitution group). A group: the names of its elements, each of
    // which occurs nowhere else in the content model.
    std::vector<const xercesc::QName*> names;
    GroupPositions positions;  // a group only
};

struct CountedModel {
    std::vector<CountedParticle> particles;
};

class CountedParticles {
public:
    // Matches the relaxed grammars in `relaxed` with the same schema compiled
    // from its own text (`original`, where every bound is as written; its
    // content models need not be built). Empty when a relaxed particle
    // cannot be counted from the children of one element alone (it repeats
    // inside a repeated group, shares its element with another particle, sits
    // beside a wildcard, takes part in a restriction) or the two grammars
    // differ: then the schema must be compiled as written.
    static std::optional<CountedParticles> Match(xercesc::XMLGrammarPool& relaxed, xercesc::XMLGrammarPool& original);

    // The counted particles of an element of this type, or null.
    const CountedModel* For(const xercesc::ComplexTypeInfo* type) const {
        const auto found = models_.find(type);
        return found == models_.end() ? nullptr : &found->second;
    }
    bool Empty() const { return models_.empty(); }

private:
    std::unordered_map<const xercesc::ComplexTypeInfo*, CountedModel> models_;
};

}  // namespace mwxv
