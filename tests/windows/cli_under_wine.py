#!/usr/bin/env python3
"""The Windows command-line program under Wine answers as the Linux one does.

Copies the test fixtures, the sample declarations and (when the folder is
there) the real samples into a folder whose name has Polish letters and
blanks, then runs both programs there on every XML file with each method,
offline, and compares what they print and their exit status. Paths in the
output are the only text allowed to differ, and only in their spelling
(Z:\\...\\ against /.../). Also checks that Polish text goes through a pipe
as UTF-8 and that a missing file gets the same refusal.

Usage: cli_under_wine.py --linux CLI --windows CLI.exe --data DIR
                         [--samples DIR] [--realdata DIR] [--jobs N]
Ends with a line "N passed, N failed".
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

METHODS = ["IXMLDOM", "MSXML6", "Validate.dll"]

# Files whose answer rightly differs between the systems: only the exit
# status is compared.
SYSTEM_DEPENDENT = {
    # "C:\Schemy\Wniosek.XSD" is an absolute path on Windows only.
    "data/request/xsi-under-another-prefix/document.xml",
}
FOLDER = os.path.join("Zażółć gęślą jaźń", "Deklaracje 2026")


# Wine itself now and then fails to start a process, before any of the
# program's code runs: an address it needs is taken by the host's random
# layout ("failed to map the shared user data"), and the process ends with
# status 1 and no output. Its start-up errors are let through (err+virtual),
# and such a run is tried again.
WINE_START_FAILED = b"virtual_alloc_first_teb"


def run(command, cwd, env):
    for _ in range(5):
        try:
            done = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=180)
        except subprocess.TimeoutExpired:
            return "timeout", b"", b""
        if WINE_START_FAILED not in done.stderr:
            break
    return done.returncode, done.stdout, done.stderr


def windows_spelling(path):
    """The path as a Windows program under Wine sees it: Z: is /."""
    return "Z:" + path.replace("/", "\\")


def normalised(text, root):
    """Output with the work folder's two spellings made one."""
    text = text.decode("utf-8", errors="replace").replace("\r\n", "\n")
    # A file: address names the drive on Windows.
    text = text.replace("file:///Z:/", "file:///")
    for spelling in (windows_spelling(root), root):
        # The rest of a path after the folder: backslashes become slashes.
        pattern = re.escape(spelling) + r"([^\s\"'<>]*)"
        text = re.sub(pattern, lambda m: "<dir>" + m.group(1).replace("\\", "/"), text)
    return text


def collect(args, root):
    """Copies the inputs under root; returns the XML files, relative to it."""
    cases = []
    sources = [("data", args.data), ("samples", args.samples)]
    if args.realdata and os.path.isdir(os.path.join(args.realdata, "samples")):
        sources.append(("realdata", os.path.join(args.realdata, "samples")))
    for name, source in sources:
        if not source:
            continue
        target = os.path.join(root, name)
        shutil.copytree(source, target, symlinks=False,
                        ignore=shutil.ignore_patterns("__pycache__"))
        for folder, _, files in os.walk(target):
            for file in sorted(files):
                if file.endswith(".xml"):
                    cases.append(os.path.relpath(os.path.join(folder, file), root))
    return sorted(cases)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux", required=True)
    parser.add_argument("--windows", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--samples")
    parser.add_argument("--realdata")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()
    # Both programs run in the work folder: their paths are taken from here.
    args.linux, args.windows = os.path.abspath(args.linux), os.path.abspath(args.windows)

    env = dict(os.environ)
    env["WINEDEBUG"] = env.get("WINEDEBUG", "-all") + ",err+virtual"  # Wine's failed starts
    # Offline: neither program may reach a server; an address that is not
    # shipped fails the same way on both (no proxy, no name resolution).
    for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"):
        env.pop(name, None)
    env.pop("XML_CATALOG_FILES", None)

    base = tempfile.mkdtemp(prefix="zv-wine-")
    passed = failed = 0
    try:
        root = os.path.join(base, FOLDER)
        os.makedirs(root)
        # Each program keeps its schema cache apart, and neither has one
        # from an earlier run.
        env["XDG_CACHE_HOME"] = os.path.join(base, "cache-linux")
        env["LOCALAPPDATA"] = windows_spelling(os.path.join(base, "cache-windows"))
        cases = collect(args, root)
        windows = [shutil.which("wine") or "wine", args.windows]

        def compare(case, method):
            arguments = ["--method", method, case]
            linux = run([args.linux] + arguments, root, env)
            win = run(windows + arguments, root, env)
            problems = []
            if linux[0] != win[0]:
                problems.append(f"exit status {win[0]} on Windows, {linux[0]} on Linux")
            for stream, index in (() if case in SYSTEM_DEPENDENT else (("out", 1), ("err", 2))):
                a, b = normalised(linux[index], root), normalised(win[index], root)
                if a != b:
                    problems.append(f"std{stream} differs:\n--- Linux\n{a}\n--- Windows\n{b}")
            return case, method, problems

        work = [(case, method) for case in cases for method in METHODS]
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            for case, method, problems in pool.map(lambda item: compare(*item), work):
                if problems:
                    failed += 1
                    print(f"FAIL {method} {case}")
                    for problem in problems:
                        print("  " + problem.replace("\n", "\n  "))
                else:
                    passed += 1

        # Polish text through a pipe is UTF-8, and the Polish folder name
        # comes back as given.
        code, out, _ = run(windows + ["--method", "IXMLDOM", "samples/deklaracja.xml"], root, env)
        text = out.decode("utf-8", errors="strict") if out else ""
        if code == 0 and "zgodna ze schemą" in text:
            passed += 1
        else:
            failed += 1
            print(f"FAIL Polish text in a pipe: status {code}, {out[:200]!r}")
        absolute = os.path.join(root, "samples", "deklaracja.xml")
        code, out, _ = run(windows + [absolute], base, env)
        if code == 0 and FOLDER.replace(os.sep, "/") in out.decode("utf-8", errors="replace"):
            passed += 1
        else:
            failed += 1
            print(f"FAIL an absolute path with Polish letters: status {code}, {out[:300]!r}")
    finally:
        shutil.rmtree(base, ignore_errors=True)

    print(f"{len(cases)} files, {len(METHODS)} methods")
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
