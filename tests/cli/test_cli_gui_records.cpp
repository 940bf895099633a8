// The journal records of both programs: the file hash is that of the bytes the
// job was read from, and the same job leaves the same record (bench and
// reason words included) whichever program uploaded it.

#include "app_fixture.h"
#include "tests/cli/cli_process.h"

#include "storage/equation_file.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>
#include <fstream>
#include <unistd.h>

using namespace korvalix;
using namespace korvalix::test;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

std::string Sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// A member's value as JSON text, so that a difference reads in a failure.
std::string Text(const QJsonValue& value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

std::vector<QJsonObject> JournalLines(const QString& path)
{
    std::vector<QJsonObject> out;
    for (const QByteArray& line : ReadAll(path).split('\n'))
        if (!line.isEmpty())
            out.push_back(QJsonDocument::fromJson(line).object());
    return out;
}

std::vector<QJsonObject> OutcomeRecords(const QString& journal)
{
    std::vector<QJsonObject> out;
    for (const QJsonObject& r : JournalLines(journal))
        if (r["outcome"].toString() != "STARTED")
            out.push_back(r);
    return out;
}

// The coefficients korvalix-cli fits to `bytes` (written to a file of their own).
QJsonArray FittedCoefficients(const QString& folder, const QByteArray& bytes)
{
    const QString path = folder + "/fitted.dat";
    WriteAll(path, bytes);
    const CliRun fit = RunCli({"fit", path, "--model", "200", "--json"});
    EXPECT_EQ(fit.status, 0) << fit.err.toStdString();
    QJsonArray out;
    for (const QJsonValue& channel : fit.json()["channels"].toArray())
        out.append(channel.toObject()["coefficients"]);
    return out;
}

// Every record of the upload (STARTED and outcome) names the loaded bytes, and
// its coefficients are those fitted to them.
void ExpectRecordsOfLoadedBytes(const QString& journal, const QByteArray& loaded, const QByteArray& later,
                                const QJsonArray& fitted)
{
    const auto records = JournalLines(journal);
    ASSERT_EQ(records.size(), 2u);  // STARTED, SUCCESS
    EXPECT_EQ(records[1]["outcome"].toString(), "SUCCESS");
    for (const QJsonObject& r : records) {
        SCOPED_TRACE(r["outcome"].toString().toStdString());
        const std::string sha256 = r["data_file"].toObject()["sha256"].toString().toStdString();
        EXPECT_EQ(sha256, Sha256(loaded));
        EXPECT_NE(sha256, Sha256(later));
        EXPECT_EQ(Text(r["coefficients"]), Text(fitted));
    }
}

// Bytes this process has read from files so far (read, pread), as the kernel counts them.
std::uint64_t BytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value)
        if (name == "rchar:")
            return value;
    return 0;
}

const char* const kFirmware = "LUMAVEX3 V1.07";

class RecordsOfBothPrograms : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The bench must come from plant.ini, not from the environment of the test run.
        savedBench_ = qgetenv("KORVALIX_BENCH");
        qunsetenv("KORVALIX_BENCH");
        first_ = ReadAll(ExampleFile("model200_three_channels.dat"));
        second_ = ReadAll(ExampleFile("monitoring_model200.dat"));
        ASSERT_FALSE(first_.isEmpty());
        ASSERT_FALSE(second_.isEmpty());
        ASSERT_NE(first_, second_);
    }
    void TearDown() override
    {
        AppTest::TearDown();
        if (!savedBench_.isNull())
            qputenv("KORVALIX_BENCH", savedBench_);
    }
    QByteArray savedBench_, first_, second_;
};

}  // namespace

// Measured: the GUI hashed the data file at the press of Upload, so a file
// rewritten after loading was recorded with the hash of bytes the tables did
// not come from. A reload hashes anew; the report names the same hash.
TEST_F(RecordsOfBothPrograms, TheGuiRecordsTheHashOfTheBytesItLoaded)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath("fit")));
    const QString data = dir.filePath("run.dat"), journal = dir.filePath("journal.jsonl");
    WriteAll(data, first_);
    const QJsonArray fitted = FittedCoefficients(dir.filePath("fit"), first_);
    startWithSimulator({"--firmware", kFirmware});
    iface().hide();
    popups.fileAnswers.push_back({1, data});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    ASSERT_EQ(app().workbench.job().dataFile.path, data.toStdString());
    WriteAll(data, second_);  // the file changes on disk after the load

    main().fire(ctl::BTN_UPLOAD, ui::Event::Commit);
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    ExpectRecordsOfLoadedBytes(journal, first_, second_, fitted);

    const QString pdf = dir.filePath("report.pdf"), text = dir.filePath("report.txt");
    popups.fileAnswers.push_back({2, pdf});
    ui::CallbackRegistry::instance().find("CBF_MenuSaveReport")(
        ui::EventInfo{app().window.mainPanel, {}, ui::Event::Commit});
    if (!QString(PDFTOTEXT).isEmpty()) {
        ASSERT_EQ(QProcess::execute(QStringLiteral(PDFTOTEXT), {"-raw", pdf, text}), 0);
        const QByteArray words = ReadAll(text);
        EXPECT_TRUE(words.contains(Sha256(first_))) << words.toStdString();
        EXPECT_FALSE(words.contains(Sha256(second_)));
    }

    // Loaded again, the job is the new bytes, and so is the hash.
    popups.fileAnswers.push_back({1, data});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    main().fire(ctl::BTN_UPLOAD, ui::Event::Commit);
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    const auto records = OutcomeRecords(journal);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]["data_file"].toObject()["sha256"].toString().toStdString(), Sha256(second_));
}

