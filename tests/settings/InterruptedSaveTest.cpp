// A save that a crash or kill stops between any two of its steps must leave
// a settings file the next start reads whole, and nothing that piles up.
// Each run here is a child process that the save-step hook ends at a chosen
// step, the way a kill would; the parent then starts as the next run does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AppXmlFileStorage.h"
#include "FormStorage.h"
#include "OtherUser.h"
#include "SaveSteps.h"
#include "TempFolder.h"

namespace zv::settings {
namespace {

using test::OtherUser;
using test::ReadBytes;
using test::SettingsFixture;
using test::TempFolder;
using test::WriteBytes;

const ScreenSetup FullHd{96, {{0, 0, 1920, 1080}}};
const WindowPlacement DesignPlacement{0, {-1, -1}, {-1, -1}, {436, 323, 818, 590}};
const char* const SpareCopyName = ".ustawienia.xml.kopia";
constexpr int Stopped = 42;

SaveStep g_stopAt = SaveStep::TemporaryWritten;

void StopHere(SaveStep step) {
    if (step == g_stopAt) ::_exit(Stopped);
}

// One run that sets the namespace text and saves; with `stopAt`, the save
// is stopped right after that step. Returns the save's status, Stopped, or
// 100 when the file could not be read.
int RunOnce(const std::filesystem::path& file, const std::filesystem::path& spare, const std::string& nameSpace,
        const SaveStep* stopAt = nullptr) {
    AppXmlFileStorage storage(file, spare);
    if (!storage.Load().Usable()) return 100;
    FormState fields;
    FormStorage form(storage, "");
    FormStateControls controls(fields);
    form.Apply(controls, DesignPlacement, FullHd);
    fields.ed_NameSpace = nameSpace;
    form.Store(controls, DesignPlacement, FullHd);
    if (stopAt != nullptr) {
        g_stopAt = *stopAt;
        SetSaveStepHook(&StopHere);
    }
    return static_cast<int>(storage.Save());
}

// The next start: the file must be usable; returns the namespace it gives.
std::string NextStart(const std::filesystem::path& file, const std::filesystem::path& spare) {
    AppXmlFileStorage storage(file, spare);
    const LoadResult loaded = storage.Load();
    EXPECT_TRUE(loaded.Usable()) << LoadFailureText(file, loaded);
    FormState fields;
    FormStorage form(storage, "");
    FormStateControls controls(fields);
    form.Apply(controls, DesignPlacement, FullHd);
    return fields.ed_NameSpace;
}

int InChild(const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(work() & 0xFF);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::size_t EntriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// The administrator's program folder with a settings file made writable for
// users: an ordinary user can only rewrite the file in place, and keeps the
// spare copy in a folder of the user's own.
TEST(InterruptedSave, RewriteInPlaceStoppedAfterAnyStepLeavesAFileTheNextStartReads) {
    if (!test::CanActAsOtherUser()) GTEST_SKIP() << "acting as another user needs root";
    const OtherUser user = OtherUser::Nobody();
    const std::string shortText = "krótki";
    const std::string longText = std::string(5000, 'x');
    const struct {
        const char* name;
        std::string before, after;
    } cases[] = {{"the file grows", shortText, longText}, {"the file shrinks", longText, shortText}};
    const SaveStep steps[] = {SaveStep::SpareCopyWritten, SaveStep::Extended, SaveStep::ContentWritten,
                              SaveStep::Truncated};
    for (const auto& c : cases) {
        for (const SaveStep step : steps) {
            SCOPED_TRACE(std::string(c.name) + ", stopped after step " + std::to_string(static_cast<int>(step)));
            TempFolder root;
            ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);
            const std::filesystem::path program = root / "program";
            const std::filesystem::path spare = root / "user-config";
            std::filesystem::create_directory(program);
            std::filesystem::create_directory(spare);
            ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
            ASSERT_EQ(::chown(spare.c_str(), user.uid, user.gid), 0);
            const std::filesystem::path file = program / "ustawienia.xml";
            WriteBytes(file, ReadBytes(SettingsFixture("polish-utf-8-bom.xml")));
            ASSERT_EQ(RunOnce(file, spare, c.before), static_cast<int>(SaveStatus::Written));
            ASSERT_EQ(::chmod(file.c_str(), 0666), 0);

            const int status = test::RunAs(user, [&] { return RunOnce(file, spare, c.after, &step); });
            ASSERT_TRUE(status == Stopped || status == static_cast<int>(SaveStatus::Written)) << status;

            const std::string found = NextStart(file, spare);
            EXPECT_TRUE(found == c.before || found == c.after) << found.substr(0, 40);
            if (step == SaveStep::ContentWritten || step == SaveStep::Truncated) {
                EXPECT_EQ(found, c.after);
            }
            // The following run finishes, and leaves no spare copy behind.
            EXPECT_EQ(test::RunAs(user, [&] { return RunOnce(file, spare, "dalej"); }),
                      static_cast<int>(SaveStatus::Written));
            EXPECT_EQ(NextStart(file, spare), "dalej");
            EXPECT_EQ(EntriesIn(spare), 0u);
            EXPECT_EQ(EntriesIn(program), 1u);
        }
    }
}

// A crash inside the one write over the old content (or a power cut while
// its pages go to disk) leaves a mix of new and old; the spare copy written
// before it holds the whole new content.
TEST(InterruptedSave, TornFileIsReadFromTheSpareCopyAndMendedByTheNextSave) {
    TempFolder folder;
    TempFolder spare;
    const std::filesystem::path file = folder / "ustawienia.xml";
    WriteBytes(file, ReadBytes(SettingsFixture("polish-utf-8-bom.xml")));
    ASSERT_EQ(RunOnce(file, spare.Path(), "stary"), static_cast<int>(SaveStatus::Written));
    const std::string old = ReadBytes(file);
    ASSERT_EQ(RunOnce(file, spare.Path(), std::string(300, 'n')), static_cast<int>(SaveStatus::Written));
    const std::string fresh = ReadBytes(file);
    const std::string torn = fresh.substr(0, 400) + old.substr(400);

    for (const std::filesystem::path& copyFolder : {folder.Path(), spare.Path()}) {
        SCOPED_TRACE(copyFolder == folder.Path() ? "copy beside the file" : "copy in the spare folder");
        WriteBytes(file, torn);
        WriteBytes(copyFolder / SpareCopyName, fresh);

        AppXmlFileStorage storage(file, spare.Path());
        const LoadResult loaded = storage.Load();
        ASSERT_TRUE(loaded.Usable());
        EXPECT_TRUE(loaded.FromSpareCopy);
        EXPECT_EQ(NextStart(file, spare.Path()), std::string(300, 'n'));

        EXPECT_EQ(storage.Save(), SaveStatus::Written);
        EXPECT_EQ(ReadBytes(file), fresh);
        EXPECT_FALSE(std::filesystem::exists(copyFolder / SpareCopyName));
    }

    // Without a copy a torn file still stops the start and stays as it is.
    WriteBytes(file, torn);
    AppXmlFileStorage storage(file, spare.Path());
    EXPECT_EQ(storage.Load().Status, LoadStatus::Unparsable);
    EXPECT_EQ(storage.Save(), SaveStatus::SkippedBroken);
    EXPECT_EQ(ReadBytes(file), torn);
}

// The end of a file that a crash cut short in the file system, or that an
// earlier version grew before writing, reads as NUL bytes.
TEST(InterruptedSave, NulBytesAfterTheContentAreNoContent) {
    const struct {
        const char* fixture;
        const char* nameSpace;  // what the file holds
    } cases[] = {{"polish-utf-8-bom.xml", "http://crd.gov.pl/wzor/<ŁÓDŹ> \"x\" 'y'"},
                 {"polish-utf-16.xml", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        TempFolder folder;
        const std::filesystem::path file = folder / "ustawienia.xml";
        const std::string whole = ReadBytes(SettingsFixture(c.fixture));
        WriteBytes(file, whole);
        const std::string expected = NextStart(file, {});
        if (c.nameSpace != nullptr) {
            EXPECT_EQ(expected, c.nameSpace);
        }
        for (std::size_t nuls : {1u, 2u, 3u, 4096u}) {
            WriteBytes(file, whole + std::string(nuls, '\0'));
            EXPECT_EQ(NextStart(file, {}), expected) << nuls << " NUL bytes";
        }
    }
    TempFolder folder;
    WriteBytes(folder / "ustawienia.xml", std::string(512, '\0'));
    EXPECT_EQ(NextStart(folder / "ustawienia.xml", {}), "");
}

// A kill between writing the replacement and renaming it leaves the
// temporary file; the next save removes it, but not one young enough to be
// another copy's of the program still writing.
TEST(InterruptedSave, ReplacementStoppedBeforeItsRenameLeavesATemporaryTheNextSaveRemoves) {
    TempFolder folder;
    const std::filesystem::path file = folder / "ustawienia.xml";
    WriteBytes(file, ReadBytes(SettingsFixture("polish-utf-8-bom.xml")));
    const std::string original = ReadBytes(file);
    const SaveStep step = SaveStep::TemporaryWritten;
    for (int kill = 0; kill < 3; ++kill)
        ASSERT_EQ(InChild([&] { return RunOnce(file, {}, "nowy", &step); }), Stopped);
    EXPECT_EQ(ReadBytes(file), original);
    ASSERT_EQ(EntriesIn(folder.Path()), 4u);
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        if (entry.path() != file)
            std::filesystem::last_write_time(entry.path(),
                                             std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    const std::filesystem::path young = folder / ".ustawienia.xml.AbC123";
    WriteBytes(young, "in progress");
    const std::filesystem::path unrelated = folder / ".ustawienia.xml.kopia2";
    WriteBytes(unrelated, "keep");

    EXPECT_EQ(RunOnce(file, {}, "nowy"), static_cast<int>(SaveStatus::Written));

    EXPECT_EQ(NextStart(file, {}), "nowy");
    EXPECT_EQ(EntriesIn(folder.Path()), 3u);
    EXPECT_TRUE(std::filesystem::exists(young));
    EXPECT_TRUE(std::filesystem::exists(unrelated));
}

}  // namespace
}  // namespace zv::settings
