#!/usr/bin/env python3
"""Builds a large real-world JPK_VAT (3) document and its schema as local files.

    make_real_jpk.py REALDATA OUTDIR SIZE_MB

Copies the official JPK_VAT (3) schema and the schemas it imports from
REALDATA/schemas into OUTDIR/realjpk/, pointing each import and include at the
local copy, and writes OUTDIR/realjpk/jpk_vat3_<SIZE>mb.xml: the JPK_VAT (3)
sample's header, its sales rows repeated (numbered on) until the file has about
SIZE_MB megabytes, then the sample's closing part, and beside it
jpk_vat3_<SIZE>mb-hint.xml, the same with an xsi:schemaLocation hint naming the
local schema (for Xerces-C). Prints the document's path.
"""
import decimal
import os
import re
import sys

SCHEMA = "jpk.mf.gov.pl/wzor/2017/11/13/1113/schemat.xsd"
SAMPLE = "samples/valid/jpk_vat3__tomczynski_plik.xml"
LOCATION = re.compile(r'schemaLocation="(https?://)([^"]+)"')


def copy_schema(realdata, out, relative, done):
    if relative in done:
        return
    done.add(relative)
    with open(os.path.join(realdata, "schemas", relative), "rb") as f:
        text = f.read().decode("utf-8")
    here = os.path.dirname(relative)

    def local(match):
        target = match.group(2)
        copy_schema(realdata, out, target, done)
        return 'schemaLocation="%s"' % os.path.relpath(target, here)

    text = LOCATION.sub(local, text)
    path = os.path.join(out, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.encode("utf-8"))


# The sales tax of JPK_VAT (3) rows as its schema documents PodatekNalezny.
ADDED = ["K_16", "K_18", "K_20", "K_24", "K_26", "K_28", "K_30", "K_33", "K_35", "K_36", "K_37"]
SUBTRACTED = ["K_38", "K_39"]


def tax_of(rows):
    total = decimal.Decimal(0)
    for row in rows:
        for name, value in re.findall(r"<tns:(K_\d+)>([^<]*)</tns:K_\d+>", row):
            if name in ADDED:
                total += decimal.Decimal(value)
            elif name in SUBTRACTED:
                total -= decimal.Decimal(value)
    return total


def main():
    realdata, outdir, size_mb = sys.argv[1], sys.argv[2], int(sys.argv[3])
    out = os.path.join(outdir, "realjpk")
    copy_schema(realdata, out, SCHEMA, set())
    with open(os.path.join(realdata, SAMPLE), "rb") as f:
        sample = f.read().decode("utf-8")
    first = sample.index("<tns:SprzedazWiersz>")
    last = sample.rindex("</tns:SprzedazWiersz>") + len("</tns:SprzedazWiersz>")
    head, rows, tail = sample[:first], sample[first:last], sample[last:]
    row_list = re.findall(r"<tns:SprzedazWiersz>.*?</tns:SprzedazWiersz>", rows, re.S)
    target = size_mb * 1024 * 1024
    doc = os.path.join(out, "jpk_vat3_%dmb.xml" % size_mb)
    number = 0
    with open(doc, "wb") as f:
        f.write(head.encode("utf-8"))
        written = len(head)
        while written < target:
            block = []
            for row in row_list * 200:
                number += 1
                block.append(re.sub(r"<tns:LpSprzedazy>\d+</tns:LpSprzedazy>",
                                    "<tns:LpSprzedazy>%d</tns:LpSprzedazy>" % number, row, count=1))
            data = "".join(block).encode("utf-8")
            f.write(data)
            written += len(data)
        tail = re.sub(r"<tns:LiczbaWierszySprzedazy>\d+</tns:LiczbaWierszySprzedazy>",
                      "<tns:LiczbaWierszySprzedazy>%d</tns:LiczbaWierszySprzedazy>" % number, tail)
        # The tax total follows the rows too, so the file stays one the
        # checks beyond the schema accept.
        tail = re.sub(r"<tns:PodatekNalezny>[^<]*</tns:PodatekNalezny>",
                      "<tns:PodatekNalezny>%s</tns:PodatekNalezny>" % (tax_of(row_list) * (number // len(row_list))), tail)
        f.write(tail.encode("utf-8"))
    hint = ' xsi:schemaLocation="http://jpk.mf.gov.pl/wzor/2017/11/13/1113/ %s"' % os.path.abspath(
        os.path.join(out, SCHEMA))
    hinted = doc[:-len(".xml")] + "-hint.xml"
    with open(doc, "rb") as src, open(hinted, "wb") as dst:
        start = src.read(64 * 1024)
        at = start.index(b"<tns:JPK ") + len(b"<tns:JPK")
        dst.write(start[:at] + hint.encode("utf-8") + start[at:])
        while True:
            data = src.read(1 << 20)
            if not data:
                break
            dst.write(data)
    print(doc)


if __name__ == "__main__":
    main()
