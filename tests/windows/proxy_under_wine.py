#!/usr/bin/env python3
"""The Windows command-line program under Wine downloads through the proxy
the usual variables name, as the Linux one does.

A proxy on 127.0.0.1 answers for a schema address that is not shipped (it
serves the sample declaration's schema for it, and nothing else); the sample
declaration, without its schema hint, is checked with each method, each time
with an empty schema cache, by both programs with http_proxy (and, the
second time, ALL_PROXY) pointing at it. (HTTP_PROXY is left out: libcurl
takes it on Windows only, where the names of variables have no case.) Every check must call the
document valid, and every one must have gone through the proxy.

Usage: proxy_under_wine.py --linux CLI --windows CLI.exe --samples DIR
"""
import argparse
import http.server
import os
import re
import shutil
import sys
import tempfile
import threading

from cli_under_wine import run  # tries again a run Wine itself failed to start

METHODS = ["IXMLDOM", "MSXML6", "Validate.dll"]
ADDRESS = "http://zvsondrex.example/wzor/deklaracja/1/schemat.xsd"


def serve(schema, asked):
    class Proxy(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            # A request to a proxy names the whole address.
            asked.append(self.path)
            if self.path == ADDRESS:
                self.send_response(200)
                self.send_header("Content-Type", "application/xml")
                self.send_header("Content-Length", str(len(schema)))
                self.end_headers()
                self.wfile.write(schema)
            else:
                self.send_error(404)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Proxy)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux", required=True)
    parser.add_argument("--windows", required=True)
    parser.add_argument("--samples", required=True)
    args = parser.parse_args()
    args.linux, args.windows = os.path.abspath(args.linux), os.path.abspath(args.windows)

    with open(os.path.join(args.samples, "deklaracja.xsd"), "rb") as f:
        schema = f.read()
    with open(os.path.join(args.samples, "deklaracja.xml"), "rb") as f:
        document = re.sub(rb'\s+xsi:schemaLocation="[^"]*"', b"", f.read())
    asked = []
    server = serve(schema, asked)
    proxy = f"http://127.0.0.1:{server.server_address[1]}"

    base = tempfile.mkdtemp(prefix="zv-proxy-")
    failed = 0
    try:
        folder = os.path.join(base, "Pobrane przez serwer pośredniczący")
        os.makedirs(folder)
        path = os.path.join(folder, "deklaracja.xml")
        with open(path, "wb") as f:
            f.write(document)
        programs = {"Linux": [args.linux], "Windows": [shutil.which("wine") or "wine", args.windows]}
        for variable in ("http_proxy", "ALL_PROXY"):
            for system, program in programs.items():
                for method in METHODS:
                    env = {k: v for k, v in os.environ.items()
                           if k.lower() not in ("http_proxy", "https_proxy", "all_proxy", "no_proxy")}
                    env["WINEDEBUG"] = env.get("WINEDEBUG", "-all") + ",err+virtual"  # for run()
                    env[variable] = proxy
                    cache = tempfile.mkdtemp(dir=base)
                    env["XDG_CACHE_HOME"] = cache
                    env["LOCALAPPDATA"] = "Z:" + cache.replace("/", "\\")
                    before = len(asked)
                    status, stdout, stderr = run(program + ["--method", method, path], folder, env)
                    out = (stdout + stderr).decode("utf-8", errors="replace")
                    through = asked[before:]
                    if status != 0 or "zgodn" not in out or ADDRESS not in through:
                        failed += 1
                        print(f"FAIL {system} {method} with {variable}: status {status}, "
                              f"the proxy was asked {through}\n{out}")
    finally:
        server.shutdown()
        shutil.rmtree(base, ignore_errors=True)
    print("all went through the proxy" if failed == 0 else f"{failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
