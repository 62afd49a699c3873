/*
 * Takes settings through real files in temporary folders: bytes are laid down, loaded, applied,
 * stored and saved, then the file or the form fields are compared. AppXmlFileStorage holds the
 * document between Load and Save, and FormStorage moves values between that document and a
 * FormState through FormStateControls. The order counts: Load comes before Apply, and a change
 * reaches the disk only through Store followed by Save. RunOnce is that path in one call, while
 * tests that look at a status or at the file in between spell the steps out. Parameterised suites
 * repeat one scenario over several encodings and over files that cannot be parsed.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "AppXmlFileStorage.h"
#include "FormStorage.h"
#include "TempFolder.h"

namespace zv::settings {
namespace {

using test::ReadBytes;
using test::SettingsFixture;
using test::TempFolder;
using test::WriteBytes;

// One screen at 96 pixels per inch. Its size becomes part of entry names: 1920 by 1080 gives
// MinMaxPos_1920x1080_ and NormPos_1920x1080_, so changing these numbers changes the bytes
// expected below.
const ScreenSetup FullHd{96, {{0, 0, 1920, 1080}}};
// Goes to both Apply and Store, so the window stays where it is during a run. The two pairs of -1
// are written as MinMaxPos -1,-1,-1,-1 and the last four numbers as NormPos 436,323,818,590.
const WindowPlacement DesignPlacement{0, {-1, -1}, {-1, -1}, {436, 323, 818, 590}};

// One run of the program over the settings file: read, apply, let the user
// work, store, write.
void RunOnce(const std::filesystem::path& file, FormState& fields, const std::string& credit = "credit",
             const std::function<void()>& userWorks = {}) {
    // The storage is built anew in each call, so nothing carries over from an earlier run except
    // the file and the caller's `fields`.
    AppXmlFileStorage storage(file);
    // A failed ASSERT_TRUE leaves only this function: nothing is stored or saved, and the calling
    // test goes on to its own checks.
    ASSERT_TRUE(storage.Load().Usable());
    FormStorage form(storage, credit);
    FormStateControls controls(fields);
    form.Apply(controls, DesignPlacement, FullHd);
    // Runs between Apply and Store, so a change made here overrides what was read and reaches the
    // file, while an expectation placed here sees the fields just as Apply left them.
    if (userWorks) userWorks();
    form.Store(controls, DesignPlacement, FullHd);
    storage.Save();
}

// The sixteen entries of the window's design, then the checks' switch.
TEST(SettingsFile, FirstStartAndCloseWritesTheSeventeenEntriesByteForByte) {
    TempFolder folder;
    FormState fields;
    // No file exists yet, so Load has to accept a missing one and Save has to create it.
    RunOnce(SettingsFileIn(folder.Path()), fields, "zvMirat 2026");

    // Seven entries describe the placement, three the texts and five the button states, then come
    // ZV and the switch: 7 + 3 + 5 + 1 + 1 = 17. Each position is written twice, under the
    // screen's size and without it. The whole string is compared, so the byte order mark, the CRLF
    // line ends, the indents and the short form of an empty element are fixed too.
    const std::string expected =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
        "<Configuration>\r\n"
        "  <Form1>\r\n"
        "    <FormVersion>0</FormVersion>\r\n"
        "    <Flags>0</Flags>\r\n"
        "    <PixelsPerInch>96</PixelsPerInch>\r\n"
        "    <MinMaxPos_1920x1080_>-1,-1,-1,-1</MinMaxPos_1920x1080_>\r\n"
        "    <MinMaxPos>-1,-1,-1,-1</MinMaxPos>\r\n"
        "    <NormPos_1920x1080_>436,323,818,590</NormPos_1920x1080_>\r\n"
        "    <NormPos>436,323,818,590</NormPos>\r\n"
        "    <JvFilenameEdit_XML_Text/>\r\n"
        "    <ed_NameSpace_Text/>\r\n"
        "    <fn_ShematXSD_Text/>\r\n"
        "    <cbh_GetFromXML_Checked>TRUE</cbh_GetFromXML_Checked>\r\n"
        "    <xsd_1_Checked>FALSE</xsd_1_Checked>\r\n"
        "    <xsd_2_Checked>TRUE</xsd_2_Checked>\r\n"
        "    <chb_noDek_Checked>FALSE</chb_noDek_Checked>\r\n"
        "    <xsd_3_Checked>FALSE</xsd_3_Checked>\r\n"
        "    <ZV>" + Scramble("zvMirat 2026") + "</ZV>\r\n"
        "    <chb_Kontrola_Checked>TRUE</chb_Kontrola_Checked>\r\n"
        "  </Form1>\r\n"
        "</Configuration>\r\n";
    EXPECT_EQ(ReadBytes(SettingsFileIn(folder.Path())), expected);

    // A second run changes nothing: the file is its own fixed point.
    RunOnce(SettingsFileIn(folder.Path()), fields, "zvMirat 2026");
    EXPECT_EQ(ReadBytes(SettingsFileIn(folder.Path())), expected);
}

// A file written before the checks beyond the schema had a switch loads as
// before, with the checks on; one that turned them off keeps them off.
TEST(SettingsFile, TheChecksSwitchIsOptionalAndRemembered) {
    TempFolder folder;
    const auto file = SettingsFileIn(folder.Path());
    FormState fields;
    // The switch goes off after Apply, as a user would do it, so Store has to write FALSE.
    RunOnce(file, fields, "zv", [&] { fields.chb_Kontrola = false; });
    std::string text = ReadBytes(file);
    ASSERT_NE(text.find("<chb_Kontrola_Checked>FALSE</chb_Kontrola_Checked>"), std::string::npos);
    // A fresh state shows that FALSE comes from the file and not from the object used before.
    FormState again;
    RunOnce(file, again, "zv");
    EXPECT_FALSE(again.chb_Kontrola);

    const std::size_t entry = text.find("    <chb_Kontrola_Checked>");
    // Cuts the entry's whole line, from its indent to its line feed, as if it had never been
    // written. The stream is a temporary that closes at the end of this statement, so the bytes
    // are in the file before the next run loads it.
    std::ofstream(file, std::ios::binary) << text.erase(entry, text.find('\n', entry) + 1 - entry);
    FormState older;
    older.chb_Kontrola = true;
    // With no entry to read, Apply has to leave the field as it was. The inner check sees it right
    // after Apply, the one below after Store and Save.
    RunOnce(file, older, "zv", [&] { EXPECT_TRUE(older.chb_Kontrola); });
    EXPECT_TRUE(older.chb_Kontrola);
}

// Pairs a fixture with the encoding name its declaration must still carry after a save, letter
// case included. The name also labels the test case, so it has to differ between the values.
struct EncodedFile {
    const char* fixture;
    const char* declaredAs;
};

class PolishTextInEveryEncoding : public ::testing::TestWithParam<EncodedFile> {};

// The fixtures hold the same three texts in different bytes, so one set of expectations serves
// them all. An ampersand, angle brackets and both kinds of quotes are among the characters,
// because these are what escaping can damage.
TEST_P(PolishTextInEveryEncoding, ReadsEntitiesAndBareAmpersandAndWritesBackInTheSameEncoding) {
    TempFolder folder;
    const std::filesystem::path file = folder / "ustawienia.xml";
    const std::string original = ReadBytes(SettingsFixture(GetParam().fixture));
    WriteBytes(file, original);

    FormState fields;
    RunOnce(file, fields);
    EXPECT_EQ(fields.JvFilenameEdit_XML, "C:\\Dokumenty\\Zażółć gęślą jaźń\\JPK & VAT.xml");
    EXPECT_EQ(fields.ed_NameSpace, "http://crd.gov.pl/wzor/<ŁÓDŹ> \"x\" 'y'");
    EXPECT_EQ(fields.fn_ShematXSD, "D:\\Schematy & wzory\\Śląsk.xsd");

    const std::string written = ReadBytes(file);
    EXPECT_EQ(written.substr(0, 8), original.substr(0, 8));  // byte order mark and "<?xml" in that encoding
    // Parsed again without the form, to show that the declaration and the element texts themselves
    // are right, and not merely that Store and Apply undo each other.
    Document reread;
    ASSERT_TRUE(Parse(written, reread));
    EXPECT_EQ(reread.EncodingName, GetParam().declaredAs);
    const Element* section = reread.Root.Child("Form1");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->Child("ed_NameSpace_Text")->Text, fields.ed_NameSpace);
    EXPECT_EQ(section->Child("fn_ShematXSD_Text")->Text, fields.fn_ShematXSD);

    // One more run would reveal text that is escaped twice, such as an ampersand coming back as
    // &amp;, or text decoded in another encoding than it was written in.
    FormState again;
    RunOnce(file, again);
    EXPECT_EQ(again.JvFilenameEdit_XML, fields.JvFilenameEdit_XML);
    EXPECT_EQ(again.ed_NameSpace, fields.ed_NameSpace);
    EXPECT_EQ(again.fn_ShematXSD, fields.fn_ShematXSD);
}

INSTANTIATE_TEST_SUITE_P(SettingsFile, PolishTextInEveryEncoding,
                         ::testing::Values(EncodedFile{"polish-windows-1250.xml", "windows-1250"},
                                           EncodedFile{"polish-iso-8859-2.xml", "ISO-8859-2"},
                                           EncodedFile{"polish-utf-8-bom.xml", "UTF-8"},
                                           EncodedFile{"polish-utf-16.xml", "UTF-16"}),
                         [](const ::testing::TestParamInfo<EncodedFile>& param) {
                             // Test names may hold only letters, digits and underscores, so
                             // windows-1250 becomes windows_1250.
                             std::string name = param.param.declaredAs;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

// ownBytes pins the encoding itself, not just a round trip. In windows-1251 the bytes C6 B8 are
// "Жё", which KOI8-R writes as F6 A3; in ISO-8859-15 A4 is the euro sign and BC is "Œ".
struct SystemEncodedFile {
    const char* fixture;
    const char* declaredAs;
    const char* text;       // the stored file name, as read
    const char* ownBytes;   // how the file writes a character of it
};

class EncodingTheSystemConverts : public ::testing::TestWithParam<SystemEncodedFile> {};

// Files that declare another encoding than the Polish and Western ones are
// read and written back in it, byte for byte, and take a text they lack in
// UTF-8 rather than lose it.
TEST_P(EncodingTheSystemConverts, IsReadAndWrittenBackInItsOwnEncodingByteForByte) {
    TempFolder folder;
    const std::filesystem::path file = folder / "ustawienia.xml";
    const std::string original = ReadBytes(SettingsFixture(GetParam().fixture));
    WriteBytes(file, original);

    FormState fields;
    // A marker that Apply must replace, so the later check cannot pass on a value that was never
    // read.
    fields.fn_ShematXSD = "was changed";
    AppXmlFileStorage storage(file);
    // The status is compared with Loaded because Usable() also holds for a missing or an empty
    // file, which would hide a fixture that was not found.
    const LoadResult loaded = storage.Load();
    ASSERT_EQ(loaded.Status, LoadStatus::Loaded) << loaded.Error.Reason;
    EXPECT_EQ(storage.Doc().Encoding, Charset::System);
    EXPECT_EQ(storage.Doc().EncodingName, GetParam().declaredAs);
    FormStorage form(storage, "");
    FormStateControls controls(fields);
    form.Apply(controls, DesignPlacement, FullHd);
    EXPECT_EQ(fields.JvFilenameEdit_XML, GetParam().text);
    EXPECT_EQ(fields.fn_ShematXSD, "D:\\Schematy & wzory\\plik.xsd");

    // Writing back only what was read gives the same bytes.
    ASSERT_EQ(storage.Save(), SaveStatus::Written);
    // This holds only while Apply leaves the document untouched: one added entry would already
    // change these bytes.
    EXPECT_EQ(ReadBytes(file), original);

    // Store may add and rewrite entries, so from here on only the first 55 bytes are compared with
    // the original, and ownBytes shows that the text is still written in its own encoding.
    form.Store(controls, DesignPlacement, FullHd);
    ASSERT_EQ(storage.Save(), SaveStatus::Written);
    const std::string written = ReadBytes(file);
    EXPECT_EQ(written.substr(0, 55), original.substr(0, 55));
    EXPECT_NE(written.find(GetParam().ownBytes), std::string::npos);
    FormState again;
    RunOnce(file, again);
    EXPECT_EQ(again.JvFilenameEdit_XML, GetParam().text);

    // A character the encoding lacks turns the file into UTF-8.
    RunOnce(file, again, "credit", [&] { again.ed_NameSpace = "http://crd.gov.pl/wzór/数据"; });
    EXPECT_EQ(ReadBytes(file).substr(0, 3), "\xEF\xBB\xBF");
    // The texts read from the old encoding have to survive the change together with the new one,
    // so both are read back into an empty state.
    FormState third;
    RunOnce(file, third);
    EXPECT_EQ(third.JvFilenameEdit_XML, GetParam().text);
    EXPECT_EQ(third.ed_NameSpace, "http://crd.gov.pl/wzór/数据");
}

INSTANTIATE_TEST_SUITE_P(
    SettingsFile, EncodingTheSystemConverts,
    ::testing::Values(
        SystemEncodedFile{"cyrillic-windows-1251.xml", "windows-1251", "C:\\Документы\\Жёлтый отчёт.xml", "\xC6\xB8"},
        SystemEncodedFile{"cyrillic-koi8-r.xml", "KOI8-R", "C:\\Документы\\Жёлтый отчёт.xml", "\xF6\xA3"},
        SystemEncodedFile{"euro-iso-8859-15.xml", "ISO-8859-15", "C:\\Faktury\\Koszt 100 € Œuvre Š.xml", "\xA4 \xBC"}),
    [](const ::testing::TestParamInfo<SystemEncodedFile>& param) {
        // The same rule for test names applies here: KOI8-R gives KOI8_R.
        std::string name = param.param.declaredAs;
        for (char& c : name) {
            if (c == '-') c = '_';
        }
        return name;
    });

// Character references are read as XML reads them; comments, the document
// type and processing instructions stay where they were.
TEST(SettingsFile, CharacterReferencesAreReadAsCharactersAndMarkupIsKeptInItsPlace) {
    TempFolder folder;
    const std::filesystem::path file = folder / "ustawienia.xml";
    WriteBytes(file, ReadBytes(SettingsFixture("markup-and-character-references.xml")));
    FormState fields;
    AppXmlFileStorage storage(file);
    ASSERT_TRUE(storage.Load().Usable());
    FormStorage form(storage, "zv");
    FormStateControls controls(fields);
    form.Apply(controls, DesignPlacement, FullHd);
    EXPECT_EQ(fields.JvFilenameEdit_XML, "C:\\Dane\\Łódź.xml");
    // "&" that starts no reference to an XML character stands for itself.
    EXPECT_EQ(fields.ed_NameSpace, "a & b &#321; &#0; &#xD800; &# &#x; &#65");
    form.Store(controls, DesignPlacement, FullHd);
    ASSERT_EQ(storage.Save(), SaveStatus::Written);

    // &#0; and &#xD800; name no XML character, &# and &#x; have no digits, and &#65 has no
    // semicolon, so all of these were read as plain text. Saving writes each ampersand as &amp;.
    // Left bare, the text &#321; would be read as "Ł" at the next start.
    const std::string expected =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
        "<!-- ustawienia programu -->\r\n"
        "<!DOCTYPE Configuration>\r\n"
        "<?edytor wersja=\"2\"?>\r\n"
        "<Configuration>\r\n"
        "  <!-- okno główne -->\r\n"
        "  <Form1>\r\n"
        "    <JvFilenameEdit_XML_Text>C:\\Dane\\Łódź.xml</JvFilenameEdit_XML_Text>\r\n"
        "    <!-- przestrzeń nazw -->\r\n"
        "    <ed_NameSpace_Text>a &amp; b &amp;#321; &amp;#0; &amp;#xD800; &amp;# &amp;#x; &amp;#65</ed_NameSpace_Text>\r\n"
        "    <?uwaga ostatnia?>\r\n"
        "    <FormVersion>0</FormVersion>\r\n";
    // The expected start ends with FormVersion, the first entry to be appended. New entries go
    // behind everything the section already held, its last processing instruction included. The
    // entries between this start and the tail below are not compared.
    const std::string written = ReadBytes(file);
    EXPECT_EQ(written.substr(0, expected.size()), expected);
    // The closing comment stands after the document element, so it must be kept outside
    // Configuration and not be pulled into it.
    const std::string tail = "    <ZV>" + Scramble("zv") +
                             "</ZV>\r\n    <chb_Kontrola_Checked>TRUE</chb_Kontrola_Checked>\r\n  </Form1>\r\n</Configuration>\r\n"
                             "<!-- koniec -->\r\n";
    // Without this check a shorter text would make the unsigned subtraction wrap round, and substr
    // would throw instead of the comparison reporting a difference.
    ASSERT_GE(written.size(), tail.size());
    EXPECT_EQ(written.substr(written.size() - tail.size()), tail);

    // The file is its own fixed point from now on.
    FormState again;
    RunOnce(file, again, "zv");
    EXPECT_EQ(again.JvFilenameEdit_XML, fields.JvFilenameEdit_XML);
    EXPECT_EQ(again.ed_NameSpace, fields.ed_NameSpace);
    EXPECT_EQ(ReadBytes(file), written);
}

TEST(SettingsFile, Windows1250FileGetsItsOwnBytesForPolishLettersAndEscapesAmpersandAndLessThan) {
    TempFolder folder;
    const std::filesystem::path file = folder / "ustawienia.xml";
    WriteBytes(file, ReadBytes(SettingsFixture("polish-windows-1250.xml")));
    FormState fields;
    // Store runs here without Apply before it, so this value replaces whatever the fixture holds
    // for the field.
    fields.ed_NameSpace = "ą<&";
    AppXmlFileStorage storage(file);
    ASSERT_TRUE(storage.Load().Usable());
    FormStorage form(storage, "");
    FormStateControls controls(fields);
    form.Store(controls, DesignPlacement, FullHd);
    ASSERT_EQ(storage.Save(), SaveStatus::Written);

    // "ą" is the single byte B9 in windows-1250, while UTF-8 would need C4 85. The other two
    // characters have to become entities, or the file could not be parsed again.
    EXPECT_NE(ReadBytes(file).find("<ed_NameSpace_Text>\xB9&lt;&amp;</ed_NameSpace_Text>\r\n"), std::string::npos);
}

TEST(SettingsFile, TextTheCodePageCannotHoldTurnsTheFileIntoUtf8RatherThanLosingIt) {
    TempFolder folder;
    const std::filesystem::path file = folder / "ustawienia.xml";
    WriteBytes(file, ReadBytes(SettingsFixture("polish-windows-1250.xml")));
    FormState fields;
    // windows-1250 has no Chinese characters, so the file cannot keep its declared encoding
    // without dropping part of this name.
    RunOnce(file, fields, "credit", [&] { fields.JvFilenameEdit_XML = "C:\\数据\\JPK.xml"; });

    const std::string written = ReadBytes(file);
    EXPECT_EQ(written.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(written.find("encoding=\"UTF-8\""), std::string::npos);
    FormState again;
    RunOnce(file, again);
    EXPECT_EQ(again.JvFilenameEdit_XML, "C:\\数据\\JPK.xml");
    // A text that came from windows-1250 has to be converted along with the new one. Its old bytes
    // under the new declaration would not be valid UTF-8.
    EXPECT_EQ(again.fn_ShematXSD, "D:\\Schematy & wzory\\Śląsk.xsd");
}

TEST(SettingsFile, TextThatIsNotUtf8IsRepairedSoTheNextStartCanReadTheFile) {
    TempFolder folder;
    const std::filesystem::path file = folder / "ustawienia.xml";
    FormState fields;
    // C5 opens a two-byte sequence in UTF-8 and z cannot continue it. The lone byte becomes
    // U+FFFD, written EF BF BD, and z is kept. Stored as it is, it would make the next Load end as
    // Unparsable, as the InvalidUtf8 case below shows.
    RunOnce(file, fields, "credit", [&] { fields.ed_NameSpace = "a\xC5z"; });
    FormState again;
    RunOnce(file, again);
    EXPECT_EQ(again.ed_NameSpace, "a\xEF\xBF\xBDz");
}

TEST(SettingsFile, UnknownElementsAndAttributesAreKeptKnownEntriesStayInPlaceNewOnesAreAppended) {
    TempFolder folder;
    const std::filesystem::path file = folder / "ustawienia.xml";
    WriteBytes(file, ReadBytes(SettingsFixture("unknown-entries-kept.xml")));
    FormState fields;
    RunOnce(file, fields);
    EXPECT_EQ(fields.ed_NameSpace, "old");

    const std::string written = ReadBytes(file);
    // Other, Custom and Empty mean nothing to the form, yet keep their order, attributes and
    // escapes. A quote inside an attribute value has to be written as &quot;, since a bare one
    // would end the value.
    const std::string head =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
        "<!-- written by hand -->\r\n"
        "<Configuration owner=\"biuro\">\r\n"
        "  <Other kind=\"x\">\r\n"
        "    <Deep>1</Deep>\r\n"
        "  </Other>\r\n"
        "  <Form1 note=\"keep\">\r\n"
        "    <Custom a=\"1\" b=\"&amp;&quot;\">k</Custom>\r\n"
        "    <ed_NameSpace_Text>old</ed_NameSpace_Text>\r\n"
        "    <Empty/>\r\n"
        "    <FormVersion>0</FormVersion>\r\n";
    EXPECT_EQ(written.substr(0, head.size()), head);
    // The first and the last position agree, so the entry occurs once: Store rewrote it in place
    // and did not append a second one.
    EXPECT_EQ(written.find("<ed_NameSpace_Text>"), written.rfind("<ed_NameSpace_Text>"));
    const std::string tail = "  </Form1>\r\n</Configuration>\r\n";
    EXPECT_EQ(written.substr(written.size() - tail.size()), tail);
}

// `name` doubles as the test's name, so it has to consist of letters, digits or underscores.
// `line` is compared with Error.Line even when it is 0, but the message is searched for a line
// number only when it is greater.
struct BrokenFile {
    const char* name;
    std::string bytes;
    std::size_t line;  // 0 when the error has no place
    const char* reason;
};

class BrokenSettingsFile : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenSettingsFile, StopsTheStartWithItsPlaceAndIsNeverOverwritten) {
    TempFolder folder;
    const std::filesystem::path file = folder / "ustawienia.xml";
    WriteBytes(file, GetParam().bytes);

    AppXmlFileStorage storage(file);
    const LoadResult result = storage.Load();
    ASSERT_EQ(result.Status, LoadStatus::Unparsable);
    EXPECT_EQ(result.Error.Line, GetParam().line);

    EXPECT_EQ(result.Error.Reason, GetParam().reason);
    const std::string text = LoadFailureText(file, result);
    EXPECT_NE(text.find(file.string()), std::string::npos) << text;
    EXPECT_NE(text.find(result.Error.Reason), std::string::npos) << text;
    if (GetParam().line > 0) {
        EXPECT_NE(text.find(" (linia " + std::to_string(GetParam().line) + ", kolumna "), std::string::npos) << text;
    }

    // What a close would do must not reach the file.
    FormState fields;
    FormStateControls controls(fields);
    FormStorage form(storage, "");
    // Store may be called after a failed Load and works on the document in memory. Save is what
    // holds the file back: it remembers the failure, returns SkippedBroken and leaves the bytes
    // alone.
    form.Store(controls, DesignPlacement, FullHd);
    EXPECT_EQ(storage.Save(), SaveStatus::SkippedBroken);
    EXPECT_EQ(ReadBytes(file), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    SettingsFile, BrokenSettingsFile,
    ::testing::Values(
        BrokenFile{"TruncatedMidElement", "<Configuration>\r\n  <Form1>\r\n    <FormVersion>0</Form", 3,
                   "znacznik końcowy </Form> nie pasuje do <FormVersion>"},
        BrokenFile{"MismatchedEndTag", "<Configuration>\n<Form1>\n</Configuration>\n", 3,
                   "znacznik końcowy </Configuration> nie pasuje do <Form1>"},
        BrokenFile{"SecondDocumentElement", "<Configuration/>\n<Configuration/>", 2, "treść za elementem głównym"},
        BrokenFile{"UnquotedAttribute", "<Configuration a=1/>", 1, "wartość atrybutu bez cudzysłowu w <Configuration>"},
        BrokenFile{"UnterminatedComment", "<Configuration>\n<!-- bez końca", 2, "niedomknięty komentarz"},
        BrokenFile{"DeclarationOnly", "<?xml version=\"1.0\"?>\r\n", 2, "brak elementu głównego"},
        BrokenFile{"InvalidUtf8", "<Configuration>\xC5</Configuration>", 0, "bajt nr 15 nie należy do kodowania UTF-8"},
        BrokenFile{"InvalidInItsOwnCodePage", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Configuration>\x98</Configuration>", 0,
                   "bajt nr 60 nie należy do kodowania windows-1251"},
        BrokenFile{"EncodingNobodyKnows", "<?xml version=\"1.0\" encoding=\"x-no-such-charset\"?><Configuration/>", 0,
                   "nieobsługiwane kodowanie znaków \"x-no-such-charset\""},
        // The converter's own options are no part of an encoding's name.
        BrokenFile{"ConverterOptionsInTheName", "<?xml version=\"1.0\" encoding=\"UTF-8//IGNORE\"?><Configuration>\xC5</Configuration>", 0,
                   "nieobsługiwane kodowanie znaków \"UTF-8//IGNORE\""}),
    [](const ::testing::TestParamInfo<BrokenFile>& param) { return std::string(param.param.name); });

TEST(SettingsFile, EveryTruncationOfAFileIsRejectedNeverReadAsLess) {
    const struct {
        const char* fixture;
        std::size_t unit;  // bytes a character takes
    } files[] = {{"polish-windows-1250.xml", 1}, {"polish-utf-16.xml", 2}, {"unknown-entries-kept.xml", 1}};
    for (const auto& [fixture, unit] : files) {
        SCOPED_TRACE(fixture);
        const std::string whole = ReadBytes(SettingsFixture(fixture));
        // rfind gives the index of the byte '>', and adding `unit` steps over the whole character.
        // With two bytes a character, low byte first, a last '>' at index 98 gives 100: cuts after
        // 100 or 102 bytes are accepted, cuts after 99 or 101 are not, since they split a
        // character.
        const std::size_t end = whole.rfind('>') + unit;  // just after the document element
        // Starts at 1 because an empty file is not a truncated one: it counts as a new
        // configuration. A cut at or after `end` loses only what follows the document element, so
        // it has to be accepted.
        for (std::size_t length = 1; length < whole.size(); ++length) {
            Document document;
            const bool accepted = static_cast<bool>(Parse(std::string_view(whole).substr(0, length), document));
            ASSERT_EQ(accepted, length >= end && length % unit == 0) << "cut after " << length << " bytes";
        }
    }
}

#ifndef _WIN32  // named pipes and links to devices are POSIX's

// A pipe would hold the start forever if it were opened to be read: only a
// regular file is, and anything else is reported at once and left alone.
TEST(SettingsFile, NoRegularFileIsReportedAtOnceAndLeftAlone) {
    // `type` is what std::filesystem::status reports, and that follows links, so the link to
    // /dev/null counts as a character device. The lambdas return nothing, which ASSERT_EQ needs in
    // the function it is used in.
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        std::filesystem::file_type type;
        const char* reason;
    } cases[] = {
        {"folder", [](const auto& p) { std::filesystem::create_directory(p); }, std::filesystem::file_type::directory,
         "to jest folder, nie plik"},
        {"named pipe", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
         std::filesystem::file_type::fifo, "to nie jest zwykły plik, lecz potok nazwany"},
        {"link to a device", [](const auto& p) { std::filesystem::create_symlink("/dev/null", p); },
         std::filesystem::file_type::character, "to nie jest zwykły plik, lecz urządzenie"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::filesystem::path file = folder / "ustawienia.xml";
        c.make(file);
        AppXmlFileStorage storage(file);
        ::alarm(20);  // a start that hangs ends the test program rather than the test run
        const LoadResult result = storage.Load();
        ::alarm(0);
        EXPECT_EQ(result.Status, LoadStatus::Unreadable);
        EXPECT_EQ(result.Reason, c.reason);
        const std::string text = LoadFailureText(file, result);
        EXPECT_NE(text.find(file.string()), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_EQ(storage.Save(), SaveStatus::SkippedBroken);
        // If Save had put a new file in this place, the type would now be regular.
        EXPECT_EQ(std::filesystem::status(file).type(), c.type);
    }
}
#endif

TEST(SettingsFile, MissingOrEmptyFileStartsAnEmptyConfiguration) {
    TempFolder folder;
    // The missing file comes first on purpose: the first pass saves nothing, so the folder stays
    // empty until the second pass creates the file.
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "empty file" : "no file");
        if (exists) WriteBytes(folder / "ustawienia.xml", "");
        AppXmlFileStorage storage(folder / "ustawienia.xml");
        EXPECT_TRUE(storage.Load().Usable());
        EXPECT_EQ(storage.Root().Name, "Configuration");
        EXPECT_TRUE(storage.Root().Children.empty());
    }
}

TEST(SettingsFile, ReadOnlyFileIsAppliedAndNeverWritten) {
    TempFolder folder;
    const std::filesystem::path file = folder / "ustawienia.xml";
    const std::string original = ReadBytes(SettingsFixture("polish-utf-8-bom.xml"));
    WriteBytes(file, original);
    // Replaces the whole mode, so the right to write is gone while the owner can still read.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);

    FormState fields;
    AppXmlFileStorage storage(file);
    ASSERT_TRUE(storage.Load().Usable());
    FormStorage form(storage, "");
    FormStateControls controls(fields);
    form.Apply(controls, DesignPlacement, FullHd);
    fields.ed_NameSpace = "changed";
    form.Store(controls, DesignPlacement, FullHd);

    EXPECT_EQ(fields.fn_ShematXSD, "D:\\Schematy & wzory\\Śląsk.xsd");
    // Store has already put "changed" into the document, so it is Save alone that keeps it off the
    // disk.
    EXPECT_EQ(storage.Save(), SaveStatus::SkippedReadOnly);
    EXPECT_EQ(ReadBytes(file), original);
}

#ifndef _WIN32  // a file size limit (a full disk) is set through POSIX's rlimits

// Lets the test process write files of at most `bytes` bytes, the way a
// full disk would stop it, until the end of the scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error, which is what the code under test has to handle.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        // Only the soft limit goes down. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        // The signal is handled as before only after the limit is lifted, so no write in between
        // can end the process.
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    // Limit and handler belong to the whole process, so the earlier ones are kept here to be put
    // back.
    rlimit previous_{};
    void (*previousHandler_)(int);
};

TEST(SettingsFile, FullDiskLeavesTheOldFileWholeAndNoLeftovers) {
    TempFolder folder;
    const std::filesystem::path file = folder / "ustawienia.xml";
    const std::string original = ReadBytes(SettingsFixture("polish-utf-8-bom.xml"));
    WriteBytes(file, original);

    FormState fields;
    AppXmlFileStorage storage(file);
    ASSERT_TRUE(storage.Load().Usable());
    FormStorage form(storage, "");
    FormStateControls controls(fields);
    form.Store(controls, DesignPlacement, FullHd);
    SaveStatus status;
    {
        // The settings take more than 100 bytes, so writing them fails partway. The block ends
        // before the checks because the limit holds for any file the process writes, not just this
        // one.
        FileSizeLimit fullAfter(100);
        status = storage.Save();
    }

    EXPECT_EQ(status, SaveStatus::Failed);
    EXPECT_EQ(ReadBytes(file), original);
    // The one entry is the settings file itself, so a partly written temporary file must not stay
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}
#endif

TEST(SettingsFile, FolderThatCannotBeCreatedLosesTheRunsSettingsQuietly) {
    TempFolder folder;
    WriteBytes(folder / "not-a-folder", "x");
    // A regular file stands where the folder would have to be, so the path can be neither read nor
    // created. Load takes this for a missing file and the run can start; the failure shows only as
    // the status of Save, not as an exception.
    AppXmlFileStorage storage(folder / "not-a-folder" / "ustawienia.xml");
    ASSERT_TRUE(storage.Load().Usable());
    EXPECT_EQ(storage.Save(), SaveStatus::Failed);
}

#ifndef _WIN32  // making a symbolic link takes an administrator on Windows

TEST(SettingsFile, SymbolicLinkKeepsPointingAtTheRewrittenFile) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "real");
    WriteBytes(folder / "real" / "ustawienia.xml", "<Configuration/>");
    std::filesystem::create_symlink(folder / "real" / "ustawienia.xml", folder / "ustawienia.xml");
    FormState fields;
    // The file behind the link has no entry for this field, so Apply leaves the value alone and
    // Store writes it.
    fields.ed_NameSpace = "via link";
    RunOnce(folder / "ustawienia.xml", fields);

    // Renaming a new file over the link would replace the link with a regular file. The save has
    // to land in the link's target instead.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "ustawienia.xml"));
    EXPECT_NE(ReadBytes(folder / "real" / "ustawienia.xml").find("via link"), std::string::npos);
}
#endif

}  // namespace
}  // namespace zv::settings
