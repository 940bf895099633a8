// A process killed at any moment of a burst of appends leaves a journal whose
// complete lines all parse, at most the last line torn, and the next append
// reads back whole.

#include "records/journal.h"
#include "records/journal_reader.h"
#include "records_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace korvalix;
using namespace korvalix::test;

namespace {

// Appends records in a tight loop until killed; never returns.
[[noreturn]] void AppendForever(const std::string& path)
{
    JournalRecord record = SampleRecord();
    // Several pages a record, so that a kill can land inside one write.
    record.reason = std::string(20000, 'r');
    for (int n = 0;; ++n) {
        record.tablesWritten = n;
        if (!AppendJournalRecord(path, record))
            ::_exit(2);
    }
}

off_t SizeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

}  // namespace

TEST(JournalCrash, KilledDuringABurstOfAppends)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("journal.jsonl").toStdString();
    int torn = 0;
    // Each round kills the writer at another moment; the journal only grows.
    for (int round = 0; round < 8; ++round) {
        const off_t before = SizeOf(path);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            AppendForever(path);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (SizeOf(path) < before + 40000 * (round % 3 + 1) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200 + 137 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

        int records = 0, lastLine = 0;
        std::vector<int> skippedLines;
        const JournalReadResult read = ReadJournal(
            path, {},
            [&](const JournalEntry& e) {
                ++records;
                lastLine = e.line;
                EXPECT_EQ(e.record["firmware"].toString(), "LUMAVEX3 V1.07");
            },
            [&](int line, const std::string&) { skippedLines.push_back(line); });
        ASSERT_TRUE(read.opened);
        EXPECT_GT(records, 0);
        // Only lines the writer was killed in may be unreadable: at most one per round.
        EXPECT_LE(int(skippedLines.size()), round + 1);
        torn = int(skippedLines.size());
        (void)lastLine;
    }
    // Whatever the last kill left, one more append is read back whole.
    JournalRecord last = SampleRecord();
    last.firmware = "AFTER THE KILLS";
    ASSERT_TRUE(AppendJournalRecord(path, last).ok());
    std::string lastFirmware;
    std::vector<std::string> notes;
    ReadJournal(
        path, {}, [&](const JournalEntry& e) { lastFirmware = e.record["firmware"].toString().toStdString(); },
        [&](int, const std::string& note) { notes.push_back(note); });
    EXPECT_EQ(lastFirmware, "AFTER THE KILLS");
    for (const std::string& note : notes)
        EXPECT_EQ(note.find("incomplete"), std::string::npos) << note;  // the torn ones are closed now
    std::printf("torn lines after 8 kills: %d\n", torn);
}
