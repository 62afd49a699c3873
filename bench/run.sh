#!/usr/bin/env bash
# Benchmark of the validation methods against xmllint and Xerces-C.
#
#   bench/run.sh [--small] [--sizes "200 1024"] [--real MB] [--rounds N] [--keep]
#                [--windows DIR]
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
#
# --windows DIR (or BUILD_WIN=DIR) also times the Windows build's command-line
# program, DIR/zvsondrex-cli.exe (its bin folder, with mwXmlValidator.dll and
# schemas/), under Wine: every command of the program, with the same
# arguments, in the same rounds, as "win:..."; its row shows too the median of
# its ratio to the Linux build's same command in the same round (win/linux).
# The DLLs it loads are taken from beside the exe when there (a packaged
# folder), otherwise from the cross-built dependencies (ZV_WIN_CACHE, default
# ~/.cache/zvsondrex-win64) and the MinGW runtime, through WINEPATH. Wine runs
# in a prefix of its own, bench/out/wine (made on first use, kept), whose
# wineserver is started persistent before the rounds and ended after them, so
# no round pays for Wine's start-up and no other Wine program is touched. The
# peak memory of a win: row is the Windows process's own: under wine64 the
# process /usr/bin/time waits for is that process.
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
win="${BUILD_WIN:-}"
while [ $# -gt 0 ]; do
  case "$1" in
    --small) sizes="20" ;;
    --sizes) sizes="$2"; shift ;;
    --real) real="$2"; shift ;;
    --rounds) rounds="$2"; shift ;;
    --keep) keep=1 ;;
    --windows) win="$2"; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
ns="http://jpk.mf.gov.pl/wzor/2026/12/14/12141/"

# The DLLs zvsondrex-cli.exe loads that Windows itself does not carry, and the
# folders of this machine where each may be found when it is not beside the exe.
win_dlls="libxml2.dll libxerces-c.dll libcurl.dll libmimalloc.dll Qt6Core.dll Qt6Gui.dll libstdc++-6.dll libgcc_s_seh-1.dll
  libwinpthread-1.dll zlib1.dll"
win_cache="${ZV_WIN_CACHE:-$HOME/.cache/zvsondrex-win64}"
win_dll_folders="$win_cache/libxml2/bin $win_cache/xerces-c/bin $win_cache/curl/bin $win_cache/mimalloc/bin $win_cache/qt6/bin
  /usr/x86_64-w64-mingw32/lib /usr/lib/gcc/x86_64-w64-mingw32/12-posix"

# wine_setup: checks the Windows build and Wine, sets WINEPATH for the DLLs
# not beside the exe, and starts the prefix's persistent wineserver.
wine_setup() {
  win="$(cd "$win" && pwd)"
  wcli="$win/zvsondrex-cli.exe"
  [ -f "$wcli" ] || { echo "no $wcli (--windows names the Windows build's bin folder)" >&2; exit 2; }
  command -v wine >/dev/null && command -v wineserver >/dev/null || { echo "--windows needs wine" >&2; exit 2; }
  local dll folder path=""
  for dll in $win_dlls; do
    [ -f "$win/$dll" ] && continue
    for folder in $win_dll_folders; do
      if [ -f "$folder/$dll" ]; then
        case ";$path;" in *";$folder;"*) ;; *) path="${path:+$path;}$folder" ;; esac
        continue 2
      fi
    done
    echo "$dll is neither beside $wcli nor in $win_dll_folders" >&2
    exit 2
  done
  export WINEPATH="$path" WINEDEBUG=-all WINEPREFIX="$out/wine"
  # Wine's programs started here (the server, its services) must not hold
  # the terminal or a pipe of the caller open.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "== making the Wine prefix $WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
  fi
  # It fails when the prefix's server already runs (a run broken off): that
  # one serves then.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
  # One run outside the rounds brings up the prefix's services.
  wine "$wcli" --version </dev/null >/dev/null 2>&1
}

# time_one ROUND NAME COMMAND...: runs it once, records
# "round name wall peakKB user sys status".
time_one() {
  local round="$1" name="$2"; shift 2
  local stats="$out/time.txt" status=0
  /usr/bin/time -f '%e %M %U %S' -o "$stats" "$@" >"$out/last.out" 2>&1 </dev/null || status=$?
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
# The Linux build's wall time of each command in each round, for win: rows.
linux = {(row[0], row[1][4:]): float(row[2]) for row in rows if row[1].startswith("cli:") and row[6] == "0"}
line = "%-22s %8s %6s %8s %6s %8s %9s  %s"
print(line % ("command", "wall_s", "ratio", "cpu_s", "ratio", "peak_MB", "win/linux", "status"))
names = []
for row in rows:
    if row[1] not in names:
        names.append(row[1])
fmt = lambda values: "%.2f" % statistics.median(values) if values else "n/a"
for name in names:
    mine = [row for row in rows if row[1] == name]
    failed = [row[6] for row in mine if row[6] != "0"]
    if failed:
        print(line % (name, "n/a", "n/a", "n/a", "n/a", "n/a", "n/a" if name.startswith("win:") else "",
                      "failed (%s)" % failed[0]))
        continue
    walls = [float(row[2]) for row in mine]
    cpus = [float(row[4]) + float(row[5]) for row in mine]
    ratios = [float(row[2]) / peers[row[0]][0] for row in mine if row[0] in peers and peers[row[0]][0] > 0]
    cpu_ratios = [c / peers[row[0]][1] for c, row in zip(cpus, mine) if row[0] in peers and peers[row[0]][1] > 0]
    versus = ""
    if name.startswith("win:"):
        versus = fmt([float(row[2]) / linux[(row[0], name[4:])] for row in mine
                      if linux.get((row[0], name[4:]), 0) > 0])
    print(line % (name, "%.2f" % statistics.median(walls), fmt(ratios), "%.2f" % statistics.median(cpus),
                  fmt(cpu_ratios), "%.1f" % (max(int(row[3]) for row in mine) / 1024), versus, "ok"))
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
    [ -z "$win" ] || time_one "$round" win:prepare-only wine "$wcli" --prepare-only "$doc"
    for method in IXMLDOM MSXML6 Validate.dll; do
      time_one "$round" "cli:$method" "$cli" --method "$method" --keep-fields --namespace "$namespace" --schema "$schema" "$doc"
      [ -z "$win" ] || time_one "$round" "win:$method" \
        wine "$wcli" --method "$method" --keep-fields --namespace "$namespace" --schema "$schema" "$doc"
    done
  done
  report
  [ "$keep" = 1 ] || rm -f "$doc" "$hinted"
}

mkdir -p "$out"
[ -z "$win" ] || wine_setup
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
