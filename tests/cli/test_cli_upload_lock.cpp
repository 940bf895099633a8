// The upload lock as korvalix-cli takes it against the simulator: one sensor
// whatever the server's spelling, files found in the shared lock folder never
// changed, the lock file gone when the upload ends, and an upload under way
// listed as RUNNING by the journal, the fleet view and the report.

#include "core/upload_lock_file.h"
#include "tests/cli/cli_process.h"
#include "tests/link/sim_process.h"
#include "tests/support/json_lines.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalix::test {
namespace {

// Every upload in this file sends this one data file, which is why a successful upload always
// costs the simulator five frames below.
const QString kData = ExampleFile("model200_three_channels.dat");

// Builds an upload command line with set point 35. The host is a separate argument and the port
// always comes from the simulator, so the same server can be named in different spellings.
QStringList UploadArguments(const QString& journal, const QString& host, const SimProcess& sim)
{
    return {"upload",    kData,   "--setpoint", "35",
            "--journal", journal, "--tcp",      host + ":" + QString::number(sim.tcpPort())};
}

// Returns once the upload's STARTED record is in the journal: it holds the lock.
bool StartUpload(QProcess& process, const QStringList& arguments, const QString& journal)
{
    // The process runs on without waiting. pumpUntil polls the journal for up to 10000 ms, and the
    // function returns false if no STARTED record appears in that time.
    process.start(CliProgram(), arguments);
    return pumpUntil(
        [&] {
            // Only the first record is checked, so each call needs a journal path that holds no
            // earlier upload.
            const auto records = JsonLines(journal);
            return !records.empty() && records.front()["outcome"].toString() == "STARTED";
        },
        10000);
}

// A failed read gives "(unreadable)" rather than an empty array, so a content comparison fails
// instead of matching nothing.
QByteArray Content(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// lstat reports the mode of the name itself, even when it is a link. A failed stat gives 0, which
// no mode check accepts.
mode_t ModeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// Every test has a lock folder of its own, which korvalix-cli inherits.
class CliUploadLock : public ::testing::Test {
protected:
    // Child processes started by RunCli or QProcess inherit KORVALIX_LOCK_DIR, so each test's lock
    // files land in its own `locks` folder.
    void SetUp() override
    {
        ASSERT_TRUE(locks.isValid() && dir.isValid());
        if (const char* was = std::getenv("KORVALIX_LOCK_DIR"))
            previous = was;
        ::setenv("KORVALIX_LOCK_DIR", QFile::encodeName(locks.path()).constData(), 1);
    }
    void TearDown() override
    {
        if (previous.empty())
            ::unsetenv("KORVALIX_LOCK_DIR");
        else
            ::setenv("KORVALIX_LOCK_DIR", previous.c_str(), 1);
    }
    // Hidden entries count too, so any file the CLI leaves behind makes the emptiness checks fail.
    // Journals go to `dir`, which keeps them out of this list.
    QStringList lockFiles() const { return QDir(locks.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
    static QString lockFileOf(const SimProcess& sim)
    {
        return QString::fromStdString(UploadLockFile("tcp:127.0.0.1:" + std::to_string(sim.tcpPort())));
    }

    QTemporaryDir locks, dir;
    std::string previous;
};

// Each round holds the lock with an upload to 127.0.0.1. It then tries the same server under
// another spelling and expects the busy status 75, naming the holder's PID.
TEST_F(CliUploadLock, EverySpellingOfOneServerIsOneSensor)
{
    SimProcess sim;
    // A delay of 150 on each reply keeps the first upload running while the second one is tried.
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V3.12", "--fault", "delay=150"}, true, false));
    const QString spellings[] = {"localhost", "LOCALHOST", "127.1", "0x7f000001", "[::ffff:127.0.0.1]"};
    int uploads = 0;
    for (const QString& spelling : spellings) {
        SCOPED_TRACE(spelling.toStdString());
        // A new journal per round lets StartUpload see this round's STARTED record, not the one
        // from the previous round.
        const QString first = dir.filePath(QString("first%1.jsonl").arg(uploads));
        QProcess running;
        ASSERT_TRUE(StartUpload(running, UploadArguments(first, "127.0.0.1", sim), first));
        const CliRun refused = RunCli(UploadArguments(dir.filePath("second.jsonl"), spelling, sim));
        EXPECT_EQ(refused.status, 75) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains("is busy: korvalix-cli ")) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains("(PID " + QByteArray::number(running.processId()) + ")"));
        // Waiting here releases the lock before the next spelling is tried. The five rounds add up
        // to 25 logged frames.
        ASSERT_TRUE(running.waitForFinished(20000));
        EXPECT_EQ(running.exitCode(), 0) << running.readAllStandardError().toStdString();
        ++uploads;
    }
    // Firmware request, parameter request and three tables per upload: the
    // refused ones never reached the line.
    EXPECT_EQ(sim.loggedFrames().size(), 5u * uploads);
    // The spelling reaches the sensor on its own.
    const CliRun alone = RunCli(UploadArguments(dir.filePath("alone.jsonl"), "[::ffff:127.0.0.1]", sim));
    // The same spelling succeeds when no upload holds the lock, so the refusal above came from the
    // lock and not from an address that could not be reached.
    EXPECT_EQ(alone.status, 0) << alone.err.toStdString();
    EXPECT_TRUE(lockFiles().isEmpty()) << lockFiles().join(' ').toStdString();
}

// Files planted at the lock path are refused with status 73 and left as they were. As root, an
// empty file owned by another user is replaced instead.
TEST_F(CliUploadLock, FilesFoundInTheLockFolderAreNeverChanged)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V3.12"}, true, false));
    const QString lockFile = lockFileOf(sim);
    const QByteArray lockPath = QFile::encodeName(lockFile);
    const QString victim = dir.filePath("victim");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me\n");
    }
    // Mode 0600 is set first so that any chmod by the CLI would show up in the check at 506.
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0600), 0);

    // A second name of another file, planted where the lock file goes.
    ASSERT_EQ(::link(QFile::encodeName(victim).constData(), lockPath.constData()), 0);
    CliRun run = RunCli(UploadArguments(dir.filePath("j1.jsonl"), "127.0.0.1", sim));
    EXPECT_EQ(run.status, 73) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("more than one name")) << run.err.toStdString();
    EXPECT_EQ(Content(victim), "keep me\n");
    EXPECT_EQ(ModeOf(victim) & 07777, 0600u);
    // Removing the lock name leaves the victim file in place under its own name.
    ASSERT_EQ(::unlink(lockPath.constData()), 0);

    // chown to another uid needs root, so this part only runs as root.
    if (::geteuid() == 0) {
        // Another user's lock file, left by an upload of theirs that was killed.
        {
            QFile f(lockFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("korvalix-cli 5.9.0 (PID 4711)\n");
        }
        ASSERT_EQ(::chown(lockPath.constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(lockPath.constData(), 0600), 0);
        run = RunCli(UploadArguments(dir.filePath("j2.jsonl"), "127.0.0.1", sim));
        EXPECT_EQ(run.status, 73) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("belongs to another user (uid 65534)")) << run.err.toStdString();
        EXPECT_EQ(Content(lockFile), "korvalix-cli 5.9.0 (PID 4711)\n");
        EXPECT_EQ(ModeOf(lockFile) & 07777, 0600u);

        // An empty one is no holder's: it is replaced, and the upload goes ahead.
        ASSERT_EQ(::truncate(lockPath.constData(), 0), 0);
        // The empty file still belongs to uid 65534 with mode 0600, yet the upload succeeds and
        // the file is gone afterwards.
        run = RunCli(UploadArguments(dir.filePath("j3.jsonl"), "127.0.0.1", sim));
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(lockFile));
    }
    // Only the root branch uploads, once, so the count is five frames as root and none otherwise.
    EXPECT_EQ(sim.loggedFrames().size(), ::geteuid() == 0 ? 5u : 0u);
}

