#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string Data = std::string(ZV_TEST_DATA) + "/request/";
const std::string Samples = ZV_SAMPLES;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Quoted(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the command-line front end and collects what it printed.
Outcome RunCli(const std::vector<std::string>& args) {
    const std::string errFile = ::testing::TempDir() + "zv-cli-stderr-" + std::to_string(getpid()) + ".txt";
    std::string command = Quoted(ZV_CLI);
    for (const auto& arg : args) command += " " + Quoted(arg);
    command += " 2>" + Quoted(errFile);
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.out.append(buffer, n);
    const int raw = pclose(pipe);
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    outcome.err = text.str();
    return outcome;
}

TEST(Cli, PrepareOnlyPrintsTheFilledFields) {
    const std::string file = Data + "jpk-tns-prefix/document.xml";
    const Outcome plain = RunCli({"--prepare-only", file});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "JvFilenameEdit_XML: " + file +
                             "\n"
                             "ed_NameSpace: http://jpk.mf.gov.pl/wzor/2022/02/17/02171/\n"
                             "fn_ShematXSD: http://jpk.mf.gov.pl/wzor/2022/02/17/02171/schemat.xsd\n");
    EXPECT_EQ(plain.err, "");

    const Outcome json = RunCli({"--json", "--prepare-only", file});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, "{\"fields\":{\"JvFilenameEdit_XML\":\"" + file +
                            "\",\"ed_NameSpace\":\"http://jpk.mf.gov.pl/wzor/2022/02/17/02171/\","
                            "\"fn_ShematXSD\":\"http://jpk.mf.gov.pl/wzor/2022/02/17/02171/schemat.xsd\"},\"result\":null}\n");
}

TEST(Cli, FailedPreparationPrintsItsMessagesExactly) {
    const std::string file = Data + "malformed/document.xml";
    const Outcome json = RunCli({"--prepare-only", "--json", "--keep-fields", "--namespace", "urn:a\"b\\c", file});
    EXPECT_EQ(json.status, 1);  // a document that is not well-formed is not valid
    EXPECT_EQ(json.out,
              "{\"message\":\"plain\",\"caption\":\"zvSondrex\",\"text\":\"Błąd wczytania pliku XML:\\rOpening and ending "
              "tag mismatch: Naglowek line 3 and Naglowk\\r\\nLine: 3\\r\\n  <Naglowek></Naglowk>\"}\n"
              "{\"fields\":{\"JvFilenameEdit_XML\":\"" + file + "\",\"ed_NameSpace\":\"urn:a\\\"b\\\\c\",\"fn_ShematXSD\":\"\"},"
              "\"result\":null}\n");

    const Outcome plain = RunCli({"--prepare-only", Data + "root-in-lower-case/document.xml"});
    EXPECT_EQ(plain.status, 2);
    EXPECT_EQ(plain.out,
              "[plain message] zvSondrex\nNie odnaleziono bloku właściwego dla dokumentów klasy deklaracji XML.\n\n"
              "[plain message] zvSondrex\nDokumnet XML - pusty lub nie udało się go wczytać.\n\n"
              "JvFilenameEdit_XML: " + Data + "root-in-lower-case/document.xml\ned_NameSpace: \nfn_ShematXSD: \n");
}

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
        EXPECT_NE(outcome.out.find("},\"result\":" + std::string(c.result) + "}\n"), std::string::npos) << outcome.out;
    }
}

// Splits the printed lines into the error lines and the rest.
void SplitErrorLines(const std::string& out, std::string& errors, std::string& rest, bool& errorsFirst) {
    std::istringstream lines(out);
    std::string line;
    bool restSeen = false;
    errorsFirst = true;
    while (std::getline(lines, line)) {
        if (line.rfind("{\"error\":{\"line\":", 0) == 0) {
            errors += line + "\n";
            if (restSeen) errorsFirst = false;
        } else {
            rest += line + "\n";
            restSeen = true;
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
            withAll.insert(withAll.begin(), "--all-errors");
            const Outcome plain = RunCli(args);
            const Outcome all = RunCli(withAll);
            std::string errors, rest;
            bool errorsFirst = false;
            SplitErrorLines(all.out, errors, rest, errorsFirst);
            EXPECT_EQ(all.status, plain.status);
            EXPECT_EQ(rest, plain.out);
            EXPECT_TRUE(errorsFirst) << all.out;
            if (plain.status == 0) {
                EXPECT_EQ(errors, "");
            }
        }
    }
}

TEST(Cli, WrongCommandLinesShowTheUsageAndExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", "a.xml"},
        {"a.xml", "b.xml"},
        {"--method", "MSXML4", "a.xml"},
        {"--schema"},
        {"--json=yes", "a.xml"},
        {"--all-errors=yes", "a.xml"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "(none)" : args.front());
        const Outcome outcome = RunCli(args);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("usage: zvsondrex-cli"), std::string::npos);
    }
}

}  // namespace
