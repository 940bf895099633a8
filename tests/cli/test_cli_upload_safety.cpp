// No upload without a record, and none that interleaves with another: the
// journal is checked before the sensor is touched, one upload per sensor at a
// time, and a signal mid-upload ends it with a record of what was sent.

#include "tests/cli/cli_process.h"
#include "tests/link/sim_process.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvalix::test {
namespace {

const QString kData = ExampleFile("model200_three_channels.dat");

QStringList UploadArguments(const QString& journal, const SimProcess& sim)
{
    return {"upload",    kData,   "--setpoint", "35",
            "--journal", journal, "--tcp",      "127.0.0.1:" + QString::number(sim.tcpPort())};
}

// An upload started in the background; returns once its STARTED record is in
// the journal, so that the sending is under way.
bool StartUpload(QProcess& process, const QString& journal, const SimProcess& sim)
{
    process.start(CliProgram(), UploadArguments(journal, sim));
    return pumpUntil(
        [&] {
            const auto records = JournalRecords(journal);
            return !records.empty() && records.front()["outcome"].toString() == "STARTED";
        },
        10000);
}

TEST(CliUploadSafety, AJournalThatCannotBeWrittenStopsTheUploadBeforeTheSensorIsTouched)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V3.12"}, true, false)) << sim.error().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    ASSERT_EQ(::symlink("loop-b", QFile::encodeName(dir.filePath("loop-a")).constData()), 0);
    ASSERT_EQ(::symlink("loop-a", QFile::encodeName(dir.filePath("loop-b")).constData()), 0);
    const QString targets[] = {dir.filePath("folder"), dir.filePath("fifo"), dir.filePath("loop-a"),
                               dir.filePath("missing/journal.jsonl"), QString()};
    for (const QString& journal : targets) {
        SCOPED_TRACE(journal.toStdString());
        const CliRun run = RunCli(UploadArguments(journal, sim));
        EXPECT_EQ(run.status, 73) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("nothing was sent")) << run.err.toStdString();
    }
    EXPECT_TRUE(sim.loggedFrames().empty());  // not even the firmware-string request
    EXPECT_TRUE(QFileInfo(dir.filePath("fifo")).exists());
}

TEST(CliUploadSafety, ASecondUploadToTheSameSensorIsRefusedAtOnceNamingTheFirst)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V3.12", "--fault", "delay=150"}, true, false));
    QTemporaryDir dir;
    const QString first = dir.filePath("first.jsonl"), second = dir.filePath("second.jsonl");
    QProcess running;
    ASSERT_TRUE(StartUpload(running, first, sim));
    const CliRun refused = RunCli(UploadArguments(second, sim));
    EXPECT_EQ(refused.status, 75) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("is busy: korvalix-cli ")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("(PID " + QByteArray::number(running.processId()) + ")"));
    ASSERT_TRUE(running.waitForFinished(20000));
    EXPECT_EQ(running.exitCode(), 0) << running.readAllStandardError().toStdString();

    const auto records = JournalRecords(second);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["outcome"].toString(), "NOTHING_SENT");
    EXPECT_TRUE(records[0]["reason"].toString().contains("is busy")) << records[0]["reason"].toString().toStdString();
    // The job as far as it was known: the refused attempt names its file.
    EXPECT_EQ(records[0]["data_file"].toObject()["path"].toString(), kData);
    // One firmware request, one parameter request and three tables: the
    // second upload never reached the line.
    EXPECT_EQ(sim.loggedFrames().size(), 5u);
}

TEST(CliUploadSafety, ASignalEndsTheUploadWithItsOutcomeRecorded)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V3.12", "--fault", "delay=300"}, true, false));
        QTemporaryDir dir;
        const QString journal = dir.filePath("journal.jsonl");
        QProcess upload;
        ASSERT_TRUE(StartUpload(upload, journal, sim));
        ::kill(static_cast<pid_t>(upload.processId()), signal);
        ASSERT_TRUE(upload.waitForFinished(10000));
        EXPECT_EQ(upload.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(upload.exitCode(), 128 + signal);
        const auto records = JournalRecords(journal);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1]["outcome"].toString(), "INTERRUPTED");
        EXPECT_EQ(records[1]["started"].toString(), records[0]["id"].toString());
        EXPECT_LT(records[1]["tables_written"].toInt(), 3);
        EXPECT_TRUE(records[1]["reason"].toString().startsWith("interrupted by SIG"));
    }
}

TEST(CliUploadSafety, AKilledUploadIsListedAsInterruptedWithoutOutcome)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V3.12", "--fault", "delay=300"}, true, false));
    QTemporaryDir dir;
    const QString journal = dir.filePath("journal.jsonl");
    QProcess upload;
    ASSERT_TRUE(StartUpload(upload, journal, sim));
    upload.kill();  // SIGKILL: nothing of the program runs after it
    ASSERT_TRUE(upload.waitForFinished(10000));
    ASSERT_EQ(JournalRecords(journal).size(), 1u);
    const CliRun listed = RunCli({"journal", "--journal", journal});
    EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.contains("INTERRUPTED (no outcome recorded)")) << listed.out.toStdString();
}

}  // namespace
}  // namespace korvalix::test
