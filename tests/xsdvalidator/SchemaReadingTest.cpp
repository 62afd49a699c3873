#include <gtest/gtest.h>

#include "TestEnvironment.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "HostileSchemas.h"
#include "HttpFixtureServer.h"
#include "XsdFixtures.h"
#include "runcontrol/RunControl.h"
#include "xsdvalidator/XsdValidator.h"

namespace {

using namespace zv::xsd;
using zv::test::kDeklaracjaNs;
using zv::test::XsdData;

// What add throws, or "" when it succeeds.
std::string AddFailure(SchemaCache& cache, const std::string& ns, const std::string& location) {
    // An exception of a type other than XsdError passes through and fails the calling test.
    try {
        cache.add(ns, location);
    } catch (const XsdError& e) {
        return e.what();
    }
    return "";
}

TEST(SchemaReadingSafety, AHostileSchemaNeverSendsALocalFileAway) {
    zv::test::HttpFixtureServer server(std::string(ZV_TEST_DATA) + "/xsd");
    for (const zv::test::HostileCase& c : zv::test::ServeHostileSchemas(server)) {
        SCOPED_TRACE(c.name);
        SchemaCache cache;
        // A DTD is not even looked at; an entity or a local file that a
        // schema needs is not read, and the schema cannot be used.
        const std::string failure = AddFailure(cache, "urn:a", server.Url(c.schemaPath));
        EXPECT_EQ(failure.find(zv::test::kSecretContent), std::string::npos) << failure;
        EXPECT_TRUE(zv::test::OnlySchemasRequested(server));
    }
    for (const std::string& path : server.Requests()) EXPECT_EQ(path.find("leak"), std::string::npos) << path;
    // The loop above accepts a success as well as a failure of add, so one case is repeated here
    // to pin the refusal down: the message has to contain the path the entity points at and the
    // reason it was not read.
    SchemaCache cache;
    const std::string failure = AddFailure(cache, "urn:a", server.Url("/imports-general-entity.xsd"));
    EXPECT_NE(failure.find(zv::test::kSecretPath), std::string::npos) << failure;
    EXPECT_NE(failure.find("schemat odwołuje się do zewnętrznej encji, a tych się nie czyta"), std::string::npos) << failure;
}

TEST(SchemaReadingSafety, AWebSchemaNamingALocalFileIsRefusedByName) {
    zv::test::HttpFixtureServer server(std::string(ZV_TEST_DATA) + "/xsd");
    zv::test::ServeHostileSchemas(server);
    SchemaCache cache;
    const std::string failure = AddFailure(cache, "urn:a", server.Url("/imports-local-file.xsd"));
    EXPECT_NE(failure.find("schemat pobrany z adresu internetowego nie może wskazywać pliku lokalnego"), std::string::npos)
        << failure;
    EXPECT_NE(failure.find(XsdData("typy.xsd")), std::string::npos) << failure;
    // The same file imported by a local schema is read.
    SchemaCache local;
    EXPECT_EQ(AddFailure(local, kDeklaracjaNs, zv::test::LocalDeklaracjaSchema()), "");
}

class SchemaReadingControl : public ::testing::Test {
protected:
    SchemaReadingControl() : server_(std::string(ZV_TEST_DATA) + "/xsd") {
        // The sink appends to read_ through this, so read_ holds pairs of address and origin in
        // the order the documents were read, until a test clears it.
        control_.SetSchemaSink([this](const std::string& address, const std::string& from) { read_.push_back({address, from}); });
    }
    // A schema importing three addresses of a server that never answers.
    std::string ThreeStalledImports(const zv::test::SilentServer& silent) {
        std::string imports;
        // name + 1 skips the slash and one letter is taken, so "/a.xsd" is imported for the
        // namespace urn:ax.
        for (const char* name : {"/a.xsd", "/b.xsd", "/c.xsd"})
            imports += "<xs:import namespace=\"urn:" + std::string(name + 1, 1) + "x\" schemaLocation=\"" + silent.Url(name) + "\"/>";
        server_.Serve("/three.xsd", 200, zv::test::SchemaText("", imports));
        return server_.Url("/three.xsd");
    }

