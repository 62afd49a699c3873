#pragma once
#include <ostream>
#include <string>

#include "ErrorSpill.h"

namespace zv::errorreport {

// Every error in `spill` as a CSV table for a spreadsheet: UTF-8 with a byte
// order mark, fields separated by semicolons (what a spreadsheet set to
// Polish expects), CRLF line ends, a field with a semicolon, quote or line
// break in double quotes. Columns: linia, kolumna, wiersz, element,
// wartość, przyczyna, ścieżka. False when the stream failed.
bool WriteCsv(const ErrorSpill& spill, std::ostream& out);

// Every error in `spill` as plain text, one numbered line each:
// "12. linia 11, kolumna 31, Wiersz 1, K_19, wartość 12,50: <reason>",
// after a line with how many there are. False when the stream failed.
bool WriteText(const ErrorSpill& spill, std::ostream& out);

// A field as WriteCsv writes it.
std::string CsvField(const std::string& text);

}  // namespace zv::errorreport
