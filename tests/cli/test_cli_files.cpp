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
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace korvalix;
using namespace korvalix::test;

namespace {

// An example file, its sensor model code and the channel count the tool must report for it.
struct Example {
    const char* file;
    SensorModelCode model;
    int channels;
};

// gtest calls PrintTo to show a parameter in test names and failure messages.
void PrintTo(const Example& e, std::ostream* os)
{
    *os << e.file << " (model " << e.model << ")";
}

// Five example files, each matched with a model code and channel count; model200 appears twice,
// once as a monitoring file.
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

    // Loads the example with the model's channel layout and fits at the given degrees. A failed
    // load is only a failed expectation, so construction goes on and the fit can stay at its
    // zeros.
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
    // The six degrees the test expects the tool to use for --degrees "4,3,2"; the coefficients are
    // compared against this fit.
    const CoreJob core(e, {4, 3, 2, 4, 4, 4});
    const CliRun run =
        RunCli({"fit", ExampleFile(e.file), "--model", QString::number(e.model), "--degrees", "4,3,2", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject doc = run.json();
    EXPECT_EQ(doc["schema"].toString(), "korvalix-cli/fit");
    EXPECT_EQ(doc["version"].toInt(), 1);
    // The row count must equal the core's RowCount for the same file.
    EXPECT_EQ(doc["table"].toObject()["rows"].toInt(), core.table->RowCount);
    const QJsonArray channels = doc["channels"].toArray();
    ASSERT_EQ(channels.size(), e.channels);
    for (int k = 0; k < e.channels; ++k) {
        const QJsonArray a = channels[k].toObject()["coefficients"].toArray();
        // Each channel always has five coefficients, a0 to a4.
        ASSERT_EQ(a.size(), 5);
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(a[j].toDouble(), core.fit[k][j]) << "channel " << k << " a" << j;
        EXPECT_GT(channels[k].toObject()["rms_residual"].toDouble(), 0.0);
        // A maximum of absolute residuals is never below their root mean square, so this holds for
        // any fit. The rms must be positive, so no example fits exactly.
        EXPECT_GE(channels[k].toObject()["max_residual"].toDouble(), channels[k].toObject()["rms_residual"].toDouble());
    }
}

TEST_P(CliFiles, CfCsvAndAutoSetPointAreTheCoresTables)
{
    const Example& e = GetParam();
    const CoreJob core(e);
    bool proposed = false;
    // For "--setpoint auto", the tool must use the same temperature the core proposes; every
    // example must yield a proposal.
    const std::uint16_t automatic = ProposedSetPointTemperature(*core.table, core.layout, proposed);
    ASSERT_TRUE(proposed);
    Compensation expected;
    Compensate(core.fit, automatic, e.channels, expected);

    const CliRun run =
        RunCli({"cf", ExampleFile(e.file), "--model", QString::number(e.model), "--setpoint", "auto", "--csv"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QByteArray> lines = run.out.split('\n');
    // 102 = 1 header + 100 rows for degrees 0 to 99 + the empty element after the final line end.
    ASSERT_EQ(lines.size(), 102);  // header, 100 degrees, the empty rest after the last line end
    // The header names CH0 up to the last channel, so 1, 2 or 3 channel columns.
    EXPECT_EQ(lines[0], e.channels == 1 ? "degree,CH0" : e.channels == 2 ? "degree,CH0,CH1" : "degree,CH0,CH1,CH2");
    for (int i = 0; i < 100; ++i) {
        const QList<QByteArray> fields = lines[1 + i].split(',');
        ASSERT_EQ(fields.size(), 1 + e.channels);
        EXPECT_EQ(fields[0].toInt(), i);
        for (int k = 0; k < e.channels; ++k)
            EXPECT_EQ(fields[1 + k].toUInt(), expected.cf[k][i]) << "degree " << i << " channel " << k;
    }
}

// Tests are named after the file's base name, e.g. model100_one_channel.
INSTANTIATE_TEST_SUITE_P(Examples, CliFiles, ::testing::ValuesIn(kExamples), [](const auto& info) {
    return std::string(QFileInfo(info.param.file).baseName().toStdString());
});

TEST(CliEquation, FileIsTheStorageTextAndFeedsCfBack)
{
    QTemporaryDir dir;
    // kExamples[2] is model200_three_channels.dat with three channels.
    const Example& e = kExamples[2];
    const CoreJob core(e);
    const QString equ = dir.filePath("run.equ");
    const CliRun run = RunCli({"equation", ExampleFile(e.file), "--model", "200", "-o", equ});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // The file must be byte for byte the storage text of the core's fit at the default degrees.
    EXPECT_EQ(ReadAll(equ).toStdString(), EquationFileText(core.fit));
    // The output is written under a temporary name first; after the run only the target may exist.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"run.equ"});  // no temporary left

    // The same tables from the equation file as from the data file.
    const CliRun fromData = RunCli({"cf", ExampleFile(e.file), "--model", "200", "--setpoint", "35", "--json"});
    const CliRun fromEquation = RunCli({"cf", "--equation", equ, "--model", "200", "--setpoint", "35", "--json"});
    ASSERT_EQ(fromEquation.status, 0) << fromEquation.err.toStdString();
    const QJsonArray a = fromData.json()["channels"].toArray(), b = fromEquation.json()["channels"].toArray();
    ASSERT_EQ(b.size(), 3);
    for (int k = 0; k < 3; ++k) {
        // The CF tables and set-point values from the equation file must equal those from the data
        // file, so the equation text keeps the coefficients well enough to give the same tables.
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
        // The second data row has "1x00" in the CH0 column, which the test expects to be named as
        // "Data row 2".
        f.write("header\nDATE TIME CH0 T S\n2026-01-01 10:00:00 1000 20 OK\n2026-01-01 10:00:05 1x00 21 OK\n");
    }
    const QString noRows = dir.filePath("no_rows.dat");
    {
        QFile f(noRows);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A caption line with no data rows after it.
        f.write("header\nDATE TIME CH0 T S\n");
    }
    const QString empty = dir.filePath("empty.dat");
    // Opening for writing creates the empty file.
    ASSERT_TRUE(QFile(empty).open(QIODevice::WriteOnly));
    const QString utf16 = dir.filePath("utf16.dat");
    {
        QFile f(utf16);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QString text = QStringLiteral("\uFEFFRun\r\nDATE TIME CH0 T S\r\n2026-01-01 10:00:00 1000 20 OK\r\n");
        // Writes the UTF-16 code units in host byte order, with the FEFF byte-order mark first and
        // CRLF line ends.
        f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);  // little-endian here
    }
    const QString example = ExampleFile("model100_one_channel.dat");
    // Every case writes to this -o target inside out/, which exists and is empty; after each case
    // it must still be empty.
    const QString out = dir.filePath("out/result.txt");
    ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
    struct Case {
        QStringList args;
        int status;
        const char* message;
    };
    // Expected statuses: 66 for an input that is missing or a folder, 64 for a bad command line,
    // 65 for bad data.
    const Case cases[] = {
        {{"equation", dir.filePath("missing.dat"), "--model", "100"}, 66, "missing.dat: No such file or directory."},
        {{"equation", dir.path(), "--model", "100"}, 66, "is a folder"},
        {{"equation", example, "--model", "123"}, 64, "--model \"123\" is not a sensor model code"},
        {{"equation", example}, 64, "--model is required."},
        {{"equation", badToken, "--model", "100"}, 65, "bad_token.dat: Data row 2: \"1x00\" is not a whole number."},
        {{"equation", noRows, "--model", "100"}, 65, "no_rows.dat: No data rows found after the line with DATE."},
        {{"equation", empty, "--model", "100"},
         65,
         "empty.dat: The file is empty: no line with DATE, so this is not a data file of a temperature run.\n"},
        {{"equation", utf16, "--model", "100"}, 65, "utf16.dat: This file is UTF-16 (little-endian) text;"},
        {{"equation", ExampleFile("model600_two_channels.dat"), "--model", "200"},
         65,
         "model600_two_channels.dat: The row with \"OK\" has 7 columns, model 200 (LUMAVEX3) expects 14: is this a "
         "file of another model?\n"},
        {{"equation", example, "--model", "100", "--model", "600"}, 64, "--model is given more than once."},
        {{"cf", example, "--model", "100", "--setpoint", "30", "--setpoint", "40"},
         64,
         "--setpoint is given more than once."},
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
        // The two cases without a usable command get no -o, so the empty list still reaches "a
        // command is missing".
        if (!args.isEmpty() && args[0] != "frob")
            args << "-o" << out;
        const CliRun run = RunCli(args);
        const std::string shown = c.args.join(' ').toStdString();
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("korvalix-cli: ")) << shown;
        EXPECT_TRUE(run.err.contains(c.message)) << shown << "\n" << run.err.toStdString();
        // The message must be one line: exactly one '\n' on standard error.
        EXPECT_EQ(run.err.count('\n'), 1) << shown << ": one line";
        EXPECT_TRUE(run.out.isEmpty()) << shown;
        EXPECT_TRUE(QDir(dir.filePath("out")).isEmpty()) << shown;
    }
}

// A coefficient that is there but no number is bad data, named with the file,
// section, key and text, never a 0 in the tables.
TEST(CliBadInput, UnreadableCoefficientIsBadData)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.equ");
    ASSERT_EQ(RunCli({"equation", ExampleFile(kExamples[2].file), "--model", "200", "-o", good}).status, 0);
    const QByteArray whole = ReadAll(good);
    // Each text must be refused, not read as 0 or as a partial number: trailing text, a decimal
    // comma, hexadecimal, NaN, and a value beyond the range of double.
    for (const char* text : {"5x", "5,0", "0x10", "NaN", "1e5000"}) {
        SCOPED_TRACE(text);
        QByteArray bytes = whole;
        // The search starts at the CH1 section, so CH1's X^1 line is the one replaced, up to its
        // CRLF line end.
        const qsizetype at = bytes.indexOf("X^1 = ", bytes.indexOf("[EQUATION CH1]"));
        bytes.replace(at, bytes.indexOf("\r\n", at) - at, QByteArray("X^1 = ") + text);
        const QString path = dir.filePath("bad.equ");
        QFile f(path);
        // Truncate clears the text left by the previous case, which could be longer.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const CliRun run = RunCli({"cf", "--equation", path, "--model", "200", "--setpoint", "35"});
        EXPECT_EQ(run.status, 65) << run.err.toStdString();
        EXPECT_EQ(run.err.toStdString(), "korvalix-cli: \"" + path.toStdString() +
                                             "\" holds a coefficient that is not a number: [EQUATION CH1] X^1 = \"" +
                                             text + "\".\n");
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// With --json a script reads every outcome from standard output: a failure
// is a document as well as the one line on standard error.
TEST(CliJson, AFailureIsADocumentToo)
{
    QTemporaryDir dir;
    const QString example = ExampleFile("model100_one_channel.dat");
    struct Case {
        QStringList args;
        int status;
        QJsonValue command;
    } cases[] = {
        {{"fit", dir.filePath("missing.dat"), "--model", "100", "--json"}, 66, "fit"},
        {{"cf", example, "--model", "100", "--model", "200", "--setpoint", "30", "-json"}, 64, "cf"},
        {{"report", example, "--model", "100", "--setpoint", "30", "--json"}, 64, "report"},
        {{"journal", "--journal", dir.filePath("none.jsonl"), "--json"}, 66, "journal"},
        {{"frob", "--json"}, 64, QJsonValue::Null},
    };
    for (const Case& c : cases) {
        const std::string shown = c.args.join(' ').toStdString();
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status) << shown;
        ASSERT_TRUE(run.err.startsWith("korvalix-cli: ") && run.err.endsWith("\n")) << shown;
        const QJsonObject doc = run.json();
        EXPECT_EQ(doc["schema"].toString(), "korvalix-cli/error") << shown << run.out.toStdString();
        EXPECT_EQ(doc["version"].toInt(), 1) << shown;
        EXPECT_EQ(doc["command"], c.command) << shown;
        EXPECT_EQ(doc["status"].toInt(), c.status) << shown;
        // The document's error is the standard-error line without its 14-character "korvalix-cli:
        // " prefix and its final '\n'.
        EXPECT_EQ(doc["error"].toString().toUtf8(), run.err.mid(14).chopped(1)) << shown;
    }
    // Without --json standard output stays empty, as before.
    EXPECT_TRUE(RunCli({"fit", dir.filePath("missing.dat"), "--model", "100"}).out.isEmpty());
}

// report --json says what went into the report; Qt's notes about its
// platform (no XDG_RUNTIME_DIR, as for root or a service) stay off standard
// error, which holds the tool's own lines only.
TEST(CliJson, ReportDocumentAndNoPlatformChatter)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("run.pdf");
    // Standard error must end up empty, so any Qt platform notice printed while making the PDF
    // fails the test.
    const CliRun run =
        RunCliWith({"XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"}, {},
                   {"report", ExampleFile("model200_three_channels.dat"), "--model", "200", "--setpoint", "35", "-o",
                    pdf, "--firmware", "LUMAVEX3 V3.12", "--journal", dir.filePath("none.jsonl"), "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, "");
    const QJsonObject doc = run.json();
    EXPECT_EQ(doc["schema"].toString(), "korvalix-cli/report");
    EXPECT_EQ(doc["report_file"].toString(), pdf);
    EXPECT_EQ(doc["firmware"].toString(), "LUMAVEX3 V3.12");
    EXPECT_EQ(doc["model"].toObject()["code"].toInt(), 200);
    EXPECT_EQ(doc["setpoint"].toObject()["temperature"].toInt(), 35);
    ASSERT_EQ(doc["channels"].toArray().size(), 3);
    // The CF table covers degrees 0 to 99: 100 entries.
    EXPECT_EQ(doc["channels"].toArray()[0].toObject()["cf"].toArray().size(), 100);
    EXPECT_TRUE(QFile::exists(pdf));
}

// auto takes the next-to-last row's temperature; a run that ended below 0
// gives set point 0, and the warning says so.
TEST(CliSetPoint, AutoBelowZeroIsClampedWithAWarning)
{
    QTemporaryDir dir;
    const QString cold = dir.filePath("cold.dat");
    {
        QFile f(cold);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Temperatures 20, 10, -5, -8: the next-to-last row is at -5, so auto gives -5, clamped to
        // 0. The first line is the DATE caption.
        f.write(
            "DATE TIME CH0 T S\n2026-01-01 10:00:00 1200 20 OK\n2026-01-01 10:00:05 1210 10 OK\n"
            "2026-01-01 10:00:10 1220 -5 OK\n2026-01-01 10:00:15 1230 -8 OK\n");
    }
    // --degrees 1 fits only a line, for a file of four rows.
    const CliRun run = RunCli({"cf", cold, "--model", "100", "--setpoint", "auto", "--degrees", "1", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QString warning = "set point auto: the next-to-last row is at -5 degrees, below 0, and was taken as 0";
    EXPECT_EQ(run.json()["setpoint"].toObject()["temperature"].toInt(), 0);
    EXPECT_TRUE(run.json()["warnings"].toArray().contains(warning)) << run.out.toStdString();
    const CliRun text = RunCli({"cf", cold, "--model", "100", "--setpoint", "auto", "--degrees", "1"});
    // In text mode the same warning goes to standard output with a "warning: " prefix.
    EXPECT_TRUE(text.out.contains(("warning: " + warning + "\n").toUtf8())) << text.out.toStdString();
}

TEST(CliBadInput, UnwritableOutputIsCantCreate)
{
    const CliRun run = RunCli(
        {"equation", ExampleFile("model100_one_channel.dat"), "--model", "100", "-o", "/nonexistent-folder/x.equ"});
    // A target whose folder does not exist cannot be written: 73.
    EXPECT_EQ(run.status, 73);
    EXPECT_TRUE(run.err.contains("/nonexistent-folder/x.equ: cannot be written")) << run.err.toStdString();
}

namespace {

// A listening Unix socket at `path`, closed (the node stays) when the object goes.
struct UnixSocket {
    // Stays -1 when the path does not fit in sun_path or bind fails; the test asserts a valid
    // descriptor.
    int fd = -1;
    explicit UnixSocket(const QString& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // sun_path must keep room for the terminating NUL. The address is zero-initialised, so
        // copying fewer bytes leaves the name terminated.
        if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
            return;
        std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~UnixSocket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

mode_t KindOf(const QString& path)
{
    struct stat status {};
    // lstat does not follow links, so a symbolic link reports S_IFLNK. A missing path gives 0.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

}  // namespace

// An output never replaces an input (under whatever name: itself, a hard link,
// a symbolic link, the journal the report reads) nor anything but a regular
// file: refused with 73, the target as it was, no temporary left behind.
TEST(CliOutputs, NeverReplaceInputsOrWhatIsNoRegularFile)
{
    QTemporaryDir dir;
    const QString data = dir.filePath("run.dat");
    // A copy inside the temporary folder, so the hard link below is on the same file system, as
    // link(2) requires.
    ASSERT_TRUE(QFile::copy(ExampleFile("model200_three_channels.dat"), data));
    const QString equ = dir.filePath("run.equ");
    ASSERT_EQ(RunCli({"equation", data, "--model", "200", "-o", equ}).status, 0);
    const QString hardLink = dir.filePath("hard.dat"), symLink = dir.filePath("link.dat");
    ASSERT_EQ(::link(QFile::encodeName(data).constData(), QFile::encodeName(hardLink).constData()), 0);
    ASSERT_TRUE(QFile::link(data, symLink));
    const QString journal = dir.filePath("journal.jsonl");
    {
        QFile f(journal);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"version\":1}\n");
    }
    const QString fifo = dir.filePath("out.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const UnixSocket socket(dir.filePath("out.sock"));
    ASSERT_GE(socket.fd, 0);
    const QString folder = dir.filePath("out.dir");
    ASSERT_TRUE(QDir(dir.path()).mkdir("out.dir"));
    // A data file that a batch's summary would replace.
    ASSERT_TRUE(QDir(dir.path()).mkdir("res"));
    const QString summaryNamed = dir.filePath("res/summary.csv");
    // An input named summary.csv inside the batch's output folder: the batch's summary would
    // replace it.
    ASSERT_TRUE(QFile::copy(data, summaryNamed));
    // QDir::System lists the FIFO and the socket too, so any new or missing node shows up in the
    // final comparison.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    QMap<QString, QByteArray> bytes;
    // The contents before any refused command, to prove that each target is unchanged afterwards.
    for (const QString& path : {data, equ, journal, summaryNamed})
        bytes[path] = ReadAll(path);

    const QStringList cf{"cf", data, "--model", "200", "--setpoint", "35", "-o"};
    const QStringList report{"report", data, "--model", "200", "--setpoint", "35", "--journal", journal, "-o"};
    struct Case {
        QStringList args;
        QString target;
        QString reason;
    };
    // The forms of "input" checked: the path itself, a hard link, a symbolic link, the equation
    // read by cf, the report's data and journal, and the batch input that the summary would
    // replace.
    const Case cases[] = {
        {{"equation", data, "--model", "200", "-o", data}, data, "Is the input file"},
        {{"equation", data, "--model", "200", "-o", hardLink}, hardLink, "Is the input file"},
        {cf + QStringList{symLink}, symLink, "Is the input file"},
        {{"cf", "--equation", equ, "--model", "200", "--setpoint", "35", "-o", equ}, equ, "Is the input file"},
        {report + QStringList{data}, data, "Is the input file"},
        {report + QStringList{journal}, journal, "Is the input file"},
        {{"equation", data, "--model", "200", "-o", fifo}, fifo, "Is a FIFO, not a regular file"},
        {cf + QStringList{dir.filePath("out.sock")}, dir.filePath("out.sock"), "Is a socket, not a regular file"},
        {report + QStringList{folder}, folder, "Is a directory"},
        {{"batch", summaryNamed, "--model", "200", "--setpoint", "35", "--out", dir.filePath("res")},
         summaryNamed,
         "Is the input file"},
    };
    for (const Case& c : cases) {
        const std::string shown = c.args.join(' ').toStdString();
        const CliRun run = RunCli(c.args, 10000);
        EXPECT_EQ(run.status, 73) << shown << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.err.contains((c.target + ": cannot be written (" + c.reason).toUtf8()))
            << shown << "\n"
            << run.err.toStdString();
    }
    for (const QString& path : {data, equ, journal, summaryNamed})
        EXPECT_EQ(ReadAll(path), bytes[path]) << path.toStdString();
    // The special files must keep their kind: none was replaced by a regular file through a
    // rename.
    EXPECT_EQ(KindOf(fifo), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(KindOf(dir.filePath("out.sock")), static_cast<mode_t>(S_IFSOCK));
    EXPECT_EQ(KindOf(symLink), static_cast<mode_t>(S_IFLNK));
    EXPECT_TRUE(QDir(folder).isEmpty());
    // Nothing new but the batch's own outputs of the refused file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
    QStringList results = QDir(dir.filePath("res")).entryList(QDir::Files);
    results.sort();
    // The batch still writes summary.equ and summary_cf.csv for its input, whose base name is
    // "summary"; only the summary itself is refused.
    EXPECT_EQ(results, (QStringList{"summary.csv", "summary.equ", "summary_cf.csv"}));
}

// -o "" names no file: every command that writes one refuses it as a bad
// command line, before any work, rather than taking standard output or failing
// to write.
TEST(CliOutputs, AnEmptyOutputNameIsABadCommandLine)
{
    QTemporaryDir dir;
    const QString data = ExampleFile("model200_three_channels.dat");
    const QString journal = dir.filePath("journal.jsonl");
    ASSERT_TRUE(QFile(journal).open(QIODevice::WriteOnly));
    // The four commands that write a file named by -o.
    const QStringList commands[] = {
        {"cf", data, "--model", "200", "--setpoint", "35"},
        {"equation", data, "--model", "200"},
        {"report", data, "--model", "200", "--setpoint", "35", "--journal", journal},
        {"fleet", journal},
    };
    for (const QStringList& command : commands) {
        // Both spellings of an empty name: "-o" followed by "", and "--output=".
        for (const QStringList& empty : {QStringList{"-o", ""}, QStringList{"--output="}}) {
            const QStringList args = command + empty;
            const std::string shown = args.join(' ').toStdString();
            const CliRun run = RunCli(args);
            EXPECT_EQ(run.status, 64) << shown << "\n" << run.err.toStdString();
            EXPECT_TRUE(run.err.startsWith("korvalix-cli: -o is given an empty file name.")) << shown;
            EXPECT_TRUE(run.out.isEmpty()) << shown;
        }
    }
    // Only the journal made by the test remains: no command wrote anything.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"journal.jsonl"});
}

// A target name as long as the file system allows is written: the temporary
// beside it is the name that gets shorter.
TEST(CliOutputs, LongestNameIsWritten)
{
    QTemporaryDir dir;
    // The longest file name the temporary folder's file system allows.
    const long limit = ::pathconf(QFile::encodeName(dir.path()).constData(), _PC_NAME_MAX);
    ASSERT_GT(limit, 10);
    // limit - 4 letters plus ".equ" is exactly limit characters. A temporary named
    // "<name>.tmp-..." would be longer, so the tool must shorten it.
    const QString name = QString(static_cast<qsizetype>(limit) - 4, QLatin1Char('e')) + ".equ";
    const QString target = dir.filePath(name);
    const CliRun run = RunCli({"equation", ExampleFile("model100_one_channel.dat"), "--model", "100", "-o", target});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
}

TEST(CliHelp, EveryCommandHasHelpWithAnExample)
{
    // Each command's help must start with its usage line, give an example run of that command, and
    // document the exit status.
    for (const char* command : {"fit", "cf", "equation", "identify", "upload", "batch", "advise"}) {
        const CliRun run = RunCli({command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_TRUE(run.out.startsWith(QByteArray("Usage: korvalix-cli ") + command)) << command;
        EXPECT_TRUE(run.out.contains("Example:\n  korvalix-cli " + QByteArray(command))) << command;
        EXPECT_TRUE(run.out.contains("Exit status")) << command;
    }
    const CliRun top = RunCli({"--help"});
    EXPECT_EQ(top.status, 0);
    // The top-level help must list each exit status on its own line, indented two spaces and
    // followed by two spaces.
    for (const char* status : {"64", "65", "66", "69", "73", "75", "76"})
        EXPECT_TRUE(top.out.contains(QByteArray("\n  ") + status + "  ")) << status;
}
