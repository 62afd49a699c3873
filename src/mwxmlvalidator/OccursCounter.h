#pragma once
// Counts, under each element being read, the occurrences of the particles
// whose large maxOccurs Xerces was given as unbounded (CountedParticles).
// Once one exceeds its bound, the element's list of children, which Xerces
// checks against the content model at the end tag, gets a marker in place of
// the child that exceeded it: Xerces then reports the content error exactly
// where and when it would have with the bound in its model (at the end tag,
// unless an earlier child already breaks the model), and the reporting
// parser gives it the reason that names the bound (Reason).
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/util/QName.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "CountedParticles.h"

namespace mwxv {

class OccursCounter {
public:
    OccursCounter(const CountedParticles& particles, xercesc::MemoryManager* memory);
    ~OccursCounter();
    OccursCounter(const OccursCounter&) = delete;
    OccursCounter& operator=(const OccursCounter&) = delete;

    // An element starts at `depth` (0: the document element), written
    // `written`; `row` is the scanner's element stack row of its parent
    // (whose last child it already is), `validated` whether Xerces checks
    // its content, `type` its type as Xerces checks it.
    void Start(std::size_t depth, const xercesc::XMLElementDecl& decl, const std::u16string& written, void* parentRow,
               bool empty, const xercesc::ComplexTypeInfo* type);

    // Whether a child Xerces names as not allowed is the marker.
    bool IsMarker(const std::string& child) const;
    // The reason for the marker reported at the end tag of the element at `depth`.
    std::string Reason(std::size_t depth) const;

private:
    struct Level {
        const CountedModel* model = nullptr;
        std::vector<std::uint64_t> counts;
        // A group: for each position reached, the fewest iterations that reach it.
        std::vector<std::vector<std::pair<int, std::uint64_t>>> reached;
        std::vector<bool> dead;  // a group no path of the model follows any more
        int exceeded = -1;       // the particle that exceeded its bound
        std::u16string child;    // the element that exceeded it, as written
    };

    bool Matches(const CountedParticle& particle, const xercesc::XMLElementDecl& decl) const;
    std::uint64_t Advance(Level& level, std::size_t particle, const xercesc::QName& name);

    std::vector<Level> levels_;
    const CountedParticles& particles_;
    xercesc::QName* marker_ = nullptr;
    xercesc::MemoryManager* memory_;
};

}  // namespace mwxv
