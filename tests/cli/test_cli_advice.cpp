// The degree advice and the weighting in the command-line tool: advise prints
// the cores' figures, --weighting reaches every fit, and batch fits at the
// advised degrees with the advice in its summary.

#include "tests/cli/cli_process.h"

#include "analysis/data_reader.h"
#include "analysis/degree_advice.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace korvalix;
using namespace korvalix::test;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, so the summary checks fail on size rather than
    // reading past the end.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A model 100 data file (date, time, CH0, temperature, status), one row per value pair.
QString WriteRun(const QTemporaryDir& dir, const char* name, const std::vector<std::pair<int, int>>& rows)
{
    // CH0 comes before TEMP in each row, so each pair's signal is written ahead of its
    // temperature.
    QByteArray text = "Hand-made run\r\nDATE       TIME     CH0   TEMP STATUS\r\n";
    for (const auto& [temperature, signal] : rows)
        text += "2026-03-14 09:31:07 " + QByteArray::number(signal) + " " + QByteArray::number(temperature) + " OK\r\n";
    const QString path = dir.filePath(name);
    QFile f(path);
    // EXPECT is used here because gtest's ASSERT macros can only be used in functions that return
    // void.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

// Computes the advice in-process from a fresh channel layout for the model, giving the figures
// that the command-line output must reproduce.
RunAdvice CoreAdvice(const QString& file, SensorModelCode model, FitWeighting weighting)
{
    ChannelLayout layout;
    ApplySensorModel(model, layout);
    auto table = std::make_unique<MeasurementTable>();
    // A file that fails to load still yields an advice object, but this check reports the load
    // failure.
    EXPECT_EQ(ReadDataFile(file.toStdString(), model, layout, *table).status, DataFileResult::Status::Loaded);
    auto groups = std::make_unique<TemperatureGroups>();
    RunAdvice advice;
    AdviseDegrees(*table, layout, weighting, *groups, advice);
    return advice;
}

}  // namespace

