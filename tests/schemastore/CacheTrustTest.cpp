// What the schema cache keeps and whose cache it believes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "HttpFixtureServer.h"
#include "schemastore/SchemaCache.h"
#include "schemastore/SchemaStore.h"

namespace {

namespace fs = std::filesystem;
using namespace zv::schemastore;

// Changing ownership needs just a number, so no account with this id has to exist on the machine.
constexpr uid_t kAnotherUser = 4242;

// The mark sits in an XML comment, so differently marked copies are all schema documents and
// differ only in their bytes.
std::string Schema(const std::string& mark) {
    return "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><!--" + mark + "--></xs:schema>";
}

// Each test gets its own scratch folder, cache and local server, with one schema on the server.
// Tests compare where a document came from, what it says and how many requests the server saw.
class CacheTest : public ::testing::Test {
protected:
    CacheTest() : server(std::string(ZV_TEST_DATA) + "/xsd") {
        // mkdtemp replaces the X characters in the string itself, so the folder must be a writable
        // string and is usable only after the call.
        std::string folder = (fs::temp_directory_path() / "zv-cache-XXXXXX").string();
        EXPECT_NE(::mkdtemp(folder.data()), nullptr);
        scratch = folder;
        // The cache folder is only named here, not created, so a test also sees how the store
        // creates it.
        settings.cacheRoot = folder + "/cache";
        // The address has the dated form, which is served from the cache without asking the
        // server. A request in the counts therefore means that the cache was not used.
        address = server.Url("/wzor/2026/05/06/777/schemat.xsd");
        server.Serve("/wzor/2026/05/06/777/schemat.xsd", 200, Schema("z serwera"));
    }
    ~CacheTest() override {
        // The error code version does not throw, which a destructor must not do.
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }

    // A folder that does not exist gives an empty list, not an exception, so "nothing was kept"
    // can be checked before the cache exists.
    std::vector<fs::path> Entries(const std::string& folder) const {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) files.push_back(entry.path());
        return files;
    }
    // An entry for the dated address that says something the server does not.
    void Plant() {
        ASSERT_TRUE(detail::SchemaCache(settings.cacheRoot).Write({true, address, address, "", "", Schema("podrzucony")}));
        // Reading the planted text back proves that the entry is found and believed as it stands.
        // Without this, a later network answer could just as well come from an entry that never
        // worked.
        ASSERT_EQ(Fetch(address, Wait{}, settings).bytes, Schema("podrzucony"));  // trusted while it is ours
    }
    bool Root() const { return ::geteuid() == 0; }

    zv::test::HttpFixtureServer server;
    std::string scratch;
    std::string address;
    Settings settings;
};

