#include <gtest/gtest.h>
#include "TestEnvironment.h"
#include "TestPipe.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "HttpFixtureServer.h"
#include "schemastore/SchemaStore.h"

namespace {

namespace fs = std::filesystem;
using namespace zv::schemastore;

const std::string Data = std::string(ZV_TEST_DATA) + "/schemastore";
// Has a file under both shipped/ and katalog/ in the test data, at host plus path; changing it
// means moving both files.
const std::string DeclarationAddress = "http://zv.example/wzor/2026/01/01/1/schemat.xsd";

// A schema document; `mark` tells one copy from another.
std::string Schema(const std::string& mark) {
    // The mark sits in an XML comment, so copies differ in bytes but not in meaning; it must not
    // contain "--", which XML forbids there.
    return "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><!--" + mark + "--></xs:schema>";
}

// Binary mode keeps line ends as they are on disk, so the result can be compared byte for byte. A
// file that cannot be opened gives an empty string, not an error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A store with its own empty cache, the fixture's shipped folder and no catalog.
class SchemaStoreTest : public ::testing::Test {
protected:
    SchemaStoreTest() {
        const std::string folder = zv::test::MakeTemporaryFolder("zv-store-");
        // EXPECT and not ASSERT, because the ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_FALSE(folder.empty());
        cacheFolder = folder;
        // The cache is a subfolder that is not created here, so each test begins with no cache
        // folder at all.
        settings.cacheRoot = folder + "/cache";
        settings.shippedRoot = Data + "/shipped";
    }
    ~SchemaStoreTest() override {
        std::error_code ignored;
        // The error_code overload does not throw on a failed removal; an exception leaving a
        // destructor would end the whole test program.
        fs::remove_all(cacheFolder, ignored);
    }

    std::vector<fs::path> CacheFiles() const {
        std::vector<fs::path> files;
        std::error_code ec;
        // With the error_code overload a missing cache folder gives an empty range, so "nothing
        // cached yet" comes back as an empty vector.
        for (const auto& entry : fs::directory_iterator(settings.cacheRoot, ec)) files.push_back(entry.path());
        return files;
    }