// korvalix-cli reads and hashes the file before it touches the sensor: the
// file rewritten while the sensor delays its answer to the identification
// leaves the record with the hash and the coefficients of the bytes read.
TEST_F(RecordsOfBothPrograms, TheCliRecordsTheHashOfTheBytesItLoaded)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath("fit")));
    const QString data = dir.filePath("run.dat"), journal = dir.filePath("cli.jsonl");
    WriteAll(data, first_);
    const QJsonArray fitted = FittedCoefficients(dir.filePath("fit"), first_);
    ASSERT_TRUE(sim.start({"--firmware", kFirmware, "--fault", "delay=1500", "--fault-on", "1"}, true, false))
        << sim.error().toStdString();
    QProcess upload;
    sim.onFrame(1, [&] { WriteAll(data, second_); });
    upload.start(CliProgram(), {"upload", data, "--model", "200", "--setpoint", "35", "--journal", journal,
                                "--reply-time", "60", "--tcp", "127.0.0.1:" + QString::number(sim.tcpPort())});
    ASSERT_TRUE(pumpUntil([&] { return upload.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(upload.exitCode(), 0) << upload.readAllStandardError().toStdString();
    ASSERT_EQ(ReadAll(data), second_);  // the change happened during the upload
    ExpectRecordsOfLoadedBytes(journal, first_, second_, fitted);
}

// One bench, one reason for one outcome: a GUI and a korvalix-cli upload of
// the same job on a bench whose plant.ini names it write records that differ
// only in what belongs to the program and the moment (the link: each program
// talks to a simulator of its own).
TEST_F(RecordsOfBothPrograms, TheSameJobLeavesTheSameRecordWithPlantIni)
{
    const char* const plant = "[DATABASE]\r\nURI = \"\"\r\nBENCH = \"line-3 bench 2\"\r\n";
    WriteAll(dir.filePath("plant.ini"), plant);  // beside the GUI's settings file
    const QString program = InstalledCopy(dir.filePath("usr"));
    ASSERT_FALSE(program.isEmpty());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("config/korvalix")));
    WriteAll(dir.filePath("config/korvalix/plant.ini"), plant);  // where the installed CLI keeps it
    const QStringList environment{"XDG_CONFIG_HOME=" + dir.filePath("config"), "XDG_DATA_HOME=" + dir.filePath("data"),
                                  "HOME=" + dir.path()};

    const QString data = dir.filePath("run.dat"), equation = dir.filePath("zeros.equ");
    WriteAll(data, first_);
    FitCoefficients zeros{};
    for (auto& channel : zeros)
        channel = {1000.0, 0.0, 0.0, 0.0, 0.0};
    zeros[1] = {0.0, 0.0, 0.0, 0.0, 0.0};  // a table that cannot be computed: refused by both
    ASSERT_TRUE(WriteEquationFile(equation.toStdString(), zeros).ok());

    const QString guiJournal = dir.filePath("gui.jsonl"), cliJournal = dir.filePath("cli.jsonl");
    startWithSimulator({"--firmware", kFirmware});
    iface().hide();
    popups.fileAnswers.push_back({1, data});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    main().setInt(ctl::SETPOINT_TEMP, 35);
    main().fire(ctl::SETPOINT_TEMP, ui::Event::Commit);
    main().fire(ctl::BTN_UPLOAD, ui::Event::Commit);
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    popups.fileAnswers.push_back({1, equation});
    main().fire(ctl::BTN_LOAD_EQU, ui::Event::Commit);
    main().fire(ctl::BTN_UPLOAD, ui::Event::Commit);
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "FAILURE");
    ASSERT_TRUE(QFile::rename(dir.filePath("journal.jsonl"), guiJournal));

    Simulator second;
    ASSERT_TRUE(second.start({"--firmware", kFirmware}, true, false));
    const QString link = "127.0.0.1:" + QString::number(second.tcpPort());
    const CliRun done =
        RunCliAt(program, {"upload", data, "--setpoint", "35", "--journal", cliJournal, "--tcp", link}, environment);
    ASSERT_EQ(done.status, 0) << done.err.toStdString();
    const CliRun refused = RunCliAt(
        program, {"upload", "--equation", equation, "--setpoint", "35", "--journal", cliJournal, "--tcp", link},
        environment);
    ASSERT_EQ(refused.status, 65) << refused.err.toStdString();

    const auto gui = OutcomeRecords(guiJournal), cli = OutcomeRecords(cliJournal);
    ASSERT_EQ(gui.size(), 2u);
    ASSERT_EQ(cli.size(), 2u);
    const QStringList apart{"time", "id", "program", "link", "started", "lock_key", "lock_pid", "boot_id"};
    const struct {
        const char* outcome;
        const char* reason;  // the start of the words both record
    } expected[]{
        {"SUCCESS", ""},
        {"NOTHING_SENT", "the CF table of channel CH1 cannot be computed, its entry at 0 \u00B0C is not a finite"},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].outcome);
        EXPECT_EQ(gui[i]["outcome"].toString(), expected[i].outcome);
        EXPECT_TRUE(gui[i]["reason"].toString().startsWith(QString::fromUtf8(expected[i].reason)))
            << gui[i]["reason"].toString().toStdString();
        EXPECT_EQ(gui[i]["bench"].toString(), "line-3 bench 2");
        EXPECT_EQ(gui[i].keys(), cli[i].keys());
        for (const QString& key : gui[i].keys()) {
            SCOPED_TRACE(key.toStdString());
            if (!apart.contains(key)) {
                EXPECT_EQ(Text(gui[i][key]), Text(cli[i][key]));
            }
        }
    }
}

