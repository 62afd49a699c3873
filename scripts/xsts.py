#!/usr/bin/env python3
"""The W3C XML Schema Test Suite's instance tests through each validation method and its engine.

Every method answers through its engine: "IXMLDOM" and "MSXML6" through libxml2, "Validate.dll"
through Xerces-C. For each instance test of the suite (XSD 1.0 expectations) this runs

  zvsondrex-cli --method M --keep-fields --any-root --schema SCHEMA INSTANCE

for every method, and the engine straight on the same two files: `xmllint --nonet --noout --schema`
for libxml2, and for Xerces-C scripts/xsts_xerces.cpp (built here with g++ -lxerces-c), which sets
Xerces up as the library does. A verdict is valid, invalid or none (the schema did not compile, no
answer in time, the file could not be read). A method *loses* a verdict where its engine's agrees
with the suite and its own does not. The program's own rules can demand that: a declaration root
element (which --any-root lifts); "IXMLDOM" and "MSXML6" hand the schema to the schema cache for the
document element's namespace, and a schema whose target namespace is another one is refused with no
verdict; a schema document that an include or import names and that cannot be read ends every method
with no verdict (the message says why), where an engine would go on without it. Everything else lost
is a fault of the method.

Usage: scripts/xsts.py SUITE [--build build] [--methods IXMLDOM,MSXML6,Validate.dll]
                             [--match REGEX] [--jobs 2] [--timeout 30] [--cache FILE] [--lost]

SUITE is the suite's folder (the one holding suite.xml, e.g. a checkout of w3c/xsdtests). --match
keeps the test sets whose file name matches (e.g. 'msMeta/Particles'). --cache keeps the engines'
verdicts in a JSON file, so a second run (another build) asks only the methods. --lost lists each
lost test. Prints, per method and engine, how many verdicts agree with the suite, and per method how
many it lost against its engine and gained over it.
"""

import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

TS = "{http://www.w3.org/XML/2004/xml-schema-test-suite/}"
XLINK = "{http://www.w3.org/1999/xlink}href"
ENGINE_OF = {"IXMLDOM": "libxml2", "MSXML6": "libxml2", "Validate.dll": "Xerces-C"}


def for_xsd10(element):
    """False for what the suite marks as XSD 1.1 only."""
    version = element.get("version")
    if not version:
        return True
    tokens = version.split()
    return any(t in ("1.0", "XSD-1.0") or t.startswith("1.0") for t in tokens) or not any(
        "1.1" in t for t in tokens)


def expected_validity(test):
    for expected in test.findall(TS + "expected"):
        if for_xsd10(expected) and expected.get("validity") in ("valid", "invalid"):
            return expected.get("validity")
    return None


def instance_tests(suite):
    """(name, schema, instance, expected) for every instance test with one schema."""
    tests = []
    root = ET.parse(os.path.join(suite, "suite.xml")).getroot()
    for ref in root.findall(TS + "testSetRef"):
        path = os.path.join(suite, ref.get(XLINK))
        if not os.path.exists(path):
            continue
        yield_path = os.path.relpath(path, suite)
        try:
            test_set = ET.parse(path).getroot()
        except ET.ParseError:
            continue
        if not for_xsd10(test_set):
            continue
        base = os.path.dirname(path)
        for group in test_set.findall(TS + "testGroup"):
            if not for_xsd10(group):
                continue
            schema_test = group.find(TS + "schemaTest")
            if schema_test is None or not for_xsd10(schema_test):
                continue
            documents = schema_test.findall(TS + "schemaDocument")
            if not documents:
                continue
            schema = os.path.normpath(os.path.join(base, documents[0].get(XLINK)))
            for test in group.findall(TS + "instanceTest"):
                expected = expected_validity(test)
                document = test.find(TS + "instanceDocument")
                if expected is None or document is None or not for_xsd10(test):
                    continue
                instance = os.path.normpath(os.path.join(base, document.get(XLINK)))
                if os.path.exists(schema) and os.path.exists(instance):
                    tests.append((yield_path + "#" + test.get("name"), schema, instance, expected))
    return tests


