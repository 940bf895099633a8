// fit, cf and equation against the example files: the numbers the cores
// compute, printed so that they read back bit for bit; bad input refused with
// its documented status and message, and no output file written.

#include "tests/cli/cli_process.h"

#include "analysis/compensation.h"
#include "analysis/data_reader.h"
#include "storage/equation_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace korvalix;
using namespace korvalix::test;

namespace {

struct Example {
    const char* file;
    SensorModelCode model;
    int channels;
};

void PrintTo(const Example& e, std::ostream* os)
{
    *os << e.file << " (model " << e.model << ")";
}

constexpr Example kExamples[] = {
    {"model100_one_channel.dat", 100, 1},    {"model600_two_channels.dat", 600, 2},
    {"model200_three_channels.dat", 200, 3}, {"model400_mixed_columns.dat", 400, 3},
    {"monitoring_model200.dat", 200, 3},
};

// The same job through the cores, in this process.
struct CoreJob {
    ChannelLayout layout;
    std::unique_ptr<MeasurementTable> table = std::make_unique<MeasurementTable>();
    FitCoefficients fit{};

    CoreJob(const Example& e, const FitDegrees& degrees = kDefaultFitDegrees)
    {
        ApplySensorModel(e.model, layout);
        const DataFileResult r = ReadDataFile(ExampleFile(e.file).toStdString(), e.model, layout, *table);
        EXPECT_EQ(r.status, DataFileResult::Status::Loaded) << e.file;
        FitAtDegrees(*table, layout, degrees, fit);
    }
};

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CliFiles : public ::testing::TestWithParam<Example> {};

}  // namespace

