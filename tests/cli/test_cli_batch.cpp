// batch: good files complete beside a bad one, the summary lists all of them,
// and the outputs are those of the single-file commands.

#include "tests/cli/cli_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvalix::test;

namespace {

// Opening can fail, and a missing or unreadable file then gives an empty array, so a file that was
// never written fails the comparison on its content.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Four inputs: two good example files, one without a DATE caption and one name that does not
// exist. Each pass runs with one job and then with two, so the outcome and the summary must not
// depend on how many files run at once.
TEST(CliBatch, OneBadFileIsSkippedTheOthersComplete)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath("broken.dat");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // There is no line with DATE, so the reader refuses it as no data file of a temperature
        // run.
        f.write("no caption line here\n");
    }
    const QString out = dir.filePath("results");
    // Order matters: summary row i is checked against inputs[i - 1], so the summary must list the
    // files in argument order even with --jobs 2.
    const QStringList inputs{ExampleFile("model200_three_channels.dat"), bad, ExampleFile("monitoring_model200.dat"),
                             dir.filePath("missing.dat")};
    for (const char* jobs : {"1", "2"}) {
        // Cleared before each pass, so the listing below sees only what this pass wrote.
        QDir(out).removeRecursively();
        const CliRun run = RunCli(QStringList{"batch"} + inputs +
                                  QStringList{"--model", "200", "--setpoint", "auto", "--out", out, "--jobs", jobs});
        // One failed file gives the whole batch status 65, the bad-data status, although the other
        // files completed.
        EXPECT_EQ(run.status, 65) << jobs;
        EXPECT_TRUE(run.err.contains(
            "broken.dat: no line with DATE in the first 30 lines: this is not a data file of a temperature run."))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("missing.dat: No such file or directory.")) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("4 files: 2 done, 2 failed")) << run.out.toStdString();
        // Only the two good inputs leave files: an .equ and a _cf.csv each, named after the
        // input's base name, plus summary.csv. Failed inputs leave nothing.
        QStringList written = QDir(out).entryList(QDir::Files);
        written.sort();
        EXPECT_EQ(written, (QStringList{"model200_three_channels.equ", "model200_three_channels_cf.csv",
                                        "monitoring_model200.equ", "monitoring_model200_cf.csv", "summary.csv"}))
            << jobs;

        const QList<QByteArray> rows = ReadAll(out + "/summary.csv").split('\n');
        // The last line ends in '\n', so split gives an empty last element: 1 header + 4 file rows
        // + 1 = 6.
        ASSERT_EQ(rows.size(), 6);  // header, four files, the empty rest
        EXPECT_TRUE(rows[0].startsWith("file,status,rows,temperature_min,temperature_max,setpoint_temperature,ch0_a0"));
        // The header's comma count. Every file row, the failed ones with empty fields too, must
        // have the same count, which holds only if no field contains a comma.
        const int columns = rows[0].count(',');
        for (int i = 1; i <= 4; ++i) {
            EXPECT_TRUE(rows[i].startsWith(inputs[i - 1].toUtf8() + ",")) << i;
            EXPECT_EQ(rows[i].count(','), columns) << rows[i].toStdString();  // no comma inside these fields
        }
        // rows[1] is the first good file, expected done with 400 rows. rows[2] is the broken file,
        // whose rows field stays empty.
        EXPECT_TRUE(rows[1].contains(",done,400,")) << rows[1].toStdString();
        EXPECT_TRUE(rows[2].contains(",failed,,")) << rows[2].toStdString();
    }

    // The batch's files are those of the single commands.
    const QString single = dir.filePath("single.csv");
    // The single-file commands on the same input must give byte-equal files. The folder compared
    // is the one left by the last pass, with two jobs.
    ASSERT_EQ(RunCli({"cf", inputs[0], "--model", "200", "--setpoint", "auto", "--csv", "-o", single}).status, 0);
    EXPECT_EQ(ReadAll(single), ReadAll(out + "/model200_three_channels_cf.csv"));
    const QString equ = dir.filePath("single.equ");
    ASSERT_EQ(RunCli({"equation", inputs[0], "--model", "200", "-o", equ}).status, 0);
    EXPECT_EQ(ReadAll(equ), ReadAll(out + "/model200_three_channels.equ"));
}

// The copy has the same file name in another folder, so both inputs would map to the same output
// names. The second is refused as "already taken" instead of replacing the first's outputs: 1
// done, 1 failed, status 65.
TEST(CliBatch, JsonAndClashingNames)
{
    QTemporaryDir dir;
    const QString example = ExampleFile("model100_one_channel.dat");
    const QString copy = dir.filePath("model100_one_channel.dat");
    ASSERT_TRUE(QFile::copy(example, copy));
    const CliRun run =
        RunCli({"batch", example, copy, "--model", "100", "--setpoint", "30", "--out", dir.filePath("out"), "--json"});
    EXPECT_EQ(run.status, 65);
    const QJsonObject doc = run.json();
    EXPECT_EQ(doc["schema"].toString(), "korvalix-cli/batch");
    EXPECT_EQ(doc["done"].toInt(), 1);
    EXPECT_EQ(doc["failed"].toInt(), 1);
    const QJsonArray files = doc["files"].toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].toObject()["status"].toString(), "done");
    // The set point given as 30 is reported per file in the JSON document.
    EXPECT_EQ(files[0].toObject()["setpoint"].toObject()["temperature"].toInt(), 30);
    EXPECT_EQ(files[1].toObject()["status"].toString(), "failed");
    EXPECT_TRUE(files[1].toObject()["error"].toString().contains("already taken")) << run.out.toStdString();
}

