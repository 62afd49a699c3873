#pragma once
// Xerces-C builds the automaton of a content model with one state for every
// occurrence a bounded particle allows, once any group of that model is
// optional or repeated: maxOccurs="10000" costs minutes and gigabytes. A
// schema document's large bounds are therefore written "unbounded" before
// Xerces reads it; the library counts those particles itself while it checks
// the document (LargeOccurs).
#include <cstddef>
#include <string>

namespace mwxv {

// From this bound on a particle's automaton costs Xerces noticeable time: one
// particle of 1000 about 0.2 s, of 2000 0.7 s, and the costs of one content
// model add up. Bounds up to it stay as they are.
constexpr long long kLargeOccurs = 500;

// How many leaves Xerces' automaton for one content model may have before
// building it costs gigabytes: it keeps a set of leaves for every leaf, so
// memory grows with the square of this. A schema past it is refused before
// Xerces sees it, since Xerces cannot be stopped safely while it allocates
// those sets.
constexpr long long kLargestAutomaton = 100000;

struct RelaxedText {
    std::string bytes;
    std::size_t particles = 0;  // maxOccurs values replaced
    // The most leaves one content model of the document unrolls to: each
    // element particle counts the product of its own and its enclosing
    // groups' maxOccurs (a group reference counts as one element). As
    // written, and with the large bounds relaxed.
    long long leavesAsWritten = 0;
    long long leavesRelaxed = 0;
};

// `bytes` with maxOccurs="N" written "unbounded" on every element, sequence,
// choice and group reference of a content model whose N is above
// kLargeOccurs (and at most what Xerces reads as a number) and whose
// minOccurs is not above it. Every other byte stays. A document in an
// encoding that is not ASCII-compatible, or whose markup this cannot follow,
// comes back unchanged.
RelaxedText RelaxLargeOccurs(const std::string& bytes);

}  // namespace mwxv