def run(command, timeout):
    try:
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        return done.returncode
    except subprocess.TimeoutExpired:
        return None


def method_verdict(cli, method, schema, instance, timeout):
    code = run([cli, "--method", method, "--keep-fields", "--any-root", "--schema", schema, "--json", instance],
               timeout)
    return {0: "valid", 1: "invalid"}.get(code, "none")


def libxml2_verdict(schema, instance, timeout):
    code = run(["xmllint", "--nonet", "--noout", "--schema", schema, instance], timeout)
    # 1 and 2: not well-formed, 3: not valid; 4 cannot read, 5 schema error.
    return {0: "valid", 1: "invalid", 2: "invalid", 3: "invalid"}.get(code, "none")


def xerces_verdict(driver, schema, instance, timeout):
    code = run([driver, schema, instance], timeout)
    return {0: "valid", 1: "invalid"}.get(code, "none")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("suite")
    parser.add_argument("--build", default="build")
    parser.add_argument("--methods", default="IXMLDOM,MSXML6,Validate.dll")
    parser.add_argument("--match", default="")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=30)
    parser.add_argument("--cache")
    parser.add_argument("--lost", action="store_true")
    args = parser.parse_args()

    cli = os.path.abspath(os.path.join(args.build, "bin", "zvsondrex-cli"))
    if not os.access(cli, os.X_OK):
        sys.exit("no %s: build zvsondrex-cli first" % cli)
    methods = [m for m in args.methods.split(",") if m]
    engines = sorted({ENGINE_OF[m] for m in methods})
    match = re.compile(args.match)
    tests = [t for t in instance_tests(args.suite) if match.search(t[0])]

    scratch = tempfile.mkdtemp(prefix="xsts-")
    driver = os.path.join(scratch, "xsts_xerces")
    if "Xerces-C" in engines:
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xsts_xerces.cpp")
        subprocess.run(["g++", "-O1", "-o", driver, source, "-lxerces-c"], check=True)

    cache = {}
    if args.cache and os.path.exists(args.cache):
        cache = json.load(open(args.cache))

    def engine_verdict(engine, schema, instance):
        key = engine + "\t" + os.path.relpath(schema, args.suite) + "\t" + os.path.relpath(instance, args.suite)
        if key not in cache:
            cache[key] = (libxml2_verdict(schema, instance, args.timeout) if engine == "libxml2"
                          else xerces_verdict(driver, schema, instance, args.timeout))
        return cache[key]

    def one(test):
        name, schema, instance, expected = test
        verdicts = {e: engine_verdict(e, schema, instance) for e in engines}
        for m in methods:
            verdicts[m] = method_verdict(cli, m, schema, instance, args.timeout)
        return name, expected, verdicts

    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for done, result in enumerate(pool.map(one, tests), 1):
            results.append(result)
            if done % 500 == 0:
                print("... %d of %d" % (done, len(tests)), file=sys.stderr)
    if args.cache:
        json.dump(cache, open(args.cache, "w"), indent=0, sort_keys=True)

    print("%d instance tests (%s)" % (len(results), args.match or "all test sets"))
    print("%-14s %9s %9s %6s %6s" % ("", "agree", "no answer", "lost", "gained"))
    for e in engines:
        agree = sum(1 for _, x, v in results if v[e] == x)
        none = sum(1 for _, _, v in results if v[e] == "none")
        print("%-14s %9d %9d" % (e, agree, none))
    for m in methods:
        e = ENGINE_OF[m]
        agree = sum(1 for _, x, v in results if v[m] == x)
        none = sum(1 for _, _, v in results if v[m] == "none")
        lost = [(n, v) for n, x, v in results if v[e] == x and v[m] != x]
        gained = sum(1 for _, x, v in results if v[e] != x and v[m] == x)
        print("%-14s %9d %9d %6d %6d" % (m, agree, none, len(lost), gained))
        if args.lost:
            for n, v in lost:
                print("  lost %s: %s says %s, %s says %s" % (n, m, v[m], e, v[e]))


if __name__ == "__main__":
    main()