    // What Fetch throws, or a failure when it succeeds.
    FetchError FailureOf(const std::string& address, const Wait& wait = Wait{}) {
        // Exceptions of other types are not caught here and fail the test through gtest.
        try {
            Fetch(address, wait, settings);
        } catch (const FetchError& e) {
            return e;
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, so a filler error
        // still has to be returned for the caller to go on with.
        ADD_FAILURE() << address << " was read";
        return FetchError(Failure::Other, address, "");
    }

    std::string cacheFolder;
    Settings settings;
};

TEST_F(SchemaStoreTest, AShippedCopyStandsInForItsAddressOverHttpAndHttpsWithoutTheNetwork) {
    const std::string expected = ReadText(Data + "/shipped/zv.example/wzor/2026/01/01/1/schemat.xsd");
    for (const std::string& address : {DeclarationAddress, std::string("https://zv.example/wzor/2026/01/01/1/schemat.xsd"),
                                      std::string("HTTP://ZV.EXAMPLE/wzor/2026/01/01/1/schemat.xsd")}) {
        SCOPED_TRACE(address);
        const Document document = Fetch(address, Wait{}, settings);
        EXPECT_EQ(document.from, Origin::Shipped);
        EXPECT_EQ(document.bytes, expected);
        EXPECT_EQ(document.base, address);  // its imports resolve against the web address
    }
    EXPECT_TRUE(CacheFiles().empty());  // a shipped copy is not cached again
}

TEST_F(SchemaStoreTest, ACatalogComesBeforeTheShippedCopy) {
    // The shipped copy stays available, so both sources could answer this address and the origin
    // shows which one won.
    settings.catalogFiles = {Data + "/catalog.xml"};
    const Document document = Fetch(DeclarationAddress, Wait{}, settings);
    EXPECT_EQ(document.from, Origin::Catalog);
    EXPECT_EQ(document.bytes, ReadText(Data + "/katalog/zv.example/wzor/2026/01/01/1/schemat.xsd"));
    EXPECT_EQ(document.base, DeclarationAddress);

    // A catalog naming a missing file says so, with both names.
    const FetchError e = FailureOf("http://zv.example/brak/schemat.xsd");
    // A catalog match is final: when its file is missing the fetch fails with that reason and does
    // not go on to the network.
    EXPECT_EQ(e.failure(), Failure::FileMissing);
    EXPECT_NE(std::string(e.what()).find("http://zv.example/brak/schemat.xsd"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("katalog XML wskazuje plik"), std::string::npos) << e.what();
}

TEST_F(SchemaStoreTest, AFetchedSchemaIsKeptAndServedWhenTheServerIsGone) {
    std::string address;
    {
        // The server lives only in this block; after it the same address has nobody to answer it.
        zv::test::HttpFixtureServer server(std::string(ZV_TEST_DATA) + "/xsd");
        address = server.Url("/typy.xsd");
        const Document first = Fetch(address, Wait{}, settings);
        EXPECT_EQ(first.from, Origin::Network);
        EXPECT_EQ(first.bytes, ReadText(std::string(ZV_TEST_DATA) + "/xsd/typy.xsd"));
    }
    // /typy.xsd carries no date, so the store would normally ask the server again; the kept copy
    // has to step in when that fails.
    const Document second = Fetch(address, Wait{}, settings);
    EXPECT_EQ(second.from, Origin::Cache);
    EXPECT_EQ(second.bytes, ReadText(std::string(ZV_TEST_DATA) + "/xsd/typy.xsd"));
    EXPECT_EQ(second.base, address);
    // Written atomically: one entry, no temporary file left beside it.
    const auto files = CacheFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".entry");
}

TEST_F(SchemaStoreTest, ADatedAddressIsServedFromTheCacheWithoutAsking) {
    zv::test::HttpFixtureServer server(std::string(ZV_TEST_DATA) + "/xsd");
    server.Serve("/wzor/2026/03/04/12345/schemat.xsd", 200, Schema("a"));
    const std::string address = server.Url("/wzor/2026/03/04/12345/schemat.xsd");
    EXPECT_EQ(Fetch(address, Wait{}, settings).from, Origin::Network);
    EXPECT_EQ(Fetch(address, Wait{}, settings).from, Origin::Cache);
    // The origin alone would not show a revalidation, since a 304 also reports Cache; the request
    // count proves the second call stayed off the network.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(SchemaStoreTest, AnUndatedAddressIsAskedWithItsValidatorsAndUpdated) {
    zv::test::HttpFixtureServer server(std::string(ZV_TEST_DATA) + "/xsd");
    server.Serve("/biezacy.xsd", 200, Schema("first"));
    // The store has to keep this tag with the cached bytes, because the next request must send it
    // back as If-None-Match.
    server.SetETag("/biezacy.xsd", "\"v1\"");
    const std::string address = server.Url("/biezacy.xsd");
    EXPECT_EQ(Fetch(address, Wait{}, settings).from, Origin::Network);

    const Document unchanged = Fetch(address, Wait{}, settings);  // 304
    EXPECT_EQ(unchanged.from, Origin::Cache);
    EXPECT_EQ(unchanged.bytes, Schema("first"));
    // ASSERT, since the next line indexes the second request and must not run without it.
    ASSERT_EQ(server.RequestHeads().size(), 2u);
    EXPECT_NE(server.RequestHeads()[1].find("If-None-Match: \"v1\""), std::string::npos) << server.RequestHeads()[1];

    server.Serve("/biezacy.xsd", 200, Schema("second"));
    // The kept tag "v1" no longer matches, so the server sends the full new body instead of a 304.
    server.SetETag("/biezacy.xsd", "\"v2\"");
    const Document changed = Fetch(address, Wait{}, settings);
    EXPECT_EQ(changed.from, Origin::Network);
    EXPECT_EQ(changed.bytes, Schema("second"));
    // Only the bytes matter here: they show that the second copy replaced the first in the cache.
    EXPECT_EQ(Fetch(address, Wait{}, settings).bytes, Schema("second"));
}

TEST_F(SchemaStoreTest, ABrokenEntryIsDroppedAndFetchedAgain) {
    struct Damage {
        const char* name;
        void (*apply)(const fs::path&);
    };
    // Each entry damages the cache file in place. The stream temporaries close at the end of their
    // statement, so the damage is on disk before the next Fetch reads it.
    const Damage damages[] = {
        {"cut short", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 3); }},
        {"a byte changed",
         [](const fs::path& p) {
             // The text is read whole before the ofstream below opens, because opening it
             // truncates the file.
             std::string text = ReadText(p);
             // Flips one bit and keeps the length, so a check of the size alone would not notice
             // it.
             text[text.size() - 4] ^= 0x20;
             std::ofstream(p, std::ios::binary) << text;
         }},
        {"not an entry", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << "garbage"; }},
        {"empty", [](const fs::path& p) { std::ofstream(p, std::ios::binary).flush(); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Entries left from the previous round would break the count of one below and make
        // CacheFiles()[0] ambiguous.
        fs::remove_all(settings.cacheRoot);
        std::string address;
        {
            zv::test::HttpFixtureServer server(std::string(ZV_TEST_DATA) + "/xsd");
            // The dated path lets an intact entry be served without asking, so a Network origin
            // after the damage means the entry was rejected. The non-ASCII mark also checks that
            // multi-byte text survives the cache.
            server.Serve("/wzor/2026/03/04/1/schemat.xsd", 200, Schema("zażółć"));
            address = server.Url("/wzor/2026/03/04/1/schemat.xsd");
            EXPECT_EQ(Fetch(address, Wait{}, settings).from, Origin::Network);
            ASSERT_EQ(CacheFiles().size(), 1u);
            damage.apply(CacheFiles()[0]);
            const Document again = Fetch(address, Wait{}, settings);
            EXPECT_EQ(again.from, Origin::Network);
            EXPECT_EQ(again.bytes, Schema("zażółć"));
            EXPECT_EQ(Fetch(address, Wait{}, settings).from, Origin::Cache);  // rewritten whole
            // Damaged again while the server still runs, so that once the block ends neither the
            // cache nor the network can give the document.
            damage.apply(CacheFiles()[0]);
        }
        // Broken and the server gone: a failure, never the broken bytes.
        const FetchError e = FailureOf(address);
        EXPECT_EQ(e.failure(), Failure::Unreachable) << e.what();
    }
}

TEST_F(SchemaStoreTest, EachFailureSaysWhyInPolishAndNamesTheAddress) {
    zv::test::HttpFixtureServer server(std::string(ZV_TEST_DATA) + "/xsd");
    zv::test::SilentServer silent;
    // Promises 1000 bytes and sends 10, so the client has an answer but waits for the rest of the
    // body.
    zv::test::SilentServer stalling("HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n<xs:schema");
    const std::string refused = "http://127.0.0.1:" + std::to_string(zv::test::ClosedPort()) + "/a.xsd";
    // Kept without a scheme because the same text goes into the Location header and into the
    // expected message.
    const std::string closedServer = "127.0.0.1:" + std::to_string(zv::test::ClosedPort());
    zv::test::SilentServer redirecting("HTTP/1.0 302 Found\r\nLocation: http://" + closedServer +
                                       "/a.xsd\r\nContent-Length: 0\r\n\r\n");
    server.Serve("/przeniesiony.xsd", 404, "");
    zv::test::SilentServer redirectingToMissing("HTTP/1.0 301 Moved\r\nLocation: " + server.Url("/przeniesiony.xsd") +
                                                "\r\nContent-Length: 0\r\n\r\n");
    // 10u << 20 is 10,485,760 characters in one header line, far above the 100 kB the message
    // names.
    zv::test::SilentServer longHeader("HTTP/1.0 200 OK\r\nX-Dlugi: " + std::string(10u << 20, 'a') + "\r\n\r\n");
    // Opening a FIFO for reading blocks until a writer comes, so a Fetch that opened it would hang
    // here.
    const zv::test::TestPipe pipe(cacheFolder);
    const std::string fifo = pipe.Path();
    Wait shortStall;
    // The expected messages below quote "300 ms", so this value and those texts must change
    // together.
    shortStall.stall = std::chrono::milliseconds(300);
    Wait noTimeLeft;
    // The deadline is a point in time counted from here, not from the Fetch that uses it, so the
    // cases that run earlier use it up.
    noTimeLeft.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    struct Case {
        const char* name;
        std::string address;
        Wait wait;
        Failure failure;
        std::string cause;
    };
    // Each cause is a fragment searched for in the real one, so it may stop midway, as the text
    // for the redirect to a 404 does before its closing bracket.
    const Case cases[] = {
        {"no such file", Data + "/brak.xsd", Wait{}, Failure::FileMissing, "nie ma takiego pliku"},
        {"a folder", Data, Wait{}, Failure::FileMissing, "to jest folder, a nie plik"},
        {"a FIFO is never opened", fifo, Wait{}, Failure::FileMissing,
         std::string("to nie zwykły plik, lecz ") + zv::test::TestPipe::KindText()},
        {"refused connection", refused, Wait{}, Failure::Unreachable, "nie przyjmuje połączeń"},
        {"HTTP 404", server.Url("/brak.xsd"), Wait{}, Failure::HttpStatus, "serwer zwrócił kod HTTP 404"},
        {"accepted, never answered", silent.Url("/a.xsd"), shortStall, Failure::NoAnswer,
         "serwer przyjął połączenie, ale nie odpowiedział przez 300 ms"},
        {"answered, then stalled", stalling.Url("/a.xsd"), shortStall, Failure::Stalled,
         "serwer zaczął odpowiadać, ale od 300 ms nie przesyła danych"},
        {"the time for all schemas ran out", silent.Url("/b.xsd"), noTimeLeft, Failure::OutOfTime,
         "skończył się czas na odczyt schematów"},
        {"redirected to a server that refuses: that server is named", redirecting.Url("/a.xsd"), Wait{},
         Failure::Unreachable, "serwer '" + closedServer + "' nie przyjmuje połączeń"},
        {"redirected to an address that answers 404: that address is named", redirectingToMissing.Url("/a.xsd"), Wait{},
         Failure::HttpStatus, "serwer zwrócił kod HTTP 404 (pod adresem '" + server.Url("/przeniesiony.xsd") + "'"},
        {"a header line of 10 MB", longHeader.Url("/a.xsd"), Wait{}, Failure::Other,
         "przysłał nagłówek odpowiedzi dłuższy niż dopuszczalne 100 kB"},
        {"ftp is never fetched", "ftp://127.0.0.1/a.xsd", Wait{}, Failure::Unsupported,
         "czytane są tylko pliki lokalne i adresy http/https"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FetchError e = FailureOf(c.address, c.wait);
        EXPECT_EQ(e.failure(), c.failure) << e.what();
        // The message names the address that was asked for, even after a redirect; the redirect
        // target appears in the cause.
        EXPECT_EQ(std::string(e.what()), "Nie można odczytać schematu '" + c.address + "': " + e.cause());
        EXPECT_NE(e.cause().find(c.cause), std::string::npos) << e.cause();
    }
    EXPECT_EQ(FailureOf(server.Url("/brak.xsd")).httpStatus(), 404);
}

TEST_F(SchemaStoreTest, AStopEndsANetworkWaitAtOnce) {
    zv::test::SilentServer silent;
    std::atomic<bool> stop{false};
    Wait wait;
    // The flag is set by another thread while Fetch waits on this one, hence the atomic.
    wait.cancelled = [&stop] { return stop.load(); };
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    const FetchError e = FailureOf(silent.Url("/a.xsd"), wait);
    // The join has to come before the end of the test: the thread holds a reference to stop, and
    // destroying a joinable std::thread ends the program.
    stopper.join();
    EXPECT_EQ(e.failure(), Failure::Cancelled);
}

TEST_F(SchemaStoreTest, ALongAddressIsCutInTheMessage) {
    const std::string address =
        "http://127.0.0.1:" + std::to_string(zv::test::ClosedPort()) + "/" + std::string(5000, 'a') + ".xsd";
    const FetchError e = FailureOf(address);
    EXPECT_LT(std::string(e.what()).size(), 500u);
    EXPECT_NE(std::string(e.what()).find("(skrócono, pominięto "), std::string::npos) << e.what();
    EXPECT_EQ(e.address(), address);  // the value itself stays whole
}

// The dated form is /wzor/, a four-digit year, month, day, a number and the file name. The false
// cases each break it: another path with a non-numeric part after the date, no day, a two-digit
// year, and "x" in place of the number.
TEST(SchemaStoreRules, ADatedPathIsOnePublishedForGood) {
    const std::pair<const char*, bool> cases[] = {
        {"http://crd.gov.pl/wzor/2023/06/29/12648/schemat.xsd", true},
        {"https://jpk.mf.gov.pl/wzor/2016/03/09/03095/schemat.xsd", true},
        {"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/StrukturyDanych_v10-0E.xsd", false},
        {"http://crd.gov.pl/wzor/2023/06/schemat.xsd", false},
        {"http://crd.gov.pl/wzor/23/06/29/12648/schemat.xsd", false},
        {"http://crd.gov.pl/wzor/2023/06/29/x/schemat.xsd", false},
    };
    for (const auto& [address, dated] : cases) EXPECT_EQ(IsDatedAddress(address), dated) << address;
}

TEST(SchemaStoreRules, ShortTextsStayWholeAndLongOnesAreCutOnACharacter) {
    EXPECT_EQ(Shortened("krótki", 200), "krótki");
    // The text has 9 + 2 + 100 = 111 bytes, as "ż" takes two in UTF-8. A limit of 10 falls inside
    // that letter, so the cut moves back to 9 and 111 - 9 = 102 bytes are reported as left out.
    const std::string cut = Shortened(std::string(9, 'a') + "ż" + std::string(100, 'b'), 10);
    EXPECT_EQ(cut.rfind(std::string(9, 'a') + "… (skrócono, pominięto 102 bajtów)", 0), 0u) << cut;
}

TEST_F(SchemaStoreTest, TheListShowsShippedThenCachedSchemas) {
    {
        zv::test::HttpFixtureServer server(std::string(ZV_TEST_DATA) + "/xsd");
        Fetch(server.Url("/typy.xsd"), Wait{}, settings);
        const std::vector<Entry> entries = List(settings);
        // Two schemas from the shipped folder and the one just fetched; adding a file to that
        // folder changes this count and the indexes below.
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0].address, "http://zv.example/typy/typy.xsd");
        EXPECT_EQ(entries[0].from, Origin::Shipped);
        EXPECT_EQ(entries[1].address, DeclarationAddress);
        EXPECT_EQ(entries[2].address, server.Url("/typy.xsd"));
        EXPECT_EQ(entries[2].from, Origin::Cache);
    }
}

