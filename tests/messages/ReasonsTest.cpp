// The Polish reasons, case by case: the values come from what libxml2 2.9.14
// and Xerces-C 3.2 really hand over for each mistake.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "messages/Reasons.h"

namespace {

using zv::messages::EngineError;
using zv::messages::ReasonFor;
using Engine = EngineError::Engine;

// One row of the table: what an engine hands over and the complete text it must become. Since the
// whole string is compared, the path in front, the plural forms and the punctuation are all
// checked together with the wording.
struct Case {
    // Also used as the test's name, so it must be unique in the table and made of letters, digits
    // and underscores only, as GoogleTest requires.
    const char* name;
    EngineError error;
    std::string expected;
};

// Builds an error as libxml2 would report it. The element and the path come before int1 and str3,
// so a row that needs str3 has to pass int1 as well: AttributeOfWrongLength gives 0 and then "3".
// The domain is left at its default.
EngineError Libxml2(int code, std::string message, std::string str1 = "", std::string str2 = "", std::string element = "",
                    std::string path = "", int int1 = 0, std::string str3 = "") {
    EngineError error;
    error.engine = Engine::Libxml2;
    error.code = code;
    error.message = std::move(message);
    // What the strings mean depends on the code. TextTooLong passes the length "7" and the limit
    // "5" in str1 and str2, while AttributeOfWrongLength passes the value "ab", its length "2" and
    // the limit "3" in str1 to str3.
    error.str1 = std::move(str1);
    error.str2 = std::move(str2);
    error.str3 = std::move(str3);
    // The mismatch row relies on this: int1 = 1 becomes "z linii 1" in the expected text.
    error.int1 = int1;
    // The name as written in the document, prefix included. Its prefix decides how expected names
    // of the same namespace are shown: with tns:Uwagi the name {urn:t}K_19 reads tns:K_19, with a
    // bare B the name {urn:t}A reads A.
    error.element = std::move(element);
    // Placed in front of the reason, followed by a colon. Rows for errors without a position leave
    // it empty, and their expected text starts straight with the sentence.
    error.path = std::move(path);
    return error;
}

// Builds an error as Xerces would report it, with the parameters in the order of the placeholders
// {0} to {3}. The engine is passed in because the same code number can mean different things in
// the different Xerces domains.
EngineError Xerces(Engine engine, int code, std::vector<std::string> params, std::string element = "", std::string path = "") {
    EngineError error;
    error.engine = engine;
    error.code = code;
    // Makes the four reads below valid for a list of any length. {"nr"} becomes "nr" and three
    // empty strings, an empty list becomes four empty strings, and entries beyond the fourth would
    // be dropped.
    params.resize(4);
    error.str1 = params[0];
    error.str2 = params[1];
    error.str3 = params[2];
    error.str4 = params[3];
    error.message = "(the engine's English text)";
    error.element = std::move(element);
    error.path = std::move(path);
    return error;
}

// Produces a long enumeration in the form libxml2 prints, quoted values separated by a comma and a
// space. The same text serves as the set inside the message and as str2, so the two cannot drift
// apart.
std::string CountryCodes() {
    std::string set;
    // The expected text lists ten values and then says how many are left: 249 - 10 = 239. Changing
    // this count means changing that number in the first row as well.
    for (int i = 0; i < 249; ++i) {
        if (i > 0) set += ", ";
        // The first letter advances every 26 values and the second with each one: 0 gives AA, 9
        // gives AJ and 248 gives JO. PL would be number 401 and so is not in the set, which is why
        // the first row expects no hint about letter case for 'pl'.
        set += "'" + std::string(1, static_cast<char>('A' + i / 26 % 26)) + std::string(1, static_cast<char>('A' + i % 26)) + "'";
    }
    return set;
}

// Serves both as the path of the error and as the start of the expected text, so the two agree by
// construction.
const std::string KodKraju = "/tns:JPK/tns:Podmiot1/tns:AdresPodmiotu/etd:KodKraju";
// A second namespace beside urn:t. Where the element at fault carries the prefix tns, an expected
// name from this namespace is shown without a prefix, as Kwota is in
// UnexpectedElementNamesWhatWasExpected, because the error does not tell which prefix the document
// gives it.
const std::string Etd = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/";

// Builds the whole table anew at each call. The rows are independent of one another, so their
// order matters only for the order in which the tests run.
std::vector<Case> Cases() {
    // The high position number checks that an index in the path is carried over as it stands,
    // without being cut or grouped into thousands.
    const std::string row = "/tns:JPK/tns:SprzedazWiersz[12345]";
    // Several rows share a code and differ in one detail that must change the reason. Code 1871
    // with a path ending in [2] reads as a repeated element, "po raz 2", and without the index as
    // a misplaced one. Code 1839 adds the remark on the country prefix for 'PL526-104-08-28' but
    // the one on dashes for '526-104-08-28'. A string of 300 letters is cut to 200 and its full
    // length is stated. When a row is added for a variant, keep its neighbour so that both
    // branches stay covered.
    return {
        {"EnumerationListsTenValuesThenHowManyMore",
         Libxml2(1840, "Element '{" + Etd + "}KodKraju': [facet 'enumeration'] The value 'pl' is not an element of the set {" + CountryCodes() + "}.",
                 "pl", CountryCodes(), "etd:KodKraju", KodKraju),
         KodKraju + ": wartość 'pl' jest niedozwolona; dozwolona jest jedna z wartości: AA, AB, AC, AD, AE, AF, AG, AH, AI, AJ, "
                    "... (jeszcze 239)"},
        {"EnumerationPointsAtTheCase",
         Libxml2(1840, "Element '{urn:t}KodKraju': [facet 'enumeration'] The value 'pl' is not an element of the set {'DE', 'PL'}.",
                 "pl", "'DE', 'PL'", "tns:KodKraju", "/tns:R/tns:KodKraju"),
         "/tns:R/tns:KodKraju: wartość 'pl' jest niedozwolona; dozwolona jest jedna z wartości: DE, PL (wielkość liter ma znaczenie: 'PL')"},
        {"DecimalCommaInAnAmount",
         Libxml2(1824, "Element '{urn:t}K_19': '12,50' is not a valid value of the atomic type '{urn:t}TKwotowy'.", "12,50", "",
                 "tns:K_19", row + "/tns:K_19"),
         row + "/tns:K_19: wartość '12,50' nie jest kwotą z kropką dziesiętną i najwyżej 2 cyframi po kropce (np. 1234.50); część "
               "dziesiętną oddziela się kropką, nie przecinkiem (np. 12.50)"},
        {"ThreeDecimals",
         Libxml2(1838, "Element '{urn:t}K_19': [facet 'fractionDigits'] The value '1.234' has more fractional digits than are allowed ('2').",
                 "1.234", "2", "tns:K_19", row + "/tns:K_19"),
         row + "/tns:K_19: wartość '1.234' ma za dużo cyfr po kropce dziesiętnej; dozwolone najwyżej 2 cyfry po kropce"},
        {"TooManyDigits",
         Libxml2(1837, "Element '{urn:t}K': [facet 'totalDigits'] The value '12345678901234567890' has more digits than are allowed ('18').",
                 "12345678901234567890", "18", "tns:K", "/tns:R/tns:K"),
         "/tns:R/tns:K: wartość '12345678901234567890' ma za dużo cyfr; dozwolone najwyżej 18 cyfr łącznie (przed kropką i po niej)"},
        {"DateWrittenDayFirst",
         Libxml2(1824, "Element '{urn:t}DataOd': '31.01.2024' is not a valid value of the atomic type 'xs:date'.", "31.01.2024", "",
                 "tns:DataOd", "/tns:JPK/tns:Naglowek/tns:DataOd"),
         "/tns:JPK/tns:Naglowek/tns:DataOd: wartość '31.01.2024' nie jest datą w postaci RRRR-MM-DD (np. 2024-01-31); datę zapisuje się "
         "jako RRRR-MM-DD (tu: 2024-01-31)"},
        {"DateWithoutAHint",
         Libxml2(1824, "Element '{urn:t}D': '2024-13-01' is not a valid value of the atomic type 'xs:date'.", "2024-13-01", "", "D", "/R/D"),
         "/R/D: wartość '2024-13-01' nie jest datą w postaci RRRR-MM-DD (np. 2024-01-31)"},
        {"BooleanWrittenAsNie",
         Libxml2(1824, "Element '{urn:t}Korekta': 'NIE' is not a valid value of the atomic type 'xs:boolean'.", "NIE", "", "tns:Korekta",
                 "/tns:JPK/tns:Korekta"),
         "/tns:JPK/tns:Korekta: wartość 'NIE' nie jest wartością logiczną: true, false, 1 albo 0"},
        {"AttributeValueNamesTheAttribute",
         Libxml2(1824, "Element '{urn:t}Naglowek', attribute 'wariant': 'trzy' is not a valid value of the atomic type 'xs:int'.", "trzy",
                 "", "tns:Naglowek", "/tns:JPK/tns:Naglowek"),
         "/tns:JPK/tns:Naglowek: atrybut wariant: wartość 'trzy' nie jest liczbą całkowitą (od -2147483648 do 2147483647)"},
        {"NipWithCountryPrefixAndDashes",
         Libxml2(1839, "Element '{urn:t}NIP': [facet 'pattern'] The value 'PL526-104-08-28' is not accepted by the pattern '[1-9]((\\d[1-9])|([1-9]\\d))\\d{7}'.",
                 "PL526-104-08-28", "[1-9]((\\d[1-9])|([1-9]\\d))\\d{7}", "tns:NIP", "/tns:JPK/tns:NIP"),
         "/tns:JPK/tns:NIP: wartość 'PL526-104-08-28' nie ma wymaganej postaci: NIP (10 cyfr, pierwsza nie jest zerem; bez kresek, "
         "spacji i przedrostka kraju, np. 5261040828); numer zapisuje się bez przedrostka kraju (np. PL), samymi cyframi"},
        {"NipWithDashes",
         Libxml2(1839, "Element '{urn:t}NIP': [facet 'pattern'] The value '526-104-08-28' is not accepted by the pattern '\\d{10}'.",
                 "526-104-08-28", "\\d{10}", "tns:NIP", "/tns:JPK/tns:NIP"),
         "/tns:JPK/tns:NIP: wartość '526-104-08-28' nie ma wymaganej postaci: dokładnie 10 cyfr, bez kresek i spacji; numer zapisuje się "
         "samymi cyframi, bez kresek i spacji"},
        {"PatternOfExactlyTwoDecimals",
         Libxml2(1839, "Element '{urn:t}K_20': [facet 'pattern'] The value '7.5' is not accepted by the pattern '-?\\d{1,15}\\.\\d{2}'.", "7.5",
                 "-?\\d{1,15}\\.\\d{2}", "tns:K_20", row + "/tns:K_20"),
         row + "/tns:K_20: wartość '7.5' nie ma wymaganej postaci: dokładnie 2 cyfry po kropce dziesiętnej"},
        {"TextTooLong",
         Libxml2(1832, "Element '{urn:t}Nazwa': [facet 'maxLength'] The value has a length of '7'; this exceeds the allowed maximum length of '5'.",
                 "7", "5", "tns:Nazwa", "/tns:R/tns:Nazwa"),
         "/tns:R/tns:Nazwa: tekst ma 7 znaków, a może mieć najwyżej 5 znaków"},
        {"EmptyText",
         Libxml2(1831, "Element '{urn:t}Nazwa': [facet 'minLength'] The value has a length of '0'; this underruns the allowed minimum length of '1'.",
                 "0", "1", "tns:Nazwa", "/tns:R/tns:Nazwa"),
         "/tns:R/tns:Nazwa: tekst jest pusty (0 znaków), a musi mieć co najmniej 1 znak"},
        {"AttributeOfWrongLength",
         Libxml2(1830, "Element '{urn:t}R', attribute 'kod': [facet 'length'] The value 'ab' has a length of '2'; this differs from the allowed length of '3'.",
                 "ab", "2", "tns:R", "/tns:R", 0, "3"),
         "/tns:R: atrybut kod: wartość 'ab' ma 2 znaki, a musi mieć dokładnie 3 znaki"},
        {"LimitsByCodeNotByWording",
         Libxml2(1836, "Element '{urn:t}I': [facet 'maxExclusive'] The value '10' must be less than '10'.", "10", "10", "tns:I", "/tns:R/tns:I"),
         "/tns:R/tns:I: wartość '10' musi być mniejsza niż 10"},
        {"MinimumInclusive",
         Libxml2(1833, "Element '{urn:t}I': [facet 'minInclusive'] The value '0' is less than the minimum value allowed ('1').", "0", "1", "tns:I",
                 "/tns:R/tns:I"),
         "/tns:R/tns:I: wartość '0' jest mniejsza niż dopuszczalne minimum 1"},
        {"MissingRequiredElement",
         Libxml2(1871, "Element '{urn:t}Naglowek': Missing child element(s). Expected is ( {urn:t}KodFormularza ).", "", "", "tns:Naglowek",
                 "/tns:JPK/tns:Naglowek"),
         "/tns:JPK/tns:Naglowek: brakuje wymaganego elementu podrzędnego; oczekiwano: tns:KodFormularza"},
        {"UnexpectedElementNamesWhatWasExpected",
         Libxml2(1871, "Element '{urn:t}Uwagi': This element is not expected. Expected is one of ( {urn:t}K_19, {" + Etd + "}Kwota ).", "", "",
                 "tns:Uwagi", row + "/tns:Uwagi"),
         row + "/tns:Uwagi: element tns:Uwagi nie może wystąpić w tym miejscu; oczekiwano tu: tns:K_19, Kwota"},
        {"MaxOccursExceeded",
         Libxml2(1871, "Element '{urn:t}K_19': This element is not expected. Expected is one of ( {urn:t}K_20, {urn:t}Uwagi ).", "", "",
                 "tns:K_19", row + "/tns:K_19[2]"),
         row + "/tns:K_19[2]: element tns:K_19 występuje tu po raz 2, a w tym miejscu nie jest dozwolony (za dużo powtórzeń albo zła "
               "kolejność); oczekiwano tu: tns:K_20, tns:Uwagi"},
        {"NothingMoreAllowed",
         Libxml2(1871, "Element '{urn:t}Z': This element is not expected.", "", "", "tns:Z", "/tns:R/tns:Z[2]"),
         "/tns:R/tns:Z[2]: element tns:Z występuje tu po raz 2, a w tym miejscu nie jest dozwolony (za dużo powtórzeń albo zła kolejność); "
         "po poprzednim elemencie nie może już wystąpić żaden element"},
        {"ElementInTheWrongNamespace",
         Libxml2(1871, "Element 'NIP': This element is not expected. Expected is ( {" + Etd + "}NIP ).", "", "", "NIP",
                 "/tns:JPK/tns:Podmiot1/NIP"),
         "/tns:JPK/tns:Podmiot1/NIP: element NIP ma inną przestrzeń nazw niż element o tej nazwie oczekiwany w tym miejscu (sprawdź jego "
         "przedrostek i deklarację xmlns); oczekiwano tu: NIP"},
        {"DefaultNamespaceElementsKeepTheirBareNames",
         Libxml2(1871, "Element '{urn:t}B': This element is not expected. Expected is ( {urn:t}A ).", "", "", "B", "/R/B"),
         "/R/B: element B nie może wystąpić w tym miejscu; oczekiwano tu: A"},
        {"TextWhereOnlyElementsGo",
         Libxml2(1843, "Element '{urn:t}R': Character content other than whitespace is not allowed because the content type is 'element-only'.", "",
                 "", "tns:R", "/tns:R"),
         "/tns:R: element tns:R może zawierać tylko elementy podrzędne, bez tekstu"},
        {"UnknownAttribute",
         Libxml2(1866, "Element '{urn:t}Wiersz', attribute 'typ': The attribute 'typ' is not allowed.", "typ", "", "tns:Wiersz",
                 "/tns:JPK/tns:Wiersz[3]"),
         "/tns:JPK/tns:Wiersz[3]: atrybut typ jest w tym elemencie niedozwolony"},
        {"MissingAttribute",
         Libxml2(1868, "Element '{urn:t}Wiersz': The attribute 'nr' is required but missing.", "nr", "", "tns:Wiersz", "/tns:JPK/tns:Wiersz[4]"),
         "/tns:JPK/tns:Wiersz[4]: brakuje wymaganego atrybutu nr"},
        {"DuplicateUniqueValue",
         Libxml2(1877, "Element '{urn:t}Wiersz': Duplicate key-sequence ['2'] in unique identity-constraint '{urn:t}JedenNumer'.", "['2']",
                 "unique identity-constraint '{urn:t}JedenNumer'", "tns:Wiersz", "/tns:JPK/tns:Wiersz[3]"),
         "/tns:JPK/tns:Wiersz[3]: wartość ['2'] powtarza się, a musi być niepowtarzalna (ograniczenie unique tns:JedenNumer)"},
        {"KeyReferenceWithoutItsKey",
         Libxml2(1877, "Element '{urn:t}R': No match found for key-sequence ['7'] of keyref '{urn:t}Odwolanie'.", "['7']",
                 "{urn:t}Odwolanie", "tns:R", "/tns:R"),
         "/tns:R: odwołanie ['7'] nie wskazuje żadnej istniejącej wartości klucza (ograniczenie keyref tns:Odwolanie)"},
        {"RootNotInTheSchema",
         Libxml2(1845, "Element '{urn:x}Deklaracja': No matching global declaration available for the validation root.", "", "", "Deklaracja",
                 "/Deklaracja"),
         "/Deklaracja: schemat nie deklaruje elementu głównego Deklaracja (sprawdź nazwę elementu i przestrzeń nazw dokumentu)"},
        {"UndeclaredPrefix",
         Libxml2(201, "Namespace prefix x on R is not defined", "x", "R"),
         "Przedrostek przestrzeni nazw x (w nazwie x:R) nie jest zadeklarowany; brakuje atrybutu xmlns:x=\"...\""},
        {"UnescapedAmpersand", Libxml2(68, "xmlParseEntityRef: no name"), "Znak & musi być zapisany jako &amp; (po & nie ma nazwy encji)"},
        {"StrayLessThanSign", Libxml2(68, "StartTag: invalid element name"),
         "Po znaku < nie ma poprawnej nazwy elementu (znak < w tekście zapisuje się jako &lt;)"},
        {"TagNotClosedAfterAnAttribute", Libxml2(65, "attributes construct error"),
         "Po wartości atrybutu musi być spacja i następny atrybut albo koniec znacznika (> lub />)"},
        {"UnknownEntity", Libxml2(26, "Entity 'nbsp' not defined", "nbsp"),
         "Nieznana encja &nbsp; (w XML są tylko &amp; &lt; &gt; &quot; &apos; i odwołania &#...;)"},
        {"Cp1250BytesDeclaredUtf8",
         Libxml2(9, "Input is not proper UTF-8, indicate encoding !\nBytes: 0xBF 0xF3 0xB3 0xE6", "Bytes: 0xBF 0xF3 0xB3 0xE6\n"),
         "Tekst nie jest poprawnie zapisany w UTF-8 (bajty 0xBF 0xF3 0xB3 0xE6); plik zapisano chyba w Windows-1250: zapisz go jako "
         "UTF-8 albo wpisz w deklaracji encoding=\"windows-1250\""},
        {"TagMismatch", Libxml2(76, "Opening and ending tag mismatch: Z line 1 and Y", "Z", "Y", "", "", 1),
         "Znacznik zamykający </Y> nie pasuje do otwierającego <Z> z linii 1"},
        {"EntityBlowUpIsNotCalledALoopOnly", Libxml2(89, "Detected an entity reference loop"),
         "Rozwinięcie encji przekracza bezpieczny limit (encje odwołują się do siebie w kółko albo lawinowo powielają tekst)"},
        {"MissingFile", Libxml2(1549, "failed to load external entity \"brak.xsd\"", "brak.xsd"),
         "Nie można wczytać 'brak.xsd' (plik lub adres nie istnieje albo jest niedostępny)"},
        {"UnresolvedTypeInTheSchema",
         Libxml2(3004, "element decl. 'R', attribute 'type': The QName value 'Brak' does not resolve to a(n) type definition."),
         "Błąd w schemacie XSD (deklaracja elementu R, atrybut type): nie znaleziono typu 'Brak' (sprawdź import schematu z tą definicją i "
         "przedrostek przestrzeni nazw)"},
        {"ImportNotFound",
         Libxml2(3084, "Element '{http://www.w3.org/2001/XMLSchema}import': Failed to locate a schema at location 'nie-ma.xsd'. Skipping the import.",
                 "nie-ma.xsd"),
         "Błąd w schemacie XSD (xs:import): nie znaleziono schematu 'nie-ma.xsd'; import pominięto"},
        {"SchemaAttributeNotAllowed",
         Libxml2(3035, "Element '{http://www.w3.org/2001/XMLSchema}element': The attribute 'typo' is not allowed.",
                 "Element '{http://www.w3.org/2001/XMLSchema}element': ", "typo"),
         "Błąd w schemacie XSD (xs:element): niedozwolony atrybut w schemacie; dotyczy: 'typo'"},
        {"LongValuesAreCutSayingSo",
         Libxml2(1757, "Failed to locate the main schema resource at '" + std::string(300, 'a') + "'.", std::string(300, 'a')),
         "Błąd w schemacie XSD: nie udało się wczytać schematu '" + std::string(200, 'a') + "… (obcięto, całość ma 300 znaków)'"},
        {"XercesEnumeration",
         Xerces(Engine::XercesValidity, 32, {"value 'pl' not in enumeration"}, "etd:KodKraju", KodKraju),
         KodKraju + ": wartość 'pl' nie jest żadną z wartości dozwolonych przez schemat"},
        {"XercesDecimalComma",
         Xerces(Engine::XercesValidity, 32, {"invalid character encountered"}, "tns:K_19", row + "/tns:K_19"),
         row + "/tns:K_19: niedozwolony znak w liczbie: część dziesiętną oddziela się kropką, nie przecinkiem, a liczba nie może zawierać "
               "spacji ani liter"},
        {"XercesFractionDigits",
         Xerces(Engine::XercesValidity, 32, {"value '1.234' has '3' fraction digits which exceeds fractionDigits facet value '2'"}, "tns:K_19",
                row + "/tns:K_19"),
         row + "/tns:K_19: wartość '1.234' ma 3 cyfry po kropce dziesiętnej, a dozwolone najwyżej 2"},
        {"XercesDatatypeCodeReadsItsText",
         [] {
             // A lambda called on the spot, since the row needs an expression while the message
             // can be replaced only after Xerces has filled in its own. The parameter list is
             // empty, so the reason can come from the message alone.
             EngineError error = Xerces(Engine::XercesDatatype, 216, {}, "etd:KodKraju", KodKraju);
             // The same sentence that XercesEnumeration passes as a parameter under code 32. Both
             // rows expect the same reason, so the two ways of receiving the text have to lead to
             // the same wording.
             error.message = "value 'pl' not in enumeration";
             return error;
         }(),
         KodKraju + ": wartość 'pl' nie jest żadną z wartości dozwolonych przez schemat"},
        {"XercesDatatypeCodeWithItsParameters",
         Xerces(Engine::XercesDatatype, 213, {"Usługa", "6", "5"}, "tns:Nazwa", "/tns:R/tns:Nazwa"),
         "/tns:R/tns:Nazwa: wartość 'Usługa' ma 6 znaków, a może mieć najwyżej 5"},
        {"XercesDateReportedAsYearMonth",
         [] {
             // As above, no parameters are given and the message is the only source of the value.
             EngineError error = Xerces(Engine::XercesDatatype, 306, {}, "tns:DataOd", "/tns:R/tns:DataOd");
             // The reason keeps the type the engine named, year and month, yet the value is a full
             // date written day first. The hint is therefore taken from the value, not from the
             // type: 31.01.2024 is turned round to 2024-01-31.
             error.message = "invalid gYearMonth value '31.01.2024'";
             return error;
         }(),
         "/tns:R/tns:DataOd: wartość '31.01.2024' nie jest rokiem i miesiącem w postaci RRRR-MM; datę zapisuje się jako RRRR-MM-DD (tu: "
         "2024-01-31)"},
        {"XercesDate",
         Xerces(Engine::XercesValidity, 32, {"invalid date value '31.01.2024'"}, "tns:DataOd", "/tns:JPK/tns:DataOd"),
         "/tns:JPK/tns:DataOd: wartość '31.01.2024' nie jest datą w postaci RRRR-MM-DD; datę zapisuje się jako RRRR-MM-DD (tu: "
         "2024-01-31)"},
        {"XercesUnexpectedElement",
         Xerces(Engine::XercesValidity, 7, {"tns:K_19", "(tns:Nazwa,tns:K_19,tns:K_20?)"}, "tns:K_19", row + "/tns:K_19[2]"),
         row + "/tns:K_19[2]: element 'tns:K_19' nie może wystąpić w tym miejscu (przed nim brakuje wymaganego elementu, kolejność jest "
               "zła albo powtórzeń jest za dużo); kolejność według schematu: tns:Nazwa, tns:K_19, tns:K_20 (opcjonalny)"},
        {"XercesNipWithPrefix",
         Xerces(Engine::XercesValidity, 32, {"value 'PL1111111111' does not match regular expression facet '[1-9]((\\d[1-9])|([1-9]\\d))\\d{7}'"},
                "tns:NIP", "/tns:JPK/tns:NIP"),
         "/tns:JPK/tns:NIP: wartość 'PL1111111111' nie ma wymaganej postaci: NIP (10 cyfr, pierwsza nie jest zerem; bez kresek, spacji "
         "i przedrostka kraju, np. 5261040828); numer zapisuje się bez przedrostka kraju (np. PL), samymi cyframi"},
        {"XercesIbanWithSpaces",
         Xerces(Engine::XercesValidity, 32, {"value 'PL12 3456 7890' does not match regular expression facet '[A-Z]{2}[0-9]{2}[0-9A-Z]{10,30}'"},
                "tns:Numer", "/tns:JPK/tns:Numer"),
         "/tns:JPK/tns:Numer: wartość 'PL12 3456 7890' nie ma wymaganej postaci: numer rachunku IBAN bez spacji (2 wielkie litery kodu "
         "kraju, 2 cyfry kontrolne i od 10 do 30 cyfr lub wielkich liter, np. PL61109010140000071219812874); wartość zapisuje się bez "
         "spacji"},
        {"XercesMissingElementListsTheOrder",
         Xerces(Engine::XercesValidity, 21, {"(P_1,P_2A,P_3A?,(P_4|P_5)*,P_6,P_7,P_8,P_9,P_10,P_11,P_12,P_13+)"}, "Faktura", "/tns:JPK/tns:Faktura[2]"),
         "/tns:JPK/tns:Faktura[2]: brakuje wymaganego elementu podrzędnego; kolejność według schematu: P_1, P_2A, P_3A (opcjonalny), "
         "(P_4|P_5) (opcjonalny, może się powtarzać), P_6, P_7, P_8, P_9, P_10, P_11, ... (jeszcze 2)"},
        {"XercesMissingAttribute", Xerces(Engine::XercesValidity, 6, {"nr"}, "tns:Wiersz", "/tns:JPK/tns:Wiersz[4]"),
         "/tns:JPK/tns:Wiersz[4]: brakuje wymaganego atrybutu 'nr'"},
        {"XercesUnknownPrefix", Xerces(Engine::XercesParser, 248, {"x"}),
         "Przedrostek przestrzeni nazw 'x' nie jest zadeklarowany; brakuje atrybutu xmlns:x=\"...\""},
        {"XercesUnescapedAmpersand", Xerces(Engine::XercesParser, 201, {}),
         "Po znaku & brakuje nazwy encji; sam znak & zapisuje się jako &amp;"},
        {"XercesReservedNamespacesGetTheirPrefixes",
         Xerces(Engine::XercesValidity, 17, {"{http://www.w3.org/2000/xmlns/}etd", "tns:JPK"}, "tns:JPK", "/tns:JPK"),
         "/tns:JPK: atrybut 'xmlns:etd' jest niedozwolony w elemencie 'tns:JPK'"},
        {"XercesUndecodableByteIsLeftOut",
         [] {
             // The parameters stay empty here too, so the byte can be looked for only in the
             // message set next.
             EngineError error = Xerces(Engine::XercesDatatype, 89, {});
             // The three escaped bytes are the UTF-8 form of U+FFFD, the replacement character,
             // which no longer tells which byte was read. The expected text therefore names no
             // byte, while XercesBrokenUtf8, whose text carries '2', expects "(bajt 2)". A hex
             // escape runs on as long as hex digits follow, so the quote after the last one
             // matters when this text is edited.
             error.message = "invalid byte '\xEF\xBF\xBD' at position 1 of a 1-byte sequence";
             return error;
         }(),
         "Tekst nie jest poprawnie zapisany w UTF-8; zapisz plik jako UTF-8 albo podaj w deklaracji XML jego prawdziwe kodowanie (np. "
         "windows-1250)"},
        {"XercesBrokenUtf8", Xerces(Engine::XercesParser, 259, {"invalid byte '2' at position 2 of a 2-byte sequence"}),
         "Tekst nie jest poprawnie zapisany w UTF-8 (bajt 2); zapisz plik jako UTF-8 albo podaj w deklaracji XML jego prawdziwe kodowanie "
         "(np. windows-1250)"},
    };
}

// Named in test listings by its case name, not by its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The fixture holds no state, because each case brings all it needs in its parameter. The trailing
// underscore keeps the class name apart from the function ReasonFor that the using declaration
// brings in.
class ReasonFor_ : public ::testing::TestWithParam<Case> {};

// Runs once for each row of the table. On a failure GoogleTest prints both strings, so the first
// differing word can be read off directly.
TEST_P(ReasonFor_, ReadsInPolish) { EXPECT_EQ(ReasonFor(GetParam().error), GetParam().expected); }

// The last argument names each test after its row, as in
// Cases/ReasonFor_.ReadsInPolish/NipWithDashes, so a single row can be picked with a filter.
// Without it the tests would be numbered, and inserting a row would shift the numbers of those
// after it.
INSTANTIATE_TEST_SUITE_P(Cases, ReasonFor_, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// Every code an engine may report gives a text, whether or not it carried
// the values its wording names; a translated one gives Polish.
TEST(Reasons, NoCodeGivesAnEmptyText) {
    // Written out by hand, here and in the next test: an engine added to the enumeration is not
    // covered until it is added to both lists.
    const Engine engines[] = {Engine::Libxml2, Engine::XercesValidity, Engine::XercesParser, Engine::XercesDatatype};
    for (const Engine engine : engines) {
        // Sweeps a whole range instead of the known codes, so the gaps between them are tried as
        // well. The highest code in the table above, 3084, lies inside it. Four engines, 4000
        // codes and two settings make 32000 records, each put to ReasonFor twice.
        for (int code = 0; code < 4000; ++code) {
            // The pass without values covers errors that arrive with empty strings, where wording
            // that takes a value apart has nothing to work on.
            for (const bool withValues : {false, true}) {
                // Created anew in each pass; otherwise the values and the message of one pass
                // would still be there in the next.
                EngineError error;
                error.engine = engine;
                error.code = code;
                if (withValues) {
                    // A letter is also put where some codes carry a number, such as a length or a
                    // limit, so the wording has to cope with text it cannot read as one.
                    error.str1 = "a";
                    error.str2 = "b";
                    error.str3 = "c";
                    error.str4 = "d";
                    error.int1 = 3;
                }
                // Names the failing pair as engine/code, the engine by its numeric value in the
                // enumeration. It is set before both checks and holds until the end of this pass.
                SCOPED_TRACE(std::to_string(static_cast<int>(engine)) + "/" + std::to_string(code));
                // The message is still empty here, so an untranslated code has no engine text to
                // fall back on and must still produce something.
                EXPECT_FALSE(ReasonFor(error).empty());
                // The second check repeats the call with a message present, which takes the other
                // way through the fallback for codes without a translation.
                error.message = "ENGINE TEXT";
                EXPECT_FALSE(ReasonFor(error).empty());
            }
        }
    }
}

// Checks the translations as a group, whereas the table above checks chosen ones word for word. It
// does not judge the Polish itself, only that neither the engine's message nor an opening brace is
// left in it.
TEST(Reasons, EveryTranslatedCodeGivesPolishWithItsValues) {
    const Engine engines[] = {Engine::Libxml2, Engine::XercesValidity, Engine::XercesParser, Engine::XercesDatatype};
    for (const Engine engine : engines) {
        // The codes come from the library rather than from a list kept here, so a translation that
        // TranslatedCodes reports is covered without touching this test.
        const std::vector<int> codes = zv::messages::TranslatedCodes(engine);
        // Guards against an empty or badly shortened list, for which the loop below would pass
        // without checking much. EXPECT lets the remaining engines be tried all the same.
        EXPECT_GT(codes.size(), 70u);
        for (const int code : codes) {
            EngineError error;
            error.engine = engine;
            error.code = code;
            // The values contain no brace, so one found in the reason can only come from the
            // wording, for instance from a placeholder that was not filled in.
            error.str1 = "a";
            error.str2 = "b";
            error.str3 = "c";
            error.str4 = "d";
            error.int1 = 3;
            // A marker unlike any wording, so that its presence in the result shows that the
            // engine's message was used.
            error.message = "ENGINE TEXT";
            SCOPED_TRACE(std::to_string(static_cast<int>(engine)) + "/" + std::to_string(code));
            const std::string reason = ReasonFor(error);
            // Xerces's datatype codes carry the validator's own text; "a" is none of its forms.
            const bool carriesText = engine != Engine::Libxml2 && (code == 32 || code == 39 || code == 7 || code == 140 || code == 259);
            // Leaves out the text checks only. ReasonFor has already been called for these codes,
            // and the sweep above still requires them to give a text that is not empty.
            if (carriesText) continue;
            EXPECT_EQ(reason.find("ENGINE TEXT"), std::string::npos) << reason;
            EXPECT_EQ(reason.find('{'), std::string::npos) << reason;
        }
    }
}

// Covers the fallback, with a message to show and without one.
TEST(Reasons, UntranslatedErrorKeepsTheEngineTextWithWrittenNames) {
    EngineError error;
    error.code = 1818;  // an internal error of the validator
    // Two details of this text must change: {urn:t}K_19 becomes tns:K_19, the name as the document
    // writes it, and the full stop and newline at the end are dropped.
    error.message = "Element '{urn:t}K_19': Internal error: xmlSchemaVCheckINodeDataType, failed.\n";
    error.element = "tns:K_19";
    error.path = "/tns:R/tns:K_19";
    // The path comes first even though the text after it stays English, so the reader can still
    // find the place in the document.
    EXPECT_EQ(ReasonFor(error), "/tns:R/tns:K_19: Element 'tns:K_19': Internal error: xmlSchemaVCheckINodeDataType, failed");

    // No message, element or path: all that is left to report is the number. 9999 lies outside the
    // range swept by NoCodeGivesAnEmptyText.
    EngineError bare;
    bare.code = 9999;
    EXPECT_EQ(ReasonFor(bare), "błąd o kodzie 9999");
}

// A reason the program words itself (no engine code) is shown as written,
// its full stop included, with the path in front where one applies.
TEST(Reasons, TheProgramsOwnTextIsKeptAsWritten) {
    // Neither the engine nor the code is set, and this is how a text worded by the program itself
    // arrives.
    EngineError own;
    own.message = "Zagnieżdżenie elementów przekracza dopuszczalne 2048 poziomów.";
    // Unlike the engine text in the test before, this one keeps its full stop. Trimming every
    // message alike would break this check.
    EXPECT_EQ(ReasonFor(own), "Zagnieżdżenie elementów przekracza dopuszczalne 2048 poziomów.");
    // The same object is used again, so the message is unchanged and only the position is new.
    own.element = "tns:K_19";
    own.path = "/tns:R/tns:K_19";
    // Only the path is added. The element name, although set, is not repeated in the sentence.
    EXPECT_EQ(ReasonFor(own), "/tns:R/tns:K_19: Zagnieżdżenie elementów przekracza dopuszczalne 2048 poziomów.");
}

}  // namespace
