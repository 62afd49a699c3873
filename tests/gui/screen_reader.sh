#!/bin/bash
# The real program as a screen reader's user meets it: on its own virtual X
# server and session bus with the accessibility bus, started with a large
# XML file as its argument (from a copy of the program in a folder of its
# own, so its settings file is the test's), validated through the bus while
# the window keeps answering (screen_reader.py), then closed: it must end
# with exit code 0 and remember the file.
# Usage: screen_reader.sh PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
built=$(realpath "$1")
caption="zvKartelo (0.7)"

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${ZV_OWN_BUS:-}" ]; then
  export ZV_OWN_BUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/program"
cp "$built" "$(dirname "$built")"/lib*.so* "$work/program/"
program="$work/program/$(basename "$built")"

# A declaration of about 40 MB with its schema, valid.
/usr/bin/python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
with open(f"{work}/schemat.xsd", "w", encoding="utf-8") as f:
    f.write('''<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="Deklaracja">
    <xs:complexType><xs:sequence>
      <xs:element name="Wiersz" maxOccurs="unbounded">
        <xs:complexType><xs:simpleContent><xs:extension base="xs:string">
          <xs:attribute name="nr" type="xs:int" use="required"/>
        </xs:extension></xs:simpleContent></xs:complexType>
      </xs:element>
    </xs:sequence></xs:complexType>
  </xs:element>
</xs:schema>
''')
with open(f"{work}/duza-deklaracja.xml", "w", encoding="utf-8") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<Deklaracja xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"'
            f' xsi:noNamespaceSchemaLocation="{work}/schemat.xsd">\n')
    row = '<Wiersz nr="{}">Sprzedaż towarów i usług, stawka podstawowa</Wiersz>\n'
    f.writelines(row.format(i) for i in range(600000))
    f.write('</Deklaracja>\n')
PY

# shellcheck source=../support/xvfb.sh
. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "$work"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1

xml="$work/duza-deklaracja.xml"
(cd "$work" && exec "$program" "$xml") >"$work/program.log" 2>&1 &
program_pid=$!

/usr/bin/python3 "$here/screen_reader.py" "$xml" || { cat "$work/program.log"; exit 1; }

window=$( (xwininfo -name "$caption" 2>/dev/null || true) | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
[ -n "$window" ] || { echo "the window is gone"; exit 1; }
python3 "$here/close_window.py" "$window"
for _ in $(seq 100); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$program_pid" 2>/dev/null && { echo "the program did not end after its window was closed"; exit 1; }
status=0
wait "$program_pid" || status=$?
program_pid=""
[ "$status" -eq 0 ] || { echo "the program ended with exit code $status"; cat "$work/program.log"; exit 1; }
grep -q "$xml" "$work/program/ustawienia.xml" || { echo "the file was not remembered"; exit 1; }
echo "the program answered a screen reader during the run and ended cleanly"
