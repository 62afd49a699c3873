// The settings file as an ordinary user meets it: the program runs as
// "nobody" in a child process, over files and folders that root set up with
// their owners and permissions.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AppXmlFileStorage.h"
#include "FormStorage.h"
#include "OtherUser.h"
#include "TempFolder.h"

namespace zv::settings {
namespace {

using test::OtherUser;
using test::ReadBytes;
using test::SettingsFixture;
using test::TempFolder;
using test::WriteBytes;

// A fixed screen setup, passed to both Apply and Store, so the result does not depend on the
// displays of the machine that runs the tests.
const ScreenSetup FullHd{96, {{0, 0, 1920, 1080}}};
// Apply and Store get this same placement, so the one value a run changes on purpose is
// ed_NameSpace.
const WindowPlacement DesignPlacement{0, {-1, -1}, {-1, -1}, {436, 323, 818, 590}};
// Searched for in the raw bytes of the saved file, so its text must stay identical to the literal
// RunProgram assigns to ed_NameSpace.
const std::string NewValue = "<ed_NameSpace_Text>zmienione przez użytkownika</ed_NameSpace_Text>";

// chown takes any number, so these ids need no account on the machine.
constexpr uid_t SomeoneElsesUid = 4242;
constexpr gid_t SomeoneElsesGroup = 4242;
// Travels in the same int as the SaveStatus values, so it must differ from all of them.
constexpr int CouldNotLoad = 100;

// One run of the program as it ends: read, apply, change a text, store,
// write. Returns the write's status, or CouldNotLoad.
int RunProgram(const std::filesystem::path& file, rlim_t fileSizeLimit = RLIM_INFINITY) {
    AppXmlFileStorage storage(file);
    // A missing file still counts as usable here: the test of a new file expects Failed from Save,
    // not CouldNotLoad.
    if (!storage.Load().Usable()) return CouldNotLoad;
    FormState fields;
    FormStorage form(storage, "");
    FormStateControls controls(fields);
    // Fills `fields` from the file first; without this, Store would write the defaults of
    // FormState over the values that were loaded.
    form.Apply(controls, DesignPlacement, FullHd);
    fields.ed_NameSpace = "zmienione przez użytkownika";
    form.Store(controls, DesignPlacement, FullHd);
    if (fileSizeLimit != RLIM_INFINITY) {
        // As a full disk would stop the write.
        std::signal(SIGXFSZ, SIG_IGN);
        // Past RLIMIT_FSIZE the kernel sends SIGXFSZ, which ends the process by default; with the
        // signal ignored, write fails with EFBIG and Save can report it. The limit holds for the
        // rest of the process, so a run with a limit belongs inside RunAs.
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    return static_cast<int>(storage.Save());
}

// Filled by position in StatOf and in the table test, so the order of the fields matters.
struct Stat {
    uid_t uid;
    gid_t gid;
    mode_t mode;
};

// Uses lstat, so a link put in the file's place would show its own data rather than its target's.
// If the call fails, the expectation is recorded and zeros are returned.
Stat StatOf(const std::filesystem::path& file) {
    struct stat st {};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    // st_mode also holds the file type: a regular file with 0644 reads as 0100644, and the mask
    // brings it back to 0644, comparable with what chmod was given.
    return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

// Counts direct entries, hidden ones included, so a temporary file left by a save shows up. The
// `{}` becomes the end iterator.
std::size_t EntriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Each test gets its own instance and so its own `root`. Setting up and checking happen as root in
// the test process; only what is passed to RunAs acts as `user`.
class SettingsOwnership : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so no test goes on without the
        // right to chown.
        if (!test::CanActAsOtherUser()) GTEST_SKIP() << "acting as another user needs root";
        user = OtherUser::Nobody();
        // mkdtemp makes the folder with mode 0700, which would stop the other user from reaching
        // anything below it.
        ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);
        original = ReadBytes(SettingsFixture("polish-utf-8-bom.xml"));
    }

    // The program's folder, root's, with `mode`.
    std::filesystem::path ProgramFolder(mode_t mode) {
        // The folder belongs to root, so the user falls under its last digit: 0755 lets them enter
        // but not create or rename entries, 0777 allows both. chmod sets the mode explicitly
        // because the umask would trim one given at creation.
        const std::filesystem::path folder = root / "program";
        std::filesystem::create_directory(folder);
        EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
        return folder;
    }

    // Writes whatever `original` holds at that moment. The mode is set last because chown may
    // clear set-id bits. A failed ASSERT leaves this helper only, not the test that called it.
    void PlaceFile(const std::filesystem::path& file, uid_t uid, gid_t gid, mode_t mode) {
        WriteBytes(file, original);
        ASSERT_EQ(::chown(file.c_str(), uid, gid), 0);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    }

