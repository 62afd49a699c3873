/*
 * Holds the help text as one string literal, which the compiler joins from the adjacent pieces.
 * main.cpp prints it to standard output for --help, and to standard error below the message about
 * a wrong command line.
 */
#include "Usage.h"

namespace zv::cli {

// A const pointer at namespace scope is private to its file by default; the extern declaration in
// Usage.h is what lets other files link to it, so that include must stay. Joined pieces get no
// line break of their own, hence the "\n" in each. Nothing ties the text to Parse in main.cpp, so
// a change to an option there has to be made here by hand.
const char* const Usage =
    "użycie: zvsondrex-cli [--method IXMLDOM|MSXML6|Validate.dll] [--namespace TEKST] [--schema TEKST]\n"
    "                      [--keep-fields] [--any-root] [--prepare-only] [--all-errors] [--json] PLIK_XML\n"
    "        zvsondrex-cli --schemas [--json]\n"
    "        zvsondrex-cli --version | --help\n"
    "\n"
    "Sprawdza plik XML tak jak przycisk \"Walidatuj\" w oknie i wypisuje każdy komunikat,\n"
    "który okno by pokazało, a potem pola pliku XML, przestrzeni nazw i schematu.\n"
    "\n"
    "  --method NAZWA   metoda walidacji: IXMLDOM (domyślna), MSXML6 lub Validate.dll\n"
    "                   (wielkość liter bez znaczenia)\n"
    "  --namespace TEKST tekst pola \"NameSpace\"\n"
    "  --schema TEKST   tekst pola \"Schemat XSD\" (ścieżka lub adres internetowy)\n"
    "  --keep-fields    zachowuje wpisaną przestrzeń nazw i schemat zamiast brać je z pliku XML\n"
    "                   (\"Pobierz NameSpace i Schemat XSD z pliku XML\" odznaczone)\n"
    "  --any-root       przyjmuje dowolny element główny (\"inny niż deklaracje\" zaznaczone)\n"
    "  --prepare-only   tylko wczytuje plik i wypełnia pola, bez walidacji\n"
    "  --all-errors     najpierw wszystkie błędy dokumentu, w kolejności w dokumencie, po jednym\n"
    "                   w wierszu, od razu gdy zostaną znalezione (komunikaty, werdykt i kod\n"
    "                   wyjścia pozostają te same)\n"
    "  --json           jeden obiekt JSON w wierszu: każdy wczytany schemat, każdy błąd\n"
    "                   (z --all-errors), każdy komunikat, na końcu pola i wynik\n"
    "  --schemas        lista schematów dostępnych bez sieci (dołączone, z pamięci podręcznej)\n"
    "  --version        wersja programu\n"
    "  --help, -h       ta pomoc\n"
    "\n"
    "Kod wyjścia: 0 plik jest poprawny (z --prepare-only: przygotowany), 1 plik nie jest\n"
    "poprawny, 2 brak werdyktu (każdy inny przypadek).\n";

}  // namespace zv::cli
