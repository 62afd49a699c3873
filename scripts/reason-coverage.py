#!/usr/bin/env python3
"""Share of error reasons that read in Polish, per validation method.

Runs `zvsondrex-cli --all-errors --json --keep-fields --schema <schema>` with each method over
invalid documents and sorts every reason it prints into Polish or the engine's English:

  - the invalid samples of a corpus laid out like ../shared/realdata (expected.tsv lists
    "<sample>\t<schema web address>\tinvalid"; the schemas are mirrored under schemas/<host>/<path>);
    the schemas are copied to a temporary folder with their absolute schemaLocation addresses
    pointed at the copy, so no network is needed;
  - the project's own fixtures: every tests/data/**/document.xml with a schema.xsd beside it
    that the program finds invalid.

Each error line ({"error":{...,"reason":...}}) counts once. A run that prints no error line
(a validator that does not list its errors) counts the reason of its report instead, taken
from the message box ("Wg ...\\r\\n\\r\\n<reason>\\r\\nLine:", "Message: <reason>\\rLine:" or
"<reason>\\rLine:").

With --engines it runs build/bin/engine-reasons instead (the tool beside the message tests):
libxml2 and Xerces-C straight on each document, every error turned into its reason by the same
code the validators call. That measures the wording alone, whatever the validators pass on.

Usage: scripts/reason-coverage.py [--build build] [--realdata ../shared/realdata]
                                  [--timeout 60] [--methods IXMLDOM,MSXML6,Validate.dll] [--engines]
Prints one row per method (or engine) and corpus, then the reasons left in English and those
that show a regular expression or a type's bare name (most frequent first).
"""

import argparse
import collections
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

POLISH = re.compile(r"[ąćęłńóśźżĄĆĘŁŃÓŚŹŻ]|\b(nie|wartość|elementu|brakuje|oczekiwano|błąd|znak|plik|schemat|"
                    r"dozwolona|dozwolony|niedozwolony|niedozwolona|tekst|atrybut|atrybutu|typu|wzorca)\b", re.I)
# The engines' English, which a reason must not carry even inside Polish words.
ENGLISH = re.compile(r"\b(is not|are not|not allowed|expected|Expected|failed|Failed|cannot|does not|the value|The value|"
                     r"missing|invalid|declared)|Element '[^']*': [A-Z]")
# What a reader cannot follow: a regular expression or a type's bare name.
TECHNICAL = re.compile(r"\\d|\[[0-9A-Za-z]-[0-9A-Za-z]|\{\d+(,\d*)?\}|nie pasuje do wzorca|\btypu (xs:|T[A-Z])|\bxs:[a-z]")
PATH_PREFIX = re.compile(r"^(/[^\s:]*(:[^\s/:]+)?)+: ")


def is_polish(reason):
    body = PATH_PREFIX.sub("", reason)
    # Values quoted from the document or the schema may be in any language.
    body = re.sub(r"'[^']*'", "''", body)
    return bool(POLISH.search(body)) and not ENGLISH.search(body)


def report_reason(message):
    """The reason inside a message box's text, or None."""
    text = message.get("text", "")
    if message.get("message") != "box":
        return None
    m = re.search(r"Message: (.*?)\rLine:", text, re.S)
    if m:
        return m.group(1)
    m = re.search(r"\r\n\r\n(.*?)\r\n?Line:", text, re.S)
    if m:
        return m.group(1)
    m = re.match(r"(.*?)\rLine:", text, re.S)  # the report of a document that does not load
    if m:
        return m.group(1)
    return None


def offline_schemas(realdata, workdir):
    """A copy of realdata/schemas whose absolute schemaLocation addresses point into the copy."""
    source = os.path.join(realdata, "schemas")
    target = os.path.join(workdir, "schemas")
    shutil.copytree(source, target)
    hosts = [h for h in os.listdir(target) if os.path.isdir(os.path.join(target, h))]
    pattern = re.compile(r'(schemaLocation\s*=\s*["\'])https?://(' + "|".join(re.escape(h) for h in hosts) + r')/')
    for folder, _, files in os.walk(target):
        for name in files:
            if not name.lower().endswith(".xsd"):
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            text = data.decode("utf-8", errors="surrogateescape")
            new = pattern.sub(lambda m: m.group(1) + target + "/" + m.group(2) + "/", text)
            if new != text:
                with open(path, "wb") as f:
                    f.write(new.encode("utf-8", errors="surrogateescape"))
    return target


