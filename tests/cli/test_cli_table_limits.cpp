// What does not fit in the command-line tool: set-point values outside the
// sensor's 16 bits, equation files that lack coefficients, and data files whose
// rows run into zero bytes.

#include "tests/cli/cli_process.h"
#include "tests/link/sim_process.h"
#include "tests/support/json_lines.h"

#include "storage/equation_file.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

using namespace korvalix;
using namespace korvalix::test;

namespace {

QString WriteText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

// Every channel the constant 1000, channel 1 the constant a0.
QString WriteEquation(const QString& path, double a0)
{
    EquationCoefficients fit{};
    for (auto& channel : fit)
        channel = {1000.0, 0.0, 0.0, 0.0, 0.0};
    fit[1][0] = a0;
    return WriteText(path, QByteArray::fromStdString(EquationFileText(fit)));
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Strings(const QJsonArray& array)
{
    QStringList out;
    for (const auto& v : array)
        out << v.toString();
    return out;
}

}  // namespace

// Measured: a0 = 66000 gave the set-point value 464 (its low 16 bits), and
// the tables made from it were uploaded with "success".
TEST(CliTableLimits, SetPointValuesOutsideSixteenBitsAreWarnedAndNeverUploaded)
{
    QTemporaryDir dir;
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V1.07"}, true, false)) << sim.error().toStdString();
    const QString journal = dir.filePath("journal.jsonl");
    const struct {
        double a0;
        const char* value;  // the set-point value named; empty: it fits
        const char* held;   // what the tables would be made from
    } cases[]{
        {65535.0, "", ""}, {65536.0, "65536", "0"}, {66000.0, "66000", "464"}, {0.5, "0", "0"}, {-5.0, "-5", "65531"},
    };
    std::size_t frames = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a0);
        const QString equ = WriteEquation(dir.filePath("run.equ"), c.a0);
        const QString value = QString::fromLatin1(c.value);
        const QString warning = "channel 1: the set-point value " + value +
                                " (TL at 35 \u00B0C) lies outside 1..65535, so the tables would be made from " +
                                c.held + " and cannot be uploaded";

        const CliRun cf = RunCli({"cf", "--equation", equ, "--model", "200", "--setpoint", "35", "--json"});
        ASSERT_EQ(cf.status, 0) << cf.err.toStdString();
        const QStringList warnings = Strings(cf.json()["warnings"].toArray());
        const CliRun text = RunCli({"cf", "--equation", equ, "--model", "200", "--setpoint", "35"});
        if (value.isEmpty()) {
            EXPECT_TRUE(warnings.filter("set-point value").isEmpty()) << warnings.join('\n').toStdString();
        } else {
            EXPECT_TRUE(warnings.contains(warning)) << warnings.join('\n').toStdString();
            EXPECT_TRUE(cf.err.contains(warning.toUtf8())) << cf.err.toStdString();
            EXPECT_TRUE(text.out.contains(("warning: " + warning + "\n").toUtf8())) << text.out.toStdString();
        }

        const CliRun upload = RunCli({"upload", "--equation", equ, "--setpoint", "35", "--force", "--journal", journal,
                                      "--tcp", "127.0.0.1:" + QString::number(sim.tcpPort())});
        const QJsonObject record = JsonLines(journal).back();
        if (value.isEmpty()) {
            EXPECT_EQ(upload.status, 0) << upload.err.toStdString();
            frames += 5;  // identification, parameter request, three tables
            EXPECT_EQ(sim.loggedFrames().size(), frames);
            EXPECT_EQ(record["outcome"].toString(), "SUCCESS");
            continue;
        }
        // --force answers the question about suspect entries, never this.
        const QString cause =
            "the CF table of channel CH1 cannot be computed, the set-point value (TL at 35 \u00B0C) is " + value +
            ", outside 1..65535";
        EXPECT_EQ(upload.status, 65);
        EXPECT_TRUE(upload.out.isEmpty());
        EXPECT_EQ(upload.err.toStdString(),
                  "korvalix-cli: " + equ.toStdString() + ": " + cause.toStdString() + "; nothing was written.\n");
        frames += 1;  // the identification, nothing after it
        EXPECT_EQ(sim.loggedFrames().size(), frames);
        EXPECT_EQ(record["outcome"].toString(), "NOTHING_SENT");
        EXPECT_EQ(record["tables_written"].toInt(), 0);
        EXPECT_TRUE(record["reason"].toString().contains(cause)) << record["reason"].toString().toStdString();
    }
}

