// The GUI and korvalix-cli side by side on the same data file: the same
// coefficients, the same equation file bytes, and the same frames at the
// sensor simulator for the same set point.

#include "app_fixture.h"
#include "tests/cli/cli_process.h"

#include "records/journal_reader.h"

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>

using namespace korvalix;
using namespace korvalix::test;

namespace {

struct SameJob {
    const char* file;
    const char* firmware;
    const char* setPoint;  // "auto": the GUI's proposal left as it is
    std::array<int, 3> degrees;
};

void PrintTo(const SameJob& j, std::ostream* os)
{
    *os << j.file << ", set point " << j.setPoint;
}

const SameJob kJobs[] = {
    {"monitoring_model200.dat", "LUMAVEX3 V3.12", "auto", {4, 4, 4}},
    {"model400_mixed_columns.dat", "LUMAVEX3 KEP VOR V2.0", "35", {3, 4, 2}},
    {"model600_two_channels.dat", "LUMAVEX2 V1.0", "99", {1, 3, 4}},
};

class CliSameAsGui : public AppTest, public ::testing::WithParamInterface<SameJob> {};

}  // namespace

TEST_P(CliSameAsGui, CoefficientsEquationFileAndFrames)
{
    const SameJob& job = GetParam();
    const QString data = ExampleFile(job.file);
    startWithSimulator({"--firmware", job.firmware});
    iface().hide();
    const int channels = app().workbench.job().layout.ChannelCount;
    ASSERT_GT(channels, 0);
    const QString degrees = QStringLiteral("%1,%2,%3").arg(job.degrees[0]).arg(job.degrees[1]).arg(job.degrees[2]);

    // The technician's way: load, degrees, set point, save the equation, upload.
    popups.fileAnswers.push_back({1, data});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    for (int k = 0; k < channels; ++k)
        enter(*app().window.dataPages[k], ctl::POTENCY, job.degrees[k]);
    if (QByteArray(job.setPoint) != "auto") {
        main().setInt(ctl::SETPOINT_TEMP, QByteArray(job.setPoint).toInt());
        main().fire(ctl::SETPOINT_TEMP, ui::Event::Commit);
    }
    // Text put into fields without their commit reaches neither the file nor
    // the sensor: both take the job.
    main().setDouble(ctl::coeff(0, 0), 12345.0);
    main().setInt(ctl::SETPOINT_TEMP, 77);
    app().window.dataPages[0]->setInt(ctl::POTENCY, job.degrees[0] == 0 ? 1 : 0);
    const QString guiEquation = dir.filePath("gui.equ");
    popups.fileAnswers.push_back({1, guiEquation});
    main().fire(ctl::BTN_SAVE_EQU, ui::Event::Commit);
    main().fire(ctl::BTN_UPLOAD, ui::Event::Commit);
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    const QStringList guiFrames = sim.received();
    ASSERT_EQ(guiFrames.size(), 2 + channels);

    const QString model = QString::number(main().intValue(ctl::SENSOR_SELECT));
    const CliRun fit = RunCli({"fit", data, "--model", model, "--degrees", degrees, "--json"});
    ASSERT_EQ(fit.status, 0) << fit.err.toStdString();
    const QJsonArray fitted = fit.json()["channels"].toArray();
    ASSERT_EQ(fitted.size(), channels);
    for (int k = 0; k < channels; ++k)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(fitted[k].toObject()["coefficients"][j].toDouble(), main().doubleValue(ctl::coeff(j, k)))
                << k << " a" << j;

    const QString cliEquation = dir.filePath("cli.equ");
    ASSERT_EQ(RunCli({"equation", data, "--model", model, "--degrees", degrees, "-o", cliEquation}).status, 0);
    QFile a(guiEquation), b(cliEquation);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    Simulator second;
    ASSERT_TRUE(second.start({"--firmware", job.firmware}, true, false));
    const CliRun upload = RunCli({"upload", data, "--setpoint", job.setPoint, "--degrees", degrees, "--tcp",
                                  "127.0.0.1:" + QString::number(second.tcpPort())});
    ASSERT_EQ(upload.status, 0) << upload.err.toStdString();
    EXPECT_EQ(second.received(), guiFrames);
}