// A data file whose rows fill the table and are followed by 40 GB of zero
// bytes (sparse) loads: the rows end before the zeros. Measured: both programs
// then read all 40 GB to hash the file (minutes, the GUI frozen the while).
// Now a file that long is not hashed, and both record it without a hash
// rather than with the hash of part of it.
TEST_F(RecordsOfBothPrograms, AFileTooLongToHashIsRecordedWithoutOne)
{
    // The example run's rows over and over, more of them than the table holds.
    const qsizetype rowsAt = first_.indexOf("\nDATE") + 1;
    const qsizetype rowsFrom = first_.indexOf('\n', rowsAt) + 1;
    ASSERT_GT(rowsAt, 0);
    QByteArray huge = first_;
    while (huge.count('\n') < kTableRows + 10)
        huge += first_.mid(rowsFrom);
    const QString data = dir.filePath("huge.dat");
    WriteAll(data, huge);
    if (::truncate(data.toLocal8Bit().constData(), off_t{40} << 30) != 0)
        GTEST_SKIP() << "the temporary file system holds no 40 GB sparse file";

    startWithSimulator({"--firmware", kFirmware});
    iface().hide();
    popups.fileAnswers.push_back({1, data});
    const std::uint64_t before = BytesReadSoFar();
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    EXPECT_LT(BytesReadSoFar() - before, std::uint64_t{64} << 20) << "bytes read by the load";
    ASSERT_EQ(app().workbench.table().RowCount, kTableRows);
    main().fire(ctl::BTN_UPLOAD, ui::Event::Commit);
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");

    Simulator second;
    ASSERT_TRUE(second.start({"--firmware", kFirmware}, true, false));
    const QString cliJournal = dir.filePath("cli.jsonl");
    const CliRun cli = RunCli({"upload", data, "--model", "200", "--setpoint", "35", "--journal", cliJournal, "--tcp",
                               "127.0.0.1:" + QString::number(second.tcpPort())});
    ::truncate(data.toLocal8Bit().constData(), 0);
    ASSERT_EQ(cli.status, 0) << cli.err.toStdString();

    for (const QString& journal : {dir.filePath("journal.jsonl"), cliJournal}) {
        const auto records = JournalLines(journal);
        ASSERT_EQ(records.size(), 2u) << journal.toStdString();  // STARTED, SUCCESS
        for (const QJsonObject& r : records) {
            SCOPED_TRACE(journal.toStdString() + " " + r["outcome"].toString().toStdString());
            EXPECT_EQ(r["data_file"].toObject()["path"].toString(), data);
            EXPECT_TRUE(r["data_file"].toObject()["sha256"].isNull()) << Text(r["data_file"]);
        }
    }
}
