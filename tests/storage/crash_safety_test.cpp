/*
 * Checks that the settings file survives a writer killed at a random moment. A separate rewriter
 * program is started again and again, killed with SIGKILL after a random delay, and the file must
 * then hold exactly one of two known full texts. startRewriter sends the child's standard output
 * into a pipe and waits for one byte before returning, so each kill lands after at least one
 * completed write. After the rounds, removing leftover temporaries must leave only the settings
 * file in the folder.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "storage/panel_settings_file.h"
#include "storage/safe_write.h"
#include "tests/storage/rewriter_contents.h"
#include "tests/storage/test_support.h"

namespace korvalix {
namespace {

// Starts the rewriter on `path` and waits until its first write is complete.
pid_t startRewriter(const std::string& path)
{
    int ready[2];
    // With O_CLOEXEC the pipe ends stay out of the exec'd program, except the write end that dup2
    // copies onto its standard output.
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ready[1], STDOUT_FILENO);
        ::execl(SETTINGS_REWRITER, SETTINGS_REWRITER, path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent closes its own write end first, so a child that dies before writing gives
    // end-of-file here instead of a read that never returns. A read of 0 or -1 covers a failed
    // exec (exit 127) and a failed fork alike.
    const bool started = child > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    // A child that was forked but never signalled is killed and reaped, so the helper leaves no
    // process behind when it returns -1.
    if (child > 0 && !started) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return started ? child : -1;
}

TEST(CrashSafety, KilledWriterLeavesOldOrNewContent)
{
    test::ScratchFolder folder;
    const std::string path = folder.file("PanelSettings.cfg");
    const std::string texts[2] = {PanelSettingsText(test::RewriterContent(0)),
                                  PanelSettingsText(test::RewriterContent(1))};
    ASSERT_NE(texts[0], texts[1]);
    ASSERT_TRUE(WritePanelSettings(path, test::RewriterContent(0)).ok());

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Up to a few writes' time, so kills land in every phase of a write.
    std::uniform_int_distribution<long> delayMicroseconds(0, 4000);
    int found[2] = {0, 0};
    for (int round = 0; round < 200; ++round) {
        const pid_t writer = startRewriter(path);
        ASSERT_GT(writer, 0) << "the rewriter did not start";
        // The delay is 0 to 4000 microseconds, turned into nanoseconds for timespec; for example,
        // 2500 gives {0, 2500000}.
        const timespec pause{0, delayMicroseconds(random) * 1000};
        ::nanosleep(&pause, nullptr);
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);

        const std::string now = test::ReadBytes(path);
        ASSERT_TRUE(now == texts[0] || now == texts[1])
            << "round " << round << ": " << now.size() << " bytes in the file";
        // Counts how many rounds ended on the old text and how many on the new one. Both counts
        // are printed, not asserted, because the random delays decide the split.
        ++found[now == texts[1] ? 1 : 0];
    }
    EXPECT_TRUE(ReadPanelSettings(path, "/project").accepted);
    // Kills before the rename leave temporaries; the next start removes them all.
    RemoveLeftoverTemporaries(folder.path().string());
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"PanelSettings.cfg"});
    std::printf("old/new contents after kills: %d/%d\n", found[0], found[1]);
}

}  // namespace
}  // namespace korvalix