// The JSON holds the cores' figures bit for bit (shortest round-trip numbers),
// for each weighting; the text names the advised degree and the swings.
TEST(CliAdvice, AdviseReportsTheCoresFigures)
{
    const QString file = ExampleFile("model200_three_channels.dat");
    // Each weighting gets its own CLI run and its own core advice, so both are compared in the
    // same way.
    for (FitWeighting weighting : {FitWeighting::Rows, FitWeighting::Even}) {
        const char* name = WeightingName(weighting);
        SCOPED_TRACE(name);
        const RunAdvice core = CoreAdvice(file, 200, weighting);
        const CliRun run = RunCli({"advise", file, "--model", "200", "--weighting", name, "--json"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QJsonObject doc = run.json();
        EXPECT_EQ(doc["schema"].toString(), "korvalix-cli/advise");
        EXPECT_EQ(doc["weighting"].toString(), name);
        // The run covers 10..80, which is 71 whole temperatures counted inclusively.
        EXPECT_EQ(doc["temperatures"].toInt(), 71);
        EXPECT_EQ(doc["coverage"].toInt(), 10);  // 0..9 below the run's 10..80
        const QJsonArray channels = doc["channels"].toArray();
        ASSERT_EQ(channels.size(), 3);
        for (int k = 0; k < 3; ++k) {
            const QJsonObject c = channels[k].toObject();
            const DegreeAdvice& a = core.channels[k];
            const QJsonArray cv = c["cv_rms"].toArray(), swings = c["swings"].toArray();
            ASSERT_EQ(cv.size(), 5);
            ASSERT_EQ(swings.size(), 5);
            for (int d = 0; d < 5; ++d) {
                // The comparison is exact with no tolerance, so any rounding in the JSON writer
                // would fail it.
                EXPECT_EQ(cv[d].toDouble(), a.cvRms[d]) << "channel " << k << " degree " << d;
                EXPECT_EQ(swings[d].toBool(), a.swings[d]) << "channel " << k << " degree " << d;
            }
            // A null recommended_degree reads as -1 here, so it matches only a core value of -1.
            EXPECT_EQ(c["recommended_degree"].toInt(-1), a.recommended) << "channel " << k;
        }
    }

    const CliRun text = RunCli({"advise", file, "--model", "200"});
    ASSERT_EQ(text.status, 0);
    // No --weighting is given, so the text shows that rows is the default.
    EXPECT_TRUE(text.out.contains("weighting: rows\n")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("coverage: 10 of the degrees 0..79 lie outside the measured range 10..80"))
        << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("channel 0: advised degree 3\n")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("  degree 4: cv rms ")) << text.out.toStdString();
}

// Few temperatures: the degrees they cannot support are null, and with a
// single temperature no degree is advised.
TEST(CliAdvice, FiguresThatCannotBeToldAreNull)
{
    QTemporaryDir dir;
    // Only three distinct temperatures are present (20, 40, 60), and the checks below expect
    // figures only for degrees 0 and 1.
    const QString three = WriteRun(dir, "three.dat", {{20, 1000}, {20, 1002}, {40, 1041}, {40, 1039}, {60, 1075}});
    const CliRun run = RunCli({"advise", three, "--model", "100", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject channel = run.json()["channels"].toArray()[0].toObject();
    const QJsonArray cv = channel["cv_rms"].toArray();
    EXPECT_TRUE(cv[0].isDouble());
    EXPECT_TRUE(cv[1].isDouble());
    for (int d = 2; d < 5; ++d)
        EXPECT_TRUE(cv[d].isNull()) << d;
    EXPECT_TRUE(channel["recommended_degree"].isDouble());

    const QString one = WriteRun(dir, "one.dat", {{30, 1000}, {30, 1001}, {30, 999}});
    const CliRun single = RunCli({"advise", one, "--model", "100", "--json"});
    ASSERT_EQ(single.status, 0) << single.err.toStdString();
    const QJsonObject only = single.json()["channels"].toArray()[0].toObject();
    EXPECT_TRUE(only["recommended_degree"].isNull());
    for (const QJsonValue v : only["cv_rms"].toArray())
        EXPECT_TRUE(v.isNull());
    // One measured temperature, 30, leaves 79 of the 80 degrees 0..79 outside the measured range.
    EXPECT_EQ(single.json()["coverage"].toInt(), 79);
    EXPECT_TRUE(single.json()["warnings"].toArray().isEmpty());
    const CliRun singleText = RunCli({"advise", one, "--model", "100"});
    EXPECT_TRUE(singleText.out.contains("advised degree none")) << singleText.out.toStdString();
}

// --weighting reaches the fit of every command that fits a data file; even
// weighting of a run with uneven rows per temperature gives other coefficients,
// and the equation file holds the ones fit prints.
TEST(CliAdvice, WeightingReachesEveryFit)
{
    QTemporaryDir dir;
    std::vector<std::pair<int, int>> rows;
    for (int t = 10; t <= 80; t += 10) {
        // The ends get 30 rows each and the six inner temperatures 2 each, 72 rows in all, so rows
        // and even weighting weigh the temperatures differently.
        const int count = (t == 10 || t == 80) ? 30 : 2;
        for (int r = 0; r < count; ++r)
            rows.push_back({t, 2000 - 4 * t + t * t / 40 + (r % 3) * 3 + (t / 10 % 2) * 5});
    }
    const QString file = WriteRun(dir, "uneven.dat", rows);
    const CliRun byRows = RunCli({"fit", file, "--model", "100", "--degrees", "2", "--json"});
    const CliRun evenly = RunCli({"fit", file, "--model", "100", "--degrees", "2", "--weighting", "even", "--json"});
    ASSERT_EQ(byRows.status, 0) << byRows.err.toStdString();
    ASSERT_EQ(evenly.status, 0) << evenly.err.toStdString();
    EXPECT_EQ(byRows.json()["weighting"].toString(), "rows");
    EXPECT_EQ(evenly.json()["weighting"].toString(), "even");
    const QJsonArray a = byRows.json()["channels"].toArray()[0].toObject()["coefficients"].toArray();
    const QJsonArray b = evenly.json()["channels"].toArray()[0].toObject()["coefficients"].toArray();
    // Only the constant term is compared; the test requires the two weightings to move it.
    EXPECT_NE(a[0].toDouble(), b[0].toDouble());

    const QString equ = dir.filePath("even.equ");
    ASSERT_EQ(RunCli({"equation", file, "--model", "100", "--degrees", "2", "--weighting", "even", "-o", equ}).status,
              0);
    const CliRun cf =
        RunCli({"cf", file, "--model", "100", "--degrees", "2", "--weighting", "even", "--setpoint", "40", "--json"});
    ASSERT_EQ(cf.status, 0) << cf.err.toStdString();
    // The cf command refits the data with even weighting and must reach the same coefficients that
    // fit printed.
    EXPECT_EQ(cf.json()["channels"].toArray()[0].toObject()["coefficients"].toArray(), b);
    const CliRun fromEquation = RunCli({"cf", "--equation", equ, "--model", "100", "--setpoint", "40", "--json"});
    ASSERT_EQ(fromEquation.status, 0) << fromEquation.err.toStdString();
    // Equal correction factors from the equation file show that it stored the even-weighted
    // coefficients.
    EXPECT_EQ(fromEquation.json()["channels"].toArray()[0].toObject()["cf"].toArray(),
              cf.json()["channels"].toArray()[0].toObject()["cf"].toArray());

    struct Bad {
        QStringList arguments;
        const char* says;
    } bad[] = {
        {{"fit", file, "--model", "100", "--weighting", "odd"}, "--weighting \"odd\" is neither rows nor even."},
        {{"advise", file, "--model", "100", "--weighting"}, "weighting"},
        {{"cf", "--equation", equ, "--model", "100", "--setpoint", "40", "--weighting", "even"},
         "--weighting applies to a data file, not to --equation."},
        {{"report", "--equation", equ, "--model", "100", "--setpoint", "40", "-o", dir.filePath("r.pdf"), "--weighting",
          "rows"},
         "--weighting applies to a data file, not to --equation."},
        {{"upload", "--equation", equ, "--setpoint", "40", "--tcp", "127.0.0.1:1", "--weighting", "even"},
         "--weighting applies to a data file, not to --equation."},
        {{"advise", file}, "--model is required."},
        {{"fit", file, "--model", "100", "--degrees", "advised"}, "--degrees \"advised\""},
    };
    // Each bad invocation must exit with 64 and name its problem on standard error.
    for (const Bad& b : bad) {
        const CliRun run = RunCli(b.arguments);
        EXPECT_EQ(run.status, 64) << b.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(b.says)) << run.err.toStdString();
    }
}

// batch --degrees advised fits each channel of each file at its advised
// degree; the summary's columns of before stay in place and the advice follows them.
TEST(CliAdvice, BatchAtAdvisedDegrees)
{
    QTemporaryDir dir;
    const QStringList files{ExampleFile("model200_three_channels.dat"), ExampleFile("monitoring_model200.dat")};
    const QString out = dir.filePath("out");
    const CliRun run = RunCli(QStringList{"batch"} + files +
                              QStringList{"--model", "200", "--setpoint", "auto", "--out", out, "--degrees", "advised",
                                          "--weighting", "even", "--json", "--jobs", "2"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonArray results = run.json()["files"].toArray();
    ASSERT_EQ(results.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject result = results[i].toObject();
        // The core advice uses even weighting to match --weighting even in the batch run.
        const RunAdvice core = CoreAdvice(files[i], 200, FitWeighting::Even);
        EXPECT_EQ(result["weighting"].toString(), "even");
        const QJsonArray channels = result["channels"].toArray();
        const QJsonArray advised = result["advice"].toObject()["channels"].toArray();
        ASSERT_EQ(channels.size(), 3);
        ASSERT_EQ(advised.size(), 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(channels[k].toObject()["degree"].toInt(), core.channels[k].recommended) << i << " " << k;
            EXPECT_EQ(advised[k].toObject()["recommended_degree"].toInt(), core.channels[k].recommended);
        }
    }

    // The four pieces are the header, the two file rows and the empty piece after the final
    // newline.
    const QList<QByteArray> lines = ReadAll(out + "/summary.csv").split('\n');
    ASSERT_EQ(lines.size(), 4);
    const QList<QByteArray> header = lines[0].split(',');
    const int errorColumn = static_cast<int>(header.indexOf("error"));
    // Requiring a positive index also fails when the header has no error column, since indexOf
    // then gives -1.
    ASSERT_GT(errorColumn, 0);
    EXPECT_EQ(header.mid(errorColumn + 1, 4),
              (QList<QByteArray>{"weighting", "ch0_degree", "ch0_advised_degree", "ch0_swings"}));
    // After the error column come weighting, three columns for each of six channels and
    // unit_serial; with error at index e the header has e + 21 columns.
    EXPECT_EQ(header.size(), errorColumn + 1 + 1 + 6 * 3 + 1);
    EXPECT_EQ(header.back(), "unit_serial");
    for (int i = 1; i <= 2; ++i) {
        const QList<QByteArray> row = lines[i].split(',');
        ASSERT_EQ(row.size(), header.size()) << lines[i].toStdString();
        EXPECT_EQ(row[errorColumn + 1], "even");
        for (int k = 0; k < 3; ++k) {
            // For channel k the columns are the degree used, the advised degree and the swing
            // flag: e + 2, e + 3, e + 4 for k = 0 and e + 8, e + 9, e + 10 for k = 2.
            const int at = errorColumn + 2 + 3 * k;
            EXPECT_EQ(row[at], row[at + 1]) << "file " << i << " channel " << k;  // used = advised
            EXPECT_TRUE(row[at + 2] == "0" || row[at + 2] == "1") << row[at + 2].toStdString();
        }
        // e + 11 is channel 3's degree column, which stays empty for this three-channel model.
        EXPECT_EQ(row[errorColumn + 2 + 9], "");  // channel 3: the model has none
    }

    // At the default degree 4 the summary tells the swing of degree 4.
    const QString out4 = dir.filePath("out4");
    // Without --degrees or --weighting, the batch fits at degree 4 with rows weighting, so the
    // core advice below uses Rows.
    ASSERT_EQ(RunCli({"batch", files[0], "--model", "200", "--setpoint", "auto", "--out", out4}).status, 0);
    const RunAdvice rows = CoreAdvice(files[0], 200, FitWeighting::Rows);
    // Index 1 is the only file row of this summary.
    const QList<QByteArray> row = ReadAll(out4 + "/summary.csv").split('\n')[1].split(',');
    for (int k = 0; k < 3; ++k) {
        const int at = errorColumn + 2 + 3 * k;
        EXPECT_EQ(row[at], "4");
        EXPECT_EQ(row[at + 1], QByteArray::number(rows.channels[k].recommended));
        // The swing flag reported is the one for degree 4, the degree actually used, and not the
        // one for the advised degree.
        EXPECT_EQ(row[at + 2], rows.channels[k].swings[4] ? "1" : "0");
    }
}