TEST_P(CliFiles, FitPrintsTheCoresCoefficientsExactly)
{
    const Example& e = GetParam();
    const CoreJob core(e, {4, 3, 2, 4, 4, 4});
    const CliRun run =
        RunCli({"fit", ExampleFile(e.file), "--model", QString::number(e.model), "--degrees", "4,3,2", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject doc = run.json();
    EXPECT_EQ(doc["schema"].toString(), "korvalix-cli/fit");
    EXPECT_EQ(doc["version"].toInt(), 1);
    EXPECT_EQ(doc["table"].toObject()["rows"].toInt(), core.table->RowCount);
    const QJsonArray channels = doc["channels"].toArray();
    ASSERT_EQ(channels.size(), e.channels);
    for (int k = 0; k < e.channels; ++k) {
        const QJsonArray a = channels[k].toObject()["coefficients"].toArray();
        ASSERT_EQ(a.size(), 5);
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(a[j].toDouble(), core.fit[k][j]) << "channel " << k << " a" << j;
        EXPECT_GT(channels[k].toObject()["rms_residual"].toDouble(), 0.0);
        EXPECT_GE(channels[k].toObject()["max_residual"].toDouble(), channels[k].toObject()["rms_residual"].toDouble());
    }
}

TEST_P(CliFiles, CfCsvAndAutoSetPointAreTheCoresTables)
{
    const Example& e = GetParam();
    const CoreJob core(e);
    bool proposed = false;
    const std::uint16_t automatic = ProposedSetPointTemperature(*core.table, core.layout, proposed);
    ASSERT_TRUE(proposed);
    Compensation expected;
    Compensate(core.fit, automatic, e.channels, expected);

    const CliRun run =
        RunCli({"cf", ExampleFile(e.file), "--model", QString::number(e.model), "--setpoint", "auto", "--csv"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QByteArray> lines = run.out.split('\n');
    ASSERT_EQ(lines.size(), 102);  // header, 100 degrees, the empty rest after the last line end
    EXPECT_EQ(lines[0], e.channels == 1 ? "degree,CH0" : e.channels == 2 ? "degree,CH0,CH1" : "degree,CH0,CH1,CH2");
    for (int i = 0; i < 100; ++i) {
        const QList<QByteArray> fields = lines[1 + i].split(',');
        ASSERT_EQ(fields.size(), 1 + e.channels);
        EXPECT_EQ(fields[0].toInt(), i);
        for (int k = 0; k < e.channels; ++k)
            EXPECT_EQ(fields[1 + k].toUInt(), expected.cf[k][i]) << "degree " << i << " channel " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, CliFiles, ::testing::ValuesIn(kExamples), [](const auto& info) {
    return std::string(QFileInfo(info.param.file).baseName().toStdString());
});

TEST(CliEquation, FileIsTheStorageTextAndFeedsCfBack)
{
    QTemporaryDir dir;
    const Example& e = kExamples[2];
    const CoreJob core(e);
    const QString equ = dir.filePath("run.equ");
    const CliRun run = RunCli({"equation", ExampleFile(e.file), "--model", "200", "-o", equ});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(ReadAll(equ).toStdString(), EquationFileText(core.fit));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"run.equ"});  // no temporary left

    // The same tables from the equation file as from the data file.
    const CliRun fromData = RunCli({"cf", ExampleFile(e.file), "--model", "200", "--setpoint", "35", "--json"});
    const CliRun fromEquation = RunCli({"cf", "--equation", equ, "--model", "200", "--setpoint", "35", "--json"});
    ASSERT_EQ(fromEquation.status, 0) << fromEquation.err.toStdString();
    const QJsonArray a = fromData.json()["channels"].toArray(), b = fromEquation.json()["channels"].toArray();
    ASSERT_EQ(b.size(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a[k].toObject()["cf"], b[k].toObject()["cf"]);
        EXPECT_EQ(a[k].toObject()["setpoint_value"], b[k].toObject()["setpoint_value"]);
    }
    EXPECT_EQ(fromEquation.json()["setpoint"].toObject()["temperature"].toInt(), 35);
}

// Each case writes to -o in an empty folder: a refused command leaves it empty.
TEST(CliBadInput, StatusMessageAndNoOutput)
{
    QTemporaryDir dir;
    const QString badToken = dir.filePath("bad_token.dat");
    {
        QFile f(badToken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("header\nDATE TIME CH0 T S\n2026-01-01 10:00:00 1000 20 OK\n2026-01-01 10:00:05 1x00 21 OK\n");
    }
    const QString noRows = dir.filePath("no_rows.dat");
    {
        QFile f(noRows);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("header\nDATE TIME CH0 T S\n");
    }
    const QString example = ExampleFile("model100_one_channel.dat");
    const QString out = dir.filePath("out/result.txt");
    ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
    struct Case {
        QStringList args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"equation", dir.filePath("missing.dat"), "--model", "100"}, 66, "missing.dat: No such file or directory."},
        {{"equation", dir.path(), "--model", "100"}, 66, "is a folder"},
        {{"equation", example, "--model", "123"}, 64, "--model \"123\" is not a sensor model code"},
        {{"equation", example}, 64, "--model is required."},
        {{"equation", badToken, "--model", "100"}, 65, "bad_token.dat: Data row 2: \"1x00\" is not a whole number."},
        {{"equation", noRows, "--model", "100"}, 65, "no_rows.dat: No data rows found after the line with DATE."},
        {{"equation", example, "--model", "100", "--frobnicate"}, 64, "Unknown option 'frobnicate'."},
        {{"equation", example, "--model", "100", "--degrees", "5"}, 64, "--degrees \"5\" is not a list"},
        {{"equation", example, "--model", "100", "--degrees", "4,4,4,4,4,4,4"}, 64, "--degrees"},
        {{"cf", example, "--model", "100", "--setpoint", "100"}, 64, "--setpoint \"100\" is neither"},
        {{"cf", example, "--model", "100", "--setpoint", "-1"}, 64, "--setpoint \"-1\" is neither"},
        {{"cf", "--equation", example, "--model", "100", "--setpoint", "30"}, 65, "not an equation file"},
        {{"cf", "--equation", example, "--model", "100", "--setpoint", "auto"}, 65, "not an equation file"},
        {{"cf", example, "--model", "100"}, 64, "--setpoint is required."},
        {{"cf", example, example, "--model", "100", "--setpoint", "30"}, 64, "unexpected argument"},
        {{"frob"}, 64, "unknown command \"frob\""},
        {{}, 64, "a command is missing"},
    };
    for (const Case& c : cases) {
        QStringList args = c.args;
        if (!args.isEmpty() && args[0] != "frob")
            args << "-o" << out;
        const CliRun run = RunCli(args);
        const std::string shown = c.args.join(' ').toStdString();
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("korvalix-cli: ")) << shown;
        EXPECT_TRUE(run.err.contains(c.message)) << shown << "\n" << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << shown << ": one line";
        EXPECT_TRUE(run.out.isEmpty()) << shown;
        EXPECT_TRUE(QDir(dir.filePath("out")).isEmpty()) << shown;
    }
}

TEST(CliBadInput, UnwritableOutputIsCantCreate)
{
    const CliRun run = RunCli(
        {"equation", ExampleFile("model100_one_channel.dat"), "--model", "100", "-o", "/nonexistent-folder/x.equ"});
    EXPECT_EQ(run.status, 73);
    EXPECT_TRUE(run.err.contains("/nonexistent-folder/x.equ: cannot be written")) << run.err.toStdString();
}

TEST(CliHelp, EveryCommandHasHelpWithAnExample)
{
    for (const char* command : {"fit", "cf", "equation", "identify", "upload", "batch", "advise"}) {
        const CliRun run = RunCli({command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_TRUE(run.out.startsWith(QByteArray("Usage: korvalix-cli ") + command)) << command;
        EXPECT_TRUE(run.out.contains("Example:\n  korvalix-cli " + QByteArray(command))) << command;
        EXPECT_TRUE(run.out.contains("Exit status")) << command;
    }
    const CliRun top = RunCli({"--help"});
    EXPECT_EQ(top.status, 0);
    for (const char* status : {"64", "65", "66", "69", "73", "75", "76"})
        EXPECT_TRUE(top.out.contains(QByteArray("\n  ") + status + "  ")) << status;
}
