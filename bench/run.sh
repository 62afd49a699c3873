#!/usr/bin/env bash
# Benchmark of the validation methods against xmllint and Xerces-C.
#
#   bench/run.sh [--small] [--sizes "200 1024"] [--real MB] [--rounds N] [--keep]
#
# Generates JPK-like documents (a header, then rows of one invoice record with
# Polish text, decimals, dates and a NIP-like pattern) of about 200 MB and
# 1 GB and their schema under bench/out/ (git-ignored), then times on the same
# files, in the same run:
#   zvsondrex-cli --method IXMLDOM | MSXML6 | Validate.dll, zvsondrex-cli --prepare-only,
#   xmllint --stream --noout --schema, and Xerces-C's SAX2Count -v=always -f
#   (which takes its schema only from an xsi:schemaLocation hint, so it reads
#   a copy of the document carrying one).
# Every command runs once per round, the rounds one after another (--rounds,
# default 3). Prints, per size, each command's median wall time over the
# rounds, the median of its ratio to the faster of the two peers (xmllint,
# SAX2Count) in the same round, the same for its CPU time (user + system:
# all the cores it used, so a command that works on two cores shows more CPU
# than wall time), its largest peak memory (/usr/bin/time) and its exit
# status; a command that fails in any round prints n/a. Pairing each command
# with the peers of its own round keeps the ratios meaningful on a machine
# whose speed drifts. --small: a 20 MB file only.
# Then the same on a real JPK_VAT (3) document: the official sample's sales rows
# repeated to about 300 MB (--real MB; 0 skips it), against the official schema
# and its imports copied as local files (REALDATA=<folder> names where the
# samples and schemas are; default ../shared/realdata beside the repository).
# The generated files are deleted at the end unless --keep is given.
#
# BUILD=<build dir> picks the binaries (default: build).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${BUILD:-$root/build}"
cli="$build/bin/zvsondrex-cli"
out="$here/out"
sizes="200 1024"
real=300
rounds=3
realdata="${REALDATA:-$(dirname "$root")/shared/realdata}"
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --small) sizes="20" ;;
    --sizes) sizes="$2"; shift ;;
    --real) real="$2"; shift ;;
    --rounds) rounds="$2"; shift ;;
    --keep) keep=1 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
ns="http://jpk.mf.gov.pl/wzor/2026/12/14/12141/"

# time_one ROUND NAME COMMAND...: runs it once, records
# "round name wall peakKB user sys status".
time_one() {
  local round="$1" name="$2"; shift 2
  local stats="$out/time.txt" status=0
  /usr/bin/time -f '%e %M %U %S' -o "$stats" "$@" >"$out/last.out" 2>&1 || status=$?
  # SAX2Count reports errors on stderr and still exits 0.
  if [ "$name" = "SAX2Count" ] && grep -qi "error" "$out/last.out"; then status=1; fi
  echo "$round $name $(tail -n 1 "$stats") $status" >>"$out/results.txt"
}

report() {
  python3 - "$out/results.txt" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
peers = {}
for r, name, wall, kb, user, sys_, status in rows:
    if name in ("xmllint", "SAX2Count") and status == "0":
        w, c = float(wall), float(user) + float(sys_)
        best = peers.get(r)
        peers[r] = (min(best[0], w), min(best[1], c)) if best else (w, c)
print("%-22s %8s %6s %8s %6s %8s  %s" % ("command", "wall_s", "ratio", "cpu_s", "ratio", "peak_MB", "status"))
names = []
for row in rows:
    if row[1] not in names:
        names.append(row[1])
for name in names:
    mine = [row for row in rows if row[1] == name]
    failed = [row[6] for row in mine if row[6] != "0"]
    if failed:
        print("%-22s %8s %6s %8s %6s %8s  failed (%s)" % (name, "n/a", "n/a", "n/a", "n/a", "n/a", failed[0]))
        continue
    walls = [float(row[2]) for row in mine]
    cpus = [float(row[4]) + float(row[5]) for row in mine]
    ratios = [float(row[2]) / peers[row[0]][0] for row in mine if row[0] in peers and peers[row[0]][0] > 0]
    cpu_ratios = [float(row[4]) + float(row[5]) for row in mine]
    cpu_ratios = [c / peers[row[0]][1] for c, row in zip(cpu_ratios, mine) if row[0] in peers and peers[row[0]][1] > 0]
    fmt = lambda values: "%.2f" % statistics.median(values) if values else "n/a"
    print("%-22s %8.2f %6s %8.2f %6s %8.1f  ok" % (name, statistics.median(walls), fmt(ratios), statistics.median(cpus),
                                                   fmt(cpu_ratios), max(int(row[3]) for row in mine) / 1024))
PY
}

# run_case DOC HINTED SCHEMA NAMESPACE: times every command on one document.
run_case() {
  local doc="$1" hinted="$2" schema="$3" namespace="$4" round
  : >"$out/results.txt"
  echo "== $(basename "$doc"): $(du -m "$doc" | cut -f1) MB, $rounds rounds"
  # Warm the page cache so every command reads the file from memory alike.
  cat "$doc" "$hinted" >/dev/null
  for round in $(seq "$rounds"); do
    time_one "$round" xmllint xmllint --stream --noout --schema "$schema" "$doc"
    time_one "$round" SAX2Count SAX2Count -v=always -f "$hinted"
    time_one "$round" cli:prepare-only "$cli" --prepare-only "$doc"
    for method in IXMLDOM MSXML6 Validate.dll; do
      time_one "$round" "cli:$method" "$cli" --method "$method" --keep-fields --namespace "$namespace" --schema "$schema" "$doc"
    done
  done
  report
  [ "$keep" = 1 ] || rm -f "$doc" "$hinted"
}

mkdir -p "$out"
for size in $sizes; do
  doc=$(python3 "$here/generate_jpk.py" "$out" "$size")
  run_case "$doc" "${doc%.xml}-hint.xml" "$out/jpk.xsd" "$ns"
done
if [ "$real" != 0 ] && [ ! -d "$realdata/schemas" ]; then
  echo "== real JPK_VAT (3): skipped, no $realdata/schemas (set REALDATA)"
elif [ "$real" != 0 ]; then
  doc=$(python3 "$here/make_real_jpk.py" "$realdata" "$out" "$real")
  run_case "$doc" "${doc%.xml}-hint.xml" "$out/realjpk/jpk.mf.gov.pl/wzor/2017/11/13/1113/schemat.xsd" \
    "http://jpk.mf.gov.pl/wzor/2017/11/13/1113/"
fi
rm -f "$out/last.out" "$out/time.txt"