// A regular file sits at the path the output folder should take, so the folder cannot be made. 73
// is the status for output that cannot be written.
TEST(CliBatch, OutputFolderThatCannotBeMade)
{
    QTemporaryDir dir;
    // Opening for writing creates the empty file that blocks the folder.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const CliRun run = RunCli({"batch", ExampleFile("model100_one_channel.dat"), "--model", "100", "--setpoint", "30",
                               "--out", dir.filePath("file")});
    EXPECT_EQ(run.status, 73);
    EXPECT_TRUE(run.err.contains("the output folder cannot be created")) << run.err.toStdString();
}

// A disk that fills up (a file size limit makes every write past it fail):
// every file is named with its reason on standard error and in the JSON
// document, the summary's failure too, the status is 73, and no temporary
// file is left.
TEST(CliBatch, FullDiskNamesEveryFailedFile)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("results");
    const QStringList inputs{ExampleFile("model200_three_channels.dat"), ExampleFile("monitoring_model200.dat")};
    // With SIGXFSZ ignored, a write past the size limit fails with EFBIG ("File too large")
    // instead of ending the process. At 1500 bytes each input fails at its _cf.csv, and the
    // summary fails too.
    const auto fullDisk = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1500, 1500};  // an equation file fits, a CF table does not
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        QStringList args =
            QStringList{"batch"} + inputs + QStringList{"--model", "200", "--setpoint", "35", "--out", out};
        if (json)
            args << "--json";
        const CliRun run = RunCli(args, 30000, fullDisk);
        EXPECT_EQ(run.status, 73) << run.err.toStdString();
        for (const QString& input : inputs) {
            // The expected line for each input, e.g. for model200_three_channels.dat:
            // "korvalix-cli: failed: <input>: <out>/model200_three_channels_cf.csv: cannot be
            // written (File too large)."
            const QByteArray line =
                ("korvalix-cli: failed: " + input + ": " + out + "/" + QFileInfo(input).completeBaseName() +
                 "_cf.csv: cannot be written (File too large).")
                    .toUtf8();
            EXPECT_TRUE(run.err.contains(line)) << run.err.toStdString();
        }
        EXPECT_TRUE(run.err.contains((out + "/summary.csv: cannot be written (File too large).").toUtf8()))
            << run.err.toStdString();
        if (json) {
            const QJsonObject doc = run.json();
            EXPECT_EQ(doc["failed"].toInt(), 2);
            for (const QJsonValue& file : doc["files"].toArray()) {
                EXPECT_EQ(file.toObject()["status"].toString(), "failed");
                EXPECT_TRUE(
                    file.toObject()["error"].toString().contains("_cf.csv: cannot be written (File too large)"));
            }
            EXPECT_TRUE(doc["summary_error"].toString().contains("summary.csv: cannot be written"))
                << run.out.toStdString();
        } else {
            EXPECT_TRUE(run.out.contains("2 files: 0 done, 2 failed; no summary")) << run.out.toStdString();
        }
        // Outputs are written under a name holding ".tmp-" before they are renamed. A write that
        // failed must not leave that temporary behind.
        for (const QString& name : QDir(out).entryList(QDir::Files))
            EXPECT_FALSE(name.contains(".tmp-")) << name.toStdString();
    }
}

// Temporary files of a batch killed before its renames are removed by the
// next run into the same folder; those of a writer still running stay.
TEST(CliBatch, TemporariesOfKilledRunsAreRemoved)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("results");
    ASSERT_TRUE(QDir(dir.path()).mkdir("results"));
    // The child exits at once and is reaped, so its pid belongs to no running process. A temporary
    // carrying it counts as left by a killed run.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    // Temporary names have the form "<target>.tmp-<pid>-<n>". This one carries the dead pid, so
    // the next batch into this folder must remove it.
    const QString leftover = out + "/old_run.equ.tmp-" + QString::number(ended) + "-3";
    // This one carries the test's own pid, a live process, so the batch must leave it alone.
    const QString running = out + "/old_run_cf.csv.tmp-" + QString::number(::getpid()) + "-0";
    for (const QString& path : {leftover, running}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const CliRun run =
        RunCli({"batch", ExampleFile("model100_one_channel.dat"), "--model", "100", "--setpoint", "30", "--out", out});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(running));
}
