/*
 * Runs the command-line program as a separate process and checks its exit status, standard output
 * and standard error. Tests hand an argument list to RunCli or RunCliIn, which wait for the
 * process to end and return a CliOutcome, so runs share nothing in memory. The statuses expected
 * are 0 for a valid file or a finished request, 1 for a file that is not valid and 2 for no
 * verdict or a wrong command line. Many expected texts are Polish and compared byte for byte, so
 * rewording a message means changing it here too. Special input files are built under the
 * temporary folder, with the process id in their names, and deleted at the end of the test.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"

namespace {

// Ends in a slash, so a test appends a relative name directly; Samples has none, and its users add
// the slash themselves.
const std::string Data = std::string(ZV_TEST_DATA) + "/request/";
const std::string Samples = ZV_SAMPLES;

using Outcome = zv::test::CliOutcome;
using zv::test::RunCliIn;

// The empty folder makes RunCliIn leave out the cd, so the program starts in the test's own
// working folder. Tests whose result depends on the working folder call RunCliIn themselves.
Outcome RunCli(const std::vector<std::string>& args) { return RunCliIn("", args); }

// These spellings are passed to --method and are also compared with "Validate.dll" in tests that
// relax or skip a check for it, so a changed spelling has to change there as well.
const char* const Methods[] = {"IXMLDOM", "MSXML6", "Validate.dll"};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Pins the complete output in both formats, so a change in field order, spacing or escaping fails
// here. Status 0 means only that the preparation succeeded, as no method has checked the document.
TEST(Cli, PrepareOnlyPrintsTheFilledFields) {
    const std::string file = Data + "jpk-tns-prefix/document.xml";
    const Outcome plain = RunCli({"--prepare-only", file});
    EXPECT_EQ(plain.status, 0);
    // The form line: the header names JPK_V7M (2) under an address no
    // publication of it has.
    const std::string form = "nieznany wzór „JPK_V7M (2)”; przypomina JPK_V7M (2), wzór z 2021-12-27 (przestrzeń nazw "
                             "innej publikacji wzoru niż te znane programowi)";
    EXPECT_EQ(plain.out, "form: " + form + "\nJvFilenameEdit_XML: " + file +
                             "\n"
                             "ed_NameSpace: http://jpk.mf.gov.pl/wzor/2022/02/17/02171/\n"
                             "fn_ShematXSD: http://jpk.mf.gov.pl/wzor/2022/02/17/02171/schemat.xsd\n");
    EXPECT_EQ(plain.err, "");

    const Outcome json = RunCli({"--json", "--prepare-only", file});
    EXPECT_EQ(json.status, 0);
    // Reuses the form text of the plain run, which holds both formats to the same wording. The
    // result is null because no validation ran.
    EXPECT_EQ(json.out, "{\"form\":{\"name\":\"JPK_V7M (2)\",\"display\":\"nieznany wzór „JPK_V7M (2)”\",\"known\":false,"
                        "\"resembles\":\"JPK_V7M (2), wzór z 2021-12-27\",\"note\":\"przestrzeń nazw innej publikacji wzoru "
                        "niż te znane programowi\",\"text\":\"" + form + "\"}}\n"
                        "{\"fields\":{\"JvFilenameEdit_XML\":\"" + file +
                            "\",\"ed_NameSpace\":\"http://jpk.mf.gov.pl/wzor/2022/02/17/02171/\","
                            "\"fn_ShematXSD\":\"http://jpk.mf.gov.pl/wzor/2022/02/17/02171/schemat.xsd\"},\"result\":null}\n");
}

TEST(Cli, FailedPreparationPrintsItsMessagesExactly) {
    const std::string file = Data + "malformed/document.xml";
    // The namespace holds a quote and a backslash to exercise the JSON escaping: urn:a"b\c has to
    // come out as urn:a\"b\\c. With --keep-fields the typed value stays in its field although the
    // document cannot be read.
    const Outcome json = RunCli({"--prepare-only", "--json", "--keep-fields", "--namespace", "urn:a\"b\\c", file});
    EXPECT_EQ(json.status, 1);  // a document that is not well-formed is not valid
    // The message text mixes line ends, a lone \r after the first line and \r\n later, and JSON
    // keeps them visible as escapes. Plain output shows that first break as \n, as the end of the
    // named pipe test expects.
    EXPECT_EQ(json.out,
              "{\"message\":\"plain\",\"caption\":\"zvSondrex\",\"text\":\"Błąd wczytania pliku XML:\\rZnacznik zamykający "
              "</Naglowk> nie pasuje do otwierającego <Naglowek> z linii 3\\r\\nLine: 3\\r\\n  <Naglowek></Naglowk>\"}\n"
              "{\"fields\":{\"JvFilenameEdit_XML\":\"" + file + "\",\"ed_NameSpace\":\"urn:a\\\"b\\\\c\",\"fn_ShematXSD\":\"\"},"
              "\"result\":null}\n");

    const Outcome plain = RunCli({"--prepare-only", Data + "root-in-lower-case/document.xml"});
    // Status 2, not 1: the messages say that no declaration block was found, which is no judgement
    // on the document against a schema.
    EXPECT_EQ(plain.status, 2);
    EXPECT_EQ(plain.out,
              "[plain message] zvSondrex\nNie odnaleziono bloku właściwego dla dokumentów klasy deklaracji XML.\n\n"
              "[plain message] zvSondrex\nDokumnet XML - pusty lub nie udało się go wczytać.\n\n"
              "JvFilenameEdit_XML: " + Data + "root-in-lower-case/document.xml\ned_NameSpace: \nfn_ShematXSD: \n");
}

// Checks the status and the JSON result side by side because the result alone is not enough: false
// goes with 1 for an invalid document and with 2 for an unreadable schema.
TEST(Cli, ExitStatusTellsValidFromInvalidFromFailure) {
    struct Case {
        const char* method;
        std::string file;
        std::string schema;
        int status;
        const char* result;
    };
    const std::string valid = Samples + "/deklaracja.xml";
    const std::string invalid = Data + "sample-invalid-nip/document.xml";
    const std::string schema = Samples + "/deklaracja.xsd";
    const Case cases[] = {
        {"IXMLDOM", valid, schema, 0, "true"},
        {"MSXML6", valid, schema, 0, "true"},
        {"Validate.dll", valid, schema, 0, "true"},
        {"IXMLDOM", invalid, schema, 1, "false"},
        {"MSXML6", invalid, schema, 1, "false"},
        {"Validate.dll", invalid, schema, 1, "false"},
        // A schema that cannot be read gives no verdict on the document.
        {"IXMLDOM", valid, Samples + "/brak.xsd", 2, "false"},
        {"MSXML6", valid, Samples + "/brak.xsd", 2, "null"},  // its add failure leaves the method
        {"Validate.dll", valid, Samples + "/brak.xsd", 2, "false"},
        // Not well-formed is not valid, whichever part of the request finds it.
        {"IXMLDOM", Data + "malformed/document.xml", schema, 1, "false"},
        {"MSXML6", Data + "malformed/document.xml", schema, 1, "false"},
        {"Validate.dll", Data + "malformed/document.xml", schema, 1, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.file + " " + c.schema);
        const Outcome outcome = RunCli({"--json", "--method", c.method, "--keep-fields", "--schema", c.schema, c.file});
        EXPECT_EQ(outcome.status, c.status) << outcome.out << outcome.err;
        // The closing brace of the fields and the final line break are part of the search text, so
        // the value must be exactly true, false or null and must end its line.
        EXPECT_NE(outcome.out.find("},\"result\":" + std::string(c.result) + "}\n"), std::string::npos) << outcome.out;
    }
}

// One document in windows-1250, ISO-8859-2 and CP852, its declaration
// padded to one length so each byte stands at the same offset: every method
// reports the three alike, every error with its place and the Polish text
// read right.
TEST(Cli, PolishSingleByteEncodingsReadAlikeByEveryMethod) {
    // Running inside the data folder lets each file be passed by its bare name, so the printed
    // name is just that text and can be swapped for a common word below.
    const std::string folder = std::string(ZV_TEST_DATA) + "/encodings";
    for (const char* method : Methods) {
        SCOPED_TRACE(method);
        std::string first;
        for (const std::string file : {"windows-1250.xml", "iso-8859-2.xml", "cp852.xml"}) {
            const Outcome outcome = RunCliIn(folder, {"--all-errors", "--method", method, file});
            EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
            std::string out = outcome.out;
            // Each turn searches again from the start of the text; the loop ends because "FILE"
            // contains none of the file names.
            for (std::size_t at; (at = out.find(file)) != std::string::npos;) out.replace(at, file.size(), "FILE");
            // The first encoding's output becomes the reference for the other two. If all three
            // printed nothing they would still agree, but the content checks after the loop would
            // fail.
            if (first.empty()) first = out;
            EXPECT_EQ(out, first) << file;
        }
        // One search text spans both errors, so it also proves that nothing is printed between
        // them. The offsets can agree across the encodings because each Polish letter takes one
        // byte in all three files, although it takes two in the UTF-8 output.
        EXPECT_TRUE(Contains(first, "[error] line 6, column 42, offset 378: /Deklaracja/Podmiot/Miejscowosc: wartość "
                                    "'Gęśla Jaźń' jest niedozwolona; dozwolona jest jedna z wartości: Łódź, Częstochowa, "
                                    "Gdańsk\n[error] line 8, column 23, offset 416: /Deklaracja/Kwota: "))
            << first;
        // The echoed source line is required of the other two methods only. Converting to
        // std::string makes this a comparison of text; two char pointers would be compared by
        // address.
        if (std::string(method) != "Validate.dll") {
            EXPECT_TRUE(Contains(first, "<Miejscowosc>Gęśla Jaźń</Miejscowosc>\n")) << first;
        }
    }
}

// Splits the printed lines into the error lines and the rest. The errors
// come first of what the run reports: in one block, before its message box
// and its fields; only what is printed before the run (where each schema
// came from, the preparation's own message) may stand ahead of them.
void SplitErrorLines(const std::string& out, std::string& errors, std::string& rest, bool& errorsFirst) {
    std::istringstream lines(out);
    std::string line;
    // blockSeen: an error line was read. blockEnded: some other line followed one. reportSeen: the
    // message box or the fields were read. An error line after either of the last two clears
    // errorsFirst. For example, form, error, error, box, fields passes, while error, form, error
    // fails at its third line.
    bool blockSeen = false, blockEnded = false, reportSeen = false;
    // Set afresh here, whereas errors and rest are only appended to, so callers must pass those
    // two in empty. Output without any error line leaves the flag true.
    errorsFirst = true;
    while (std::getline(lines, line)) {
        // Searching backwards from position 0 can match only at the start of the line, so the same
        // text inside another message does not count as an error line.
        if (line.rfind("{\"error\":{\"line\":", 0) == 0) {
            errors += line + "\n";
            if (blockEnded || reportSeen) errorsFirst = false;
            blockSeen = true;
        } else {
            rest += line + "\n";
            // Copies false until the first error line has been seen and true from then on, because
            // blockSeen is never reset.
            blockEnded = blockSeen;
            if (line.rfind("{\"message\":\"box\"", 0) == 0 || line.rfind("{\"fields\":", 0) == 0) reportSeen = true;
        }
    }
}

TEST(Cli, AllErrorsComeFirstAndChangeNeitherVerdictNorReport) {
    const std::string schema = Samples + "/deklaracja.xsd";
    for (const char* method : {"IXMLDOM", "MSXML6", "Validate.dll"}) {
        for (const std::string& file : {Data + "sample-invalid-nip/document.xml", Data + "malformed/document.xml", Samples + "/deklaracja.xml"}) {
            SCOPED_TRACE(std::string(method) + " " + file);
            const std::vector<std::string> args = {"--json", "--method", method, "--keep-fields", "--schema", schema, file};
            std::vector<std::string> withAll = args;
            // The two runs differ in this one option, so any other difference between their
            // outputs comes from it.
            withAll.insert(withAll.begin(), "--all-errors");
            const Outcome plain = RunCli(args);
            const Outcome all = RunCli(withAll);
            std::string errors, rest;
            bool errorsFirst = false;
            SplitErrorLines(all.out, errors, rest, errorsFirst);
            EXPECT_EQ(all.status, plain.status);
            // With the error lines taken out, what remains must equal the plain run byte for byte
            // and in the same order.
            EXPECT_EQ(rest, plain.out);
            EXPECT_TRUE(errorsFirst) << all.out;
            // Only a valid file has its error list checked here, and it must be empty. The content
            // of the errors is covered by the encoding and repeated ID tests.
            if (plain.status == 0) {
                EXPECT_EQ(errors, "");
            }
        }
    }
}

// Compares each odd spelling with the run under the usual one. Status 1 on an invalid document
// shows that the method really ran, since an unknown method name ends with 2.
TEST(Cli, MethodNamesInAnyLetterCaseChooseTheSameMethod) {
    const std::string invalid = Data + "sample-invalid-nip/document.xml";
    const std::string schema = Samples + "/deklaracja.xsd";
    const struct {
        const char* written;
        const char* method;
    } cases[] = {{"ixmldom", "IXMLDOM"}, {"msxml6", "MSXML6"}, {"VALIDATE.DLL", "Validate.dll"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const Outcome expected = RunCli({"--method", c.method, "--keep-fields", "--schema", schema, invalid});
        const Outcome outcome = RunCli({"--method", c.written, "--keep-fields", "--schema", schema, invalid});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, expected.out);
    }
}

TEST(Cli, VersionAndPolishHelpEndWithZero) {
    const Outcome version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    // ZV_VERSION has to be a string literal, because it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(version.out, "zvsondrex-cli " ZV_VERSION "\n");
    for (const char* help : {"--help", "-h"}) {
        const Outcome outcome = RunCli({help});
        EXPECT_EQ(outcome.status, 0);
        // Help that was asked for goes to standard output; the same usage after a wrong command
        // line goes to standard error, as the next test expects.
        EXPECT_EQ(outcome.out.rfind("użycie: zvsondrex-cli", 0), 0u) << outcome.out;
        EXPECT_NE(outcome.out.find("Kod wyjścia: 0 plik jest poprawny"), std::string::npos);
    }
}

TEST(Cli, WrongCommandLinesShowTheUsageAndExitWithTwo) {
    // In order: no arguments, an unknown option, an unknown method, an option without its value,
    // and two switches given a value they do not take.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", "a.xml"},
        {"--method", "MSXML4", "a.xml"},
        {"--schema"},
        {"--json=yes", "a.xml"},
        {"--all-errors=yes", "a.xml"},
    };
    for (const auto& args : cases) {
        // front() on an empty vector is undefined, so the case without arguments gets a label of
        // its own.
        SCOPED_TRACE(args.empty() ? "(none)" : args.front());
        const Outcome outcome = RunCli(args);
        EXPECT_EQ(outcome.status, 2);
        // Keeps standard output empty on a wrong command line, so a caller that reads results from
        // it never takes the usage text for one.
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("użycie: zvsondrex-cli"), std::string::npos);
    }
}

// A relative schema reference in a document names a file beside the
// document, wherever the program is started; a relative path the user types
// counts from the working folder. The field shows the text as written.
TEST(Cli, RelativeSchemaReferenceFromTheDocumentIsLookedUpInTheDocumentsFolder) {
    const std::string relative = Data + "relative-schema-reference";
    struct Case {
        const char* name;
        std::string folder;  // the working folder
        std::vector<std::string> args;
        int status;
        std::string schemaField;
    };
    // Working folders such as "/" make a lookup from the wrong place miss. The last two cases are
    // a pair with the same folder and document: xsd/deklaracja.xsd is found from the working
    // folder, while ../xsd/deklaracja.xsd would fit only from dokumenty and so must end with 2.
    const Case cases[] = {
        {"sample from the root folder", "/", {Samples + "/deklaracja.xml"}, 0, "deklaracja.xsd"},
        {"schemaLocation up and down", ::testing::TempDir(), {relative + "/dokumenty/schema-location.xml"}, 0,
         "../xsd/deklaracja.xsd"},
        {"noNamespaceSchemaLocation, document named relatively", Data,
         {"relative-schema-reference/dokumenty/no-namespace.xml"}, 0, "../xsd/bez-przestrzeni.xsd"},
        {"DOCTYPE system identifier", "/", {relative + "/dokumenty/doctype.xml"}, 0, "../xsd/deklaracja.xsd"},
        // The schema found is the one used: a wrong amount is caught.
        {"invalid document", "/", {relative + "/dokumenty/invalid.xml"}, 1, "../xsd/deklaracja.xsd"},
        {"typed path from the working folder", relative,
         {"--keep-fields", "--schema", "xsd/deklaracja.xsd", "dokumenty/schema-location.xml"}, 0, "xsd/deklaracja.xsd"},
        {"typed path is not taken from the document's folder", relative,
         {"--keep-fields", "--schema", "../xsd/deklaracja.xsd", "dokumenty/schema-location.xml"}, 2,
         "../xsd/deklaracja.xsd"},
    };
    for (const Case& c : cases) {
        for (const char* method : Methods) {
            SCOPED_TRACE(std::string(c.name) + " / " + method);
            std::vector<std::string> args = {"--method", method};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const Outcome outcome = RunCliIn(c.folder, args);
            EXPECT_EQ(outcome.status, c.status) << outcome.out << outcome.err;
            // The line breaks on both sides make this match a whole line, so a field showing the
            // resolved path instead of the written one fails.
            EXPECT_TRUE(Contains(outcome.out, "\nfn_ShematXSD: " + c.schemaField + "\n")) << outcome.out;
        }
    }
}

// No namespace, no schema reference, an empty schema field: no method calls
// the file valid, each says that no schema was given.
TEST(Cli, NoSchemaAtAllIsNoVerdictWithEveryMethod) {
    const std::string file = Data + "no-namespace/document.xml";
    for (const char* method : Methods) {
        SCOPED_TRACE(method);
        const Outcome outcome = RunCli({"--json", "--method", method, file});
        EXPECT_EQ(outcome.status, 2) << outcome.out;
        EXPECT_TRUE(Contains(outcome.out, "},\"result\":false}\n")) << outcome.out;
        // "zgodn" is the common stem of the Polish words for "conforming", so one search covers
        // all their endings.
        EXPECT_FALSE(Contains(outcome.out, "zgodn")) << outcome.out;
    }
    const Outcome msxml6 = RunCli({"--json", "--method", "MSXML6", file});
    EXPECT_EQ(msxml6.out,
              "{\"message\":\"box\",\"caption\":\"Błąd \\\"XML.load(" + file +
                  ");\\\"\",\"flags\":0,\"text\":\"Nie podano schematu XSD: pole schematu jest puste i dokument nie "
                  "wskazuje schematu, więc plik nie został sprawdzony ze schemą.\"}\n"
                  "{\"fields\":{\"JvFilenameEdit_XML\":\"" + file +
                  "\",\"ed_NameSpace\":\"\",\"fn_ShematXSD\":\"\"},\"result\":false}\n");
}

// A named pipe or a device never holds up a run: it is refused at once, as
// the document, as the schema, and as a schema that the schema includes.
TEST(Cli, NamedPipesAndDevicesAreRefusedAtOnce) {
    const std::string folder = ::testing::TempDir() + "zv-cli-fifo-" + std::to_string(getpid());
    // mkfifo fails when the path already exists, so anything left by an earlier run with the same
    // process id has to go first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string fifoXml = folder + "/potok.xml";
    const std::string fifoXsd = folder + "/potok.xsd";
    // Nobody opens the writing end, so an ordinary blocking open for reading would wait for ever.
    // The time limit in RunCliIn would then end the run, and the test would fail on its status
    // instead of hanging.
    ASSERT_EQ(mkfifo(fifoXml.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(fifoXsd.c_str(), 0600), 0);
    const std::string including = folder + "/dolacza-potok.xsd";
    // The temporary stream is closed at the end of this statement, so the schema is complete on
    // disk before the program starts.
    std::ofstream(including) << "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                "targetNamespace=\"http://zvsondrex.example/wzor/deklaracja/1/\">"
                                "<xs:include schemaLocation=\"potok.xsd\"/></xs:schema>";
    const std::string sample = Samples + "/deklaracja.xml";
    const std::string schema = Samples + "/deklaracja.xsd";
    const std::string pipe = "to nie zwykły plik, lecz potok nazwany (FIFO)";
    struct Case {
        const char* name;
        std::string file;
        std::string schema;
        std::string said;
        bool allMethods;
    };
    const Case cases[] = {
        {"document", fifoXml, schema, pipe, true},
        {"schema", sample, fifoXsd, pipe, true},
        {"device as document", "/dev/null", schema, "to nie zwykły plik, lecz urządzenie", true},
        // The validator library reads includes through its own engine.
        {"included schema", sample, including, pipe, false},
    };
    for (const Case& c : cases) {
        for (const char* method : Methods) {
            if (!c.allMethods && std::string(method) == "Validate.dll") continue;
            SCOPED_TRACE(std::string(c.name) + " / " + method);
            const Outcome outcome = RunCli({"--method", method, "--keep-fields", "--schema", c.schema, c.file});
            // A refused pipe or device is no verdict even when it is the document itself, unlike a
            // document that is not well-formed, which ends with 1.
            EXPECT_EQ(outcome.status, 2) << outcome.out << outcome.err;
            EXPECT_TRUE(Contains(outcome.out, c.said)) << outcome.out;
        }
    }
    // The preparation's own reader says it first, before any method runs.
    const Outcome prepared = RunCli({"--prepare-only", fifoXml});
    EXPECT_EQ(prepared.out, "[plain message] zvSondrex\nBłąd wczytania pliku XML:\n\"" + fifoXml +
                                "\" to nie zwykły plik, lecz potok nazwany (FIFO): czytane są tylko zwykłe pliki.\n"
                                "Line: 0\n\n\nJvFilenameEdit_XML: " + fifoXml + "\ned_NameSpace: \nfn_ShematXSD: \n");
    std::filesystem::remove_all(folder);
}

// A schema hint names a schema: a big local file that is no schema is
// refused at its first element, and the message names the hint, not what
// the file holds.
TEST(Cli, SchemaHintThatIsNoSchemaIsRefusedWithoutReadingIt) {
    const std::string folder = ::testing::TempDir() + "zv-cli-hint-" + std::to_string(getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        std::ofstream big(folder + "/duzy.xml");
        big << "<?xml version=\"1.0\"?>\n<TajnyRejestr xmlns=\"urn:zv:inny\">\n";
        // Each row takes about 50 bytes, so 100000 of them come to nearly 5 MB, well above the 3
        // MB the test insists on below.
        for (int i = 0; i < 100000; ++i) big << "  <Pozycja numer=\"" << i << "\">poufna treść</Pozycja>\n";
        big << "</TajnyRejestr>\n";
    }
    const std::string schema = Data + "relative-schema-reference/xsd/deklaracja.xsd";
    const std::string document = folder + "/deklaracja.xml";
    // schemaLocation holds pairs of namespace and location. The first pair names a good schema by
    // its full path; the second names duzy.xml, a relative name that must resolve beside the
    // document, as the full path expected in the message shows.
    std::ofstream(document) << "<?xml version=\"1.0\"?>\n"
                               "<Deklaracja xmlns=\"urn:zv:wzgledny\" "
                               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                               "xsi:schemaLocation=\"urn:zv:wzgledny " << schema << " urn:zv:inny duzy.xml\">"
                               "<Kwota>1</Kwota></Deklaracja>\n";
    ASSERT_GT(std::filesystem::file_size(folder + "/duzy.xml"), 3u * 1000 * 1000);

    // The schema typed here is usable and covers the document's own namespace, so the status 2
    // comes from the second hint.
    const Outcome outcome = RunCli({"--method", "MSXML6", "--keep-fields", "--schema", schema, document});
    EXPECT_EQ(outcome.status, 2) << outcome.out;
    EXPECT_TRUE(Contains(outcome.out, "Plik \"" + folder + "/duzy.xml\", wskazany w dokumencie jako schemat")) << outcome.out;
    EXPECT_TRUE(Contains(outcome.out, "nie jest schematem XSD")) << outcome.out;
    // The root and row names of the big file: either one in the output would mean that its content
    // was quoted.
    EXPECT_FALSE(Contains(outcome.out, "TajnyRejestr")) << outcome.out;
    EXPECT_FALSE(Contains(outcome.out, "Pozycja")) << outcome.out;
    EXPECT_FALSE(Contains(outcome.out, "zgodn")) << outcome.out;
    std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// Every method reports a repeated xs:ID value at the element that repeats
// it, and none the attribute of another type that repeats it too.
TEST(Cli, EveryMethodReportsARepeatedId) {
    const std::string document = ::testing::TempDir() + "zv-cli-ids-" + std::to_string(getpid()) + ".xml";
    std::ofstream(document) << "<?xml version=\"1.0\"?>\n<Rejestr>\n  <Pozycja id=\"a\"><Opis kod=\"b\"/></Pozycja>\n"
                               "  <Pozycja id=\"b\"/>\n  <Pozycja id=\"a\"/>\n  <Wpis id=\"a\"/>\n</Rejestr>\n";
    const std::string schema = std::string(ZV_TEST_DATA) + "/xsd/ids.xsd";
    for (const char* method : Methods) {
        SCOPED_TRACE(method);
        const Outcome outcome =
            RunCli({"--method", method, "--keep-fields", "--any-root", "--all-errors", "--schema", schema, document});
        EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
        const std::string line = "[error] line 5, ";
        const std::size_t at = outcome.out.find(line);
        ASSERT_NE(at, std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.out.find("[error]", at + 1), std::string::npos) << outcome.out;  // the only error
        // Cuts out this one line, so the two checks below cannot be met by text printed elsewhere.
        const std::string error = outcome.out.substr(at, outcome.out.find('\n', at) - at);
        EXPECT_TRUE(Contains(error, "/Rejestr/Pozycja[3]: ")) << error;
        EXPECT_TRUE(Contains(error, "identyfikator 'a' powtarza się w dokumencie")) << error;
    }
    std::remove(document.c_str());
}

}  // namespace