TEST_F(CacheTest, ACacheSomeoneElseCouldHaveWrittenIsPassedOverAndSaysSo) {
    struct Case {
        const char* name;
        bool needsRoot;
        // Captureless lambdas convert to this plain function pointer; what they need comes in as
        // arguments.
        void (*spoil)(const std::string& folder, const fs::path& entry);
        const char* note;
    };
    const Case cases[] = {
        {"folder owned by another user", true,
         [](const std::string& folder, const fs::path&) { ASSERT_EQ(::chown(folder.c_str(), kAnotherUser, kAnotherUser), 0); },
         "folder należy do innego użytkownika"},
        {"folder writable by others", false,
         [](const std::string& folder, const fs::path&) { ASSERT_EQ(::chmod(folder.c_str(), 0777), 0); },
         "w folderze mogą zapisywać inni użytkownicy"},
        {"entry owned by another user", true,
         [](const std::string&, const fs::path& entry) { ASSERT_EQ(::chown(entry.c_str(), kAnotherUser, kAnotherUser), 0); },
         "należy do innego użytkownika"},
        {"entry writable by others", false,
         [](const std::string&, const fs::path& entry) { ASSERT_EQ(::chmod(entry.c_str(), 0666), 0); },
         "mogą go zmieniać inni użytkownicy"},
        {"entry that is a symbolic link", false,
         [](const std::string& folder, const fs::path& entry) {
             // The file moves out of the cache folder, so the link is the only entry left in it.
             const std::string elsewhere = folder + "/../planted";
             fs::rename(entry, elsewhere);
             // The link leads to the same content under the same owner, so being a link is the
             // only thing that can make the entry unacceptable.
             fs::create_symlink(elsewhere, entry);
         },
         "nie jest zwykłym plikiem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without root the ownership cases are passed over and the others still run.
        if (c.needsRoot && !Root()) continue;  // only root can give a file away
        // Starts each case from a new folder, as the previous one may have left a foreign owner or
        // an open mode behind.
        fs::remove_all(settings.cacheRoot);
        Plant();
        ASSERT_EQ(Entries(settings.cacheRoot).size(), 1u);
        c.spoil(settings.cacheRoot, Entries(settings.cacheRoot)[0]);
        // Counted after the planting, so that only the request made by the next Fetch shows in the
        // difference.
        const std::size_t asked = server.Requests().size();
        const Document document = Fetch(address, Wait{}, settings);
        EXPECT_EQ(document.bytes, Schema("z serwera"));
        EXPECT_EQ(document.from, Origin::Network);
        EXPECT_EQ(server.Requests().size(), asked + 1);  // the dated address is asked after all
        // The user is told why the cache was passed over, although the fetch itself succeeded.
        EXPECT_NE(document.note.find(c.note), std::string::npos) << document.note;
    }
}

TEST_F(CacheTest, ACacheFolderThatIsALinkIsNeverFollowed) {
    const std::string target = scratch + "/elsewhere";
    // The entry is planted through the real folder first, so behind the link there is a usable
    // cache that must still be ignored.
    settings.cacheRoot = target;
    Plant();
    // 0755 differs from the 0700 a new cache folder gets, so a store that tightened the mode
    // through the link would be noticed. Others cannot write to it either, which leaves the link
    // as the only objection.
    ASSERT_EQ(::chmod(target.c_str(), 0755), 0);
    const std::string link = scratch + "/link";
    fs::create_directory_symlink(target, link);
    settings.cacheRoot = link;

    const Document document = Fetch(address, Wait{}, settings);
    EXPECT_EQ(document.bytes, Schema("z serwera"));
    EXPECT_NE(document.note.find("to dowiązanie symboliczne"), std::string::npos) << document.note;
    EXPECT_NE(document.note.find(link), std::string::npos) << document.note;
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask removes the file type bits and leaves the permissions with the set-id and sticky
    // bits.
    EXPECT_EQ(info.st_mode & 07777, 0755u);  // its mode untouched
    EXPECT_EQ(Entries(target).size(), 1u);    // nothing written through it
    EXPECT_TRUE(fs::is_symlink(link));
    // Listing refuses the link as well, so the planted entry does not appear.
    EXPECT_TRUE(List(settings).empty());
}

TEST_F(CacheTest, ANewCacheFolderIsTheUsersAlone) {
    EXPECT_EQ(Fetch(address, Wait{}, settings).from, Origin::Network);
    struct stat info {};
    // lstat looks at the name itself, so a link in place of the folder would not pass for it.
    ASSERT_EQ(::lstat(settings.cacheRoot.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(Fetch(address, Wait{}, settings).from, Origin::Cache);
    // A cache in order gives no note.
    EXPECT_TRUE(Fetch(address, Wait{}, settings).note.empty());
}

// An address of the dated form is never asked again once kept, so a wrong answer stored under it
// would stay. Each of these bodies is therefore fetched twice, and both times it has to come from
// the server.
TEST_F(CacheTest, OnlyASchemaDocumentIsKept) {
    const std::pair<const char*, std::string> answers[] = {
        {"a captive portal's login page", "<!DOCTYPE html><html><body><form>Zaloguj</form></body></html>"},
        {"an empty body", ""},
        {"another XML document", "<xs:element xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>"},
        {"not XML at all", "Service temporarily unavailable"},
    };
    for (const auto& [name, body] : answers) {
        SCOPED_TRACE(name);
        server.Serve("/wzor/2026/05/06/777/schemat.xsd", 200, body);
        const std::size_t asked = server.Requests().size();
        EXPECT_EQ(Fetch(address, Wait{}, settings).bytes, body);  // handed on, for the validator to refuse
        EXPECT_EQ(Fetch(address, Wait{}, settings).from, Origin::Network);
        EXPECT_EQ(server.Requests().size(), asked + 2);
        EXPECT_TRUE(Entries(settings.cacheRoot).empty());
    }
    // The wrong answers leave no trace: the first real schema is kept, and the fetch after it
    // needs no server.
    server.Serve("/wzor/2026/05/06/777/schemat.xsd", 200, Schema("wreszcie"));
    EXPECT_EQ(Fetch(address, Wait{}, settings).from, Origin::Network);
    EXPECT_EQ(Fetch(address, Wait{}, settings).from, Origin::Cache);
}

TEST_F(CacheTest, ANotModifiedAnswerWithNoCopyHeldIsAFailure) {
    server.Serve("/wzor/2026/05/06/777/schemat.xsd", 304, "");
    try {
        Fetch(address, Wait{}, settings);
        // Reached only when Fetch returns; the test would otherwise pass without any exception.
        ADD_FAILURE() << "a 304 with nothing cached was taken for a schema";
    } catch (const FetchError& e) {
        EXPECT_EQ(e.failure(), Failure::HttpStatus);
        EXPECT_NE(e.cause().find("304"), std::string::npos) << e.cause();
    }
    EXPECT_TRUE(Entries(settings.cacheRoot).empty());
}

TEST_F(CacheTest, TheCacheKeepsToItsBoundsDroppingTheLeastUsedFirst) {
    detail::SchemaCache::Bounds bounds;
    bounds.entries = 10;
    detail::SchemaCache cache(settings.cacheRoot, bounds);
    const auto at = [](int i) { return "http://zv.example/" + std::to_string(i) + ".xsd"; };
    // Entry file names are not assumed. The file is found by its second line, which holds the
    // address; the first is skipped.
    const auto fileOf = [&](const std::string& which) {
        for (const fs::path& file : Entries(settings.cacheRoot)) {
            std::ifstream in(file);
            std::string magic, line;
            std::getline(in, magic);
            std::getline(in, line);
            if (line == "address " + which) return file;
        }
        return fs::path();
    };
    // How recently an entry was used is read from the file's modification time, so setting that
    // time back makes it old without waiting.
    const auto age = [&](const std::string& which, std::chrono::hours hours) {
        fs::last_write_time(fileOf(which), fs::file_time_type::clock::now() - hours);
    };
    for (int i = 0; i < 14; ++i) {
        ASSERT_TRUE(cache.Write({true, at(i), at(i), "", "", Schema(std::to_string(i))}));
        // Ages run from 100 hours for entry 0 down to 87 for entry 13.
        age(at(i), std::chrono::hours(100 - i));  // 0 the oldest
    }
    std::ofstream(settings.cacheRoot + "/notatka.txt") << "not the cache's";
    // Entry 0 was the oldest and would go first; the use makes it the newest.
    cache.Used(at(0));                              // used just now
    age(at(1), std::chrono::hours(24 * 181));       // unused for half a year
    // Entry 1 goes for its age, which leaves 13. Three more must go to reach 10: entries 2, 3 and
    // 4, last used 98, 97 and 96 hours ago.
    cache.Trim();

    std::vector<std::string> expected{at(0)};
    for (int i = 5; i < 14; ++i) expected.push_back(at(i));  // 2, 3, 4 were used least lately
    // Addresses come back in text order, where 10.xsd stands before 5.xsd.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(cache.Addresses(), expected);
    // A file that is not an entry is neither counted nor deleted.
    EXPECT_TRUE(fs::exists(settings.cacheRoot + "/notatka.txt"));

    // The size bound: only the newest that fit.
    bounds.bytes = 3 * fs::file_size(fileOf(at(13))) + 10;
    detail::SchemaCache small(settings.cacheRoot, bounds);
    small.Trim();
    // Three entries of this size fit, with 10 bytes to spare. The most recent are 0, used just
    // now, then 13 and 12 at 87 and 88 hours; a fourth would go over.
    EXPECT_EQ(small.Addresses(), (std::vector<std::string>{at(0), at(12), at(13)}));
}

}  // namespace
