// The residual drift and the suspect CF entries in the command-line tool:
// the figures the cores give, in cf and batch, and an upload that refuses a
// suspect table unless told otherwise.

#include "tests/cli/cli_process.h"
#include "tests/link/sim_process.h"
#include "tests/support/json_lines.h"

#include "analysis/data_reader.h"
#include "analysis/residual_drift.h"
#include "storage/equation_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace korvalix;
using namespace korvalix::test;

namespace {

// Channel 0 drifts as -199 + 10 T: -9 at 19 °C, 1 at 20 °C, 301 at 50 °C.
QString WriteCrossingEquation(const QTemporaryDir& dir)
{
    // fit{} sets every channel to zero; only channel 0 gets a curve. EquationFileText gives the
    // same text the equation command writes, so cf --equation and upload --equation read it like a
    // real equation file.
    FitCoefficients fit{};
    fit[0] = {-199.0, 10.0, 0.0, 0.0, 0.0};
    const QString path = dir.filePath("crossing.equ");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const std::string text = EquationFileText(fit);
    f.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The expected figures come from the same core calls in this process: read, fit at the default
// degrees, compensate at 35 °C for 3 channels, residual drift. The tool must print exactly the
// same doubles, with no tolerance.
TEST(CliDrift, CfAndBatchReportTheCoresFigures)
{
    const QString file = ExampleFile("model200_three_channels.dat");
    ChannelLayout layout;
    ApplySensorModel(200, layout);
    auto table = std::make_unique<MeasurementTable>();
    ASSERT_EQ(ReadDataFile(file.toStdString(), 200, layout, *table).status, DataFileResult::Status::Loaded);
    FitCoefficients fit;
    FitAtDegrees(*table, layout, kDefaultFitDegrees, fit);
    Compensation compensation;
    // The set point is 35 °C and the channel count is 3, matching the command line below and the
    // model 200 example.
    Compensate(fit, 35, 3, compensation);
    ResidualDrift drift;
    ComputeResidualDrift(table.get(), layout, fit, compensation, drift);

    const CliRun run = RunCli({"cf", file, "--model", "200", "--setpoint", "35", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.json()["table"].toObject()["rows_outside_cf_table"].toInt(), drift.range.rowsOutsideTable);
    const QJsonArray channels = run.json()["channels"].toArray();
    ASSERT_EQ(channels.size(), 3);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const QJsonObject c = channels[k].toObject();
        // Exact equality: the printed doubles must read back bit for bit.
        EXPECT_EQ(c["drift_before"].toDouble(), drift.channels[k].before);
        EXPECT_EQ(c["drift_after"].toDouble(), drift.channels[k].after);
        // On this example, compensation must lower the drift of every channel.
        EXPECT_LT(c["drift_after"].toDouble(), c["drift_before"].toDouble());
        EXPECT_EQ(c["suspect_count"].toInt(), 0);
        EXPECT_TRUE(c["suspect_entries"].toArray().isEmpty());
    }

    // The batch summary: the same figures, read by column name.
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    ASSERT_EQ(RunCli({"batch", file, "--model", "200", "--setpoint", "35", "--out", out}).status, 0);
    const QList<QByteArray> rows = ReadAll(out + "/summary.csv").split('\n');
    ASSERT_GE(rows.size(), 2);
    // The summary's first two lines split into header names and the one file's values. Columns are
    // looked up by name, so column order does not matter.
    const QList<QByteArray> names = rows[0].split(','), values = rows[1].split(',');
    ASSERT_EQ(names.size(), values.size());
    // indexOf gives -1 for an unknown name, and QList::value then returns an empty QByteArray, so
    // a missing column reads as "".
    const auto field = [&](const char* name) { return values.value(names.indexOf(name)); };
    EXPECT_EQ(field("rows_outside_cf_table").toInt(), drift.range.rowsOutsideTable);
    for (int k = 0; k < 3; ++k) {
        const std::string ch = "ch" + std::to_string(k) + "_";
        EXPECT_EQ(field((ch + "drift_before").c_str()).toDouble(), drift.channels[k].before) << k;
        EXPECT_EQ(field((ch + "drift_after").c_str()).toDouble(), drift.channels[k].after) << k;
        EXPECT_EQ(field((ch + "suspect_entries").c_str()), "0") << k;
    }
    // Model 200 has channels 0 to 2, so the ch3 column must be empty or absent; either way it
    // reads as "".
    EXPECT_EQ(field("ch3_drift_before"), "");
}

// The tool gets only an equation file and no data, at set point 50, where the curve is 301. The
// test expects degrees 0 to 19, where -199 + 10 T is negative, flagged "negative", and degree 20,
// where it is 1, flagged "wrapped": 21 entries in all.
TEST(CliDrift, ATlCurveCrossingZeroGivesSuspectEntriesInCf)
{
    QTemporaryDir dir;
    const QString equ = WriteCrossingEquation(dir);
    const CliRun run = RunCli({"cf", "--equation", equ, "--model", "100", "--setpoint", "50", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject c = run.json()["channels"].toArray()[0].toObject();
    EXPECT_FALSE(c.contains("drift_before"));  // no data, no drift
    EXPECT_EQ(c["suspect_count"].toInt(), 21);
    const QJsonArray entries = c["suspect_entries"].toArray();
    ASSERT_EQ(entries.size(), 21);
    EXPECT_EQ(entries[0].toObject()["degree"].toInt(), 0);
    EXPECT_EQ(entries[0].toObject()["cause"].toString(), "negative");
    EXPECT_EQ(entries[20].toObject()["degree"].toInt(), 20);
    EXPECT_EQ(entries[20].toObject()["cause"].toString(), "wrapped");
    // One warning sums up the suspect entries of channel 0.
    const QJsonArray warnings = run.json()["warnings"].toArray();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].toString().startsWith("channel 0: 21 suspect CF entries (CH0 at 0..19"))
        << warnings[0].toString().toStdString();
}

TEST(CliDrift, UploadRefusesSuspectTablesUnlessForced)
{
    QTemporaryDir dir;
    const QString equ = WriteCrossingEquation(dir);
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX1 V2.01"}, true, false)) << sim.error().toStdString();
    // Every upload reaches the simulator over TCP on its local port.
    const QStringList link{"--tcp", "127.0.0.1:" + QString::number(sim.tcpPort())};
    const QStringList upload = QStringList{"upload", "--equation", equ, "--setpoint", "50"} + link;

    // With the model given the sensor is never touched; without it, it is only identified.
    CliRun run = RunCli(upload + QStringList{"--model", "100"});
    // 77 is the refusal of a suspect table. The message must point to --force, and nothing goes to
    // standard output.
    EXPECT_EQ(run.status, 77);
    EXPECT_TRUE(run.err.contains("21 CF entries would not compensate the sensor")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("--force"));
    EXPECT_TRUE(run.out.isEmpty());
    // The frame count runs across every run on this simulator. With --model the refusal comes
    // before any frame is sent.
    EXPECT_EQ(sim.loggedFrames().size(), 0u);
    run = RunCli(upload);
    EXPECT_EQ(run.status, 77);
    // Without --model, one identification frame is sent before the same refusal: 0 + 1.
    EXPECT_EQ(sim.loggedFrames().size(), 1u);

    run = RunCli(upload + QStringList{"--force", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.json()["outcome"].toString(), "success");
    // The running count: 1 frame from the run before plus the 3 listed here.
    EXPECT_EQ(sim.loggedFrames().size(), 4u);  // identification, parameter request, the table
}

// Measured: an equation file with a channel of zeros or an "inf" a0 was
// uploaded with --force ("uploaded 3 CF tables"), a table of zeros among
// them; the GUI refused the same file. --force answers the question about
// suspect entries, never a refusal.
TEST(CliDrift, ForceNeverSendsATableThatCannotBeComputed)
{
    QTemporaryDir dir;
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V1.07"}, true, false)) << sim.error().toStdString();
    const QString journal = dir.filePath("journal.jsonl");
    // Each case spoils one channel: a0 = 0 makes the whole channel zero, a0 = infinity makes its
    // set-point value infinite. Each case gives the message expected for its channel.
    const struct {
        const char* name;
        int channel;
        double a0;
        const char* cause;
    } cases[]{
        {"zeros", 1, 0.0, "the CF table of channel CH1 cannot be computed, its entry at 0 \u00B0C is not a finite"},
        {"infinite", 2, std::numeric_limits<double>::infinity(),
         "the CF table of channel CH2 cannot be computed, the set-point value (TL at 35 \u00B0C) is not a finite"},
    };
    // Counted across both cases, as the simulator's log keeps every frame.
    std::size_t frames = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FitCoefficients fit{};
        // Every channel is the constant 1000 except the spoiled one, so the error can only name
        // that channel.
        for (auto& channel : fit)
            channel = {1000.0, 0.0, 0.0, 0.0, 0.0};
        fit[c.channel] = {c.a0, 0.0, 0.0, 0.0, 0.0};
        const QString equ = dir.filePath(QString::fromLatin1(c.name) + ".equ");
        QFile f(equ);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string text = EquationFileText(fit);
        f.write(text.data(), static_cast<qint64>(text.size()));
        f.close();

        const CliRun run = RunCli({"upload", "--equation", equ, "--setpoint", "35", "--force", "--journal", journal,
                                   "--tcp", "127.0.0.1:" + QString::number(sim.tcpPort())});
        // Even with --force, a table that cannot be computed is bad data (65): one line on
        // standard error, nothing on standard output.
        EXPECT_EQ(run.status, 65);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.cause)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("nothing was written")) << run.err.toStdString();
        frames += 1;  // the identification, nothing after it
        EXPECT_EQ(sim.loggedFrames().size(), frames);
        // The journal is appended on every run. Its last record belongs to this run and must say
        // that nothing was sent, with the same cause.
        const auto records = JsonLines(journal);
        ASSERT_FALSE(records.empty());
        const QJsonObject& last = records.back();
        EXPECT_EQ(last["outcome"].toString(), "NOTHING_SENT");
        EXPECT_EQ(last["tables_written"].toInt(), 0);
        EXPECT_TRUE(last["reason"].toString().contains(c.cause)) << last["reason"].toString().toStdString();
    }
}
