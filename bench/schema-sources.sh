#!/bin/bash
# Times one request whose schemas come from each source: the network (a slow
# server on 127.0.0.1 standing in for the government's, 300 ms per answer),
# the schema cache (second press: dated schemas not asked, the others asked
# with If-Modified-Since), the cache with the server gone, and the shipped
# copies. Usage: bench/schema-sources.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cli=$build/bin/zvsondrex-cli
sample=$root/tests/data/realdata-samples/ksef_fa3__mf_przyklad1.xml
work=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT

python3 - "$root/schemas" "$work/port" <<'PY' &
import http.server, socketserver, sys, time, functools
class Slow(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        time.sleep(0.3)
        super().do_GET()
    def log_message(self, *args):
        pass
handler = functools.partial(Slow, directory=sys.argv[1])
with socketserver.TCPServer(("127.0.0.1", 0), handler) as httpd:
    open(sys.argv[2], "w").write(str(httpd.server_address[1]))
    httpd.serve_forever()
PY
server=$!
while [ ! -s "$work/port" ]; do sleep 0.1; done
port=$(cat "$work/port")
cat > "$work/catalog.xml" <<XML
<catalog xmlns="urn:oasis:names:tc:entity:xmlns:xml:catalog">
  <rewriteURI uriStartString="http://crd.gov.pl/" rewritePrefix="http://127.0.0.1:$port/crd.gov.pl/"/>
</catalog>
XML

press() {  # label, then the environment
  local label=$1; shift
  local start end
  start=$(date +%s.%N)
  env "$@" "$cli" --json --any-root "$sample" > "$work/out.txt" || true
  end=$(date +%s.%N)
  printf '%-40s %6.2f s  %s\n' "$label" "$(echo "$end - $start" | bc)" \
    "$(grep -o '"from":"[a-z]*"' "$work/out.txt" | sort | uniq -c | tr -s ' ' | tr '\n' ' ')"
}
export XDG_CACHE_HOME=$work/cache
press "first press (network)" XML_CATALOG_FILES="$work/catalog.xml"
press "second press (cache, revalidated)" XML_CATALOG_FILES="$work/catalog.xml"
kill $server; wait $server 2>/dev/null || true
press "server gone (cache)" XML_CATALOG_FILES="$work/catalog.xml"
press "shipped copies" XML_CATALOG_FILES=