    TempFolder root;
    OtherUser user;
    // The bytes PlaceFile writes and the tests compare with; a test may replace them before
    // placing its file.
    std::string original;
};

// Serves for the owner and the group separately, so a case can pair the user's uid with a foreign
// group.
enum class Owner { Root, TheUser, SomeoneElse };

uid_t UidOf(Owner owner, const OtherUser& user) {
    switch (owner) {
    case Owner::Root: return 0;
    case Owner::TheUser: return user.uid;
    case Owner::SomeoneElse: return SomeoneElsesUid;
    }
    // Reached only by a value that is none of the enumerators.
    return 0;
}

gid_t GidOf(Owner owner, const OtherUser& user) {
    switch (owner) {
    case Owner::Root: return 0;
    case Owner::TheUser: return user.gid;
    case Owner::SomeoneElse: return SomeoneElsesGroup;
    }
    return 0;
}

// Root builds the folder and file for each case, the user runs the program over them, and root
// then compares content, owner, group, mode and the number of entries with the state before.
TEST_F(SettingsOwnership, FileKeepsItsOwnerGroupAndModeAndIsWrittenOnlyWhenTheUserMayWriteIt) {
    const struct {
        const char* name;
        mode_t folderMode;
        // Together with fileMode this decides access. With the user as owner and group 4242, mode
        // 0664 lets them write as owner, but they could not give a new file that group, so a
        // replacement would lose it.
        Owner owner, group;
        mode_t fileMode;
        SaveStatus expected;
    } cases[] = {
        // The administrator's program folder and a file made writable for
        // users: no file can be put beside it, so it is written in place.
        {"administrator's folder, file writable for users", 0755, Owner::Root, Owner::Root, 0666, SaveStatus::Written},
        {"administrator's folder, the user's own file", 0755, Owner::TheUser, Owner::TheUser, 0600, SaveStatus::Written},
        // The file's own permission decides, whatever the folder allows.
        {"someone else's file the user may not write", 0777, Owner::SomeoneElse, Owner::SomeoneElse, 0644,
         SaveStatus::SkippedReadOnly},
        {"administrator's file the user may not write", 0755, Owner::Root, Owner::Root, 0644,
         SaveStatus::SkippedReadOnly},
        {"the user's own file without write permission", 0777, Owner::TheUser, Owner::TheUser, 0444,
         SaveStatus::SkippedReadOnly},
        // A replacement would belong to the user: the file is written in place.
        {"someone else's file writable for all", 0777, Owner::SomeoneElse, Owner::SomeoneElse, 0666,
         SaveStatus::Written},
        {"the user's file in a group the user is not in", 0777, Owner::TheUser, Owner::SomeoneElse, 0664,
         SaveStatus::Written},
        // A replacement that can keep all three.
        {"the user's own file with its group and mode", 0777, Owner::TheUser, Owner::TheUser, 0640,
         SaveStatus::Written},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = ProgramFolder(c.folderMode);
        const std::filesystem::path file = folder / "ustawienia.xml";
        const Stat before{UidOf(c.owner, user), GidOf(c.group, user), c.fileMode};
        PlaceFile(file, before.uid, before.gid, before.mode);

        EXPECT_EQ(test::RunAs(user, [&] { return RunProgram(file); }), static_cast<int>(c.expected));

        const std::string after = ReadBytes(file);
        if (c.expected == SaveStatus::Written) {
            EXPECT_NE(after.find(NewValue), std::string::npos);
        } else {
            // The comparison covers the whole file, so even a rewrite with equal values but
            // another layout would fail.
            EXPECT_EQ(after, original);
        }
        const Stat now = StatOf(file);
        EXPECT_EQ(now.uid, before.uid);
        EXPECT_EQ(now.gid, before.gid);
        EXPECT_EQ(now.mode, before.mode);
        EXPECT_EQ(EntriesIn(folder), 1u);  // no leftovers beside it
        // The next case uses the same path and expects to find exactly one entry there.
        std::filesystem::remove_all(folder);
    }
}

TEST_F(SettingsOwnership, FileTheUserMayNotReadStopsTheStartWithAPolishReasonAndIsLeftAlone) {
    const std::filesystem::path folder = ProgramFolder(0777);
    const std::filesystem::path file = folder / "ustawienia.xml";
    PlaceFile(file, 0, 0, 0600);

    // The child reports by number, since a failed expectation there would not reach this process:
    // 1 to 4 name the check that failed, 0 means all passed.
    const int status = test::RunAs(user, [&] {
        AppXmlFileStorage storage(file);
        const LoadResult result = storage.Load();
        if (result.Status != LoadStatus::Unreadable) return 1;
        if (result.Reason != "brak uprawnień do odczytu pliku") return 2;
        if (LoadFailureText(file, result).find(file.string()) == std::string::npos) return 3;
        // Save after a failed Load has to refuse, or it would replace settings that were never
        // read.
        return storage.Save() == SaveStatus::SkippedBroken ? 0 : 4;
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(file), original);
    EXPECT_EQ(StatOf(file).mode, 0600u);
}

TEST_F(SettingsOwnership, WriteInPlaceThatFailsKeepsTheOldContentWhole) {
    const std::filesystem::path folder = ProgramFolder(0755);
    const std::filesystem::path file = folder / "ustawienia.xml";
    PlaceFile(file, 0, 0, 0666);

    // The folder's 0755 rules out a replacement beside the file. The limit leaves room for the old
    // bytes plus ten, too little for the new content but enough to put the old one back.
    const int status = test::RunAs(user, [&] { return RunProgram(file, original.size() + 10); });

    EXPECT_EQ(status, static_cast<int>(SaveStatus::Failed));
    EXPECT_EQ(ReadBytes(file), original);
}

TEST_F(SettingsOwnership, NewFileInAFolderTheUserMayNotWriteIsLostQuietly) {
    const std::filesystem::path folder = ProgramFolder(0755);
    EXPECT_EQ(test::RunAs(user, [&] { return RunProgram(folder / "ustawienia.xml"); }),
              static_cast<int>(SaveStatus::Failed));
    // Zero entries also rules out a temporary file left behind by the failed save.
    EXPECT_EQ(EntriesIn(folder), 0u);
}

// What the file holds survives a run of another user that rewrites it in
// place: its encoding, its markup and character references, a long value.
TEST_F(SettingsOwnership, ContentSurvivesARewriteInPlaceByAnotherUser) {
    const struct {
        const char* fixture;
        const char* kept;  // bytes the rewritten file still holds
    } cases[] = {
        {"cyrillic-windows-1251.xml", "encoding=\"windows-1251\""},
        {"markup-and-character-references.xml", "<!-- przestrzeń nazw -->\r\n"},
    };
    // Plain x needs no escaping and is the same single byte in windows-1251 and UTF-8, so the
    // length holds in both fixtures.
    const std::string longValue = std::string(40000, 'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::filesystem::path folder = ProgramFolder(0755);
        const std::filesystem::path file = folder / "ustawienia.xml";
        original = ReadBytes(SettingsFixture(c.fixture));
        PlaceFile(file, 0, 0, 0666);
        // Runs as root before and after the user's run, so both states are read by the same code
        // and can be compared as decoded values.
        const auto readFile = [&](FormState& fields) {
            AppXmlFileStorage storage(file);
            if (!storage.Load().Usable()) return false;
            FormStorage form(storage, "");
            FormStateControls controls(fields);
            form.Apply(controls, DesignPlacement, FullHd);
            return true;
        };
        FormState expected;
        ASSERT_TRUE(readFile(expected));

        const int status = test::RunAs(user, [&] {
            AppXmlFileStorage storage(file);
            if (!storage.Load().Usable()) return CouldNotLoad;
            FormState fields;
            FormStorage form(storage, "");
            FormStateControls controls(fields);
            form.Apply(controls, DesignPlacement, FullHd);
            fields.ed_NameSpace = longValue;
            form.Store(controls, DesignPlacement, FullHd);
            return static_cast<int>(storage.Save());
        });
        EXPECT_EQ(status, static_cast<int>(SaveStatus::Written));

        FormState after;
        ASSERT_TRUE(readFile(after));
        // The user's run did not touch this field, so it must come back equal after being decoded,
        // encoded and decoded again.
        EXPECT_EQ(after.JvFilenameEdit_XML, expected.JvFilenameEdit_XML);
        EXPECT_EQ(after.ed_NameSpace, longValue);
        // Looks at raw bytes, because a changed encoding or a dropped comment would not show in
        // the decoded fields.
        EXPECT_NE(ReadBytes(file).find(c.kept), std::string::npos);
        EXPECT_EQ(StatOf(file).uid, 0u);
        std::filesystem::remove_all(folder);
    }
}

// A symbolic link, dangling or not, stays a link; the file it points to is
// written, and made when it is missing.
TEST_F(SettingsOwnership, LinkStaysALinkAndItsTargetIsWritten) {
    const struct {
        const char* name;
        const char* target;  // relative to the program's folder
        bool targetExists;
    } cases[] = {
        {"link to a file", "dane/ustawienia.xml", true},
        {"dangling link", "dane/ustawienia.xml", false},
        {"dangling link into a missing folder", "nowe/ustawienia.xml", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = ProgramFolder(0777);
        std::filesystem::create_directory(folder / "dane");
        // Set explicitly, because the umask could otherwise keep the user from creating the target
        // here.
        ASSERT_EQ(::chmod((folder / "dane").c_str(), 0777), 0);
        const std::filesystem::path target = folder / c.target;
        if (c.targetExists) PlaceFile(target, user.uid, user.gid, 0644);
        // The link stores the relative text as given, and it resolves against the link's own
        // folder. In the last case "nowe" does not exist, so the save has to make the folder as
        // well as the file.
        std::filesystem::create_symlink(c.target, folder / "ustawienia.xml");

        EXPECT_EQ(test::RunAs(user, [&] { return RunProgram(folder / "ustawienia.xml"); }),
                  static_cast<int>(SaveStatus::Written));

        EXPECT_TRUE(std::filesystem::is_symlink(folder / "ustawienia.xml"));
        // Reads the link's stored text without following it, so a link rewritten to an absolute
        // path would fail here.
        EXPECT_EQ(std::filesystem::read_symlink(folder / "ustawienia.xml"), c.target);
        EXPECT_TRUE(std::filesystem::is_regular_file(target));
        EXPECT_NE(ReadBytes(target).find(NewValue), std::string::npos);
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
}  // namespace zv::settings
