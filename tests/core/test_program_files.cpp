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

TEST(ResourceFile, FoundInARealInstalledLayout)
{
    test::ScratchFolder prefix;
    std::filesystem::create_directories(prefix.path() / "bin");
    std::filesystem::create_directories(prefix.path() / "share/korvalix");
    std::ofstream(prefix.path() / "share/korvalix/KorvalixV59.uir") << "<ui/>";
    const std::string found = FindResourceFile((prefix.path() / "bin").string(), "KorvalixV59.uir");
    EXPECT_TRUE(std::filesystem::equivalent(found, prefix.path() / "share/korvalix/KorvalixV59.uir")) << found;
}

TEST(SettingsPlaces, BesideAWritableProgramOtherwiseTheUsersConfigFolder)
{
    const auto writable = [](const std::string&) { return true; };
    const auto readOnly = [](const std::string&) { return false; };
    struct Case {
        const char* what;
        UserFolders user;
        bool programWritable;
        ProgramPlaces expected;
    };
    const Case cases[] = {
        {"writable program folder", {"/x/cfg", "/home/t"}, true, {"/opt/k/bin", "/opt/k/bin", true}},
        {"XDG_CONFIG_HOME set", {"/x/cfg/", "/home/t"}, false, {"/x/cfg/korvalix", "/home/t", false}},
        {"XDG_CONFIG_HOME unset", {"", "/home/t"}, false, {"/home/t/.config/korvalix", "/home/t", false}},
        {"XDG_CONFIG_HOME relative", {"cfg", "/home/t"}, false, {"/home/t/.config/korvalix", "/home/t", false}},
        {"no home either", {"", ""}, false, {"/opt/k/bin", "/opt/k/bin", true}},
    };
    for (const Case& c : cases) {
        const ProgramPlaces got =
            ChooseProgramPlaces("/opt/k/bin/", c.user, c.programWritable ? PathCheck(writable) : PathCheck(readOnly));
        EXPECT_EQ(got.settingsFolder, c.expected.settingsFolder) << c.what;
        EXPECT_EQ(got.fileFolder, c.expected.fileFolder) << c.what;
        EXPECT_EQ(got.besideProgram, c.expected.besideProgram) << c.what;
    }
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

    const UserFolders user{(scratch.path() / "config").string(), scratch.path().string()};
    const ProgramPlaces places = ChooseProgramPlaces(programDir, user, IsWritableFolder);
    EXPECT_FALSE(places.besideProgram);
    EXPECT_EQ(places.settingsFolder, (scratch.path() / "config/korvalix").string());

    // The fallback folder is made on demand, parents included, for the user only.
    ASSERT_TRUE(CreateFolders(places.settingsFolder));
    EXPECT_TRUE(IsWritableFolder(places.settingsFolder));
    struct stat info {};
    ASSERT_EQ(::stat(places.settingsFolder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(CreateFolders(places.settingsFolder));  // already there
    EXPECT_FALSE(CreateFolders(programDir));            // under a file
}