TEST_F(CliUploadLock, AHolderNamedByAStrangerIsShownEscaped)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V3.12"}, true, false));
    const QByteArray lockPath = QFile::encodeName(lockFileOf(sim));
    // O_CLOEXEC keeps this descriptor out of the processes that RunCli starts.
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string holder = "\x1b]2;owned\x07 \xe2\x80\xae (PID 1)\n";
    ASSERT_EQ(::write(fd, holder.data(), holder.size()), static_cast<ssize_t>(holder.size()));
    // An exclusive flock makes this process the holder, so the CLI reports the text it reads from
    // the file as the holder. close releases the lock once the run is over.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const CliRun run = RunCli(UploadArguments(dir.filePath("journal.jsonl"), "127.0.0.1", sim));
    ::close(fd);
    EXPECT_EQ(run.status, 75) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("is busy: \\x1B]2;owned\\x07 \\u202E (PID 1) is uploading")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains('\x1b'));
    // The refused upload never sent a frame, not even the identification.
    EXPECT_TRUE(sim.loggedFrames().empty());
}

// Until its outcome is written, a live upload shows as RUNNING 0/3 in the text, CSV and JSON
// journal listings, in the fleet view and in the report. Afterwards its STARTED record and its
// SUCCESS record are both listed.
TEST_F(CliUploadLock, AnUploadUnderWayIsListedAsRunningUntilItsOutcomeIsIn)
{
    // The parameter request, sent just after the STARTED record, is answered
    // late; the simulator is paused meanwhile, so the upload waits as long as
    // the listings take.
    SimProcess sim;
    // Only frame 2, the parameter request, is answered late (delay 2000). The upload is given a
    // reply time of 60, so it outlasts the simulator's pause.
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V3.12", "--fault", "delay=2000", "--fault-on=2"}, true, false));
    const QString journal = dir.filePath("journal.jsonl");
    QStringList arguments = UploadArguments(journal, "localhost", sim);
    arguments << "--reply-time"
              << "60";
    QProcess upload;
    ASSERT_TRUE(StartUpload(upload, arguments, journal));
    // SIGSTOP is sent only after the STARTED record exists, so the upload is certain to hold the
    // lock during the listings.
    ASSERT_EQ(::kill(static_cast<pid_t>(sim.processId()), SIGSTOP), 0);
    EXPECT_EQ(lockFiles().size(), 1);

    const CliRun text = RunCli({"journal", "--journal", journal});
    EXPECT_EQ(text.status, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains("  RUNNING 0/3  ")) << text.out.toStdString();
    EXPECT_FALSE(text.out.contains("INTERRUPTED"));
    const CliRun csv = RunCli({"journal", "--journal", journal, "--csv"});
    EXPECT_TRUE(csv.out.contains(",RUNNING,")) << csv.out.toStdString();
    const CliRun json = RunCli({"journal", "--journal", journal, "--json"});
    const QJsonArray unfinished = json.json()["unfinished"].toArray();
    ASSERT_EQ(unfinished.size(), 1) << json.out.toStdString();
    EXPECT_EQ(unfinished[0].toObject()["status"].toString(), "RUNNING");
    // The STARTED record is the journal's first line.
    EXPECT_EQ(unfinished[0].toObject()["line"].toInt(), 1);
    EXPECT_EQ(unfinished[0].toObject()["id"].toString(), JsonLines(journal).front()["id"].toString());
    const CliRun fleet = RunCli({"fleet", journal, "--json"});
    ASSERT_EQ(fleet.status, 0) << fleet.err.toStdString();
    const QJsonObject model = fleet.json()["models"].toArray()[0].toObject();
    EXPECT_EQ(model["running"].toInt(), 1) << fleet.out.toStdString();
    EXPECT_EQ(model["interrupted"].toInt(), 0);
    const QString pdf = dir.filePath("report.pdf");
    const CliRun report =
        RunCli({"report", kData, "--model", "200", "--setpoint", "35", "-o", pdf, "--journal", journal});
    EXPECT_EQ(report.status, 0) << report.err.toStdString();
    QProcess pdfText;
    pdfText.start("pdftotext", {"-raw", pdf, "-"});
    // The report is always produced, but its text is checked only when pdftotext runs and
    // succeeds.
    const bool readable = pdfText.waitForFinished(30000) && pdfText.exitCode() == 0;
    const QString reportText = QString::fromUtf8(pdfText.readAllStandardOutput());

    // Resuming lets the delayed reply arrive, and the upload finishes with three tables.
    ASSERT_EQ(::kill(static_cast<pid_t>(sim.processId()), SIGCONT), 0);
    ASSERT_TRUE(upload.waitForFinished(30000));
    EXPECT_EQ(upload.exitCode(), 0) << upload.readAllStandardError().toStdString();
    if (readable) {
        EXPECT_TRUE(reportText.contains("RUNNING")) << reportText.toStdString();
    }

    // Ended: the STARTED record is named by its outcome, and the lock file is gone.
    const CliRun after = RunCli({"journal", "--journal", journal});
    EXPECT_FALSE(after.out.contains("RUNNING")) << after.out.toStdString();
    // Once the upload has ended, the STARTED record is listed as it is (0/3) next to its outcome
    // (3/3).
    EXPECT_TRUE(after.out.contains("  STARTED 0/3  ")) << after.out.toStdString();
    EXPECT_TRUE(after.out.contains("  SUCCESS 3/3  ")) << after.out.toStdString();
    EXPECT_TRUE(RunCli({"journal", "--journal", journal, "--json"}).json()["unfinished"].toArray().isEmpty());
    const QJsonObject done = RunCli({"fleet", journal, "--json"}).json()["models"].toArray()[0].toObject();
    EXPECT_EQ(done["running"].toInt(), 0);
    // uploads counts outcome records, so the STARTED record does not add a second one.
    EXPECT_EQ(done["uploads"].toInt(), 1);
    EXPECT_TRUE(lockFiles().isEmpty()) << lockFiles().join(' ').toStdString();
}

}  // namespace
}  // namespace korvalix::test

