#pragma once
#include <cstddef>
#include <vector>

#include <libxml/xmlschemas.h>

#include "SchemaIds.h"

namespace zv::xsd::detail {

// Rows an unbounded wildcard takes, one after another, cost libxml2's
// validator memory for each: the wildcard makes the parent's content model
// an automaton that is not deterministic, and its run keeps every child
// name pushed to it, with a way back, until the parent ends (about 100
// bytes a row). Once such a wildcard has taken as many children in a row as
// its minOccurs asks for (at least one), another child only it can take
// leaves the automaton where it was (the wildcard loops on itself, its
// counter past its minimum, and nothing else in the model takes the name),
// so the parent's automaton need not see it:
//
// - under processContents="skip", the validator checks nothing of the row
//   (not even an identity constraint's selector or field: it stops at the
//   wildcard before their evaluation), so the row is not handed to it at all
//   (start, text, end);
// - under "lax" and "strict", the row itself is validated as before, with
//   the parent's type seen as anyType for the time of its start tag: libxml2
//   then gives the row its global declaration, or anyType, just as its lax
//   wildcard does, and pushes nothing to the parent's automaton; xsi:nil and
//   xsi:type are then taken by the declaration alike. A strict row without a
//   global declaration (an error), and a lax one without it that has an
//   xsi:type (whose failure anyType reports once, the wildcard twice), are
//   handed on as written.
//
// Each element's type is followed from the compiled schema (SchemaIds) and
// checked against the one the validator holds before anything is left out;
// where the two differ, or the libxml2 release is not the one whose
// validation context is laid out here, every child is handed on.
class WildcardRows {
public:
    WildcardRows(SchemaIds& ids, xmlSchemaValidCtxtPtr validation);

    enum class Hand {
        Whole,    // as written
        None,     // nothing of the element: not its start tag, text or end tag
        NoPush,   // its start tag, the parent's content model left out
    };

    // Before the validator is given a start tag.
    Hand Start(const xmlChar* local, const xmlChar* uri, int attributeCount, const xmlChar** attributes);
    // After it, unless Start said None: `rejected`: the validator refused the
    // element itself; `unexpected`: the parent's content did not take it.
    void Started(bool rejected, bool unexpected);
    // Whether the end tag goes to the validator.
    bool End();
    // Text inside an element left out is not handed on.
    bool Leaving() const { return leftOut_ > 0; }

    // Runs Whole-only with `on` false (for a test comparing both).
    static void Enable(bool on);

    // The validator's node for the open element, with `NoPush`, around its
    // handling of the start tag.
    struct Swap {
        const xmlSchemaType** slot = nullptr;
        const xmlSchemaType* was = nullptr;
    };
    Swap Before(Hand hand);
    static void After(const Swap& swap) {
        if (swap.slot != nullptr) *swap.slot = swap.was;
    }

private:
    struct Level {
        const xmlSchemaType* type;  // null: not followed
        bool skipRest;              // a child was not expected: the rest is not validated
        const xmlSchemaWildcard* last;  // took the last child, alone
        int taken;                      // children `last` has taken in a row
    };
    const xmlSchemaType** ValidatorType(const xmlSchemaType* expected) const;

    SchemaIds& ids_;
    xmlSchemaValidCtxtPtr validation_;
    std::vector<Level> levels_;
    const xmlSchemaWildcard* taking_ = nullptr;  // the wildcard that alone takes the element just started
    int required_ = 1;                           // the rows it takes before a repeat moves nothing
    std::size_t leftOut_ = 0;                    // open elements not handed on
};

}  // namespace zv::xsd::detail
