// Where the program looks for its resource file and keeps its settings.

#include "core/program_files.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

using namespace korvalix;

// The existence check is injected as a lambda over a set of strings, so no file system is touched
// and each candidate must match character for character. With the folder "/opt/k/bin/", the beside
// path gets no doubled slash, and the installed path keeps the unresolved "bin/../share/korvalix"
// form.
TEST(ResourceFile, BesideTheProgramFirstThenTheInstalledDataFolder)
{
    const std::string file = "KorvalixV59.uir";
    struct Case {
        std::set<std::string> present;
        std::string expected;
    };
    const std::string beside = "/opt/k/bin/KorvalixV59.uir";
    const std::string installed = "/opt/k/bin/../share/korvalix/KorvalixV59.uir";
    const Case cases[] = {
        {{beside, installed}, beside},  // a build tree wins over an installed copy
        {{installed}, installed},
        {{}, beside},  // the error names the build-tree place
    };
    for (const Case& c : cases) {
        const auto exists = [&](const std::string& p) { return c.present.count(p) != 0; };
        EXPECT_EQ(FindResourceFile("/opt/k/bin/", file, exists), c.expected);
    }
}

// This uses the overload without a check, so the real file system decides. The result still holds
// "bin/../share", which is why it is compared with equivalent, which resolves both paths, rather
// than compared as a string.
TEST(ResourceFile, FoundInARealInstalledLayout)
{
    test::ScratchFolder prefix;
    std::filesystem::create_directories(prefix.path() / "bin");
    std::filesystem::create_directories(prefix.path() / "share/korvalix");
    // The stream is a temporary, so the file is closed and on disk before the search runs.
    std::ofstream(prefix.path() / "share/korvalix/KorvalixV59.uir") << "<ui/>";
    const std::string found = FindResourceFile((prefix.path() / "bin").string(), "KorvalixV59.uir");
    EXPECT_TRUE(std::filesystem::equivalent(found, prefix.path() / "share/korvalix/KorvalixV59.uir")) << found;
}

// The cases pin these rules. An uninstalled program in a writable folder keeps everything beside
// itself. Otherwise settings go to the XDG config folder and the journal to the XDG data folder,
// each with "korvalix" added, and files go to home. An XDG folder that is empty or relative is
// replaced by home/.config or home/.local/share. Without home, the file folder is the program
// folder. With neither home nor both XDG folders, everything falls back beside the program, even
// when installed.
TEST(SettingsPlaces, BesideAProgramRunFromItsBuildFolderOtherwiseTheUsersFolders)
{
    const auto writable = [](const std::string&) { return true; };
    const auto readOnly = [](const std::string&) { return false; };
    struct Case {
        const char* what;
        UserFolders user;
        bool installed;
        bool programWritable;
        ProgramPlaces expected;
    };
    // Every folder is the program folder with its trailing slash dropped, as it is passed to
    // ChooseProgramPlaces below.
    const ProgramPlaces beside{"/opt/k/bin", "/opt/k/bin", "/opt/k/bin", true};
    const Case cases[] = {
        {"build folder, writable", {"/x/cfg", "/x/data", "/home/t"}, false, true, beside},
        {"build folder, read-only",
         {"/x/cfg/", "/x/data/", "/home/t"},
         false,
         false,
         {"/x/cfg/korvalix", "/x/data/korvalix", "/home/t", false}},
        // Root may write /usr/bin: an installed program still keeps nothing there.
        {"installed, writable bindir",
         {"", "", "/root"},
         true,
         true,
         {"/root/.config/korvalix", "/root/.local/share/korvalix", "/root", false}},
        {"installed, XDG set",
         {"/x/cfg", "/x/data", "/home/t"},
         true,
         false,
         {"/x/cfg/korvalix", "/x/data/korvalix", "/home/t", false}},
        {"XDG relative",
         {"cfg", "data", "/home/t"},
         true,
         false,
         {"/home/t/.config/korvalix", "/home/t/.local/share/korvalix", "/home/t", false}},
        {"XDG set, no home",
         {"/x/cfg", "/x/data", ""},
         true,
         false,
         {"/x/cfg/korvalix", "/x/data/korvalix", "/opt/k/bin", false}},
        {"no home either", {"", "", ""}, true, true, beside},
        {"only one XDG folder and no home", {"/x/cfg", "", ""}, true, true, beside},
    };
    for (const Case& c : cases) {
        const ProgramPlaces got = ChooseProgramPlaces("/opt/k/bin/", c.installed, c.user,
                                                      c.programWritable ? PathCheck(writable) : PathCheck(readOnly));
        EXPECT_EQ(got.settingsFolder, c.expected.settingsFolder) << c.what;
        EXPECT_EQ(got.journalFolder, c.expected.journalFolder) << c.what;
        EXPECT_EQ(got.fileFolder, c.expected.fileFolder) << c.what;
        EXPECT_EQ(got.besideProgram, c.expected.besideProgram) << c.what;
    }
    // settingsFile and journalFile join the fixed names PanelSettings.cfg and journal.jsonl to the
    // settings and journal folders.
    const ProgramPlaces installed = ChooseProgramPlaces("/usr/bin", true, {"", "", "/root"}, writable);
    EXPECT_EQ(installed.settingsFile(), "/root/.config/korvalix/PanelSettings.cfg");
    EXPECT_EQ(installed.journalFile(), "/root/.local/share/korvalix/journal.jsonl");
}

