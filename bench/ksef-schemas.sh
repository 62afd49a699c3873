#!/bin/bash
# Times the KSeF invoice schemas FA (2), FA (3) and FA_RR (1), whose content
# models bound elements at 10 000 and 50 000 occurrences, through
# "Validate.dll" and its peer "IXMLDOM" in the same run: one request per
# method and schema on a document holding only the schema's document element,
# so the schema's compilation is nearly all the work. Each request runs once
# per round (default 5); prints per schema and method the median wall time,
# the median CPU time (user + system), the median ratio of each to IXMLDOM's
# in the same round, and the exit status (1: the one-element document is not
# valid, as expected; anything else is a failure).
# The schemas and their imports come from REALDATA's catalog (default
# ../shared/realdata beside the repository), so no network is needed.
# Usage: bench/ksef-schemas.sh [--rounds N]      (BUILD=<build dir>, default build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
cli=$build/bin/zvsondrex-cli
realdata=${REALDATA:-$(dirname "$root")/shared/realdata}
rounds=5
[ "${1:-}" = "--rounds" ] && rounds=$2
export XML_CATALOG_FILES=$realdata/catalog.xml
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

schemas=("FA(2) http://crd.gov.pl/wzor/2023/06/29/12648/"
         "FA(3) http://crd.gov.pl/wzor/2025/06/25/13775/"
         "FA_RR(1) http://crd.gov.pl/wzor/2026/03/06/14189/")
for round in $(seq "$rounds"); do
  for entry in "${schemas[@]}"; do
    read -r name ns <<<"$entry"
    doc=$work/$name.xml
    echo "<Faktura xmlns=\"$ns\"/>" >"$doc"
    for method in IXMLDOM Validate.dll; do
      status=0
      /usr/bin/time -f '%e %U %S' -o "$work/time" "$cli" --method "$method" --any-root --keep-fields \
        --schema "${ns}schemat.xsd" "$doc" >"$work/out" 2>&1 || status=$?
      echo "$round $name $method $(tail -n 1 "$work/time") $status" >>"$work/results"
    done
  done
done

python3 - "$work/results" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
peer = {(r, s): (float(w), float(u) + float(y)) for r, s, m, w, u, y, st in rows if m == "IXMLDOM"}
print("%-9s %-13s %8s %6s %8s %6s  %s" % ("schema", "method", "wall_s", "ratio", "cpu_s", "ratio", "status"))
for schema in dict.fromkeys(r[1] for r in rows):
    for method in ("IXMLDOM", "Validate.dll"):
        mine = [r for r in rows if r[1] == schema and r[2] == method]
        wall = [float(r[3]) for r in mine]
        cpu = [float(r[4]) + float(r[5]) for r in mine]
        wr = [float(r[3]) / max(peer[(r[0], schema)][0], 1e-3) for r in mine]
        cr = [(float(r[4]) + float(r[5])) / max(peer[(r[0], schema)][1], 1e-3) for r in mine]
        status = ",".join(sorted({r[6] for r in mine}))
        print("%-9s %-13s %8.2f %6.2f %8.2f %6.2f  %s" % (schema, method, statistics.median(wall),
              statistics.median(wr), statistics.median(cpu), statistics.median(cr), status))
PY
