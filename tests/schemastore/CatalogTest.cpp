// XML catalogs: mapped as libxml2 maps them, read only as the store reads
// schema documents.
#include <gtest/gtest.h>
#include <memory>

#include "TestEnvironment.h"
#include "TestPipe.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <libxml/catalog.h>

#include "HttpFixtureServer.h"
#include "schemastore/Catalog.h"
#include "schemastore/SchemaStore.h"

namespace {

namespace fs = std::filesystem;
using namespace zv::schemastore;

// Has no slash at its end; the paths built from it bring their own.
const std::string Data = std::string(ZV_TEST_DATA) + "/schemastore";
// The shipped folder holds a copy for this address, so a lookup that gets nothing from its
// catalogs ends with Origin::Shipped.
const std::string ShippedAddress = "http://zv.example/wzor/2026/01/01/1/schemat.xsd";

// The reader given to ResolveInCatalogs. The kind of file is tested before opening, because
// opening a named pipe for reading can block until a writer comes. No value means that there is no
// catalog to read there.
std::optional<std::string> ReadRegularFile(const std::string& location) {
    if (!fs::is_regular_file(location)) return std::nullopt;
    std::ifstream in(location, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The reference answer: libxml2 loads the same catalog and resolves the same address. Empty text
// stands both for a catalog that did not load and for an address without a mapping.
std::string LibxmlResolves(const std::string& catalogFile, const std::string& address) {
    xmlCatalogPtr catalog = xmlLoadACatalog(catalogFile.c_str());
    if (catalog == nullptr) return {};
    const auto* name = reinterpret_cast<const xmlChar*>(address.c_str());
    std::string result;
    // Asks for URI entries and for system entries, as an address may be mapped by either; the URI
    // answer wins. Both results belong to the caller, so each is freed even when it is not used,
    // and only after its text has been copied.
    for (xmlChar* found : {xmlACatalogResolveURI(catalog, name), xmlACatalogResolveSystem(catalog, name)}) {
        if (found != nullptr && result.empty()) result = reinterpret_cast<const char*>(found);
        xmlFree(found);
    }
    xmlFreeCatalog(catalog);
    return result;
}

// Each expected address is written out and checked against both resolvers, so the test also
// notices if the two agree on something else.
TEST(CatalogResolution, EveryEntryKindMapsAsLibxml2MapsIt) {
    const std::string main = Data + "/catalogs/main.xml";
    const std::string local = Data + "/catalogs/local/";
    // A rewrite replaces only the start it matched and keeps the rest, which is why "y.xsd" is
    // still there behind "deep/". Empty text means that no entry maps the address.
    const std::pair<std::string, std::string> cases[] = {
        {"http://zv.example/a/schemat.xsd", local + "a.xsd"},  // the first of two entries
        {"http://zv.example/s/schemat.xsd", local + "s.xsd"},
        {"http://zv.example/r/x/y.xsd", local + "r/x/y.xsd"},
        {"http://zv.example/r/deeper/y.xsd", local + "deep/y.xsd"},  // the longest start
        {"http://zv.example/r/exact.xsd", local + "exact.xsd"},      // an exact entry before any rewrite
        {"http://zv.example/rs/t.xsd", local + "rs/t.xsd"},
        {"http://zv.example/g/schemat.xsd", "http://mirror.example/base/g.xsd"},  // the group's xml:base
        {"http://zv.example/d/known.xsd", local + "delegated.xsd"},
        {"http://zv.example/d/unknown.xsd", ""},  // delegated: the next catalog is not asked
        {"http://zv.example/ds/known.xsd", local + "delegated-system.xsd"},
        {"http://zv.example/n/schemat.xsd", local + "next.xsd"},
        {"http://zv.example/foreign.xsd", ""},  // not in the catalog namespace
        {"http://zv.example/none.xsd", ""},
    };
    for (const auto& [address, expected] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(detail::ResolveInCatalogs({main}, address, &ReadRegularFile), expected);
        EXPECT_EQ(LibxmlResolves(main, address), expected);
    }
}

// A scratch folder for catalogs written by a test.
class CatalogFaults : public ::testing::Test {
protected:
    CatalogFaults() {
        folder = zv::test::MakeTemporaryFolder("zv-catalog-");
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_FALSE(folder.empty());
        settings.shippedRoot = Data + "/shipped";
        // The cache lies in the test's own new folder, so a document stored by one test cannot
        // serve another.
        settings.cacheRoot = folder + "/cache";
    }
    ~CatalogFaults() override {
        // With an error code remove_all reports a failure there instead of throwing, which a
        // destructor must not do.
        std::error_code ignored;
        fs::remove_all(fs::u8path(folder), ignored);
    }
    // Declares the OASIS catalog namespace as the default, so that entries written without a
    // prefix belong to it. The stream is a temporary and closes at the end of its statement, so
    // the file is complete when its path is returned.
    std::string Catalog(const std::string& name, const std::string& entries) {
        const std::string path = folder + "/" + name;
        std::ofstream(path) << "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">" << entries << "</catalog>";
        return path;
    }
    // The pipe is kept in a member because it has to exist for as long as the test looks catalogs
    // up, beyond this call.
    std::string Fifo() {
        pipe = std::make_unique<zv::test::TestPipe>(folder);
        return pipe->Path();
    }

    std::string folder;
    Settings settings;
    std::unique_ptr<zv::test::TestPipe> pipe;
};

TEST_F(CatalogFaults, ANamedPipeIsNeverOpenedAsACatalog) {
    const std::string fifo = Fifo();
    // The pipe is reached in three ways: listed directly, as the next catalog, and as a delegate
    // whose start matches the address asked for. The test of the file's kind must hold on each of
    // them.
    for (const std::vector<std::string>& files :
         {std::vector<std::string>{fifo}, std::vector<std::string>{Catalog("next.xml", "<nextCatalog catalog=\"" + fifo + "\"/>")},
          std::vector<std::string>{Catalog("delegate.xml", "<delegateURI uriStartString=\"http://zv.example/\" catalog=\"" + fifo + "\"/>")}}) {
        SCOPED_TRACE(files[0]);
        settings.catalogFiles = files;
        const Document document = Fetch(ShippedAddress, Wait{}, settings);  // would wait for a writer forever
        EXPECT_EQ(document.from, Origin::Shipped);
    }
}

TEST_F(CatalogFaults, AWebCatalogIsReadThroughTheStoresClientWithinTheWait) {
    zv::test::SilentServer silent;
    settings.catalogFiles = {Catalog("delegate.xml", "<delegateURI uriStartString=\"http://zv.example/\" catalog=\"" +
                                                         silent.Url("/katalog.xml") + "\"/>")};
    // The request's deadline: the catalog is given up, the shipped copy serves.
    Wait shortDeadline;
    // Running out of time gives up only the catalog; the lookup goes on and still returns a
    // document.
    shortDeadline.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    EXPECT_EQ(Fetch(ShippedAddress, shortDeadline, settings).from, Origin::Shipped);
    // Shows that the catalog was really asked for, and only once.
    EXPECT_EQ(silent.Connections(), 1);

    // A stop ends the wait for the catalog and the lookup with it.
    std::atomic<bool> stop{false};
    // This wait has no deadline set, so it is the stop that has to end it.
    Wait stoppable;
    stoppable.cancelled = [&stop] { return stop.load(); };
    // Fetch occupies the test's own thread, so the stop has to come from a second one; the flag is
    // atomic because both threads use it.
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    try {
        Fetch(ShippedAddress, stoppable, settings);
        ADD_FAILURE() << "the stop was not noticed";
    } catch (const FetchError& e) {
        // Unlike the deadline above, a stop does not fall back to the shipped copy: it leaves
        // Fetch as an exception.
        EXPECT_EQ(e.failure(), Failure::Cancelled);
    }
    // Comes after the try block so that it is reached whether Fetch returned or threw FetchError;
    // destroying a thread that was not joined would end the process.
    stopper.join();
}

TEST_F(CatalogFaults, AWebCatalogMapsLikeALocalOneAndFtpIsNeverAsked) {
    zv::test::HttpFixtureServer server(Data);
    zv::test::SilentServer ftp;
    // Swaps the scheme only: the first four characters, "http", go, and "://" with the host and
    // path stays.
    const std::string ftpAddress = "ftp" + ftp.Url("/katalog.xml").substr(4);
    // The ftp catalog is listed first, so the lookup has to pass over it to reach the one that
    // maps the address.
    settings.catalogFiles = {Catalog("main.xml", "<nextCatalog catalog=\"" + ftpAddress + "\"/><nextCatalog catalog=\"" +
                                                     server.Url("/catalog.xml") + "\"/>")};
    // catalog.xml rewrites the address onto its own folder, here on the server.
    const Document document = Fetch(ShippedAddress, Wait{}, settings);
    EXPECT_EQ(document.from, Origin::Network);
    // The order matters too: first the catalog, then the document at the mapped address.
    EXPECT_EQ(server.Requests(),
              (std::vector<std::string>{"/catalog.xml", "/katalog/zv.example/wzor/2026/01/01/1/schemat.xsd"}));
    // A server does listen at that address, so a count of zero shows that no attempt was made.
    EXPECT_EQ(ftp.Connections(), 0);
}

// The catalog names itself both as its next catalog and as a delegate, and each of the two lookups
// below takes one of these loops.
TEST_F(CatalogFaults, ACatalogThatChainsItselfEnds) {
    const std::string self = folder + "/self.xml";
    Catalog("self.xml", "<nextCatalog catalog=\"" + self + "\"/><delegateURI uriStartString=\"http://zv.example/other/\" catalog=\"" +
                            self + "\"/>");
    settings.catalogFiles = {self};
    EXPECT_EQ(Fetch(ShippedAddress, Wait{}, settings).from, Origin::Shipped);
    // This one does match the delegate's start, and ends without a mapping.
    EXPECT_EQ(detail::ResolveInCatalogs({self}, "http://zv.example/other/a.xsd", &ReadRegularFile), "");
}

TEST_F(CatalogFaults, ALargeCatalogMapsItsLastEntry) {
    std::string entries;
    // Entries run from 0 to 79999; the first and the last are looked up below, so a catalog read
    // only in part would be noticed.
    for (int i = 0; i < 80000; ++i)
        entries += "<uri name=\"http://zv.example/" + std::to_string(i) + ".xsd\" uri=\"copies/" + std::to_string(i) + ".xsd\"/>";
    const std::string big = Catalog("big.xml", entries);
    // (On Windows the entry comes back as a file: address of the same file.)
    const auto mapped = [&](const std::string& address) {
        // Both sides are normalised so that different spellings of one path compare equal. This
        // works on the text alone, which matters as the "copies" files do not exist.
        return fs::u8path(LocalPathOf(detail::ResolveInCatalogs({big}, address, &ReadRegularFile))).lexically_normal();
    };
    // The entry's "copies/79999.xsd" is relative and is resolved against the folder of the catalog
    // itself.
    EXPECT_EQ(mapped("http://zv.example/79999.xsd"), fs::u8path(folder + "/copies/79999.xsd").lexically_normal());
    EXPECT_EQ(mapped("http://zv.example/0.xsd"), fs::u8path(folder + "/copies/0.xsd").lexically_normal());
}

}  // namespace
