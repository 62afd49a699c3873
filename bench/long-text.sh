#!/bin/sh
# Times long texts through zvsondrex-cli with every method (IXMLDOM, MSXML6,
# Validate.dll) and Xerces-C's own SAX2Count -v=always -f on the same
# content: one xs:string text, one xs:base64Binary text, a CDATA section (of
# each type) and an attribute value of 50 MB by default (--mb N), and a row
# of 5 MB base64 texts adding up to the same size (memory must not grow with
# their count). Prints wall time, peak memory and exit status of each.
#     BUILD=build bench/long-text.sh [--mb N] [--only NAME...]
set -eu
BUILD=${BUILD:-build}
MB=50
ONLY=""
while [ $# -gt 0 ]; do
    case "$1" in
        --mb) MB=$2; shift ;;
        --only) ONLY="$ONLY $2"; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
CLI=$(cd "$BUILD/bin" && pwd)/zvsondrex-cli
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
cd "$OUT"
python3 - "$MB" <<'PY'
import sys
n = int(sys.argv[1]) * 1000 * 1000
x = '<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:t" elementFormDefault="qualified">'
open("t.xsd", "w").write(x + '<xs:element name="s" type="xs:string"/><xs:element name="b" type="xs:base64Binary"/>'
    '<xs:element name="r"><xs:complexType><xs:sequence><xs:element name="b" type="xs:base64Binary" maxOccurs="unbounded"/>'
    '</xs:sequence></xs:complexType></xs:element>'
    '<xs:element name="a"><xs:complexType><xs:attribute name="v" type="xs:string"/></xs:complexType></xs:element></xs:schema>')
chunk = "QUJD" * 19
line = chunk + "\n"
body = line * (n // len(line))
five = line * (5 * 1000 * 1000 // len(line))
rows = "".join("<b>" + five + "</b>\n" for _ in range(max(1, n // len(five))))
for name, head, text, tail in (("string", "<s", body, "</s>"), ("base64", "<b", body, "</b>"),
                               ("cdata", "<s", "<![CDATA[" + body + "]]>", "</s>"),
                               ("cdata64", "<b", "<![CDATA[" + body + "]]>", "</b>"),
                               ("rows", "<r", "\n" + rows, "</r>"),
                               ("attribute", "<a v=\"" + body.replace("\n", " ") + "\"", "", "</a>")):
    for hint in ("", ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="urn:t t.xsd"'):
        i = head.find(" v=") if head.startswith("<a") else len(head)
        with open(("h-" if hint else "") + name + ".xml", "w") as f:
            f.write('<?xml version="1.0"?>\n' + head[:i] + ' xmlns="urn:t"' + hint + head[i:] + ">" + text + tail + "\n")
PY
for name in string base64 cdata cdata64 rows attribute; do
    if [ -n "$ONLY" ]; then
        case " $ONLY " in *" $name "*) ;; *) continue ;; esac
    fi
    for method in IXMLDOM MSXML6 Validate.dll; do
        /usr/bin/time -f "$name $method: %e s, %M KB, exit %x" "$CLI" --method $method --no-rules --keep-fields \
            --any-root --schema t.xsd "$name.xml" >"$name.$method.out" 2>&1 || true
        tail -n 1 "$name.$method.out"
        grep -m 1 "^Message:" "$name.$method.out" | cut -c 1-160 || true
    done
    /usr/bin/time -f "$name SAX2Count: %e s, %M KB, exit %x" SAX2Count -v=always -f "h-$name.xml" >/dev/null || true
done