TEST(SchemaStoreSettings, TheEnvironmentNamesTheCatalogsAndTheCache) {
    // The two spaces between the paths are deliberate input: a run of separators must not yield an
    // empty catalog name.
    zv::test::SetEnvironment("XML_CATALOG_FILES", "/a/katalog.xml  /b/inny.xml");
#ifdef _WIN32
    // The user's own local application data, Polish letters and all.
    zv::test::SetEnvironment("LOCALAPPDATA", "C:\\Users\\Łukasz\\AppData\\Local");
    const std::string cache = "C:\\Users\\Łukasz\\AppData\\Local\\zvsondrex";
#else
    zv::test::SetEnvironment("XDG_CACHE_HOME", "/tmp/zv-xdg");
    const std::string cache = "/tmp/zv-xdg/zvsondrex";
#endif
    // Current() reads the environment when called, so the variables have to be set before it and
    // it is called again after they change.
    Settings settings = Settings::Current();
    EXPECT_EQ(settings.catalogFiles, (std::vector<std::string>{"/a/katalog.xml", "/b/inny.xml"}));
    EXPECT_EQ(settings.cacheRoot, cache);
    zv::test::UnsetEnvironment("XML_CATALOG_FILES");
#ifndef _WIN32
    // Without XDG_CACHE_HOME the cache falls back to .cache under HOME.
    zv::test::UnsetEnvironment("XDG_CACHE_HOME");
    zv::test::SetEnvironment("HOME", "/home/ksiegowa");
    settings = Settings::Current();
    EXPECT_TRUE(settings.catalogFiles.empty());
    EXPECT_EQ(settings.cacheRoot, "/home/ksiegowa/.cache/zvsondrex");
#endif
    // The official schemas lie beside the program (the test's own folder here).
    EXPECT_TRUE(fs::is_regular_file(fs::u8path(settings.shippedRoot + "/crd.gov.pl/wzor/2025/06/25/13775/schemat.xsd")));
}

}  // namespace
