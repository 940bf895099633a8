// batch: good files complete beside a bad one, the summary lists all of them,
// and the outputs are those of the single-file commands.

#include "tests/cli/cli_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvalix::test;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(CliBatch, OneBadFileIsSkippedTheOthersComplete)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath("broken.dat");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no caption line here\n");
    }
    const QString out = dir.filePath("results");
    const QStringList inputs{ExampleFile("model200_three_channels.dat"), bad, ExampleFile("monitoring_model200.dat"),
                             dir.filePath("missing.dat")};
    for (const char* jobs : {"1", "2"}) {
        QDir(out).removeRecursively();
        const CliRun run = RunCli(QStringList{"batch"} + inputs +
                                  QStringList{"--model", "200", "--setpoint", "auto", "--out", out, "--jobs", jobs});
        EXPECT_EQ(run.status, 65) << jobs;
        EXPECT_TRUE(run.err.contains(
            "broken.dat: no line with DATE in the first 30 lines: this is not a data file of a temperature run."))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("missing.dat: No such file or directory.")) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("4 files: 2 done, 2 failed")) << run.out.toStdString();
        QStringList written = QDir(out).entryList(QDir::Files);
        written.sort();
        EXPECT_EQ(written, (QStringList{"model200_three_channels.equ", "model200_three_channels_cf.csv",
                                        "monitoring_model200.equ", "monitoring_model200_cf.csv", "summary.csv"}))
            << jobs;

        const QList<QByteArray> rows = ReadAll(out + "/summary.csv").split('\n');
        ASSERT_EQ(rows.size(), 6);  // header, four files, the empty rest
        EXPECT_TRUE(rows[0].startsWith("file,status,rows,temperature_min,temperature_max,setpoint_temperature,ch0_a0"));
        const int columns = rows[0].count(',');
        for (int i = 1; i <= 4; ++i) {
            EXPECT_TRUE(rows[i].startsWith(inputs[i - 1].toUtf8() + ",")) << i;
            EXPECT_EQ(rows[i].count(','), columns) << rows[i].toStdString();  // no comma inside these fields
        }
        EXPECT_TRUE(rows[1].contains(",done,400,")) << rows[1].toStdString();
        EXPECT_TRUE(rows[2].contains(",failed,,")) << rows[2].toStdString();
    }

    // The batch's files are those of the single commands.
    const QString single = dir.filePath("single.csv");
    ASSERT_EQ(RunCli({"cf", inputs[0], "--model", "200", "--setpoint", "auto", "--csv", "-o", single}).status, 0);
    EXPECT_EQ(ReadAll(single), ReadAll(out + "/model200_three_channels_cf.csv"));
    const QString equ = dir.filePath("single.equ");
    ASSERT_EQ(RunCli({"equation", inputs[0], "--model", "200", "-o", equ}).status, 0);
    EXPECT_EQ(ReadAll(equ), ReadAll(out + "/model200_three_channels.equ"));
}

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
    EXPECT_EQ(files[0].toObject()["setpoint"].toObject()["temperature"].toInt(), 30);
    EXPECT_EQ(files[1].toObject()["status"].toString(), "failed");
    EXPECT_TRUE(files[1].toObject()["error"].toString().contains("already taken")) << run.out.toStdString();
}

TEST(CliBatch, OutputFolderThatCannotBeMade)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const CliRun run = RunCli({"batch", ExampleFile("model100_one_channel.dat"), "--model", "100", "--setpoint", "30",
                               "--out", dir.filePath("file")});
    EXPECT_EQ(run.status, 73);
    EXPECT_TRUE(run.err.contains("the output folder cannot be created")) << run.err.toStdString();
}
