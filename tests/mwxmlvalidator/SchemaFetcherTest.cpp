// The library's schema resolver on its own: what a controlled call hands
// it (a stop flag, a sink for the schema documents read) and one deadline
// for all the documents of a call.
#include <gtest/gtest.h>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "HttpFixtureServer.h"
#include "mwxmlvalidator/BudgetMemoryManager.h"
#include "mwxmlvalidator/SchemaFetcher.h"

namespace {

using Read = std::vector<std::pair<std::string, std::string>>;

// The hook is a plain function pointer and can capture nothing, so the list to fill comes through
// context. Both strings are copied into the list, which keeps them after the call returns.
void Record(void* context, const char* address, const char* from) { static_cast<Read*>(context)->push_back({address, from}); }

class SchemaFetcherTest : public ::testing::Test {
protected:
    // The server and the budget are members and so are built before Xerces is initialised. A
    // test's own fetcher is gone before the destructor terminates Xerces.
    SchemaFetcherTest() : server_(std::string(ZV_TEST_DATA) + "/mwxmlvalidator") { xercesc::XMLPlatformUtils::Initialize(); }
    ~SchemaFetcherTest() override { xercesc::XMLPlatformUtils::Terminate(); }

    // Loads a schema the way the library does, resolving through `fetcher`.
    void LoadGrammar(mwxv::SchemaFetcher& fetcher, const std::string& location) {
        // A new pool for each load means that no grammar is remembered, and a second load reads
        // its documents again. The pool is declared before the reader that uses it, so it is
        // destroyed after it.
        xercesc::XMLGrammarPoolImpl pool(xercesc::XMLPlatformUtils::fgMemoryManager);
        xercesc::SAX2XMLReaderImpl reader(xercesc::XMLPlatformUtils::fgMemoryManager, &pool);
        reader.setFeature(xercesc::XMLUni::fgXercesHandleMultipleImports, true);
        // Only the documents the schema refers to come through the resolver. The first one is
        // opened by hand below, through the same fetcher, so its hooks see both.
        reader.setXMLEntityResolver(&fetcher);
        std::unique_ptr<xercesc::InputSource> schema(fetcher.Open(location));
        reader.loadGrammar(*schema, xercesc::Grammar::SchemaGrammarType, true);
    }

    zv::test::HttpFixtureServer server_;
    mwxv::BudgetMemoryManager budget_;
};

TEST_F(SchemaFetcherTest, EverySchemaDocumentReadIsToldWithWhereItCameFrom) {
    Read read;
    mwxv::ResolverHooks hooks;
    hooks.context = &read;
    hooks.schemaRead = &Record;
    mwxv::SchemaFetcher fetcher(budget_, hooks);
    LoadGrammar(fetcher, server_.Url("/order.xsd"));
    // The schema asked for is told first, then the one it refers to.
    EXPECT_EQ(read, (Read{{server_.Url("/order.xsd"), "network"}, {server_.Url("/types.xsd"), "network"}}));

    read.clear();
    const std::string local = std::string(ZV_TEST_DATA) + "/mwxmlvalidator/order.xsd";
    LoadGrammar(fetcher, local);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], (std::pair<std::string, std::string>{local, "file"}));
    EXPECT_EQ(read[1].second, "file");
}

TEST_F(SchemaFetcherTest, AStopFlagEndsANetworkWaitAtOnce) {
    zv::test::SilentServer silent;
    volatile std::int32_t cancel = 0;
    mwxv::ResolverHooks hooks;
    hooks.cancel = &cancel;
    mwxv::SchemaFetcher fetcher(budget_, hooks);
    // The flag is raised from another thread because Open blocks this one on a server that does
    // not answer.
    std::thread stopper([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = 1;
    });
    bool cancelled = false;
    try {
        // Open hands over ownership. Should it return after all, the source is freed and cancelled
        // stays false, which fails the test.
        delete fetcher.Open(silent.Url("/a.xsd"));
    } catch (const mwxv::FetchError& e) {
        cancelled = e.cancelled();
    }
    // The thread writes to a local variable and must end before that variable does; destroying a
    // thread not yet joined would also end the program.
    stopper.join();
    EXPECT_TRUE(cancelled);
}

}  // namespace
