#!/usr/bin/env python3
"""Writes src/rules/TokenTypeTable.cpp: for each form schema, the elements whose
type collapses white space as xs:token does (xs:token and the types derived
from it), with the type's maxLength.

    scripts/make-token-table.py SCHEMAS_DIR [SCHEMAS_DIR ...] > src/rules/TokenTypeTable.cpp

Each SCHEMAS_DIR is laid out by web address (schemas/<host>/<path>); the form
schemas are the wzor/.../schemat.xsd files. Imports and includes are followed
through the same layout. A name declared with a token type in one place and
another type elsewhere in the same form is left out, so a name never stands
for two kinds of value.
"""
import glob
import os
import sys
import xml.etree.ElementTree as ET

XS = "{http://www.w3.org/2001/XMLSchema}"


def local_path(roots, url):
    for prefix in ("http://", "https://"):
        if url.startswith(prefix):
            rest = url[len(prefix):]
            for root in roots:
                path = os.path.join(root, rest)
                if os.path.exists(path):
                    return path
    return None


class Form:
    def __init__(self, roots):
        self.roots = roots
        self.types = {}      # (ns, name) -> (element, nsmap, targetNs)
        self.elements = []   # (name, typeInfo)
        self.seen = set()

    def load(self, path, url):
        if path in self.seen:
            return
        self.seen.add(path)
        nsmap = {}
        for event, item in ET.iterparse(path, events=("start-ns",)):
            prefix, uri = item
            nsmap.setdefault(prefix, uri)
        root = ET.parse(path).getroot()
        target = root.get("targetNamespace", "")
        for child in root:
            if child.tag in (XS + "include", XS + "import", XS + "redefine"):
                location = child.get("schemaLocation")
                if not location:
                    continue
                if not location.startswith("http"):
                    location = url.rsplit("/", 1)[0] + "/" + location
                target_path = local_path(self.roots, location)
                if target_path:
                    self.load(target_path, location)
        for node in root.iter(XS + "simpleType"):
            if node.get("name"):
                self.types[(target, node.get("name"))] = (node, nsmap, target)
        for node in root.iter(XS + "complexType"):
            if node.get("name"):
                self.types[(target, node.get("name"))] = (node, nsmap, target)
        self.docs = getattr(self, "docs", [])
        self.docs.append((root, nsmap, target))

    def qname(self, text, nsmap):
        prefix, _, name = text.rpartition(":")
        return nsmap.get(prefix, ""), name

    def info(self, node, nsmap, depth=0):
        """(collapsing like xs:token, maxLength) of a type node; None when unknown or not."""
        if depth > 30 or node is None:
            return None
        if node.tag == XS + "complexType":
            simple = node.find(XS + "simpleContent")
            if simple is None:
                return None
            for derivation in simple:
                base = derivation.get("base")
                if base:
                    found = self.resolve(base, nsmap, depth + 1)
                    if found is None:
                        return None
                    return self.with_facets(derivation, found)
            return None
        restriction = node.find(XS + "restriction")
        if restriction is None:
            return None
        base = restriction.get("base")
        if base:
            found = self.resolve(base, nsmap, depth + 1)
        else:
            found = self.info(restriction.find(XS + "simpleType"), nsmap, depth + 1)
        if found is None:
            return None
        return self.with_facets(restriction, found)

    def with_facets(self, derivation, found):
        max_length = found[1]
        for facet in derivation:
            if facet.tag in (XS + "maxLength", XS + "length"):
                max_length = int(facet.get("value"))
        return (True, max_length)

    def resolve(self, text, nsmap, depth):
        ns, name = self.qname(text, nsmap)
        if ns == XS[1:-1]:
            return (True, 0) if name == "token" or name in ("language", "Name", "NCName", "NMTOKEN") else None
        found = self.types.get((ns, name))
        if found is None:
            return None
        return self.info(found[0], found[1], depth)

    def token_elements(self):
        kinds = {}
        for root, nsmap, target in self.docs:
            for element in root.iter(XS + "element"):
                name = element.get("name")
                if not name:
                    continue
                if element.get("type"):
                    found = self.resolve(element.get("type"), nsmap, 0)
                else:
                    inline = element.find(XS + "simpleType")
                    if inline is None:
                        inline = element.find(XS + "complexType")
                    found = self.info(inline, nsmap) if inline is not None else None
                kinds.setdefault(name, set()).add(found)
        result = {}
        for name, found in kinds.items():
            if len(found) == 1 and None not in found:
                result[name] = next(iter(found))[1]
        return result


def main():
    roots = sys.argv[1:]
    forms = {}
    for root in roots:
        for path in sorted(glob.glob(os.path.join(root, "**", "wzor", "**", "schemat.xsd"), recursive=True)):
            url = "http://" + os.path.relpath(path, root).replace(os.sep, "/")
            target = ET.parse(path).getroot().get("targetNamespace", "")
            if target in forms:
                continue
            form = Form(roots)
            form.load(path, url)
            forms[target] = form.token_elements()
    out = sys.stdout
    out.write("// Generated by scripts/make-token-table.py from the form schemas: do not edit.\n")
    out.write('#include "TokenTypeTable.h"\n\n#include <cstring>\n\nnamespace zv::rules {\n\nnamespace {\n\n')
    names = []
    for index, (target, elements) in enumerate(sorted(forms.items())):
        out.write("const TokenElement kForm%d[] = {\n" % index)
        for name, max_length in sorted(elements.items()):
            out.write('    {"%s", %d},\n' % (name, max_length))
        out.write("    {nullptr, 0},\n};\n\n")
        names.append((target, index))
    out.write("struct FormTokens {\n    const char* rootNamespace;\n    const TokenElement* elements;\n};\n\n")
    out.write("const FormTokens kForms[] = {\n")
    for target, index in names:
        out.write('    {"%s", kForm%d},\n' % (target, index))
    out.write("};\n\n}  // namespace\n\n")
    out.write("const TokenElement* TokenElementsFor(std::string_view rootNamespace) {\n")
    out.write("    for (const FormTokens& form : kForms)\n")
    out.write("        if (rootNamespace == form.rootNamespace) return form.elements;\n")
    out.write("    return nullptr;\n}\n\n}  // namespace zv::rules\n")


if __name__ == "__main__":
    main()
