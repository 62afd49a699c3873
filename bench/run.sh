#!/usr/bin/env bash
# Benchmark of the validation methods against xmllint and Xerces-C.
#
#   bench/run.sh [--small] [--sizes "200 1024"] [--real MB] [--keep]
#
# Generates JPK-like documents (a header, then rows of one invoice record with
# Polish text, decimals, dates and a NIP-like pattern) of about 200 MB and
# 1 GB and their schema under bench/out/ (git-ignored), then times on the same
# files, in the same run:
#   zvsondrex-cli --method IXMLDOM | MSXML6 | Validate.dll, zvsondrex-cli --prepare-only,
#   xmllint --stream --noout --schema, and Xerces-C's SAX2Count -v=always -f
#   (which takes its schema only from an xsi:schemaLocation hint, so it reads
#   a copy of the document carrying one).
# Prints, per size, each command's wall time, its ratio to the faster of the
# two peers (xmllint, SAX2Count), the same for its CPU time (user + system,
# steadier than wall time on a busy machine), its peak memory (/usr/bin/time)
# and its exit status; a command that fails prints n/a. --small: a 20 MB file only.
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
realdata="${REALDATA:-$(dirname "$root")/shared/realdata}"
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --small) sizes="20" ;;
    --sizes) sizes="$2"; shift ;;
    --real) real="$2"; shift ;;
    --keep) keep=1 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
ns="http://jpk.mf.gov.pl/wzor/2026/12/14/12141/"

# time_one NAME COMMAND...: runs it once, records "name wall peakKB user sys status".
time_one() {
  local name="$1"; shift
  local stats="$out/time.txt" status=0
  /usr/bin/time -f '%e %M %U %S' -o "$stats" "$@" >"$out/last.out" 2>&1 || status=$?
  # SAX2Count reports errors on stderr and still exits 0.
  if [ "$name" = "SAX2Count" ] && grep -qi "error" "$out/last.out"; then status=1; fi
  echo "$name $(tail -n 1 "$stats") $status" >>"$out/results.txt"
}

report() {
  local peer cpupeer
  peer=$(awk '($1=="xmllint"||$1=="SAX2Count") && $6==0 {print $2}' "$out/results.txt" | sort -g | head -n 1)
  cpupeer=$(awk '($1=="xmllint"||$1=="SAX2Count") && $6==0 {print $4+$5}' "$out/results.txt" | sort -g | head -n 1)
  printf '%-22s %8s %6s %8s %6s %8s  %s\n' command wall_s ratio cpu_s ratio peak_MB status
  while read -r name wall kb user sys status; do
    if [ "$status" != 0 ]; then
      printf '%-22s %8s %6s %8s %6s %8s  %s\n' "$name" n/a n/a n/a n/a n/a "failed ($status)"
    else
      awk -v n="$name" -v w="$wall" -v k="$kb" -v c="$(awk -v u="$user" -v s="$sys" 'BEGIN{print u+s}')" \
          -v p="${peer:-0}" -v cp="${cpupeer:-0}" 'BEGIN {
        r = (p > 0) ? sprintf("%.2f", w / p) : "n/a";
        cr = (cp > 0) ? sprintf("%.2f", c / cp) : "n/a";
        printf "%-22s %8.2f %6s %8.2f %6s %8.1f  ok\n", n, w, r, c, cr, k / 1024 }'
    fi
  done <"$out/results.txt"
}

# run_case DOC HINTED SCHEMA NAMESPACE: times every command on one document.
run_case() {
  local doc="$1" hinted="$2" schema="$3" namespace="$4"
  : >"$out/results.txt"
  echo "== $(basename "$doc"): $(du -m "$doc" | cut -f1) MB"
  # Warm the page cache so every command reads the file from memory alike.
  cat "$doc" "$hinted" >/dev/null
  time_one xmllint xmllint --stream --noout --schema "$schema" "$doc"
  time_one SAX2Count SAX2Count -v=always -f "$hinted"
  time_one cli:prepare-only "$cli" --prepare-only "$doc"
  for method in IXMLDOM MSXML6 Validate.dll; do
    time_one "cli:$method" "$cli" --method "$method" --keep-fields --namespace "$namespace" --schema "$schema" "$doc"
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
