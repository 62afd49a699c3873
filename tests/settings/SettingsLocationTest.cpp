// Where the settings file lives: beside the program when it is there or can
// be made there, else in the user's own settings folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "AppXmlFileStorage.h"
#include "FormStorage.h"
#include "OtherUser.h"
#include "SettingsLocation.h"
#include "TempFolder.h"

namespace zv::settings {
namespace {

using test::OtherUser;
using test::ReadBytes;
using test::SettingsFixture;
using test::TempFolder;
using test::WriteBytes;

// Apply and Store need a screen and a placement; no test here looks at what they keep about the
// window.
const ScreenSetup FullHd{96, {{0, 0, 1920, 1080}}};
const WindowPlacement DesignPlacement{0, {-1, -1}, {-1, -1}, {436, 323, 818, 590}};

TEST(SettingsLocation, BesideTheProgramWhenThereOrPossibleElseInTheUsersFolder) {
    enum class Beside { Nothing, File, DanglingLink };
    // The probe's answer decides only when nothing lies beside the program and a user folder is
    // known. A file or link already there wins over a "no", and without a user folder the place
    // beside the program is all that is left.
    const struct {
        const char* name;
        Beside beside;
        bool folderTakesNewFile;
        bool userFolderKnown;
        bool expectBeside;
    } cases[] = {
        {"a copy unpacked into the user's folder", Beside::Nothing, true, true, true},
        {"installed: the administrator's folder", Beside::Nothing, false, true, false},
        {"a file placed beside an installed copy", Beside::File, false, true, true},
        {"a link placed beside an installed copy", Beside::DanglingLink, false, true, true},
        {"no home folder known", Beside::Nothing, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder program;
        // Just a path: the folder is never created, so the choice cannot depend on its being
        // there.
        const std::filesystem::path user = program / "home-config";
        if (c.beside == Beside::File) WriteBytes(program / "ustawienia.xml", "<Configuration/>");
        // The target does not exist, so a check that follows links would find nothing; the link
        // itself has to count.
        if (c.beside == Beside::DanglingLink) std::filesystem::create_symlink("nowhere.xml", program / "ustawienia.xml");
        std::filesystem::path asked;
        const SettingsLocation location = ChooseSettingsLocation(
            program.Path(), c.userFolderKnown ? user : std::filesystem::path(), [&](const std::filesystem::path& f) {
                asked = f;
                return c.folderTakesNewFile;
            });
        if (c.expectBeside) {
            EXPECT_EQ(location.File, program / "ustawienia.xml");
            // When the file belongs beside the program, the user's folder is handed on as the
            // spare one, or an empty path when it is unknown.
            EXPECT_EQ(location.SpareFolder, c.userFolderKnown ? user : std::filesystem::path());
        } else {
            // Checked in this branch alone, because the probe's answer makes no difference where a
            // file or link already exists.
            EXPECT_EQ(asked, program.Path());
            EXPECT_EQ(location.File, user / "ustawienia.xml");
            EXPECT_TRUE(location.SpareFolder.empty());
        }
    }
}

// Sets an environment variable for the scope, or unsets it for nullptr.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        // The old value is copied first, since setenv and unsetenv may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value != nullptr) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // The pointer is kept, not the text, so the name has to outlive this object, as a literal
    // does.
    const char* name_;
    std::string old_;
    // Tells a variable set to an empty text from one that was not set; the destructor must unset
    // the latter.
    bool had_ = false;
};

TEST(SettingsLocation, UsersFolderFollowsXdgConfigHomeElseHome) {
    const struct {
        const char* xdg;
        const char* expected;
    } cases[] = {{"/srv/konfig", "/srv/konfig/zvsondrex"},
                 {"relative/is/ignored", "/home/ksiegowa/.config/zvsondrex"},
                 {"", "/home/ksiegowa/.config/zvsondrex"},
                 {nullptr, "/home/ksiegowa/.config/zvsondrex"}};
    // Relative, empty and unset XDG_CONFIG_HOME all fall back on HOME, so it is fixed for the
    // whole loop.
    ScopedVariable home("HOME", "/home/ksiegowa");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg != nullptr ? c.xdg : "(unset)");
        ScopedVariable xdg("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(UserSettingsFolder(), c.expected);
    }
}

// An ordinary user ("nobody") runs a copy installed in a folder of root's.
class InstalledCopy : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (!test::CanActAsOtherUser()) GTEST_SKIP() << "acting as another user needs root";
        user = OtherUser::Nobody();
        // The other user has to pass through this folder to reach the two inside. An explicit
        // chmod is not narrowed by the umask.
        ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);
        std::filesystem::create_directory(program);
        // Owned by root with 0755, the folder lets the user enter and read but not create files.
        ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
        std::filesystem::create_directory(home);
        ASSERT_EQ(::chown(home.c_str(), user.uid, user.gid), 0);
    }

    // One run as the user: find the file, read it, apply, set the
    // namespace (unless null), store, write. Returns 0 when the namespace
    // read was `expectRead`, 1 otherwise, 2 when the file was unusable.
    int RunAsUser(const char* expectRead, const char* setNameSpace) {
        // Runs in a forked child, so the change of user and environment ends with it. Nothing but
        // the exit code comes back, which is why the outcome is packed into 0, 1 or 2.
        return test::RunAs(user, [&] {
            ::setenv("HOME", home.c_str(), 1);
            ::unsetenv("XDG_CONFIG_HOME");
            const SettingsLocation location = ChooseSettingsLocation(program, UserSettingsFolder());
            AppXmlFileStorage storage(location.File, location.SpareFolder);
            if (!storage.Load().Usable()) return 2;
            FormState fields;
            FormStorage form(storage, "");
            FormStateControls controls(fields);
            form.Apply(controls, DesignPlacement, FullHd);
            // Compared before the new value goes in, so it tells what this run read from the file.
            const bool asExpected = fields.ed_NameSpace == expectRead;
            if (setNameSpace != nullptr) fields.ed_NameSpace = setNameSpace;
            form.Store(controls, DesignPlacement, FullHd);
            storage.Save();
            return asExpected ? 0 : 1;
        });
    }

    // Has to be declared before program and home: members are initialised in order of declaration,
    // and both paths are built from it.
    TempFolder root;
    OtherUser user;
    std::filesystem::path program = root / "usr-local-bin";
    std::filesystem::path home = root / "home";
};

