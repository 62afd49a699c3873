/*
 * Pins four small rules for texts and paths: when a message gains a full stop, how placeholders
 * are filled, when a path gains a delimiter, and which file a pasted text opens. The first two
 * work on text alone; the path rules depend on what exists on disk, so their tests use a scratch
 * folder holding one file and one subfolder. FileNameOf leaves quotes in place, while PathToOpen
 * drops them if that leads to an existing file or a web address.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ErrorText.h"
#include "FileNameRule.h"
#include "Format.h"
#include "PathToOpen.h"

namespace fs = std::filesystem;

namespace zv {
namespace {

// The last character decides, by its place in the character table relative to the full stop. In
// UTF-8 "ą" ends in the byte 0x85, which counts as above only when bytes are compared as unsigned.
TEST(FullStopRule, AppendsOnlyAfterCharactersAboveTheFullStop) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Brak pliku", "Brak pliku."},
        {"Koniec.", "Koniec."},
        {"Uwaga!", "Uwaga!"},
        {"lista,", "lista,"},
        {"spacja ", "spacja "},
        {"wiersz\r\n", "wiersz\r\n"},
        {"kod 404", "kod 404."},    // "4" is above "."
        {"ścieżka ą", "ścieżka ą."},  // letters with diacritics too
        {"a/", "a/."},               // "/" is the character after "."
        {"a-", "a-"},                // "-" is the one before it
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WithFullStop(c.text), c.shown);
    }
}

TEST(Format, FillsTextsAndSignedIntegersInOrder) {
    EXPECT_EQ(Format("Budowa pliku %s zgodna ze schemą XSD", {std::string("a.xml")}),
              "Budowa pliku a.xml zgodna ze schemą XSD");
    EXPECT_EQ(Format("%s\rLine: %d, LinePos: %d", {std::string("x"), std::int64_t{-3}, std::int64_t{7}}),
              "x\rLine: -3, LinePos: 7");
    // The doubled sign gives one "%" and uses up no argument, so "ok" still reaches the
    // placeholder after it.
    EXPECT_EQ(Format("100%% %s", {std::string("ok")}), "100% ok");
    // A placeholder left without an argument becomes empty text rather than an error.
    EXPECT_EQ(Format("%s and %s", {std::string("only")}), "only and ");
}

class FileNameRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the folder's name, so the tests of this fixture do
        // not work in one another's folder.
        root = std::filesystem::temp_directory_path() /
               ("zv-filename-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Creates the root along with the subfolder, and so has to come before the file is
        // written.
        std::filesystem::create_directories(root / "folder");
        std::ofstream(root / "file.xml") << "<a/>";
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::filesystem::path root;
};

TEST_F(FileNameRuleTest, OnlyAnExistingDirectoryGainsADelimiter) {
    const std::string file = (root / "file.xml").string();
    const std::string folder = (root / "folder").string();
    // Deliberately not created: a path that names nothing must come back unchanged.
    const std::string missing = (root / "missing.xml").string();
    EXPECT_EQ(FileNameOf(file), file);
    EXPECT_EQ(FileNameOf(folder), folder + PathDelimiter);
    // A delimiter that is already there is not doubled.
    EXPECT_EQ(FileNameOf(folder + PathDelimiter), folder + PathDelimiter);
    EXPECT_EQ(FileNameOf(missing), missing);
    EXPECT_EQ(FileNameOf(""), "");
    EXPECT_EQ(FileNameOf("\"" + file + "\""), "\"" + file + "\"");  // no quotes removed
    EXPECT_EQ(FileNameOf("http://example.invalid/schemat.xsd"), "http://example.invalid/schemat.xsd");
}

// Windows' "Copy as path" quotes the path, a paste may bring a blank, a
// browser gives a file: address; the file is opened all the same, while
// the field keeps its text.
TEST_F(FileNameRuleTest, PastedPathOpensTheFileItNames) {
    // A blank and a letter outside ASCII in the name make the address below depend on percent
    // decoding.
    std::ofstream(root / fs::u8path("z spacj\u0105.xml")) << "<a/>";
    const std::string file = (root / "file.xml").u8string();
    const std::string spaced = (root / fs::u8path("z spacj\u0105.xml")).u8string();
    const std::string missing = (root / "missing.xml").u8string();
    // A browser's address of a path: "file:///C:/..." on Windows.
    const auto address = [](const std::string& scheme, const std::string& path) {
#ifdef _WIN32
        std::string slashed = path;
        for (char& c : slashed)
            if (c == '\\') c = '/';
        return scheme + "/" + slashed;
#else
        return scheme + path;
#endif
    };
    // "%20" is the blank, and "%C4%85" the two UTF-8 bytes of "ą".
    const std::string spacedAddress = address("file://", (root / "z%20spacj%C4%85.xml").u8string());
    // Quotes go when the text inside names an existing file. The quoted web address loses its
    // quotes and the blank without any file to find, while the quoted missing path keeps them.
    const struct {
        std::string text, opened;
    } cases[] = {
        {file, file},
        {"\"" + file + "\"", file},
#ifndef _WIN32
        // (Windows itself drops a name's trailing blanks: the text opens as it is.)
        {file + " ", file},
#endif
        {"  \"" + file + "\" ", file},
        {address("file://", file), file},
        {address("FILE://localhost", file), file},
        {spacedAddress, spaced},
        {"\"" + missing + "\"", "\"" + missing + "\""},  // names nothing either way: left as typed
        {"\"http://example.invalid/schemat.xsd \"", "http://example.invalid/schemat.xsd"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PathToOpen(c.text), c.opened);
    }
}

TEST_F(FileNameRuleTest, RelativeTextIsTestedAgainstTheWorkingFolder) {
    // The working folder belongs to the whole process. It has to be put back before TearDown
    // removes the scratch folder, and the checks in between are EXPECT so that a failure still
    // reaches that step.
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(root);
    EXPECT_EQ(FileNameOf("folder"), std::string("folder") + PathDelimiter);
    EXPECT_EQ(FileNameOf("file.xml"), "file.xml");
    std::filesystem::current_path(saved);
}

}  // namespace
}  // namespace zv
