/*
 * Counts the children of open elements against the bounds in CountedParticles and plants a marker
 * child where a bound is passed. Start is called for each element: it first counts the element in
 * its parent's Level, then resets the Level at its own depth. Levels are reused by depth, so
 * Reason must be asked before the next element starts at the same depth. The marker is created
 * once, shared by all rows that need it and owned here, so this object must outlive their use of
 * it.
 */
#include "OccursCounter.h"

#include <xercesc/internal/ElemStack.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/schema/SchemaElementDecl.hpp>

#include <algorithm>

#include "Text.h"

namespace mwxv {

namespace {

// No element can have this name, so no content model takes it.
const XMLCh kMarkerName[] = u"#maxOccurs";

// Compares the namespace id and the local part; the prefix plays no role.
bool SameName(const xercesc::QName* a, const xercesc::QName& b) {
    return a->getURI() == b.getURI() && xercesc::XMLString::equals(a->getLocalPart(), b.getLocalPart());
}

}  // namespace

OccursCounter::OccursCounter(const CountedParticles& particles, xercesc::MemoryManager* memory)
    : particles_(particles), memory_(memory) {}

OccursCounter::~OccursCounter() { delete marker_; }

bool OccursCounter::Matches(const CountedParticle& particle, const xercesc::XMLElementDecl& decl) const {
    const xercesc::QName& name = *decl.getElementName();
    for (const xercesc::QName* own : particle.names)
        if (SameName(own, name)) return true;
    if (particle.group) return false;
    // A member of the element's substitution group stands for it.
    int guard = 0;
    // The cast needs a declaration from a schema grammar. The guard ends the walk after 64 heads,
    // even if the chain were to loop.
    for (const xercesc::SchemaElementDecl* head =
             static_cast<const xercesc::SchemaElementDecl&>(decl).getSubstitutionGroupElem();
         head != nullptr && guard < 64; head = head->getSubstitutionGroupElem(), ++guard)
        if (SameName(particle.names.front(), *head->getElementName())) return true;
    return false;
}

// The particle's occurrences so far, with this child.
std::uint64_t OccursCounter::Advance(Level& level, std::size_t index, const xercesc::QName& name) {
    const CountedParticle& particle = level.model->particles[index];
    if (!particle.group) return ++level.counts[index];
    if (level.dead[index]) return level.counts[index];
    // The fewest iterations of the group that take the children so far: an
    // iteration goes on while the next child may follow within it, and a new
    // one starts after a child that may end one.
    const GroupPositions& g = particle.positions;
    // Follows every way the children can be split into iterations. For a group (a, a?) with
    // positions p0 and p1, the first 'a' gives p0:1. The second gives p1:1 and p0:2, so the fewest
    // is 1. The third gives p0:2 (from p1) and p1:2 (from p0), so three children need 2
    // iterations.
    std::vector<std::pair<int, std::uint64_t>> next;
    auto reach = [&](int position, std::uint64_t iterations) {
        if (!SameName(g.name[static_cast<std::size_t>(position)], name)) return;
        // Two paths may meet in one position; keeping the smaller figure means a bound counts as
        // passed only when no split stays within it.
        for (auto& known : next)
            if (known.first == position) {
                known.second = std::min(known.second, iterations);
                return;
            }
        next.emplace_back(position, iterations);
    };
    std::vector<std::pair<int, std::uint64_t>>& now = level.reached[index];
    if (now.empty())
        for (int position : g.first) reach(position, 1);
    for (const auto& state : now) {
        for (int position : g.follow[static_cast<std::size_t>(state.first)]) reach(position, state.second);
        if (g.last[static_cast<std::size_t>(state.first)])
            for (int position : g.first) reach(position, state.second + 1);
    }
    if (next.empty()) {
        // The model breaks here whatever the bound; Xerces reports that.
        level.dead[index] = true;
        return level.counts[index];
    }
    now = std::move(next);
    std::uint64_t fewest = now.front().second;
    for (const auto& state : now) fewest = std::min(fewest, state.second);
    return level.counts[index] = fewest;
}

void OccursCounter::Start(std::size_t depth, const xercesc::XMLElementDecl& decl, const std::u16string& written,
                          void* parentRow, bool empty, const xercesc::ComplexTypeInfo* type) {
    if (depth > 0 && depth - 1 < levels_.size() && levels_[depth - 1].model != nullptr && parentRow != nullptr) {
        Level& parent = levels_[depth - 1];
        // The loop does not stop at the first match, since one child can count for several
        // particles. Only the first particle to pass its bound is recorded, so a row gets at most
        // one marker: with a bound of 1000, at child 1001.
        for (std::size_t i = 0; i < parent.model->particles.size(); ++i) {
            const CountedParticle& particle = parent.model->particles[i];
            if (!Matches(particle, decl)) continue;
            const std::uint64_t count = Advance(parent, i, *decl.getElementName());
            if (count > particle.bound && parent.exceeded < 0) {
                parent.exceeded = static_cast<int>(i);
                parent.child = written;
                auto* row = static_cast<xercesc::ElemStack::StackElem*>(parentRow);
                if (row->fChildCount > 0) {
                    if (marker_ == nullptr)
                        marker_ = new xercesc::QName(u"", kMarkerName, decl.getElementName()->getURI(), memory_);
                    row->fChildren[row->fChildCount - 1] = marker_;
                }
            }
        }
    }
    // Resizing can move the levels, so it has to wait until the reference to the parent above is
    // no longer used.
    if (levels_.size() <= depth) levels_.resize(depth + 1);
    Level& level = levels_[depth];
    level.model = empty ? nullptr : particles_.For(type);
    level.exceeded = -1;
    level.child.clear();
    if (level.model != nullptr) {
        const std::size_t n = level.model->particles.size();
        level.counts.assign(n, 0);
        level.reached.assign(n, {});
        level.dead.assign(n, false);
    }
}

bool OccursCounter::IsMarker(const std::string& child) const {
    return marker_ != nullptr && child == ToUtf8(kMarkerName);
}

// Returns an empty string when no bound was passed. For a single element the count also covers the
// children after the marker: 1003 of them against a bound of 1000 are reported as 1003.
std::string OccursCounter::Reason(std::size_t depth) const {
    if (depth >= levels_.size() || levels_[depth].exceeded < 0) return {};
    const Level& level = levels_[depth];
    const auto index = static_cast<std::size_t>(level.exceeded);
    const CountedParticle& particle = level.model->particles[index];
    const std::string count = std::to_string(level.counts[index]);
    const std::string bound = std::to_string(particle.bound);
    if (!particle.group)
        return "element '" + ToUtf8(level.child.c_str()) + "' wystąpił " + count + " razy, a dozwolone jest najwyżej " +
               bound;
    std::string names;
    // At most four names are listed: five members a to e read "'a', 'b', 'c', 'd', ...".
    for (std::size_t i = 0; i < particle.names.size() && i < 4; ++i)
        names += (i ? ", '" : "'") + ToUtf8(particle.names[i]->getLocalPart()) + "'";
    if (particle.names.size() > 4) names += ", ...";
    return "grupa elementów (" + names + ") wystąpiła " + count + " razy, a dozwolone jest najwyżej " + bound +
           " (nadmiarowe powtórzenie zaczyna element '" + ToUtf8(level.child.c_str()) + "')";
}

}  // namespace mwxv