TEST_F(InstalledCopy, RemembersItsSettingsInTheUsersOwnFolder) {
    // Asked as the other user, since root could write to both folders. The two results are turned
    // round so that 0 is the expected answer in each line.
    EXPECT_EQ(test::RunAs(user, [&] { return FolderTakesNewFile(program) ? 1 : 0; }), 0);
    EXPECT_EQ(test::RunAs(user, [&] { return FolderTakesNewFile(home) ? 0 : 1; }), 0);

    EXPECT_EQ(RunAsUser("", "zapamiętane"), 0);
    // Each run is a process of its own, so the text can reach this one only through the file.
    EXPECT_EQ(RunAsUser("zapamiętane", nullptr), 0);

    EXPECT_TRUE(std::filesystem::is_empty(program));
    EXPECT_NE(ReadBytes(home / ".config" / "zvsondrex" / "ustawienia.xml").find("zapamiętane"), std::string::npos);
}

// The administrator's own file beside the program fixes the settings for
// everyone: applied at every start, never written, the user's folder unused.
TEST_F(InstalledCopy, FileBesideItThatTheUserMayNotWriteIsAppliedAndNeverWritten) {
    const std::string original = ReadBytes(SettingsFixture("polish-utf-8-bom.xml"));
    WriteBytes(program / "ustawienia.xml", original);
    ASSERT_EQ(::chmod((program / "ustawienia.xml").c_str(), 0644), 0);

    EXPECT_EQ(RunAsUser("http://crd.gov.pl/wzor/<ŁÓDŹ> \"x\" 'y'", "zmienione"), 0);
    // Reads the original text again, although the run before tried to store "zmienione".
    EXPECT_EQ(RunAsUser("http://crd.gov.pl/wzor/<ŁÓDŹ> \"x\" 'y'", nullptr), 0);

    EXPECT_EQ(ReadBytes(program / "ustawienia.xml"), original);
    // The save that was refused must not turn to the spare folder either: not even .config is
    // made.
    EXPECT_TRUE(std::filesystem::is_empty(home));
}

}  // namespace
}  // namespace zv::settings
