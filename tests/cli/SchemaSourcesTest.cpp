// Where the schema documents of a request come from, as zvsondrex-cli tells
// it, for every method: the shipped official schemas with no network, XML
// catalogs, the schema cache when the server is gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <sstream>

#include "CliRunner.h"
#include "HttpFixtureServer.h"

namespace {

using zv::test::LinesStartingWith;
using zv::test::RunCliWith;

const std::string Data = ZV_TEST_DATA;

// Nothing is escaped, so the address and source must hold no quote or backslash. The object closes
// right after "from", so searching a list for this text finds only an entry without a "form"
// field.
std::string SchemaLine(const std::string& address, const std::string& from) {
    return "{\"schema\":{\"address\":\"" + address + "\",\"from\":\"" + from + "\"}}";
}

// Runs one request with --json; the schema lines are checked by the caller.
zv::test::CliOutcome Validate(const std::string& method, const std::vector<std::string>& extra, const std::string& file) {
    std::vector<std::string> args{"--json", "--method", method};
    // The extras go in as a block before the file, so an option that takes a value, such as
    // --schema with its address, keeps the two side by side.
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(file);
    return RunCliWith(args);
}

// No request leaves the machine: every address goes through a proxy that
// refuses connections.
class NoNetwork {
public:
    // The environment belongs to the whole process, so an object of this class has to live as long
    // as the runs it is meant for. The no-proxy variables are removed because a host they list
    // would be reached directly.
    NoNetwork() {
        const std::string proxy = "http://127.0.0.1:" + std::to_string(zv::test::ClosedPort());
        for (const char* name : {"ALL_PROXY", "http_proxy", "https_proxy", "HTTPS_PROXY"}) ::setenv(name, proxy.c_str(), 1);
        ::unsetenv("NO_PROXY");
        ::unsetenv("no_proxy");
    }
    // Runs at the end of the test's scope, also when an ASSERT leaves the test early, so later
    // tests that fetch from a local server are not sent to the closed port. The variables end up
    // unset, whatever they held before.
    ~NoNetwork() {
        for (const char* name : {"ALL_PROXY", "http_proxy", "https_proxy", "HTTPS_PROXY"}) ::unsetenv(name);
    }
};

TEST(CliSchemaSources, TheShippedSchemasValidateTheOfficialSamplesWithoutTheNetwork) {
    // Has to be a named object: an unnamed temporary would be destroyed at the end of this
    // statement, before the first run.
    NoNetwork offline;
    struct Sample {
        const char* file;
        bool declaration;  // KSeF invoices ("Faktura") need --any-root
    };
    const Sample samples[] = {
        {"jpk_fa1__redgda_przyklad1_bom_crlf.xml", true},
        {"jpk_vat3__tomczynski_plik.xml", true},
        {"jpk_wb1__janek0337.xml", true},
        {"ksef_fa2__alapierre_FA2.xml", false},
        {"ksef_fa3__mf_przyklad1.xml", false},
    };
    for (const Sample& sample : samples) {
        for (const std::string method : {"IXMLDOM", "MSXML6", "Validate.dll"}) {
            SCOPED_TRACE(std::string(sample.file) + " " + method);
            // The schema's verdict alone: one sample's control total breaks
            // the rule its schema documents (the checks beyond it say so).
            const auto outcome = Validate(method,
                                          sample.declaration ? std::vector<std::string>{"--no-rules"}
                                                             : std::vector<std::string>{"--any-root", "--no-rules"},
                                          Data + "/realdata-samples/" + sample.file);
            EXPECT_EQ(outcome.status, 0) << outcome.out;
            // With no schema lines this loop checks nothing, and Validate.dll lists none of its
            // own. The count below closes that gap for the other two methods.
            for (const std::string& line : LinesStartingWith(outcome.out, "{\"schema\""))
                EXPECT_NE(line.find("\"from\":\"shipped\""), std::string::npos) << line;
            if (method != "Validate.dll") {
                // At least two documents means that something beyond the form's main schema was
                // loaded, and the loop above has shown each of them to be shipped.
                EXPECT_GE(LinesStartingWith(outcome.out, "{\"schema\"").size(), 2u) << outcome.out;
            }
        }
    }
}

TEST(CliSchemaSources, EveryImportOfPcc3IsShippedSoItIsJudgedWithoutTheNetwork) {
    NoNetwork offline;
    for (const std::string method : {"IXMLDOM", "MSXML6", "Validate.dll"}) {
        SCOPED_TRACE(method);
        const auto outcome = Validate(method, {}, Data + "/realdata-samples/pcc3_6__natural.xml");
        // Status 1 is a verdict on the file, while 2 would mean that none was reached. An invalid
        // sample thus still shows that the schema could be put together offline.
        EXPECT_EQ(outcome.status, 1) << outcome.out;  // the sample breaks its schema
    }
}

// A form the program does not ship, with no cached copy and no server: the
// message says the program lacks it, not only that the internet failed.
TEST(CliSchemaSources, AFormNeitherShippedNorCachedNorReachableIsSaidSoInPlainWords) {
    NoNetwork offline;
    const std::string missing = "http://crd.gov.pl/wzor/2021/12/27/11148/schemat.xsd";
    for (const std::string method : {"IXMLDOM", "MSXML6", "Validate.dll"}) {
        SCOPED_TRACE(method);
        const auto outcome = Validate(method, {}, Data + "/forms/jpk_v7m2_not_shipped.xml");
        // Status 2, not 1: without a schema the file has not been found invalid, it has not been
        // judged.
        EXPECT_EQ(outcome.status, 2) << outcome.out;
        // The expected text stops after the server's name, so the wording of the connection
        // failure that follows is left open.
        EXPECT_NE(outcome.out.find("Nie można odczytać schematu '" + missing +
                                   "': tego wzoru nie ma w programie ani w pamięci podręcznej, a serwer 'crd.gov.pl'"),
                  std::string::npos)
            << outcome.out;
    }
}

TEST(CliSchemaSources, AnXmlCatalogMapsAddressesForEveryMethod) {
    ::setenv("XML_CATALOG_FILES", (Data + "/schemastore/catalog.xml").c_str(), 1);
    for (const std::string method : {"IXMLDOM", "MSXML6", "Validate.dll"}) {
        SCOPED_TRACE(method);
        const auto outcome = Validate(method, {}, Data + "/xsd/valid.xml");
        EXPECT_EQ(outcome.status, 0) << outcome.out;
        if (method != "Validate.dll") {
            // Compares the whole list in order: the form's schema first, then the type library,
            // both under the addresses asked for and not the places the catalog maps them to.
            EXPECT_EQ(LinesStartingWith(outcome.out, "{\"schema\""),
                      (std::vector<std::string>{SchemaLine("http://zv.example/wzor/2026/01/01/1/schemat.xsd", "catalog"),
                                                SchemaLine("http://zv.example/typy/typy.xsd", "catalog")}));
        }
        const auto invalid = Validate(method, {}, Data + "/xsd/wrong-enumeration.xml");
        EXPECT_EQ(invalid.status, 1) << invalid.out;  // the catalog's schema is the one checked against
    }
    ::unsetenv("XML_CATALOG_FILES");
}

// Opening a pipe for reading blocks until someone opens it for writing, and nobody does here. A
// method that opened it would therefore hang the test, not fail an expectation.
TEST(CliSchemaSources, ACatalogThatIsANamedPipeHoldsUpNoMethod) {
    NoNetwork offline;
    const std::string folder = ::testing::TempDir() + "/zv-fifo-catalog";
    // A pipe left by an interrupted run would make mkfifo fail, since it does not replace an
    // existing file.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string fifo = folder + "/katalog.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // An ordinary catalog whose nextCatalog entry leads to the pipe. With both in
    // XML_CATALOG_FILES, the pipe is met directly and also by following a chain.
    const std::string chaining = folder + "/dalej.xml";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any run reads it.
    std::ofstream(chaining) << "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\"><nextCatalog catalog=\"" << fifo
                            << "\"/></catalog>";
    ::setenv("XML_CATALOG_FILES", (fifo + " " + chaining).c_str(), 1);
    for (const std::string method : {"IXMLDOM", "MSXML6", "Validate.dll"}) {
        SCOPED_TRACE(method);  // each would wait for a writer forever
        const auto outcome = Validate(method, {}, Data + "/realdata-samples/jpk_wb1__janek0337.xml");
        EXPECT_EQ(outcome.status, 0) << outcome.out;
    }
    ::unsetenv("XML_CATALOG_FILES");
    std::filesystem::remove_all(folder);
}

TEST(CliSchemaSources, ASchemaFetchedOnceIsServedFromTheCacheWhenTheServerIsStopped) {
    // Declared outside the block because the address is needed after the server, which lives only
    // inside it, is gone.
    std::string schema;
    {
        zv::test::HttpFixtureServer server(Data + "/xsd");
        server.Serve("/deklaracja.xsd", 200, [&] {
            std::ifstream in(Data + "/xsd/deklaracja.xsd.in");
            std::stringstream text;
            text << in.rdbuf();
            std::string body = text.str();
            // Only the six characters of "@BASE@" are replaced; the longer search text picks the
            // placeholder in front of /typy.xsd. "@BASE@/typy.xsd" becomes the server's base
            // followed by "/typy.xsd". Were the text absent, find would give npos and replace
            // would throw.
            body.replace(body.find("@BASE@/typy.xsd"), 6, server.Url(""));
            return body;
        }());
        schema = server.Url("/deklaracja.xsd");
        const auto first = Validate("IXMLDOM", {"--keep-fields", "--schema", schema}, Data + "/xsd/valid.xml");
        EXPECT_EQ(first.status, 0) << first.out;
        // Both documents must come from the network here, which shows that neither was cached
        // before and that this run is the one that fills the cache.
        EXPECT_EQ(LinesStartingWith(first.out, "{\"schema\""),
                  (std::vector<std::string>{SchemaLine(schema, "network"), SchemaLine(server.Url("/typy.xsd"), "network")}));
        const auto listed = RunCliWith({"--schemas", "--json"});
        EXPECT_EQ(listed.status, 0);
        EXPECT_NE(listed.out.find(SchemaLine(schema, "cache")), std::string::npos) << listed.out;
    }
    // The server has been destroyed by now. Only IXMLDOM has fetched the schema, so the other two
    // methods have to find what it stored.
    for (const std::string method : {"IXMLDOM", "MSXML6", "Validate.dll"}) {
        SCOPED_TRACE(method);
        const auto again = Validate(method, {"--keep-fields", "--schema", schema}, Data + "/xsd/valid.xml");
        // For Validate.dll, which lists no schema documents, this status is the whole proof: the
        // loop below has no lines to look at.
        EXPECT_EQ(again.status, 0) << again.out;
        for (const std::string& line : LinesStartingWith(again.out, "{\"schema\""))
            EXPECT_NE(line.find("\"from\":\"cache\""), std::string::npos) << line;
    }
}

TEST(CliSchemaSources, ACacheOthersMayWriteIsPassedOverAndTheRequestSaysSo) {
    zv::test::HttpFixtureServer server(Data + "/xsd");
    // Served under another name than in the previous test, so the two tests do not share a cache
    // entry for this schema.
    server.Serve("/inna-deklaracja.xsd", 200, [&] {
        std::ifstream in(Data + "/xsd/deklaracja.xsd.in");
        std::stringstream text;
        text << in.rdbuf();
        std::string body = text.str();
        body.replace(body.find("@BASE@/typy.xsd"), 6, server.Url(""));
        return body;
    }());
    const std::string schema = server.Url("/inna-deklaracja.xsd");
    // This run comes first for two reasons: the cache folder must exist before its mode is
    // changed, and the schema should already be stored, so that a later "network" means the copy
    // was passed over.
    EXPECT_EQ(Validate("IXMLDOM", {"--keep-fields", "--schema", schema}, Data + "/xsd/valid.xml").status, 0);
    // XDG_CACHE_HOME must be set in the test's environment, because a std::string cannot be built
    // from the null pointer getenv gives for a missing variable.
    const std::string folder = std::string(std::getenv("XDG_CACHE_HOME")) + "/zvsondrex";
    const std::string note = "{\"note\":{\"address\":\"" + schema + "\",\"text\":\"pamięć podręczna schematów '" + folder +
                             "' nie jest używana: w folderze mogą zapisywać inni użytkownicy\"}}";
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    // Puts the mode back even when the ASSERT in the loop leaves the test early; otherwise the
    // cache would stay unused for later tests. It holds a reference, so the folder string must be
    // declared before it.
    struct Restore {
        const std::string& folder;
        ~Restore() { ::chmod(folder.c_str(), 0700); }
    } restore{folder};
    for (const std::string method : {"IXMLDOM", "MSXML6", "Validate.dll"}) {
        SCOPED_TRACE(method);
        const auto outcome = Validate(method, {"--keep-fields", "--schema", schema}, Data + "/xsd/valid.xml");
        EXPECT_EQ(outcome.status, 0) << outcome.out;
        const std::vector<std::string> notes = LinesStartingWith(outcome.out, "{\"note\"");
        // An ASSERT, because the next line reads the first element.
        ASSERT_EQ(notes.size(), 2u) << outcome.out;  // one for each schema document
        EXPECT_EQ(notes[0], note);
        // Validate.dll lists no schema documents of its own.
        if (method != "Validate.dll") {
            // The server is still running, so the schema is fetched again for each method although
            // the first run had cached it.
            EXPECT_EQ(LinesStartingWith(outcome.out, "{\"schema\"")[0], SchemaLine(schema, "network"));
        }
    }
}

TEST(CliSchemaSources, TheListNamesTheShippedSchemasAndTheirForms) {
    const auto json = RunCliWith({"--schemas", "--json"});
    EXPECT_EQ(json.status, 0);
    const std::string crd = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/";
    // Type libraries, every one a form in force imports.
    for (const std::string& library :
         {crd + "2016/01/25/eD/DefinicjeTypy/StrukturyDanych_v4-0E.xsd", crd + "2021/06/08/eD/DefinicjeTypy/StrukturyDanych_v8-0E.xsd",
          crd + "2021/06/08/eD/DefinicjeTypy/KodyKrajow_v8-0E.xsd", crd + "2022/09/13/eD/ORDZU/ORD-ZU(3)_v10-0E.xsd"})
        EXPECT_NE(json.out.find(SchemaLine(library, "shipped")), std::string::npos) << library;
    // Form schemas, each with its form.
    const struct {
        const char* address;
        const char* form;
    } forms[] = {
        {"http://jpk.mf.gov.pl/wzor/2016/03/09/03095/schemat.xsd", "JPK_FA (1), wzór z 2016-03-09"},
        {"http://crd.gov.pl/wzor/2021/07/08/07081/schemat.xsd", "JPK_V7M (2), wzór z 2021-07-08"},
        {"http://crd.gov.pl/wzor/2021/07/08/07082/schemat.xsd", "JPK_V7K (2), wzór z 2021-07-08"},
        {"http://crd.gov.pl/wzor/2025/12/19/14089/schemat.xsd", "JPK_V7K (3), wzór z 2025-12-19"},
        {"http://crd.gov.pl/wzor/2026/03/06/14189/schemat.xsd", "e-Faktura FA_RR (1)"},
        {"http://crd.gov.pl/wzor/2023/12/13/13064/schemat.xsd", "PCC-3 (6)"},
    };
    // Built by hand because SchemaLine has no place for a form. For the last entry the text ends
    // in "from":"shipped","form":"PCC-3 (6)"}}, so both the source and the full form name must
    // match.
    for (const auto& form : forms)
        EXPECT_NE(json.out.find("{\"schema\":{\"address\":\"" + std::string(form.address) +
                                "\",\"from\":\"shipped\",\"form\":\"" + form.form + "\"}}"),
                  std::string::npos)
            << form.address;
    const auto plain = RunCliWith({"--schemas"});
    // The plain list puts the form in parentheses after the address, so a name with its own
    // parentheses ends in two, as in "(e-Faktura FA (3))". The newline makes sure nothing follows.
    EXPECT_NE(plain.out.find("schema (shipped): http://crd.gov.pl/wzor/2025/06/25/13775/schemat.xsd (e-Faktura FA (3))\n"),
              std::string::npos);
    // Listing the schemas does not combine with a file to validate: the request is refused with
    // status 2.
    EXPECT_EQ(RunCliWith({"--schemas", "plik.xml"}).status, 2);
}

}  // namespace
