#!/bin/bash
# Times a request whose schemas a large XML catalog maps (N uri entries, then
# the rewrite the request needs), against libxml2's own catalog loader
# (xmlcatalog, libxml2-utils) looking one address up in the same catalog.
# Usage: bench/catalog-load.sh [--entries N] [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
entries=20000
if [ "${1:-}" = "--entries" ]; then entries=$2; shift 2; fi
build=${1:-$root/build}
cli=$build/bin/zvsondrex-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/catalog.xml" "$entries" "$root/tests/data/schemastore/katalog/zv.example/" <<'PY'
import sys
path, count, copies = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with open(path, "w") as out:
    out.write('<catalog xmlns="urn:oasis:names:tc:entity:xmlns:xml:catalog">\n')
    for i in range(count):
        out.write('<uri name="http://zv.example/n%d.xsd" uri="copies/%d.xsd"/>\n' % (i, i))
    out.write('<rewriteURI uriStartString="http://zv.example/" rewritePrefix="%s"/>\n</catalog>\n' % copies)
PY

seconds() {  # the command's wall time
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}
XML_CATALOG_FILES=$work/catalog.xml "$cli" "$root/tests/data/xsd/valid.xml" >/dev/null ||
  { echo "the request through the catalog did not find the file valid" >&2; exit 1; }
ours=$(XML_CATALOG_FILES=$work/catalog.xml seconds "$cli" --json "$root/tests/data/xsd/valid.xml")
peer=$(seconds xmlcatalog "$work/catalog.xml" "http://zv.example/n$((entries - 1)).xsd")
printf '%-48s %8.2f s\n' "zvsondrex-cli, whole request ($entries entries)" "$ours"
printf '%-48s %8.2f s\n' "xmlcatalog, one lookup ($entries entries)" "$peer"
printf '%-48s %8.3f\n' "ratio zvsondrex-cli / xmlcatalog" "$(awk -v a="$ours" -v b="$peer" 'BEGIN { print a / b }')"
