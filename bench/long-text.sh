#!/bin/sh
# Times one long text (50 MB by default; --mb N) through zvsondrex-cli
# --method Validate.dll and Xerces-C's own SAX2Count -v=always -f on the same
# content: an xs:string text, an xs:base64Binary text, a CDATA section and
# an attribute value. Prints wall time and peak memory of each.
#     BUILD=build bench/long-text.sh [--mb N]
set -eu
BUILD=${BUILD:-build}
MB=50
[ "${1:-}" = "--mb" ] && MB=$2
CLI=$(cd "$BUILD/bin" && pwd)/zvsondrex-cli
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
cd "$OUT"
python3 - "$MB" <<'PY'
import sys
n = int(sys.argv[1]) * 1000 * 1000
x = '<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:t" elementFormDefault="qualified">'
open("t.xsd", "w").write(x + '<xs:element name="s" type="xs:string"/><xs:element name="b" type="xs:base64Binary"/>'
    '<xs:element name="a"><xs:complexType><xs:attribute name="v" type="xs:string"/></xs:complexType></xs:element></xs:schema>')
body = "QUJD" * (n // 4)
for name, head, text, tail in (("string", "<s", body, "</s>"), ("base64", "<b", body, "</b>"),
                               ("cdata", "<s", "<![CDATA[" + body + "]]>", "</s>"), ("attribute", "<a v=\"" + body + "\"", "", "</a>")):
    for hint in ("", ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="urn:t t.xsd"'):
        i = head.find(" v=") if head.startswith("<a") else len(head)
        with open(("h-" if hint else "") + name + ".xml", "w") as f:
            f.write('<?xml version="1.0"?>\n' + head[:i] + ' xmlns="urn:t"' + hint + head[i:] + ">" + text + tail + "\n")
PY
for name in string base64 cdata attribute; do
    /usr/bin/time -f "$name Validate.dll: %e s, %M KB" "$CLI" --method Validate.dll --no-rules --keep-fields --any-root --schema t.xsd "$name.xml" >/dev/null || true
    /usr/bin/time -f "$name SAX2Count: %e s, %M KB" SAX2Count -v=always -f "h-$name.xml" >/dev/null || true
done