// A copy counts as installed only when ../share/korvalix holds the resource file and the bin
// folder itself does not.
TEST(SettingsPlaces, InstalledIsTheProgramWhosePanelsAreUnderShare)
{
    test::ScratchFolder prefix;
    std::filesystem::create_directories(prefix.path() / "bin");
    const std::string bin = (prefix.path() / "bin").string();
    const auto isFile = [](const std::string& p) { return std::filesystem::is_regular_file(p); };
    EXPECT_FALSE(IsInstalledProgram(bin, isFile));  // panels nowhere: a lone copy
    std::filesystem::create_directories(prefix.path() / "share/korvalix");
    std::ofstream(prefix.path() / "share/korvalix" / kResourceFile) << "<ui/>";
    EXPECT_TRUE(IsInstalledProgram(bin, isFile));
    std::ofstream(prefix.path() / "bin" / kResourceFile) << "<ui/>";
    EXPECT_FALSE(IsInstalledProgram(bin, isFile));  // a build tree wins

    // The real checks, for the user running the test (root in the test run).
    std::filesystem::remove(prefix.path() / "bin" / kResourceFile);
    ::setenv("XDG_CONFIG_HOME", (prefix.path() / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (prefix.path() / "data").c_str(), 1);
    // ProgramPlacesOf takes the XDG folders from the environment, so both variables are set only
    // around this call. The config and data folders need not exist, as the expected paths show.
    const ProgramPlaces places = ProgramPlacesOf(bin);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_FALSE(places.besideProgram);
    EXPECT_EQ(places.settingsFolder, (prefix.path() / "config/korvalix").string());
    EXPECT_EQ(places.journalFolder, (prefix.path() / "data/korvalix").string());
}

TEST(SettingsPlaces, RealChecksOnAFolderNobodyCanWrite)
{
    // A path under a regular file can be written by no one, root included.
    test::ScratchFolder scratch;
    std::ofstream(scratch.path() / "plain_file") << "x";
    const std::string programDir = (scratch.path() / "plain_file/bin").string();
    EXPECT_FALSE(IsWritableFolder(programDir));
    EXPECT_FALSE(IsWritableFolder((scratch.path() / "plain_file").string()));  // not a folder
    EXPECT_TRUE(IsWritableFolder(scratch.path().string()));

    const UserFolders user{(scratch.path() / "config").string(), (scratch.path() / "data").string(), scratch.path().string()};
    // The program is not installed, yet its folder fails the real writable check, so the places
    // fall back to the user's XDG folders rather than beside the program.
    const ProgramPlaces places = ChooseProgramPlaces(programDir, false, user, IsWritableFolder);
    EXPECT_FALSE(places.besideProgram);
    EXPECT_EQ(places.settingsFolder, (scratch.path() / "config/korvalix").string());

    // The fallback folder is made on demand, parents included, for the user only.
    ASSERT_TRUE(CreateFolders(places.settingsFolder));
    EXPECT_TRUE(IsWritableFolder(places.settingsFolder));
    struct stat info {};
    ASSERT_EQ(::stat(places.settingsFolder.c_str(), &info), 0);
    // Masking with 0777 drops the file-type bits, so only the permission bits are compared with
    // 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(CreateFolders(places.settingsFolder));  // already there
    EXPECT_FALSE(CreateFolders(programDir));            // under a file
}
