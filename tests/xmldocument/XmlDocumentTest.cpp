/*
 * Loads XML files written on the spot and compares what Document keeps of them, or the exact text
 * it throws. The usual path is Write, which puts bytes into the test's own folder, then LoadError,
 * which loads them and gives the failure's text, with "" for a good load. Two tests go through
 * LoadHeadFromFile instead and wait on the WellFormedCheck it hands back; one of them holds the
 * outcome to that of LoadFromFile. Where progress or cancelling matters, a RunControl::Scope has
 * to stand on the calling thread before the load starts.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HttpFixtureServer.h"
#include "RecordingView.h"
#include "runcontrol/RunControl.h"
#include "xmldocument/EntityLoop.h"
#include "xmldocument/SourceLine.h"
#include "xmldocument/XmlDocument.h"

namespace zv::xml {
namespace {

namespace fs = std::filesystem;

// Each test writes its documents into a folder of its own.
class XmlDocumentTest : public ::testing::Test {
protected:
    // The folder is named after suite and test, so tests cannot overwrite each other's files. The
    // names of parameterized tests contain slashes and become nested folders, which is why the
    // whole chain of directories is created.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::path(::testing::TempDir()) / "zv-xmldocument" / info->test_suite_name() / info->name();
        // Nothing cleans up after a test, so files of an earlier run may still be here. They have
        // to go before the folder is made anew.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    // Writing a name a second time replaces the file, which the reload test relies on.
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = folder_ / name;
        // Binary mode keeps line ends and byte offsets as the test spelled them, also on Windows.
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // The load's error text, or "" when it loaded.
    static std::string LoadError(Document& document, const std::string& path) {
        // Only XmlLoadError is turned into text. An exception of any other type leaves the
        // function and fails the test that called it.
        try {
            document.LoadFromFile(path);
        } catch (const XmlLoadError& error) {
            return error.what();
        }
        return "";
    }

    // Set by SetUp for each test. Tests also use it directly, to name a file that was never
    // written or to pass the folder itself as a document.
    fs::path folder_;
};

// Joins the attributes in their stored order, so a comparison checks the order as well as names
// and values. Two attributes a and b give "a=1;b=2;", and an element without attributes gives "".
std::string Attributes(const Element& element) {
    std::string out;
    for (const auto& [name, value] : element.attributes) out += name + "=" + value + ";";
    return out;
}

// One document and what must be left of it after loading. An absent schema attribute is written
// "<null>" and an empty one "", so the two cannot be mistaken for each other.
struct KeptCase {
    const char* name;
    // Becomes a std::string when passed to Write and so ends at its first zero byte; UTF-16 text
    // cannot be held here.
    const char* xml;
    const char* localName;
    const char* namespaceURI;
    const char* attributes;  // name=value; in order
    // Empty both without a DOCTYPE and with one that has only an internal subset.
    const char* doctypeSystemId;
    const char* schemaLocation;             // "<null>" when absent
    const char* noNamespaceSchemaLocation;  // "<null>" when absent
};

// The cases separate neighbouring rules. A schemaLocation on an inner element does not count, only
// the one on the document element. The prefix is irrelevant: "s" bound to the schema instance
// namespace counts, "xsi" bound to another does not. In values, references are expanded (&#x105;
// becomes the bytes C4 85) and a line break turns into one blank, while the two blanks in "urn:d
// d.xsd" both stay.
const KeptCase KeptCases[] = {
    {"PrefixedRootWithNamespaceDeclarations",
     "<?xml version=\"1.0\"?>\n"
     "<tns:JPK xmlns:tns=\"http://jpk.mf.gov.pl/wzor/2022/02/17/02171/\" xmlns=\"urn:default\" kodSystemowy=\"JPK_V7M (2)\">\n"
     "  <tns:Naglowek><Inner xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"a b\"/></tns:Naglowek>\n"
     "</tns:JPK>\n",
     "JPK", "http://jpk.mf.gov.pl/wzor/2022/02/17/02171/",
     "xmlns:tns=http://jpk.mf.gov.pl/wzor/2022/02/17/02171/;xmlns=urn:default;kodSystemowy=JPK_V7M (2);", "",
     "<null>", "<null>"},
    {"SchemaInstanceUnderAnotherPrefix",
     "<Deklaracja xmlns=\"urn:d\" xmlns:s=\"http://www.w3.org/2001/XMLSchema-instance\" "
     "s:schemaLocation=\"urn:d  d.xsd\" s:noNamespaceSchemaLocation=\"n.xsd\"/>",
     "Deklaracja", "urn:d",
     "xmlns=urn:d;xmlns:s=http://www.w3.org/2001/XMLSchema-instance;s:schemaLocation=urn:d  d.xsd;"
     "s:noNamespaceSchemaLocation=n.xsd;",
     "", "urn:d  d.xsd", "n.xsd"},
    {"XsiPrefixBoundElsewhereIsNoSchemaInstance",
     "<Deklaracja xmlns:xsi=\"urn:not-instance\" xsi:schemaLocation=\"urn:d d.xsd\"/>", "Deklaracja", "",
     "xmlns:xsi=urn:not-instance;xsi:schemaLocation=urn:d d.xsd;", "", "<null>", "<null>"},
    {"ReferencesInValuesAreExpandedAndBlanksNormalised",
     "<!DOCTYPE JPK [<!ENTITY host \"crd.gov.pl\">]>\n"
     "<JPK a=\"x&amp;y&lt;&#x105;\" b=\"http://&host;/s.xsd\" c=\"1\n2\"/>",
     "JPK", "", "a=x&y<\xC4\x85;b=http://crd.gov.pl/s.xsd;c=1 2;", "", "<null>", "<null>"},
    {"DoctypeSystemIdentifier",
     "<?xml version=\"1.0\"?>\n<!DOCTYPE Deklaracja PUBLIC \"-//x//EN\" \"deklaracja.dtd\">\n<Deklaracja/>", "Deklaracja",
     "", "", "deklaracja.dtd", "<null>", "<null>"},
    {"EmptyValueIsNotAbsent",
     "<Wniosek xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"\"/>",
     "Wniosek", "", "xmlns:xsi=http://www.w3.org/2001/XMLSchema-instance;xsi:noNamespaceSchemaLocation=;", "",
     "<null>", ""},
};

// Joins the fixture to the case parameter, so each document also gets a folder of its own.
class KeptTest : public XmlDocumentTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(KeptTest, KeepsOnlyTheDocumentElementAndItsSchemaReferences) {
    const KeptCase& c = GetParam();
    Document document;
    ASSERT_EQ(LoadError(document, Write("document.xml", c.xml)), "");
    const Element* root = document.DocumentElement();
    // Must stop the test on failure, because the pointer is dereferenced below.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->localName, c.localName);
    EXPECT_EQ(root->namespaceURI, c.namespaceURI);
    EXPECT_EQ(Attributes(*root), c.attributes);
    EXPECT_EQ(document.DoctypeSystemId(), c.doctypeSystemId);
    // The optional is flattened with the same "<null>" mark the table uses, so an attribute that
    // is present but empty still compares as "".
    EXPECT_EQ(document.XsiSchemaLocation().value_or("<null>"), c.schemaLocation);
    EXPECT_EQ(document.XsiNoNamespaceSchemaLocation().value_or("<null>"), c.noNamespaceSchemaLocation);
    // No root in the table has this attribute, so the lookup must answer with an empty optional
    // and not with an empty string.
    EXPECT_EQ(root->Attribute("xsi:type"), std::nullopt);
}

// The case names become part of the test names. GoogleTest accepts only letters, digits and
// underscores there, and they must be unique.
INSTANTIATE_TEST_SUITE_P(Documents, KeptTest, ::testing::ValuesIn(KeptCases),
                         [](const auto& p) { return std::string(p.param.name); });

// UTF-16LE with a byte order mark, for texts in the Basic Multilingual Plane.
std::string Utf16Le(const std::string& utf8) {
    // Expects complete, valid UTF-8: the bytes after a lead byte are read without checking that
    // they exist. The mark FF FE comes first and announces the low byte of each pair first.
    std::string out = "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size();) {
        // Where char is signed, bytes from 0x80 up would be negative and fail both comparisons
        // below, so they are made unsigned first.
        const auto c = static_cast<unsigned char>(utf8[i]);
        unsigned code = c;
        std::size_t len = 1;
        // The lead byte gives the length and the topmost bits. The test for 0xE0 has to come
        // first, since such a byte would pass the test for 0xC0 as well and be taken for a
        // two-byte sequence.
        if (c >= 0xE0) {
            code = c & 0x0F;
            len = 3;
        } else if (c >= 0xC0) {
            code = c & 0x1F;
            len = 2;
        }
        // Each following byte adds six bits. For C5 82 the lead byte leaves 5, which shifted is
        // 0x140, and 82 adds 2: 0x142, written below as 42 01.
        for (std::size_t k = 1; k < len; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += static_cast<char>(code & 0xFF);
        out += static_cast<char>(code >> 8);
        i += len;
    }
    return out;
}

TEST_F(XmlDocumentTest, DeclaredEncodingsAreReadAndKeptAsUtf8) {
    // "zażółć" and a namespace with "ł", each file in its own encoding.
    const std::string utf8Body = "<Deklaracja xmlns=\"urn:pod\xC5\x82og\" a=\"za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\"/>";
    // The bytes are a std::string because the UTF-16 text is full of zero bytes.
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The last two cases have the same body bytes, since windows-1250 and ISO-8859-2 give these
    // four letters the same codes. Whatever the file's encoding, namespace and attribute must come
    // out as the same UTF-8.
    const std::vector<Case> cases = {
        {"utf-8 without declaration", utf8Body},
        {"utf-8 with byte order mark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + utf8Body},
        {"utf-16 little endian with byte order mark",
         Utf16Le("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + utf8Body)},
        {"windows-1250",
         "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<Deklaracja xmlns=\"urn:pod\xB3og\" a=\"za\xBF\xF3\xB3\xE6\"/>"},
        {"iso-8859-2",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\n<Deklaracja xmlns=\"urn:pod\xB3og\" a=\"za\xBF\xF3\xB3\xE6\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document document;
        ASSERT_EQ(LoadError(document, Write("document.xml", c.bytes)), "");
        ASSERT_NE(document.DocumentElement(), nullptr);
        EXPECT_EQ(document.DocumentElement()->namespaceURI, "urn:pod\xC5\x82og");
        EXPECT_EQ(document.DocumentElement()->Attribute("a"), "za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87");
    }
}

// A count of zero gives an empty string.
std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// The expected text is the whole message: the reason, "Line: N" and the start of that line, joined
// by CR LF. A failure far into a line shows the text around it instead, then its LinePos and
// FilePos, and in some cases the path of open elements.
struct FailureCase {
    const char* name;
    std::string bytes;
    std::string expected;
};

TEST_F(XmlDocumentTest, FailedLoadGivesReasonLineAndTheStartOfThatLine) {
    const std::string laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE JPK [\n <!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
        " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
        " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n <!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
        " <!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n <!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">\n]>\n";
    const std::vector<FailureCase> cases = {
        {"tag mismatch", "<?xml version=\"1.0\"?>\r\n<JPK>\r\n  <Naglowek>x</Nag>\r\n</JPK>\r\n",
         "Znacznik zamykający </Nag> nie pasuje do otwierającego <Naglowek> z linii 3\r\nLine: 3\r\n  <Naglowek>x</Nag>"},
        {"lines ended by carriage returns alone", "<?xml version=\"1.0\"?>\r<JPK>\r  <Naglowek>x</Nag>\r</JPK>\r",
         "Znacznik zamykający </Nag> nie pasuje do otwierającego <Naglowek> z linii 1\r\nLine: 3\r\n  <Naglowek>x</Nag>"},
        {"utf-8 byte order mark", "\xEF\xBB\xBF<JPK><a></b></JPK>\n",
         "Znacznik zamykający </b> nie pasuje do otwierającego <a> z linii 1\r\nLine: 1\r\n<JPK><a></b></JPK>"},
        {"source line cut at 40 characters, not bytes",
         "<JPK>\n<Podmiot Nazwa=\"Zak\xC5\x82\xC4\x85""d \xC5\xBB\xC3\xB3\xC5\x82""ty Sp\xC3\xB3\xC5\x82ka z o.o.\"<x/></JPK>\n",
         "Po wartości atrybutu musi być spacja i następny atrybut albo koniec znacznika (> lub />)\r\nLine: 2\r\n<Podmiot Nazwa=\"Zak\xC5\x82\xC4\x85""d \xC5\xBB\xC3\xB3\xC5\x82"
         "ty Sp\xC3\xB3\xC5\x82ka z o."},
        {"windows-1250 source line shown in UTF-8",
         "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<JPK>\n<Nazwa>\xA3\xF3""d\x9F</Nazwa><</JPK>\n",
         "Po znaku < nie ma poprawnej nazwy elementu (znak < w tekście zapisuje się jako &lt;)\r\nLine: 3\r\n<Nazwa>\xC5\x81\xC3\xB3""d\xC5\xBA</Nazwa><</JPK>"},
        {"bytes the declared encoding cannot decode",
         "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<JPK>\n<a>ok</a>\n<b>\x98</b>\n</JPK>\n",
         "input conversion failed due to input error, bytes 0x98 0x3C 0x2F 0x62\r\nLine: 4\r\n<b>"},
        {"utf-16 source line without its byte order mark", Utf16Le("<JPK><Nazwa>\xC5\x81\xC3\xB3""d\xC5\xBA</Nazw></JPK>"),
         "Znacznik zamykający </Nazw> nie pasuje do otwierającego <Nazwa> z linii 1\r\nLine: 1\r\n<JPK><Nazwa>\xC5\x81\xC3\xB3""d\xC5\xBA</Nazw></JPK>"},
        {"not UTF-8 as declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<JPK a=\"\xB9\"/>\n",
         "Tekst nie jest poprawnie zapisany w UTF-8 (bajty 0xB9 0x22 0x2F 0x3E); plik zapisano chyba w Windows-1250: "
         "zapisz go jako UTF-8 albo wpisz w deklaracji encoding=\"windows-1250\"\r\nLine: 2\r\n<JPK a=\"\xEF\xBF\xBD\"/>"},
        {"undeclared prefix", "<JPK xmlns=\"urn:a\">\n<x:b/></JPK>",
         "Przedrostek przestrzeni nazw x (w nazwie x:b) nie jest zadeklarowany; brakuje atrybutu xmlns:x=\"...\"\r\nLine: 2\r\n<x:b/></JPK>"},
        {"empty file", "", "Dokument jest pusty\r\nLine: 1\r\n"},
        {"text that is no XML at all", "PIT-11 zeznanie roczne\n",
         "To nie jest dokument XML: treść nie zaczyna się od znacznika '<'\r\nLine: 1\r\nPIT-11 zeznanie roczne"},
        {"cut off inside the document element", "<?xml version=\"1.0\"?>\n<JPK>\n<a/>\n",
         "Dokument urywa się przed zamknięciem elementu <JPK>\r\nLine: 3\r\n<a/>"},
        {"second document element", "<JPK/>\n<JPK/>", "Dokument kończy się nieprawidłowo: po elemencie głównym jest dodatkowa treść albo brakuje elementu głównego"
         "\r\nLine: 2\r\n<JPK/>"},
        // A blow-up is no loop: it says what it is.
        {"entity expansion bomb in content", laughs + "<JPK>&i;</JPK>\n",
         std::string(EntityBlowUpReason()) + "\r\nLine: 13\r\n<JPK>&i;</JPK>"},
        {"entity expansion bomb in the document element's attribute", laughs + "<JPK a=\"&i;\"/>\n",
         std::string(EntityBlowUpReason()) + "\r\nLine: 13\r\n<JPK a=\"&i;\"/>"},
        {"one big entity referenced over and over",
         "<!DOCTYPE JPK [<!ENTITY e \"" + std::string(100000, 'x') + "\">]>\n<JPK>\n" + Repeated("&e;", 700) + "</JPK>\n",
         // Far into its line: the text around the place, its column and byte.
         std::string(EntityBlowUpReason()) + "\r\nLine: 3\r\n...e;" + Repeated("&e;", 12) +
             "&e...\r\nLinePos: 2065, FilePos: 102102"},
        {"entities referring to each other in a loop",
         "<!DOCTYPE JPK [<!ENTITY a \"x&b;\"><!ENTITY b \"y&a;\">]>\n<JPK>&a;</JPK>\n",
         std::string(EntityLoopReason()) + "\r\nLine: 2\r\n<JPK>&a;</JPK>"},
        // A long CDATA section goes to the parser in short pieces: a fault
        // deep inside it, or its missing end, is found as in one piece.
        {"a byte that is no UTF-8 deep inside a long CDATA section",
         "<JPK>\n<![CDATA[" + Repeated("Łódź]]\n", 200000) + "\xB9 ]]>\n</JPK>\n",
         "Tekst nie jest poprawnie zapisany w UTF-8 (bajty 0xB9 0x20 0x5D 0x5D); plik zapisano chyba w Windows-1250: "
         "zapisz go jako UTF-8 albo wpisz w deklaracji encoding=\"windows-1250\"\r\nLine: 200002\r\n\xEF\xBF\xBD ]]>"},
        // A start tag that does not end within a chunk is handed on once
        // its '>' has come: what follows it is read as if in one piece.
        {"a mismatched end tag after a long attribute value with '>' in it",
         "<JPK>\n<Plik Nazwa=\"" + Repeated("a>b ", 200000) + "\">x</Pli>\n</JPK>\n",
         "Znacznik zamykający </Pli> nie pasuje do otwierającego <Plik> z linii 2\r\nLine: 2\r\n"
         "...>b a>b a>b \">x</Pli>\r\nLinePos: 800023, FilePos: 800028\r\nElement: /JPK/Plik"},
        {"a long start tag never ended", "<JPK>\n<Plik Nazwa=\"" + Repeated("Łódź ", 200000),
         "Wartość atrybutu nie jest zamknięta cudzysłowem\r\nLine: 2\r\n<Plik Nazwa=\"Łódź Łódź Łódź Łódź Łódź Łó"},
        {"a '<' inside a long attribute value", "<JPK>\n<Plik Nazwa=\"" + Repeated("Łódź ", 200000) + "<\"/>\n</JPK>\n",
         "Znak < w wartości atrybutu zapisuje się jako &lt;\r\nLine: 2\r\n...Łódź Łódź Łódź Łódź <\"/>\r\n"
         "LinePos: 1000014, FilePos: 1600019\r\nElement: /JPK"},
        {"nesting deeper than 2048 elements", Repeated("<a>", 2049) + Repeated("</a>", 2049),
         "Zagnieżdżenie elementów przekracza dopuszczalne 2048 poziomów.\r\nLine: 1\r\n"
         "...<a><a><a><a><a><a><a></a></a></a></a></a...\r\nLinePos: 6147, FilePos: 6146"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Document document;
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        const std::string error = LoadError(document, Write("document.xml", c.bytes));
        // Both captures are ended before anything else is compared, because GoogleTest allows one
        // running capture per stream and the next case starts new ones.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "libxml2 must not print";
        EXPECT_EQ(test::Escaped(error), test::Escaped(c.expected));
        // A failed load leaves no document element, even when the fault came long after the root's
        // start tag.
        EXPECT_EQ(document.DocumentElement(), nullptr);
    }
}

// The request running on the thread follows the load and may stop it
// between two reads.
TEST_F(XmlDocumentTest, TheRequestFollowsTheLoadAndMayStopIt) {
    // About 800 000 bytes, so that the load has many elements to get through.
    const std::string path = Write("document.xml", "<JPK>" + Repeated("<a>x</a>", 100000) + "</JPK>");
    RunControl control;
    // The load is not given the control as an argument; it finds it through this scope, which
    // therefore has to stand before the first load.
    RunControl::Scope scope(&control);
    Document document;
    EXPECT_EQ(LoadError(document, path), "");
    EXPECT_EQ(control.Percent(), 100);
    // The same file loaded a moment ago, so the exception below can only come from the cancelling.
    // It is a RunCancelled, not an XmlLoadError, and for that reason the load is called directly.
    control.Cancel();
    EXPECT_THROW(document.LoadFromFile(path), RunCancelled);
}

// The deepest nesting allowed. One level more is among the failure cases, so the two tests
// together fix the limit from both sides.
TEST_F(XmlDocumentTest, NestingUpTo2048ElementsIsAccepted) {
    Document document;
    EXPECT_EQ(LoadError(document, Write("deep.xml", Repeated("<a>", 2048) + Repeated("</a>", 2048))), "");
}

// The expanded text alone must not decide: these 80 MB pass, while the failure case with one big
// entity is stopped after 688 references to 100 000 characters, which is less, about 69 MB, but
// comes from a far smaller file.
TEST_F(XmlDocumentTest, EntitiesUsedThroughoutALargeDocumentAreNoAttack) {
    // 200 000 references to a company name: 80 MB of entity text from a 4 MB file.
    const std::string name(400, 'n');
    std::string xml = "<!DOCTYPE JPK [<!ENTITY firma \"" + name + "\">]>\n<JPK>\n";
    for (int i = 0; i < 200000; ++i) xml += "<N>&firma;</N>\n";
    Document document;
    EXPECT_EQ(LoadError(document, Write("document.xml", xml + "</JPK>\n")), "");
}

// Texts, values and names of any size are well-formed (an attachment of
// 11 MB in base64 is an ordinary document).
TEST_F(XmlDocumentTest, NoSizeLimitOnATextAValueOrAName) {
    // By default libxml2 refuses names over 50 000 bytes and texts over 10 000 000. The name,
    // attribute value, CDATA section and processing instruction here all exceed those figures, so
    // the load passes only with the limits lifted.
    const std::string name(60000, 'n');
    const std::string path = Write("huge.xml", "<JPK><" + name + " a=\"" + std::string(10500000, 'A') + "\"><![CDATA[" +
                                                   std::string(11000000, 'B') + "]]></" + name + "><?pi " +
                                                   std::string(10500000, 'C') + "?></JPK>");
    Document document;
    EXPECT_EQ(LoadError(document, path), "");
    // Letters of two bytes and "]]" without its ">" all through a long
    // section, which the parser is given in short pieces.
    EXPECT_EQ(LoadError(document, Write("cdata.xml", "<JPK><![CDATA[" + Repeated("Łódź]]\n", 200000) + "]]></JPK>")), "");
}

TEST_F(XmlDocumentTest, MalformationFarIntoALargeFileIsFoundWithItsLine) {
    // Well past the first read chunk: the whole file is read, and the line
    // text comes from the file, not from what the parser still holds.
    std::string lines = "<?xml version=\"1.0\"?>\n<JPK>\n";
    for (int i = 0; i < 40000; ++i) lines += "  <Wiersz><K>" + std::to_string(i) + "</K></Wiersz>\n";
    const std::string multiLine = lines + "  <Wiersz></K></Wiersz>\n</JPK>\n";
    // The same content without line breaks, so that the line number no longer helps. The prologue
    // has 26 bytes, the rows 960 000 of markup and 188 890 of digits, and the wrong end tag
    // finishes 12 bytes later: byte 1148928, column 1148929. After 40 000 good rows, the failing
    // one is Wiersz[40001].
    std::string oneLine = "<?xml version=\"1.0\"?><JPK>";
    for (int i = 0; i < 40000; ++i) oneLine += "<Wiersz><K>" + std::to_string(i) + "</K></Wiersz>";
    oneLine += "<Wiersz></K></Wiersz></JPK>";

    Document document;
    EXPECT_EQ(test::Escaped(LoadError(document, Write("lines.xml", multiLine))),
              test::Escaped("Znacznik zamykający </K> nie pasuje do otwierającego <Wiersz> z linii 40003\r\nLine: 40003\r\n  <Wiersz></K></Wiersz>"));
    EXPECT_EQ(test::Escaped(LoadError(document, Write("one-line.xml", oneLine))),
              test::Escaped("Znacznik zamykający </K> nie pasuje do otwierającego <Wiersz> z linii 1\r\nLine: 1\r\n"
                            ".../Wiersz><Wiersz></K></Wiersz></JPK>\r\nLinePos: 1148929, FilePos: 1148928\r\n"
                            "Element: /JPK/Wiersz[40001]"));
    // The same rows, closed properly, must load, which shows that the rows themselves were not at
    // fault. The Document has just failed twice, so this also checks that it can be used again.
    EXPECT_EQ(LoadError(document, Write("valid.xml", lines + "</JPK>\n")), "");
    EXPECT_EQ(document.DocumentElement()->localName, "JPK");
}

// Splits at CR LF and gives at least one piece: "a\r\nb" gives "a" and "b", an empty text gives
// one empty string, and a text ending in CR LF gives an empty last piece.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The next search starts two characters on, past both CR and LF.
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Counts the bytes that do not continue a character, that is, those not of the form 10xxxxxx.
// "Łódź" has seven bytes, three of them continuing, and counts as 4.
long long CharacterCount(const std::string& utf8) {
    long long count = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// A whole ledger written on one line: the start of the line says nothing of
// a failure near its end, so the text around it is shown, with its column
// in characters, its byte in the file (the byte order mark counted) and the
// elements open there, written as the document writes them.
TEST_F(XmlDocumentTest, AFailureFarIntoOneLongLineShowsTheTextAroundItsColumnByteAndPath) {
    std::string xml = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><tns:JPK xmlns:tns=\"urn:jpk\">";
    for (int i = 0; i < 3500; ++i) xml += "<tns:Wiersz><tns:Nazwa>Łódź " + std::to_string(i) + "</tns:Nazwa></tns:Wiersz>";
    // The byte where the wrong end tag begins. It is taken before the last row is appended, and
    // the literal measured here must stay identical to the start of that row, or the range checked
    // below shifts.
    const std::size_t broken = xml.size() + std::string("<tns:Wiersz><tns:Nazwa>Żółć</tns:Nazwa><tns:K_19>1").size();
    xml += "<tns:Wiersz><tns:Nazwa>Żółć</tns:Nazwa><tns:K_19>1</tns:K_20></tns:Wiersz></tns:JPK>";
    ASSERT_GT(xml.size(), 200000u);

    Document document;
    const std::string error = LoadError(document, Write("one-line.xml", xml));
    const std::string reason =
        "Znacznik zamykający </K_20> nie pasuje do otwierającego <K_19> z linii 1\r\nLine: 1\r\n";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The test must stop on failure because the reason's length is cut off next.
    ASSERT_EQ(error.rfind(reason, 0), 0u) << test::Escaped(error);
    const std::vector<std::string> lines = SplitCrLf(error.substr(reason.size()));
    // The three pieces are the text around the place, the positions and the element path. They are
    // indexed below, so a different number ends the test.
    ASSERT_EQ(lines.size(), 3u) << test::Escaped(error);

    // The byte where the parser stood: in the wrong end tag or just after it.
    long long column = 0, offset = 0;
    // A result of 2 means both numbers were read; with fewer, the checks that follow would run on
    // zeros.
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "LinePos: %lld, FilePos: %lld", &column, &offset), 2) << lines[1];
    // The parser may stop anywhere from the '<' of the wrong end tag to just behind its '>', a
    // span of 11 bytes.
    EXPECT_GE(offset, static_cast<long long>(broken));
    EXPECT_LE(offset, static_cast<long long>(broken + std::string("</tns:K_20>").size()));
    // The column counts characters from the line's start, after the mark.
    EXPECT_EQ(column, CharacterCount(xml.substr(3, static_cast<std::size_t>(offset) - 3)) + 1);
    // Twenty characters either side of that byte.
    const std::string before = xml.substr(0, static_cast<std::size_t>(offset));
    EXPECT_EQ(lines[0].rfind("...", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("1</tns:K_20>"), std::string::npos) << lines[0];
    // The ten bytes before the reported place must be in the text shown. They can be cut by bytes
    // because only ASCII stands there: at the earliest place they are "tns:K_19>1".
    EXPECT_NE(lines[0].find(before.substr(before.size() - 10)), std::string::npos) << lines[0];
    // The index counts elements of the same name among the siblings, 3500 good rows and then this
    // one. JPK and K_19 stand alone and get none. Unlike in the reason, the prefixes are kept.
    EXPECT_EQ(lines[2], "Element: /tns:JPK/tns:Wiersz[3501]/tns:K_19");

    // A failure near the start of a line keeps the line's start alone.
    EXPECT_EQ(test::Escaped(LoadError(document, Write("short.xml", "<JPK><a></b></JPK>"))),
              test::Escaped("Znacznik zamykający </b> nie pasuje do otwierającego <a> z linii 1\r\nLine: 1\r\n<JPK><a></b></JPK>"));
}

// Reading only the head and checking the rest on another thread must end
// exactly as reading the whole file does: the same document element and
// schema references, and the same failure with the same text.
TEST_F(XmlDocumentTest, TheHeadAndTheCheckOfTheRestEndAsTheWholeLoadDoes) {
    // Holds the root's start tag with its schema reference, so the head alone has to provide
    // everything compared below.
    const std::string head = "<?xml version=\"1.0\"?>\n<JPK xmlns=\"urn:jpk\" "
                             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                             "xsi:schemaLocation=\"urn:jpk jpk.xsd\">\n";
    std::string rows;
    for (int i = 0; i < 20000; ++i) rows += "  <Wiersz><K>" + std::to_string(i) + "</K></Wiersz>\n";
    // Declares another encoding, so that the check of the rest has to go on decoding as the head
    // began.
    const std::string cp1250Head = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<JPK>\n";
    struct Case {
        const char* name;
        std::string xml;
        bool checkedApart;  // the head leaves more of the file to read
        bool malformed;
    };
    // Rows put the fault far behind the root's start tag, so it is left to the check. With the
    // repeated attribute the root's start tag itself is wrong, so the load of the head must throw
    // and no check comes about.
    const Case cases[] = {
        {"well-formed", head + rows + "</JPK>\n", true, false},
        {"end tag mismatch near the end", head + rows + "  <Wiersz></K></Wiersz>\n</JPK>\n", true, true},
        {"cut short", head + rows + "  <Wiersz><K>1</K>", true, true},
        {"content after the document element", head + rows + "</JPK>\n<JPK/>\n", true, true},
        {"undeclared entity near the end", head + rows + "  <Wiersz>&brak;</Wiersz>\n</JPK>\n", true, true},
        {"bytes that are no UTF-8 near the end", head + rows + "  <Wiersz>\xC5</Wiersz>\n</JPK>\n", true, true},
        {"windows-1250, mismatch near the end", cp1250Head + rows + "  <Wiersz>\xB9</K>\n</JPK>\n", true, true},
        {"nesting too deep near the end", head + rows + Repeated("<a>", 2100) + Repeated("</a>", 2100) + "</JPK>", true, true},
        {"malformed start tag of a large file", "<JPK a=\"1\" a=\"2\">\n" + rows + "</JPK>\n", false, true},
        {"small file", head + "</JPK>\n", false, false},
        {"small malformed file", head + "</JP>\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("document.xml", c.xml);
        Document whole;
        // The whole load sets the standard: its text, empty or not, is what the divided load has
        // to produce.
        const std::string expected = LoadError(whole, path);

        Document split;
        std::string failure;
        bool notWellFormed = false;
        // Both steps share one try block, because a fault may surface while the head is read or
        // only in Wait, and the caller must get the same error either way.
        try {
            const std::unique_ptr<WellFormedCheck> check = split.LoadHeadFromFile(path);
            // A null pointer means that the head reached the end of the file and nothing is left
            // to check.
            EXPECT_EQ(check != nullptr, c.checkedApart);
            ASSERT_NE(split.DocumentElement(), nullptr);
            EXPECT_EQ(split.DocumentElement()->localName, "JPK");
            // A failed whole load keeps nothing to compare with.
            if (whole.DocumentElement() != nullptr) {
                EXPECT_EQ(Attributes(*split.DocumentElement()), Attributes(*whole.DocumentElement()))
                    << "the head keeps what the whole load keeps";
                EXPECT_EQ(split.XsiSchemaLocation(), whole.XsiSchemaLocation());
            }
            // A fault found on the other thread is thrown here, on the waiting one.
            if (check) check->Wait();
        } catch (const XmlLoadError& error) {
            failure = error.what();
            notWellFormed = error.NotWellFormed();
        }
        // Holds the table to its word. Without this, two loads that both missed a fault would
        // agree and the comparison below would pass.
        EXPECT_EQ(expected.empty(), !c.malformed);
        EXPECT_EQ(test::Escaped(failure), test::Escaped(expected));
        // Stays false when nothing is thrown, so one comparison covers both the good and the
        // malformed cases.
        EXPECT_EQ(notWellFormed, c.malformed);
    }
}

// The check of the rest leaves the progress to the pass the request
// follows, and stops when the request is stopped or nobody waits for it.
TEST_F(XmlDocumentTest, TheCheckOfTheRestReportsNoProgressAndStops) {
    // Enough rows that the head cannot take in the whole file, so a check must come back.
    std::string rows;
    for (int i = 0; i < 200000; ++i) rows += "  <Wiersz><K>" + std::to_string(i) + "</K></Wiersz>\n";
    const std::string path = Write("document.xml", "<JPK>\n" + rows + "</JPK>\n");
    RunControl control;
    RunControl::Scope scope(&control);
    Document document;

    std::unique_ptr<WellFormedCheck> check = document.LoadHeadFromFile(path);
    ASSERT_NE(check, nullptr);
    // Taken after the head and before Wait, so that any progress made by the check would show as a
    // difference.
    const int afterHead = control.Percent();
    check->Wait();
    EXPECT_EQ(control.Percent(), afterHead);

    // A new check on the same file, since the first has already finished and could no longer be
    // stopped.
    check = document.LoadHeadFromFile(path);
    ASSERT_NE(check, nullptr);
    control.Cancel();
    EXPECT_THROW(check->Wait(), RunCancelled);
    // The cancelling has to be remembered by the check: a second Wait must throw again instead of
    // hanging or reporting success.
    EXPECT_THROW(check->Wait(), RunCancelled) << "asked again, it answers the same";

    // Dropped unasked: its thread ends without reading the file to its end.
    control.Reset();
    // The control was reset just before, because a control still cancelled would stop this load as
    // well.
    check = document.LoadHeadFromFile(path);
    // Nothing is compared afterwards. The step passes if destroying a check that may still be
    // running neither hangs nor crashes.
    check.reset();
}

TEST_F(XmlDocumentTest, FilesThatCannotBeReadFailWithTheSystemsReasonInPolish) {
    Document document;
    const std::string missing = (folder_ / "brak.xml").string();
    EXPECT_EQ(test::Escaped(LoadError(document, missing)),
              test::Escaped("Nie można wczytać \"" + missing + "\": nie ma takiego pliku\r\nLine: 0\r\n"));
    const std::string folder = folder_.string() + "/";
    EXPECT_EQ(test::Escaped(LoadError(document, folder)),
              test::Escaped("Nie można wczytać \"" + folder + "\": to jest folder, nie plik\r\nLine: 0\r\n"));
}

TEST_F(XmlDocumentTest, BlankNameReloadsTheLastNameOrFailsWhenThereIsNone) {
    Document document;
    // With no name to fall back on, the text is this sentence alone, without line or source text.
    EXPECT_EQ(LoadError(document, ""), "FileName cannot be blank");

    const std::string path = Write("document.xml", "<Deklaracja/>");
    ASSERT_EQ(LoadError(document, path), "");
    // Same name, other content: finding JPK afterwards shows that the blank name reads the file
    // again and does not bring back the earlier result.
    Write("document.xml", "<JPK/>");
    ASSERT_EQ(LoadError(document, ""), "");
    EXPECT_EQ(document.DocumentElement()->localName, "JPK");

    // A name that failed to load is remembered too.
    const std::string broken = Write("broken.xml", "<JPK>");
    // The element is never closed, so this load fails, but its name must replace that of the good
    // document. The blank load below then finds Wniosek and not JPK.
    EXPECT_NE(LoadError(document, broken), "");
    Write("broken.xml", "<Wniosek/>");
    ASSERT_EQ(LoadError(document, ""), "");
    EXPECT_EQ(document.DocumentElement()->localName, "Wniosek");

    document.Release();
    EXPECT_EQ(document.DocumentElement(), nullptr);
    EXPECT_FALSE(document.XsiSchemaLocation().has_value());
}

// The document points to the server in three ways: its DOCTYPE, a general entity used in the
// content and a parameter entity used in the subset. It must load although none of them is
// resolved.
TEST_F(XmlDocumentTest, ExternalSubsetAndExternalEntitiesAreNeverFetched) {
    test::HttpFixtureServer server(folder_.string());
    // The files really exist in the folder handed to the server, so a fetch would have something
    // to find.
    Write("external.dtd", "<!ENTITY fromDtd \"x\">");
    Write("entity.txt", "tekst");
    Write("parameter.ent", "<!ENTITY fromParameter \"y\">");
    const std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE JPK SYSTEM \"" + server.Url("/external.dtd") +
                            "\" [\n<!ENTITY ext SYSTEM \"" + server.Url("/entity.txt") + "\">\n<!ENTITY % par SYSTEM \"" +
                            server.Url("/parameter.ent") + "\">\n%par;\n]>\n<JPK>&ext;</JPK>\n";
    Document document;
    EXPECT_EQ(LoadError(document, Write("document.xml", xml)), "");
    // The system identifier is kept as plain text, even though the address was not followed.
    EXPECT_EQ(document.DoctypeSystemId(), server.Url("/external.dtd"));
    // The actual proof: a load that fetched something and went on would pass the checks above, but
    // leave a request here.
    EXPECT_TRUE(server.Requests().empty());
}

// The limit counts characters, and each replaced byte counts as one. Five characters of the first
// text take seven bytes. Of the three surrogate bytes two are replaced, which uses up the limit of
// 2 before the x is reached.
TEST(Utf8Prefix, CountsCharactersAndReplacesMalformedBytes) {
    // The literal is split before the "d" because a hex escape takes in every hex digit that
    // follows, and "\x85d" would be read as one number.
    EXPECT_EQ(Utf8Prefix("Zak\xC5\x82\xC4\x85""d", 5), "Zak\xC5\x82\xC4\x85");
    EXPECT_EQ(Utf8Prefix("ab", 40), "ab");
    EXPECT_EQ(Utf8Prefix("a\xC5", 40), "a\xEF\xBF\xBD");          // cut sequence
    EXPECT_EQ(Utf8Prefix("\xED\xA0\x80x", 2), "\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate: bytes one by one
}

}  // namespace
}  // namespace zv::xml
