#!/usr/bin/env python3
"""Writes a JPK-like document of about the given size and its schema.

generate_jpk.py OUTDIR MEGABYTES
  OUTDIR/jpk.xsd          the schema (target namespace JPK_NS)
  OUTDIR/jpk-<N>M.xml     the document: a header, then rows of one record
                          with Polish text, decimals, dates and a NIP-like value
  OUTDIR/jpk-<N>M-hint.xml the same with an xsi:schemaLocation hint (for Xerces-C)
"""
import argparse
import os

JPK_NS = "http://jpk.mf.gov.pl/wzor/2026/12/14/12141/"

SCHEMA = f"""<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:tns="{JPK_NS}"
           targetNamespace="{JPK_NS}" elementFormDefault="qualified">
  <xs:simpleType name="TNIP">
    <xs:restriction base="xs:string"><xs:pattern value="[1-9]((\\d[1-9])|([1-9]\\d))\\d{{7}}"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="TKwota">
    <xs:restriction base="xs:decimal"><xs:totalDigits value="18"/><xs:fractionDigits value="2"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="TZnak256">
    <xs:restriction base="xs:string"><xs:minLength value="1"/><xs:maxLength value="256"/></xs:restriction>
  </xs:simpleType>
  <xs:element name="JPK">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="Naglowek">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="KodFormularza">
                <xs:simpleType><xs:restriction base="xs:string"><xs:enumeration value="JPK_FA"/></xs:restriction></xs:simpleType>
              </xs:element>
              <xs:element name="WariantFormularza" type="xs:byte"/>
              <xs:element name="DataWytworzeniaJPK" type="xs:dateTime"/>
              <xs:element name="DataOd" type="xs:date"/>
              <xs:element name="DataDo" type="xs:date"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="Podmiot1">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="NIP" type="tns:TNIP"/>
              <xs:element name="PelnaNazwa" type="tns:TZnak256"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="Faktura" maxOccurs="unbounded">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="P_1" type="xs:date"/>
              <xs:element name="P_2A" type="tns:TZnak256"/>
              <xs:element name="P_3A" type="tns:TZnak256"/>
              <xs:element name="P_3B" type="tns:TZnak256"/>
              <xs:element name="P_5B" type="tns:TNIP"/>
              <xs:element name="P_13_1" type="tns:TKwota"/>
              <xs:element name="P_14_1" type="tns:TKwota"/>
              <xs:element name="P_15" type="tns:TKwota"/>
              <xs:element name="RodzajFaktury">
                <xs:simpleType><xs:restriction base="xs:string">
                  <xs:enumeration value="VAT"/><xs:enumeration value="KOREKTA"/><xs:enumeration value="ZAL"/>
                </xs:restriction></xs:simpleType>
              </xs:element>
            </xs:sequence>
            <xs:attribute name="typ" type="xs:string" fixed="G" use="required"/>
          </xs:complexType>
        </xs:element>
        <xs:element name="FakturaCtrl">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="LiczbaFaktur" type="xs:nonNegativeInteger"/>
              <xs:element name="WartoscFaktur" type="tns:TKwota"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
"""

HEADER = """<?xml version="1.0" encoding="UTF-8"?>
<JPK xmlns="{ns}"{hint}>
  <Naglowek>
    <KodFormularza>JPK_FA</KodFormularza>
    <WariantFormularza>3</WariantFormularza>
    <DataWytworzeniaJPK>2026-12-14T09:30:00</DataWytworzeniaJPK>
    <DataOd>2026-11-01</DataOd>
    <DataDo>2026-11-30</DataDo>
  </Naglowek>
  <Podmiot1>
    <NIP>5261040828</NIP>
    <PelnaNazwa>Przedsiębiorstwo Handlowo-Usługowe „Żółta Łódź” sp. z o.o.</PelnaNazwa>
  </Podmiot1>
"""

ROW = """  <Faktura typ="G">
    <P_1>2026-11-{day:02d}</P_1>
    <P_2A>FV/{n}/11/2026</P_2A>
    <P_3A>Zakład Usług Różnych „Gęśla Jaźń” Michał Żółkiewski</P_3A>
    <P_3B>ul. Świętokrzyska {n7}, 00-{n3:03d} Łódź</P_3B>
    <P_5B>{nip}</P_5B>
    <P_13_1>{net}.{cents:02d}</P_13_1>
    <P_14_1>{vat}.{cents:02d}</P_14_1>
    <P_15>{gross}.{cents:02d}</P_15>
    <RodzajFaktury>VAT</RodzajFaktury>
  </Faktura>
"""


def write_document(path, rows, hint):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(HEADER.format(ns=JPK_NS, hint=hint))
        batch = []
        for n in range(1, rows + 1):
            net = 100 + n % 90000
            batch.append(ROW.format(day=1 + n % 28, n=n, n7=n % 997 + 1, n3=n % 1000,
                                    nip=f"52{(n % 9) + 1}{n % 10000000:07d}",
                                    net=net, vat=net * 23 // 100, gross=net + net * 23 // 100, cents=n % 100))
            if len(batch) == 2000:
                out.write("".join(batch))
                batch.clear()
        out.write("".join(batch))
        out.write(f"  <FakturaCtrl>\n    <LiczbaFaktur>{rows}</LiczbaFaktur>\n"
                  f"    <WartoscFaktur>0.00</WartoscFaktur>\n  </FakturaCtrl>\n</JPK>\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("outdir", metavar="OUTDIR", help="folder for the schema and the documents (made if missing)")
    parser.add_argument("megabytes", metavar="MEGABYTES", type=int, help="the document's size in MiB, about")
    arguments = parser.parse_args()
    outdir, megabytes = arguments.outdir, arguments.megabytes
    os.makedirs(outdir, exist_ok=True)
    schema = os.path.join(outdir, "jpk.xsd")
    with open(schema, "w", encoding="utf-8") as out:
        out.write(SCHEMA)
    row_bytes = len(ROW.format(day=1, n=123456, n7=1, n3=1, nip="5211234567", net=1, vat=1, gross=1, cents=1).encode())
    rows = max(1, megabytes * 1024 * 1024 // row_bytes)
    document = os.path.join(outdir, f"jpk-{megabytes}M.xml")
    write_document(document, rows, "")
    hint = (' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"'
            f' xsi:schemaLocation="{JPK_NS} {os.path.abspath(schema)}"')
    write_document(os.path.join(outdir, f"jpk-{megabytes}M-hint.xml"), rows, hint)
    print(document)


if __name__ == "__main__":
    main()
