// Reading settings and equation files: regular files of bounded size only.

#include "storage/file_read.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/equation_file.h"
#include "storage/ini.h"
#include "storage/panel_settings_file.h"
#include "tests/storage/test_support.h"

namespace korvalix {
namespace {

// Runs `read` on a thread of its own under a deadline: a read that blocked on
// the FIFO is freed by a writer coming and going, and fails the test.
template <typename Read>
auto WithDeadline(const std::string& fifo, Read read)
{
    auto result = std::async(std::launch::async, read);
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        ADD_FAILURE() << "the read did not return";
    }
    return result.get();
}

TEST(FileRead, OnlyRegularFilesAreReadAndNothingBlocks)
{
    test::ScratchFolder folder;
    const std::string fifo = folder.file("PanelSettings.cfg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* kind;
    } cases[] = {{fifo, "a FIFO"}, {folder.path().string(), "a folder"}, {"/dev/zero", "a device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string bytes = "left over";
        EXPECT_EQ(WithDeadline(fifo, [&] { return ReadWholeFile(c.path, bytes); }), kReadNotRegular);
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(FileReadProblemText(c.path, kReadNotRegular),
                  "\"" + c.path + "\" is " + c.kind + ", not a regular file: it was not read.");
    }

    // The readers on top of it: nothing restored, nothing loaded, the reason kept.
    const PanelSettingsLoad settings = WithDeadline(fifo, [&] { return ReadPanelSettings(fifo, "/project"); });
    EXPECT_FALSE(settings.accepted);
    EXPECT_EQ(settings.readResult, kReadNotRegular);
    EXPECT_EQ(WithDeadline(fifo, [&] { return ReadConnectionSettings(fifo); }), ConnectionSettings{});
    const EquationLoad equation = WithDeadline(fifo, [&] { return ReadEquationFile(fifo); });
    EXPECT_EQ(equation.readResult, kReadNotRegular);
    EXPECT_FALSE(equation.fileTypeMatches);
}

TEST(FileRead, SizeLimit)
{
    test::ScratchFolder folder;
    const std::string path = folder.file("big.equ");
    struct Case {
        std::size_t size;
        int result;
    } cases[] = {{0, kReadComplete}, {kMaxTextFileBytes, kReadComplete}, {kMaxTextFileBytes + 1, kReadTooLarge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        test::WriteBytes(path, std::string(c.size, ';'));
        std::string bytes;
        EXPECT_EQ(ReadWholeFile(path, bytes), c.result);
        EXPECT_EQ(bytes.size(), c.result == kReadComplete ? c.size : 0u);
    }
    // 40 GB of nothing is refused after its first megabyte.
    ASSERT_EQ(::truncate(path.c_str(), off_t{40} << 30), 0);
    ini::IniFile file;
    EXPECT_EQ(file.readFromFile(path), kReadTooLarge);
    EXPECT_EQ(file.text(), "");
    EXPECT_EQ(ReadEquationFile(path).readResult, kReadTooLarge);
    ::truncate(path.c_str(), 0);
    EXPECT_EQ(FileReadProblemText(path, kReadTooLarge),
              "\"" + path + "\" is larger than 1024 KB, far more than such a file holds: it was not read.");
}

}  // namespace
}  // namespace korvalix
