// The patterns and types of the official type libraries are told in words:
// no reason shows a regular expression or a type's name.
#include <gtest/gtest.h>

#include <string>

#include "messages/Reasons.h"
#include "messages/TypeWords.h"

namespace {

using zv::messages::EngineError;
using zv::messages::ReasonFor;
using zv::messages::words::PatternWords;
using zv::messages::words::TypeHint;
using zv::messages::words::TypeWords;

// One row of the table: a pattern as a schema writes it and a fragment of the words expected for
// it. The fragment is looked for anywhere in the result, so a row pins the telling part and leaves
// the rest of the sentence free.
struct Worded {
    const char* pattern;
    const char* contains;  // "" : no words
};

// Raw string literals keep the backslashes as the schema has them. PatternWords gets the bare
// pattern, with no value and no type name, so its words depend on the expression alone.
TEST(PatternWords, TheTypeLibrariesPatternsAndSimpleOnesAreToldInWords) {
    const Worded cases[] = {
        // The type libraries' own patterns.
        {R"([1-9]((\d[1-9])|([1-9]\d))\d{7})", "NIP (10 cyfr, pierwsza nie jest zerem"},
        {R"([1-9]((\d[1-9])|([1-9]\d))\d{7}-\d{5})", "kreska i 5 cyfr"},
        {R"([A-Z]{2}[0-9]{2}[0-9A-Z]{10,30})", "IBAN bez spacji"},
        {R"([A-Z]{6}[A-Z0-9]{2}([A-Z0-9]{3}){0,1})", "SWIFT/BIC bez spacji"},
        {R"(((\d{4})-(\d{2})-(\d{2})))", "RRRR-MM-DD"},
        {R"(\d{9})", "9 cyfr (np. REGON)"},
        {R"(\d{11})", "11 cyfr (np. PESEL)"},
        {R"(-?([1-9]\d{0,15}|0)(\.\d{1,2})?)", "najwyżej 2 cyfry po kropce"},
        {R"(P[A-KM-Z])", "innego niż Polska"},
        {R"((.)+@(.)+)", "adres e-mail"},
        // Simple shapes, piece by piece.
        {R"(\d{2}-\d{3})", "kod pocztowy w postaci 00-000"},
        {R"([A-Z]{3}\d{2,4})", "3 wielkie litery i od 2 do 4 cyfr"},
        {R"(PL\d{10})", "„PL” i 10 cyfr"},
        {R"([0-9A-F]{8}\-[0-9A-F]{4})", "8 cyfr szesnastkowych (0-9, A-F), znak „-” i 4 cyfry szesnastkowe"},
        // Nothing a reader could follow: no words, the expression stays.
        {R"((ab|c[^x])+)", ""},
    };
    for (const Worded& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::string words = PatternWords(c.pattern);
        // The empty fragment needs its own branch: find("") succeeds at position 0 of any text, so
        // the substring check would pass whatever words came back.
        if (*c.contains == '\0')
            EXPECT_EQ(words, "");
        else
            EXPECT_NE(words.find(c.contains), std::string::npos) << words;
    }
}

// The name is passed without prefix or namespace, and library types and the built-in dateTime go
// through the same function. An unknown name gives an empty text rather than the name itself.
TEST(TypeWords, TypesAreToldByWhatTheyHold) {
    EXPECT_NE(TypeWords("TDataCzas").find("RRRR-MM-DDTgg:mm:ss"), std::string::npos);
    EXPECT_NE(TypeWords("TNrREGON").find("9 albo 14 cyfr"), std::string::npos);
    EXPECT_NE(TypeWords("dateTime").find("RRRR-MM-DDTgg:mm:ss"), std::string::npos);
    EXPECT_EQ(TypeWords("TCosNieznanego"), "");
    // The hint depends on the value too. A date in the right form that lacks only the time is
    // completed to 1985-09-19T00:00:00, while 19.09.1985 has another form and gets no hint.
    EXPECT_EQ(TypeHint("TDataCzas", "1985-09-19"), "brakuje godziny (np. 1985-09-19T00:00:00)");
    EXPECT_EQ(TypeHint("TDataCzas", "19.09.1985"), "");
}

// What each engine hands over, through to the reason the user reads.
TEST(TypeWords, ReasonsOfBothEnginesShowNeitherExpressionNorTypeName) {
    // The input is what an engine reports, and the expected text is the whole sentence, path
    // included.
    struct Case {
        EngineError error;
        const char* expected;
    };
    // Here str1 holds only the value, and the type's name with its namespace stands only in the
    // message. The name has to be found there, yet must not reach the reason.
    EngineError dateTime;
    dateTime.engine = EngineError::Engine::Libxml2;
    dateTime.domain = 17;  // XML_FROM_SCHEMASV
    dateTime.code = 1824;  // XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1
    dateTime.message = "Element '{urn:t}DataWytworzeniaJPK': '1985-09-19' is not a valid value of the atomic type "
                       "'{http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/}TDataCzas'.";
    dateTime.str1 = "1985-09-19";
    dateTime.element = "tns:DataWytworzeniaJPK";
    dateTime.path = "/tns:JPK/tns:Naglowek/tns:DataWytworzeniaJPK";

    // The value and the expression both sit inside str1. The pattern takes 6 + 2 characters and an
    // optional 3 more, hence "8 albo 11" in the expected words. The value has 10, two of them
    // spaces; without those, AAAAPLXX would match, which is why the reason ends with a remark
    // about spaces.
    EngineError swift;
    swift.engine = EngineError::Engine::XercesValidity;
    swift.code = 32;  // XMLValid::DatatypeError
    swift.str1 = "value 'AAAA PL XX' does not match regular expression facet '[A-Z]{6}[A-Z0-9]{2}([A-Z0-9]{3}){0,1}'";
    swift.element = "SWIFT";
    swift.path = "/Faktura/Fa/Platnosc/RachunekBankowy/SWIFT";

    // Engine and code are the same as for the SWIFT case, so only the text in str1 tells a wrong
    // boolean from a pattern mismatch.
    EngineError boolean;
    boolean.engine = EngineError::Engine::XercesValidity;
    boolean.code = 32;
    boolean.str1 = "value 'NIE' is invalid boolean";
    boolean.element = "tns:P_16";
    boolean.path = "/tns:JPK/tns:Faktura/tns:P_16";

    // This engine kind gives the bare value in str1, and the permitted values come separately in
    // allowed; the reason lists them in that order.
    EngineError enumeration;
    enumeration.engine = EngineError::Engine::XercesDatatype;
    enumeration.code = 216;  // XMLExcepts::VALUE_NotIn_Enumeration
    enumeration.str1 = "ZL";
    enumeration.message = "value 'ZL' not in enumeration";
    enumeration.allowed = {"PLN", "EUR", "USD"};
    enumeration.element = "tns:DomyslnyKodWaluty";
    enumeration.path = "/tns:JPK/tns:Naglowek/tns:DomyslnyKodWaluty";

    // For this code str1 is the element's name, not a value. The required value comes from
    // fixedValue, and the reason cannot quote the actual content because the error does not carry
    // it.
    EngineError fixed;
    fixed.engine = EngineError::Engine::XercesValidity;
    fixed.code = 42;  // XMLValid::FixedDifferentFromActual
    fixed.str1 = "KodKraju";
    fixed.fixedValue = "PL";
    fixed.element = "etd:KodKraju";
    fixed.path = "/JPK/Podmiot1/AdresPodmiotu/etd:KodKraju";

    // Each reason opens with the error's path and a colon. The date and SWIFT reasons have a
    // second part after a semicolon, drawn from the value: the missing time and the spaces.
    const Case cases[] = {
        {enumeration,
         "/tns:JPK/tns:Naglowek/tns:DomyslnyKodWaluty: wartość 'ZL' jest niedozwolona; dozwolona jest jedna z wartości: PLN, EUR, "
         "USD"},
        {fixed,
         "/JPK/Podmiot1/AdresPodmiotu/etd:KodKraju: treść elementu 'KodKraju' różni się od wartości stałej 'PL' wymaganej przez "
         "schemat"},
        {dateTime,
         "/tns:JPK/tns:Naglowek/tns:DataWytworzeniaJPK: wartość '1985-09-19' nie jest datą z godziną w postaci "
         "RRRR-MM-DDTgg:mm:ss (np. 2024-01-31T12:00:00); brakuje godziny (np. 1985-09-19T00:00:00)"},
        {swift,
         "/Faktura/Fa/Platnosc/RachunekBankowy/SWIFT: wartość 'AAAA PL XX' nie ma wymaganej postaci: kod SWIFT/BIC bez spacji (8 "
         "albo 11 znaków: najpierw 6 wielkich liter, potem wielkie litery lub cyfry, np. BPKOPLPW); wartość zapisuje się bez spacji"},
        {boolean, "/tns:JPK/tns:Faktura/tns:P_16: wartość 'NIE' nie jest wartością logiczną: true, false, 1 albo 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The comparison is exact, so a leftover piece of an expression or a type name anywhere in
        // the reason fails the case.
        EXPECT_EQ(ReasonFor(c.error), c.expected);
    }
}

}  // namespace
