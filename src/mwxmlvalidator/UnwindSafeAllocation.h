#pragma once
// Whether the allocation being made may end in an exception that Xerces-C
// unwinds cleanly.

namespace mwxv {

// True when the calling allocation comes from Xerces' building of a content
// model's syntax tree (DFAContentModel::buildSyntaxTree), with no destructor
// in between. There Xerces is written to abandon the model on an
// out-of-memory exception: every array its cleanup reads is zeroed or filled
// before the tree is built, and the one long computation of an exploding
// schema (a group repeated thousands of times) runs there. Anywhere else
// (a destructor, a half-filled array) the exception would end the process.
// Looks at the stack, so it is asked only once a budget is spent. False
// where the stack cannot be read by name.
bool UnwindSafeAllocation() noexcept;

}  // namespace mwxv