    zv::test::HttpFixtureServer server_;
    zv::RunControl control_;
    std::vector<std::pair<std::string, std::string>> read_;
};

TEST_F(SchemaReadingControl, EverySchemaDocumentReadIsToldWithWhereItCameFrom) {
    using Read = std::vector<std::pair<std::string, std::string>>;
    {
        zv::RunControl::Scope scope(&control_);
        const std::string local = std::filesystem::path(zv::test::LocalDeklaracjaSchema()).lexically_normal().u8string();
        SchemaCache cache;
        cache.add(kDeklaracjaNs, local);
        EXPECT_EQ(read_, (Read{{local, "file"}, {zv::test::SystemPath(XsdData("typy.xsd")), "file"}}));
    }
    read_.clear();
    std::string address;
    {
        zv::test::HttpFixtureServer server(std::string(ZV_TEST_DATA) + "/xsd");
        server.Serve("/deklaracja.xsd", 200, zv::test::DeklaracjaSchemaText(server.Url("")));
        address = server.Url("/deklaracja.xsd");
        zv::RunControl::Scope scope(&control_);
        SchemaCache cache;
        cache.add(kDeklaracjaNs, address);
        EXPECT_EQ(read_, (Read{{address, "network"}, {server.Url("/typy.xsd"), "network"}}));
        read_.clear();
        // The server is stopped before the next request.
    }
    zv::RunControl::Scope scope(&control_);
    auto cache = std::make_shared<SchemaCache>();
    cache->add(kDeklaracjaNs, address);
    EXPECT_EQ(read_.size(), 2u);
    for (const auto& [where, from] : read_) EXPECT_EQ(from, "cache") << where;
    Document document;
    document.setSchemas(cache);
    document.load(XsdData("valid.xml"));
    EXPECT_EQ(document.parseError().errorCode, code::Ok);
}

TEST_F(SchemaReadingControl, OneDeadlineCoversAllTheSchemaDocumentsOfARequest) {
    zv::test::SilentServer silent;
    const std::string schema = ThreeStalledImports(silent);
    control_.SchemaDeadline(std::chrono::seconds(1));  // the request's clock has started
    zv::RunControl::Scope scope(&control_);
    SchemaCache cache;
    std::string failure;
    try {
        cache.add("urn:a", schema);
    } catch (const XsdError& e) {
        EXPECT_EQ(e.code(), code::ServerSilent);  // not "host unreachable": it took the connection
        failure = e.what();
    }
    EXPECT_NE(failure.find("skończył się czas na odczyt schematów"), std::string::npos) << failure;
    EXPECT_NE(failure.find(silent.Url("/a.xsd")), std::string::npos) << failure;
    // Once one import failed, the others are not waited for.
    EXPECT_EQ(silent.Connections(), 1);
}

TEST_F(SchemaReadingControl, AStopEndsTheWaitAndTheRun) {
    zv::test::SilentServer silent;
    const std::string schema = ThreeStalledImports(silent);
    zv::RunControl::Scope scope(&control_);
    // add blocks this thread, so the cancel has to come from another one; the 200 ms give add time
    // to be waiting on the silent server.
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        control_.Cancel();
    });
    SchemaCache cache;
    bool stopped = false;
    try {
        cache.add("urn:a", schema);
    } catch (const zv::RunCancelled&) {
        stopped = true;
    } catch (const XsdError& e) {
        ADD_FAILURE() << e.what();
    }
    // Joined on both the expected and the XsdError path, because destroying a std::thread that is
    // still joinable ends the process.
    stopper.join();
    EXPECT_TRUE(stopped);
}

}  // namespace

namespace {

TEST(SchemaReadingMessages, AHugeSchemaLocationIsCutInTheMessage) {
    const std::string hint = "brak-" + std::string(1 << 20, 'x') + ".xsd";
    const std::string path = ::testing::TempDir() + "/zv-huge-hint.xml";
    std::ofstream(path, std::ios::binary)
        << "<Deklaracja xmlns=\"urn:a\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"urn:a "
        << hint << "\"/>";
    Document document;
    // Hints inside a document are followed only with this set. No cache is attached, so the schema
    // named by the hint is the only one the load can try.
    document.setResolveExternals(true);
    document.load(path);
    const ParseError& e = document.parseError();
    EXPECT_NE(e.errorCode, code::Ok);
    // The hint is 1048585 characters long, so a message quoting it whole would exceed this bound
    // many times over.
    EXPECT_LT(e.reason.size(), 2000u);
    EXPECT_NE(e.reason.find("(skrócono, pominięto "), std::string::npos) << e.reason.substr(0, 500);
}

}  // namespace
