#pragma once
#include "FormView.h"
#include "xmldocument/XmlDocument.h"

namespace zv {

// The declaration element test: `node` itself when its local name is one of
// the declaration names (exact, case-sensitive; the namespace plays no part),
// otherwise nullptr. With `report`, a failed test is told to the user.
// Only `node` is examined, never its descendants.
const xml::Element* FindDeclarationNode(FormView& view, const xml::Element* node, bool report);

}  // namespace zv
