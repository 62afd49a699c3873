#!/usr/bin/env python3
"""Peak memory of IXMLDOM and MSXML6 on long runs of rows a wildcard takes.

    bench/wildcard_rows.py [--rows N] [--out DIR] [--cli PATH] [--keep] [CASE...]

Writes, per case, a small schema and a document whose one parent holds a
header and then N rows (default 2,000,000) taken by an unbounded xs:any in a
different kind of content model (nested groups, a group reference, a
repeated group, derived types, rows with xsi: attributes, rows under an
identity constraint), then runs zvsondrex-cli --method IXMLDOM and MSXML6 on
each under /usr/bin/time -v and prints the peak memory (MB), the wall time
and the exit status. Every document is valid, so a status other than 0 is a
fault. A row costs libxml2's content-model run about 100 bytes while it is
pushed to the parent's automaton, so a case that does so shows hundreds of
MB at 2,000,000 rows; one that does not stays near the plain parse.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

XS = 'xmlns:xs="http://www.w3.org/2001/XMLSchema"'
XSI = 'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"'

# name: (schema body, document element's open tag, row, text before the rows, text after)
CASES = {
    # The wildcard at the end of the parent's own sequence: kept out before.
    "plain": ("""
  <xs:element name="r"><xs:complexType><xs:sequence>
    <xs:element name="h"/><xs:any processContents="lax" maxOccurs="unbounded"/>
  </xs:sequence></xs:complexType></xs:element>""", "<r>", "<w>x</w>", "<h/>", ""),
    # A wildcard required three times: its counter matters up to that minimum.
    "required-three": ("""
  <xs:element name="r"><xs:complexType><xs:sequence>
    <xs:element name="h"/><xs:any processContents="lax" minOccurs="3" maxOccurs="unbounded"/>
  </xs:sequence></xs:complexType></xs:element>""", "<r>", "<w>x</w>", "<h/>", ""),
    "group-ref": ("""
  <xs:group name="Rows"><xs:sequence>
    <xs:any processContents="skip" maxOccurs="unbounded"/>
  </xs:sequence></xs:group>
  <xs:element name="r"><xs:complexType><xs:sequence>
    <xs:element name="h"/><xs:group ref="Rows"/>
  </xs:sequence></xs:complexType></xs:element>""", "<r>", "<w>x</w>", "<h/>", ""),
    "nested-sequence": ("""
  <xs:element name="r"><xs:complexType><xs:sequence>
    <xs:element name="h"/>
    <xs:sequence><xs:any processContents="lax" maxOccurs="unbounded"/></xs:sequence>
    <xs:element name="t"/>
  </xs:sequence></xs:complexType></xs:element>""", "<r>", "<w>x</w>", "<h/>", "<t/>"),
    "nested-choice": ("""
  <xs:element name="r"><xs:complexType><xs:sequence>
    <xs:element name="h"/>
    <xs:choice><xs:element name="b"/><xs:any namespace="##other" processContents="lax" maxOccurs="unbounded"/></xs:choice>
  </xs:sequence></xs:complexType></xs:element>""", '<r xmlns:o="urn:o">', "<o:w>x</o:w>", "<h/>", ""),
    "repeated-group": ("""
  <xs:element name="r"><xs:complexType><xs:sequence maxOccurs="unbounded">
    <xs:element name="h"/><xs:any namespace="##other" processContents="skip" maxOccurs="unbounded"/>
  </xs:sequence></xs:complexType></xs:element>""", '<r xmlns:o="urn:o">', "<o:w>x</o:w>", "<h/>", "<h/><o:w/>"),
    "extension-after": ("""
  <xs:complexType name="Base"><xs:sequence>
    <xs:element name="h"/><xs:any namespace="##other" processContents="lax" maxOccurs="unbounded"/>
  </xs:sequence></xs:complexType>
  <xs:element name="r"><xs:complexType><xs:complexContent><xs:extension base="Base">
    <xs:sequence><xs:element name="t"/></xs:sequence>
  </xs:extension></xs:complexContent></xs:complexType></xs:element>""", '<r xmlns:o="urn:o">', "<o:w>x</o:w>", "<h/>", "<t/>"),
    "extension-base": ("""
  <xs:complexType name="Base"><xs:sequence>
    <xs:element name="h"/><xs:any processContents="lax" maxOccurs="unbounded"/>
  </xs:sequence></xs:complexType>
  <xs:element name="r"><xs:complexType><xs:complexContent><xs:extension base="Base">
    <xs:attribute name="a"/>
  </xs:extension></xs:complexContent></xs:complexType></xs:element>""", "<r>", "<w>x</w>", "<h/>", ""),
    "restriction": ("""
  <xs:complexType name="Base"><xs:sequence>
    <xs:element name="h"/><xs:any processContents="lax" minOccurs="0" maxOccurs="unbounded"/>
  </xs:sequence></xs:complexType>
  <xs:element name="r"><xs:complexType><xs:complexContent><xs:restriction base="Base"><xs:sequence>
    <xs:element name="h"/><xs:any processContents="lax" maxOccurs="unbounded"/>
  </xs:sequence></xs:restriction></xs:complexContent></xs:complexType></xs:element>""", "<r>", "<w>x</w>", "<h/>", ""),
    "xsi-attributes": ("""
  <xs:element name="w" type="xs:string" nillable="true"/>
  <xs:element name="r"><xs:complexType><xs:sequence>
    <xs:element name="h"/><xs:any processContents="strict" maxOccurs="unbounded"/>
  </xs:sequence></xs:complexType></xs:element>""", "<r " + XSI + ">", '<w xsi:type="xs:string">x</w><w xsi:nil="true"/>', "<h/>", ""),
    "skip-under-key": ("""
  <xs:element name="r"><xs:complexType><xs:sequence>
    <xs:element name="h"><xs:complexType><xs:attribute name="k" type="xs:int"/></xs:complexType></xs:element>
    <xs:any processContents="skip" maxOccurs="unbounded"/>
  </xs:sequence></xs:complexType>
    <xs:key name="K"><xs:selector xpath="h"/><xs:field xpath="@k"/></xs:key>
  </xs:element>""", "<r>", "<w>x</w>", '<h k="1"/>', ""),
}


def write_case(folder, name, rows):
    body, root, row, before, after = CASES[name]
    xsd = os.path.join(folder, name + ".xsd")
    xml = os.path.join(folder, name + ".xml")
    with open(xsd, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<xs:schema ' + XS + ">" + body + "\n</xs:schema>\n")
    with open(xml, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n' + root.replace("<r", "<r " + XS, 1) + before + "\n")
        chunk = (row + "\n") * 1000
        for _ in range(rows // 1000):
            f.write(chunk)
        f.write((row + "\n") * (rows % 1000))
        f.write(after + "</r>\n")
    return xsd, xml


def measure(cli, method, xsd, xml):
    cmd = ["/usr/bin/time", "-v", cli, "--method", method, "--schema", xsd, "--keep-fields", "--any-root", "--no-rules", xml]
    run = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr)
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+(?:\.\d+)?)$", run.stderr, re.M)
    seconds = (int(wall.group(1) or 0) * 60 + float(wall.group(2))) if wall else float("nan")
    status = re.search(r"Exit status: (\d+)", run.stderr)
    return (int(peak.group(1)) / 1024 if peak else float("nan"), seconds, int(status.group(1)) if status else -1)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=2000000)
    parser.add_argument("--out", default=os.path.join(here, "out", "wildcard-rows"))
    parser.add_argument("--cli", default=os.path.join(os.environ.get("BUILD", os.path.join(os.path.dirname(here), "build")), "bin", "zvsondrex-cli"))
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("cases", nargs="*", default=list(CASES))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    print(f"{'case':18} {'method':8} {'peak_MB':>8} {'wall_s':>7} status")
    for name in args.cases:
        xsd, xml = write_case(args.out, name, args.rows)
        for method in ("IXMLDOM", "MSXML6"):
            peak, wall, status = measure(args.cli, method, xsd, xml)
            print(f"{name:18} {method:8} {peak:8.1f} {wall:7.2f} {status}", flush=True)
        if not args.keep:
            os.remove(xml)
            os.remove(xsd)
    return 0


if __name__ == "__main__":
    sys.exit(main())