// Measured: a blank "X^1 = " or a missing X^1 line was taken as 0 without a
// word in cf and upload, while the GUI warned about it.
TEST(CliTableLimits, AnEquationFileThatLacksCoefficientsIsWarnedAbout)
{
    QTemporaryDir dir;
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V1.07"}, true, false)) << sim.error().toStdString();
    // Coefficients of 1000, so that the tables can be sent; X^1 of CH1 is 0 or absent alike.
    const QByteArray whole = ReadAll(WriteEquation(dir.filePath("whole.equ"), 1000.0));
    const qsizetype at = whole.indexOf("X^1 = ", whole.indexOf("[EQUATION CH1]"));
    const qsizetype end = whole.indexOf("\r\n", at) + 2;
    QByteArray blank = whole, missing = whole;
    blank.replace(at, end - at, "X^1 = \r\n");
    missing.remove(at, end - at);
    const QString warning = "the equation file lacks coefficients, which were set to 0: channel 1: X^1";
    for (const auto& [name, bytes] : {std::pair{"blank", blank}, std::pair{"missing", missing}}) {
        SCOPED_TRACE(name);
        const QString equ = WriteText(dir.filePath(QString::fromLatin1(name) + ".equ"), bytes);
        const QByteArray onStderr = ("korvalix-cli: warning: " + equ + ": " + warning + "\n").toUtf8();

        const CliRun text = RunCli({"cf", "--equation", equ, "--model", "200", "--setpoint", "35"});
        ASSERT_EQ(text.status, 0) << text.err.toStdString();
        EXPECT_TRUE(text.out.contains(("warning: " + warning + "\n").toUtf8())) << text.out.toStdString();
        const CliRun json = RunCli({"cf", "--equation", equ, "--model", "200", "--setpoint", "35", "--json"});
        ASSERT_EQ(json.status, 0) << json.err.toStdString();
        EXPECT_TRUE(Strings(json.json()["warnings"].toArray()).contains(warning)) << json.out.toStdString();
        EXPECT_TRUE(json.err.contains(onStderr)) << json.err.toStdString();

        const CliRun upload =
            RunCli({"upload", "--equation", equ, "--setpoint", "35", "--json", "--journal",
                    dir.filePath("journal.jsonl"), "--tcp", "127.0.0.1:" + QString::number(sim.tcpPort())});
        ASSERT_EQ(upload.status, 0) << upload.err.toStdString();
        EXPECT_TRUE(upload.err.contains(onStderr)) << upload.err.toStdString();
        EXPECT_TRUE(Strings(upload.json()["warnings"].toArray()).contains(warning)) << upload.out.toStdString();
    }
    // A whole file says nothing of the kind.
    const CliRun run =
        RunCli({"cf", "--equation", dir.filePath("whole.equ"), "--model", "200", "--setpoint", "35", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.json()["warnings"].toArray().isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

// Rows followed by 40 GB of zero bytes (sparse): measured about a minute of
// reading before the refusal; now the reading stops at the first row of
// zeros, the row the GUI names too.
TEST(CliTableLimits, RowsFollowedByZeroBytesAreRefusedAtTheirRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sparse.dat");
    QByteArray rows = "DATE TIME CH0 CH1 CH2 X3 X4 X5 X6 X7 X8 X9 TEMP STATE\r\n";
    for (int r = 0; r < 400; ++r)
        rows += QStringLiteral("2026-03-14 09:31:07 %1 2000 1500 0 0 0 0 0 0 0 %2 OK\r\n")
                    .arg(1000 + r)
                    .arg(10 + r % 60)
                    .toLatin1();
    WriteText(path, rows);
    if (::truncate(path.toLocal8Bit().constData(), off_t{40} << 30) != 0)
        GTEST_SKIP() << "the temporary file system holds no 40 GB sparse file";
    const CliRun run = RunCli({"fit", path, "--model", "200"});
    ::truncate(path.toLocal8Bit().constData(), 0);
    EXPECT_EQ(run.status, 65);
    EXPECT_EQ(run.err.toStdString(),
              "korvalix-cli: " + path.toStdString() + ": Data row 401 is not text: it holds a zero byte.\n");
    EXPECT_TRUE(run.out.isEmpty());
}