def realdata_cases(realdata, schemas):
    cases = []
    with open(os.path.join(realdata, "expected.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            sample, schema, expected = line.rstrip("\n").split("\t")[:3]
            if expected != "invalid":
                continue
            local = re.sub(r"^https?://", schemas + "/", schema)
            cases.append((os.path.join(realdata, sample), local))
    return cases


def fixture_cases(root):
    cases = []
    for folder, _, files in os.walk(os.path.join(root, "tests", "data")):
        if "document.xml" in files and "schema.xsd" in files:
            cases.append((os.path.join(folder, "document.xml"), os.path.join(folder, "schema.xsd")))
    return sorted(cases)


def run(cli, method, document, schema, timeout):
    """(status, reasons, listed) for one run; status None on a timeout."""
    try:
        out = subprocess.run([cli, "--all-errors", "--json", "--any-root", "--method", method, "--keep-fields",
                              "--schema", schema, document], capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, [], False
    reasons, fallback = [], []
    for line in out.stdout.decode("utf-8", errors="replace").splitlines():
        try:
            obj = json.loads(line)
        except ValueError:
            continue
        if "error" in obj:
            reasons.append(obj["error"].get("reason", ""))
        elif "message" in obj:
            reason = report_reason(obj)
            if reason is not None:
                fallback.append(reason)
    if reasons:
        return out.returncode, reasons, True
    return out.returncode, fallback[:1], False


def run_engine(tool, engine, document, schema, timeout):
    """(status, reasons, listed) for one engine run of engine-reasons; status None on a timeout."""
    try:
        out = subprocess.run([tool, schema, document, engine], capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired as stopped:
        out = stopped
        status = None
    else:
        status = 1
    reasons = []
    for line in (out.stdout or b"").decode("utf-8", errors="replace").splitlines():
        try:
            reasons.append(json.loads(line)["reason"])
        except (ValueError, KeyError):
            continue
    if status is None and not reasons:
        return None, [], False
    return 1 if reasons else 0, reasons, True


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(root, "build"))
    parser.add_argument("--realdata", default=os.path.join(root, "..", "..", "shared", "realdata"))
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--methods", default="IXMLDOM,MSXML6,Validate.dll")
    parser.add_argument("--engines", action="store_true", help="run engine-reasons (libxml2, xerces) instead of the program")
    args = parser.parse_args()
    if args.engines:
        tool = os.path.join(args.build, "bin", "engine-reasons")
        if not os.access(tool, os.X_OK):
            sys.exit(f"no {tool}; build the target engine-reasons first")
        methods = ["libxml2", "xerces"]
        runner = lambda method, document, schema: run_engine(tool, method, document, schema, args.timeout)
    else:
        cli = os.path.join(args.build, "bin", "zvsondrex-cli")
        if not os.access(cli, os.X_OK):
            sys.exit(f"no {cli}; build it first")
        methods = args.methods.split(",")
        runner = lambda method, document, schema: run(cli, method, document, schema, args.timeout)

    corpora = []
    workdir = tempfile.mkdtemp(prefix="zv-coverage-")
    try:
        if os.path.isfile(os.path.join(args.realdata, "expected.tsv")):
            schemas = offline_schemas(args.realdata, workdir)
            corpora.append(("realdata", realdata_cases(args.realdata, schemas)))
        else:
            print(f"note: no corpus at {args.realdata}", file=sys.stderr)
        corpora.append(("fixtures", fixture_cases(root)))

        english = collections.Counter()
        technical = collections.Counter()
        print(f"{'method':<13} {'corpus':<9} {'files':>5} {'invalid':>7} {'timeout':>7} {'listed':>6} "
              f"{'reasons':>7} {'polish':>6} {'english':>7} {'share':>6}")
        for method in methods:
            for corpus, cases in corpora:
                invalid = timeouts = listed = total = polish = 0
                for document, schema in cases:
                    status, reasons, was_listed = runner(method, document, schema)
                    if status is None:
                        timeouts += 1
                        continue
                    # Fixtures count only when the program finds them invalid; the corpus lists only invalid samples.
                    if corpus == "fixtures" and status != 1:
                        continue
                    invalid += status == 1
                    listed += was_listed
                    for reason in reasons:
                        total += 1
                        if is_polish(reason):
                            polish += 1
                        else:
                            english[PATH_PREFIX.sub("", reason)[:160]] += 1
                        body = re.sub(r"'[^']*'", "''", PATH_PREFIX.sub("", reason))
                        if TECHNICAL.search(body):
                            technical[body[:160]] += 1
                share = f"{100.0 * polish / total:.1f}%" if total else "n/a"
                print(f"{method:<13} {corpus:<9} {len(cases):>5} {invalid:>7} {timeouts:>7} {listed:>6} "
                      f"{total:>7} {polish:>6} {total - polish:>7} {share:>6}", flush=True)
        if english:
            print("\nreasons left in English (count, text):")
            for text, count in english.most_common(40):
                print(f"{count:>6}  {text}")
        if technical:
            print("\nreasons showing a regular expression or a type's name (count, text):")
            for text, count in technical.most_common(40):
                print(f"{count:>6}  {text}")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