namespace korvalix::test {
namespace {

// The journal holds one STARTED record with its SUCCESS outcome, then 5000 STARTED records with no
// outcome, then 2000 SUCCESS records whose `started` names no record. The 5000 have ids of over
// 2000 characters, and the 2000 have `started` values of over 5000.
TEST(CliUnfinishedUploads, AHostileJournalIsReadWithTheBookkeepingAtItsBound)
{
    // Long ids and `started` values, and more STARTED records without an
    // outcome than are kept: the listing names the newest as interrupted and
    // says how many older ones it gave up; the fleet view counts them all.
    QTemporaryDir dir;
    const QString journal = dir.filePath("journal.jsonl");
    constexpr int kUnfinished = 5000, kStrayOutcomes = 2000;
    {
        QFile f(journal);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray common = R"("time":"2026-03-09T10:15:42.123Z","model":{"code":200,"name":"LUMAVEX3"},)";
        const QByteArray longId(2000, 'i'), longStarted(5000, 's');
        f.write(R"({"version":1,"id":"ended",)" + common +
                R"("outcome":"STARTED","tables_written":0,"tables_total":3})" + "\n");
        f.write(R"({"version":1,"id":"its-outcome",)" + common +
                R"("outcome":"SUCCESS","tables_written":3,"tables_total":3,"started":"ended"})" + "\n");
        for (int i = 0; i < kUnfinished; ++i)
            f.write(R"({"version":1,"id":")" + longId + QByteArray::number(i) + "\"," + common +
                    R"("outcome":"STARTED","tables_written":0,"tables_total":3})" + "\n");
        for (int i = 0; i < kStrayOutcomes; ++i)
            f.write(R"({"version":1,)" + common + R"("outcome":"SUCCESS","tables_written":3,"tables_total":3,)" +
                    R"("started":")" + longStarted + QByteArray::number(i) + "\"}\n");
    }
    // The file is large, so each run gets a 120000 ms limit.
    const CliRun listed = RunCli({"journal", "--journal", journal}, 120000);
    ASSERT_EQ(listed.status, 0) << listed.err.toStdString();
    EXPECT_EQ(listed.out.count("INTERRUPTED (no outcome recorded) 0/3"), 4096);
    // The bookkeeping keeps 4096 unfinished uploads. The oldest 5000 - 4096 = 904 fall back to
    // STARTED, plus the "ended" record, for 905 lines.
    EXPECT_EQ(listed.out.count("  STARTED 0/3  "), kUnfinished - 4096 + 1);
    EXPECT_TRUE(listed.err.contains("more than 4096 uploads have no outcome; the 904 oldest are listed as STARTED"))
        << listed.err.toStdString();
    const CliRun json = RunCli({"journal", "--journal", journal, "--json"}, 120000);
    ASSERT_EQ(json.status, 0);
    const QJsonArray unfinished = json.json()["unfinished"].toArray();
    ASSERT_EQ(unfinished.size(), 4096);
    EXPECT_EQ(unfinished.last().toObject()["line"].toInt(), kUnfinished + 2);
    EXPECT_TRUE(unfinished.last().toObject()["id"].isNull());  // too long to repeat

    const CliRun fleet = RunCli({"fleet", journal, "--json"}, 120000);
    ASSERT_EQ(fleet.status, 0) << fleet.err.toStdString();
    const QJsonObject model = fleet.json()["models"].toArray()[0].toObject();
    // The fleet view counts all 5000 as interrupted, because no lock is held, so none is running.
    // Its uploads are the 2000 stray outcomes plus the one matched SUCCESS, 2001 in all.
    EXPECT_EQ(model["interrupted"].toInt(), kUnfinished);
    EXPECT_EQ(model["running"].toInt(), 0);
    EXPECT_EQ(model["uploads"].toInt(), kStrayOutcomes + 1);
}

}  // namespace
}  // namespace korvalix::test
