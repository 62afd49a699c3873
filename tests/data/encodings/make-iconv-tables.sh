#!/bin/sh
# Writes iconv-tables.txt: for each single-byte code page the program reads
# without iconv on Windows, how the GNU C library's iconv reads its bytes
# 0x80-0xFF ("-": refused). Run on Linux after adding a code page:
#   tests/data/encodings/make-iconv-tables.sh > tests/data/encodings/iconv-tables.txt
# windows-1255 and windows-1258 are left out: iconv joins a letter and the
# accent after it into one character there, which no byte table does.
set -eu
for name in WINDOWS-1250 WINDOWS-1251 WINDOWS-1252 WINDOWS-1253 WINDOWS-1254 WINDOWS-1256 WINDOWS-1257 \
            WINDOWS-874 IBM852 IBM850 IBM858 IBM437 IBM775 IBM855 IBM857 IBM866 KOI8-R KOI8-U \
            ISO-8859-2 ISO-8859-3 ISO-8859-4 ISO-8859-5 ISO-8859-6 ISO-8859-7 ISO-8859-8 ISO-8859-9 \
            ISO-8859-13 ISO-8859-15; do
  line=$name
  byte=128
  while [ $byte -le 255 ]; do
    octal=$(printf '%03o' $byte)
    code=$(printf "\\$octal" | { iconv -f "$name" -t UTF-32BE 2>/dev/null || true; } | od -An -tx1 | tr -d ' \n')
    if [ ${#code} -eq 8 ]; then
      line="$line $(printf '%04X' "0x$code")"
    else
      line="$line -"
    fi
    byte=$((byte + 1))
  done
  echo "$line"
done
