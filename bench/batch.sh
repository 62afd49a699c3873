#!/bin/bash
# Many small files at once: times `zvsondrex-cli --quiet` over a folder of
# KSeF FA (3) invoices (copies of an official sample, each with its own
# invoice number; the schemas are the shipped ones, no network) with one
# worker and with one per core, and prints each median wall time and the
# speed-up of all cores against one worker, round by round.
#
#   BUILD=build bench/batch.sh [--files N] [--rounds N]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
CLI="$BUILD/bin/zvsondrex-cli"
FILES=1000
ROUNDS=3
while [ $# -gt 0 ]; do
  case "$1" in
    --files) FILES=$2; shift 2 ;;
    --rounds) ROUNDS=$2; shift 2 ;;
    *) echo "usage: bench/batch.sh [--files N] [--rounds N]" >&2; exit 2 ;;
  esac
done
REALDATA=${REALDATA:-../shared/realdata}
SAMPLE="$REALDATA/samples/valid/ksef_fa3__mf_przyklad1.xml"
[ -f "$SAMPLE" ] || SAMPLE=tests/data/realdata-samples/ksef_fa3__mf_przyklad1.xml
[ -x "$CLI" ] || { echo "build $CLI first (cmake --build --preset default --target zvsondrex-cli)" >&2; exit 2; }

OUT=bench/out/batch
rm -rf "$OUT"
mkdir -p "$OUT"
for i in $(seq -w 1 "$FILES"); do
  sed "s#<P_2>[^<]*</P_2>#<P_2>FV/$i/2026</P_2>#" "$SAMPLE" > "$OUT/faktura-$i.xml"
done
# An empty schema cache of its own: only shipped schemas are read.
export XDG_CACHE_HOME="$PWD/bench/out/batch-cache"
CORES=$(nproc)

seconds() {
  local start end
  start=$(date +%s.%N)
  "$CLI" --quiet --any-root "$@" "$OUT" > "$OUT.log" || { echo "failed: $CLI $*" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN {print e - s}'
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

one=(); all=(); ratio=()
for round in $(seq 1 "$ROUNDS"); do
  a=$(seconds --jobs 1)
  b=$(seconds)
  one+=("$a"); all+=("$b")
  ratio+=("$(awk -v a="$a" -v b="$b" 'BEGIN {print a / b}')")
done
grep -c '^\[summary\] .*: valid;' "$OUT.log" | { read -r valid; [ "$valid" -eq "$FILES" ] || { echo "only $valid of $FILES valid" >&2; exit 1; }; }
printf '%s files, %s cores, %s rounds (median)\n' "$FILES" "$CORES" "$ROUNDS"
printf '  --jobs 1          %8.2f s\n' "$(printf '%s\n' "${one[@]}" | median)"
printf '  all cores         %8.2f s\n' "$(printf '%s\n' "${all[@]}" | median)"
printf '  speed-up          %8.2fx (one worker / all cores, per round)\n' "$(printf '%s\n' "${ratio[@]}" | median)"
rm -rf "$OUT" "$OUT.log" bench/out/batch-cache