INSTANTIATE_TEST_SUITE_P(Examples, CliSameAsGui, ::testing::ValuesIn(kJobs),
                         [](const auto& info) { return QFileInfo(info.param.file).baseName().toStdString(); });

namespace {

// The report's words, without the lines that name the program, the time and
// the file's path.
QString ReportText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral(PDFTOTEXT), {"-raw", pdf, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QStringList kept;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (!line.startsWith("Date and time (UTC)") && !line.startsWith("File "))
            kept << line;
    return kept.join('\n');
}

}  // namespace

// The same job through both programs: the journal records agree in every
// field but time, program, link and file paths, and the reports say the same
// (the last upload included: the newest record of this very job).
TEST_F(AppTest, TheSameJobLeavesTheSameRecordAndReportInBothPrograms)
{
    const QString data = ExampleFile("model200_three_channels.dat");
    const QString journal = dir.filePath("journal.jsonl");
    startWithSimulator({"--firmware", "LUMAVEX3 V1.07"});
    iface().hide();
    popups.fileAnswers.push_back({1, data});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    main().setInt(ctl::SETPOINT_TEMP, 35);
    main().fire(ctl::SETPOINT_TEMP, ui::Event::Commit);
    main().fire(ctl::BTN_UPLOAD, ui::Event::Commit);
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");

    Simulator second;
    ASSERT_TRUE(second.start({"--firmware", "LUMAVEX3 V1.07"}, true, false));
    const CliRun upload = RunCli({"upload", data, "--setpoint", "35", "--journal", journal, "--tcp",
                                  "127.0.0.1:" + QString::number(second.tcpPort())});
    ASSERT_EQ(upload.status, 0) << upload.err.toStdString();

    std::vector<QJsonObject> records;
    // The outcome records (each upload wrote its STARTED record first).
    ReadJournal(journal.toStdString(), {},
                [&](const JournalEntry& e) {
                    if (e.record["outcome"].toString() != "STARTED")
                        records.push_back(e.record);
                },
                {});
    ASSERT_EQ(records.size(), 2u);
    // Every record has its own id, and names its own STARTED record.
    const QStringList apart{"time", "program", "link", "id", "started"};
    for (const QString& key : records[0].keys()) {
        SCOPED_TRACE(key.toStdString());
        if (apart.contains(key))
            continue;
        QJsonValue gui = records[0][key], cli = records[1][key];
        if (key == "data_file") {  // the path may be written otherwise; the bytes are the same
            gui = gui.toObject()["sha256"];
            cli = cli.toObject()["sha256"];
        }
        EXPECT_EQ(gui, cli);
    }
    EXPECT_EQ(records[0].keys(), records[1].keys());
    EXPECT_TRUE(records[0]["program"].toString().startsWith("korvalix "));
    EXPECT_TRUE(records[1]["program"].toString().startsWith("korvalix-cli "));

    const QString guiPdf = dir.filePath("gui.pdf"), cliPdf = dir.filePath("cli.pdf");
    popups.fileAnswers.push_back({2, guiPdf});
    ui::CallbackRegistry::instance().find("CBF_MenuSaveReport")(
        ui::EventInfo{app().window.mainPanel, {}, ui::Event::Commit});
    const CliRun report =
        RunCli({"report", data, "--model", "200", "--setpoint", "35", "-o", cliPdf, "--journal", journal});
    ASSERT_EQ(report.status, 0) << report.err.toStdString();
    if (QString(PDFTOTEXT).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) missing";
    const QString guiText = ReportText(guiPdf), cliText = ReportText(cliPdf);
    ASSERT_FALSE(guiText.isEmpty());
    EXPECT_EQ(guiText, cliText);
    EXPECT_TRUE(guiText.contains("SUCCESS at " + records[1]["time"].toString())) << guiText.toStdString();
}
