// The records of the GUI: the journal after uploads that succeed, fail and
// are refused (against the simulator); the report, the CSV exports and the
// graph image through the File menu's callbacks.

#include "app_fixture.h"

#include "link/com_ports.h"
#include "link/sensor_link.h"
#include "link/upload_lock.h"

#include "records/acceptance.h"
#include "records/job_record.h"
#include "records/journal_reader.h"
#include "gui/panels/upload_journal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QJsonArray>

#include <csignal>
#include <limits>
#include <sys/resource.h>

using namespace korvalix;
using namespace korvalix::test;

namespace {

const QString kData = QStringLiteral(KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat");

QString Sha256Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

int Fire(const char* callback)
{
    const ui::Callback cb = ui::CallbackRegistry::instance().find(QString::fromLatin1(callback));
    EXPECT_NE(cb, nullptr) << callback;
    return cb ? cb(ui::EventInfo{app().window.mainPanel, {}, ui::Event::Commit}) : -1;
}

}  // namespace

class Records : public AppTest {
protected:
    void startConnected(const QStringList& args)
    {
        startWithSimulator(args);
        iface().hide();
    }
    void loadExample()
    {
        popups.fileAnswers.push_back({1, kData});
        main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
        enter(main(), ctl::SETPOINT_TEMP, 35);
    }
    void upload() { main().fire(ctl::BTN_UPLOAD, ui::Event::Commit); }
    // The outcome records; with `withStarted` the STARTED records written
    // before each sending as well.
    std::vector<QJsonObject> journal(std::vector<std::string>* notes = nullptr, bool withStarted = false)
    {
        std::vector<QJsonObject> out;
        ReadJournal(
            dir.filePath("journal.jsonl").toStdString(), {},
            [&](const JournalEntry& e) {
                if (withStarted || e.record["outcome"].toString() != "STARTED")
                    out.push_back(e.record);
            },
            [&](int, const std::string& n) {
                if (notes)
                    notes->push_back(n);
            });
        return out;
    }
    QString saveTo(const QString& name)
    {
        const QString path = dir.filePath(name);
        popups.fileAnswers.push_back({2, path});
        return path;
    }
};

TEST_F(Records, JournalAfterSuccessFailureAndRefusal)
{
    // Requests: 1 identification; first upload 2..5; second: 6 parameter, 7 table 1, 8 table 2 unanswered.
    startConnected({"--firmware", "LUMAVEX3 V1.07", "--fault", "no-reply-to=8"});
    app().linkControl.link->setReplyTimeLimit(0.3);  // the silent sensor's wait, shortened
    EXPECT_EQ(ProgramJournalPath(app().places), dir.filePath("journal.jsonl").toStdString());
    loadExample();
    upload();
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    const auto driftAtSuccess = app().workbench.job().drift.channels;
    upload();
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "FAILURE");
    enter(main(), ctl::coeff(0, 2), std::numeric_limits<double>::infinity());
    upload();
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "FAILURE");

    std::vector<std::string> notes;
    const auto records = journal(&notes);
    EXPECT_TRUE(notes.empty());
    ASSERT_EQ(records.size(), 3u);
    // The two uploads that reached the sending wrote a STARTED record with the
    // whole job first; their outcome records name it.
    const auto all = journal(nullptr, true);
    ASSERT_EQ(all.size(), 5u);
    for (const int at : {0, 2}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(all[at]["outcome"].toString(), "STARTED");
        EXPECT_EQ(all[at + 1]["started"].toString(), all[at]["id"].toString());
        EXPECT_EQ(all[at]["cf"], all[at + 1]["cf"]);
    }
    const struct {
        const char* outcome;
        int written;
        const char* reason;
    } expected[]{
        {"SUCCESS", 3, ""},
        // The same words korvalix-cli records for this failure (test_cli_records).
        {"FAILURE", 1, "a table write failed (table 2 of 3): no valid reply within 0.3 s"},
        {"NOTHING_SENT", 0, "the CF table of channel CH2 cannot be computed"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject& r = records[i];
        EXPECT_EQ(r["outcome"].toString(), expected[i].outcome);
        EXPECT_EQ(r["tables_written"].toInt(), expected[i].written);
        EXPECT_EQ(r["tables_total"].toInt(), 3);
        EXPECT_TRUE(r["reason"].toString().startsWith(expected[i].reason)) << r["reason"].toString().toStdString();
        EXPECT_EQ(r["firmware"].toString(), "LUMAVEX3 V1.07");
        EXPECT_EQ(r["model"].toObject()["code"].toInt(), 200);
        EXPECT_EQ(r["link"].toString(), QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort()));
        EXPECT_EQ(r["source"].toString(), "data_file");
        EXPECT_EQ(r["data_file"].toObject()["path"].toString(), kData);
        EXPECT_EQ(r["data_file"].toObject()["sha256"].toString(), Sha256Of(kData));
        EXPECT_EQ(r["degrees"].toArray(), (QJsonArray{4, 4, 4}));
        EXPECT_EQ(r["setpoint"].toObject()["temperature"].toInt(), 35);
        EXPECT_TRUE(r["time"].toString().endsWith('Z'));
    }
    // The tables of the successful upload are those the sensor received, entry for entry.
    const QStringList frames = sim.received();
    const QJsonArray cf = records[0]["cf"].toArray();
    ASSERT_EQ(cf.size(), 3);
    for (int k = 0; k < 3; ++k) {
        const QStringList bytes = frames[2 + k].split(' ').mid(8);
        ASSERT_EQ(bytes.size(), 160);
        for (int i = 0; i < 80; ++i)
            EXPECT_EQ(cf[k].toArray()[i].toInt(), bytes[2 * i].toInt(nullptr, 16) | bytes[2 * i + 1].toInt(nullptr, 16)
                                                                                        << 8);
        EXPECT_EQ(records[0]["coefficients"].toArray()[k].toArray()[1].toDouble(),
                  main().doubleValue(ctl::coeff(1, k)));
    }
    // The drift figures and suspect counts the panel's drift table shows go along.
    const QJsonArray drift = records[0]["drift"].toArray();
    ASSERT_EQ(drift.size(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(drift[k].toObject()["before_percent"].toDouble(), driftAtSuccess[k].before);
        EXPECT_EQ(drift[k].toObject()["after_percent"].toDouble(), driftAtSuccess[k].after);
    }
    EXPECT_EQ(records[0]["suspect_entries"].toArray(), (QJsonArray{0, 0, 0}));
    // The unanswered table went onto the line: sent, not acknowledged.
    EXPECT_EQ(records[1]["tables_sent"].toInt(), 2);
    EXPECT_EQ(records[1]["tables_acknowledged"].toInt(), 1);
    EXPECT_TRUE(records[2]["coefficients"].toArray()[2].toArray()[0].isNull());  // the infinite one
    EXPECT_EQ(journal().back()["outcome"].toString(), "NOTHING_SENT");
}

TEST_F(Records, PressRefusedWithoutASensorModelOrAnEquationFileIsRecordedToo)
{
    startConnected({"--firmware", "SPECTRO V9"});
    upload();
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "FAILURE");
    const auto records = journal();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["outcome"].toString(), "NOTHING_SENT");
    EXPECT_EQ(records[0]["reason"].toString(), "no sensor model is selected");
    EXPECT_EQ(records[0]["source"].toString(), "panel");
    EXPECT_TRUE(records[0]["data_file"].isNull());
    EXPECT_EQ(records[0]["firmware"].toString(), "SPECTRO V9");
}

// A journal that cannot be written is said, and since an upload without a
// record is not to be had, nothing is sent.
TEST_F(Records, AJournalThatCannotBeWrittenIsSaidAndNothingIsSent)
{
    startConnected({"--firmware", "LUMAVEX1 V2.01"});
    ASSERT_TRUE(QDir(dir.path()).mkdir("journal.jsonl"));  // a folder in the journal's place
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    upload();
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "FAILURE");
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_TRUE(popups.messages()[0].text.contains("the journal")) << popups.messages()[0].text.toStdString();
    EXPECT_EQ(sim.received().size(), 1);  // the identification only
}

// A journal folder that cannot be made is named with the reason it cannot,
// not with the missing file's "No such file or directory".
TEST_F(Records, AJournalFolderThatCannotBeMadeIsNamedWithItsReason)
{
    startConnected({"--firmware", "LUMAVEX1 V2.01"});
    const QString folder = dir.filePath("journal folder");
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), folder));  // a link to nothing in the folder's place
    app().places.journalPath = (folder + "/journal.jsonl").toStdString();
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    upload();
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "FAILURE");
    ASSERT_EQ(popups.messages().size(), 1u);
    const QString text = popups.messages()[0].text;
    EXPECT_TRUE(text.contains("\"" + folder + "\" cannot be made: something that is no folder is in its place"))
        << text.toStdString();
    EXPECT_EQ(sim.received().size(), 1);  // the identification only
}

TEST_F(Records, ReportAndExportsThroughTheFileMenu)
{
    startConnected({"--firmware", "LUMAVEX3 V1.07"});
    loadExample();
    upload();
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");

    const QString pdf = saveTo("sensor 7/report.pdf");
    ASSERT_TRUE(QDir(dir.path()).mkdir("sensor 7"));
    Fire("CBF_MenuSaveReport");
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(popups.fileRequests.back().title, "Save report");
    if (!QString(PDFTOTEXT).isEmpty()) {
        QProcess p;
        p.start(PDFTOTEXT, {"-raw", pdf, "-"});
        p.waitForFinished(30000);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(text.contains("LUMAVEX3 V1.07"));
        EXPECT_TRUE(text.contains(Sha256Of(kData)));
        EXPECT_TRUE(text.contains(QStringLiteral("CH1 %1").arg(main().intValue(ctl::setPointValue(1)))));
        EXPECT_TRUE(text.contains("SUCCESS at " + journal().back()["time"].toString()));
    }
    // The exports remember their folder apart from the report's.
    const QString cfCsv = saveTo("sensor 7/cf.csv");
    Fire("CBF_MenuExportCfCsv");
    EXPECT_EQ(popups.fileRequests.back().startDir, dir.path());
    QFile cf(cfCsv);
    ASSERT_TRUE(cf.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = cf.readAll().split('\n');
    ASSERT_GE(rows.size(), 101);
    EXPECT_EQ(rows[0], "degree,CH0,CH1,CH2");
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(rows[i + 1], QStringLiteral("%1,%2,%3,%4")
                                   .arg(i)
                                   .arg(app().workbench.job().compensation.cf[0][i])
                                   .arg(app().workbench.job().compensation.cf[1][i])
                                   .arg(app().workbench.job().compensation.cf[2][i])
                                   .toLatin1());

    const QString coefficients = saveTo("coefficients.csv");
    Fire("CBF_MenuExportCoefficientsCsv");
    EXPECT_EQ(popups.fileRequests.back().startDir, dir.filePath("sensor 7"));
    QFile a(coefficients);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    const QList<QByteArray> aRows = a.readAll().split('\n');
    ASSERT_GE(aRows.size(), 4);
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(aRows[k + 1].split(',')[j + 1].toDouble(), main().doubleValue(ctl::coeff(j, k)));

    const QString tl = saveTo("tl.csv");
    Fire("CBF_MenuExportTlCsv");
    QFile t(tl);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll().split('\n')[36].split(',')[2].toDouble(), app().workbench.job().compensation.tl[1][35]);
}

// The GUI's report is the same certificate as the command line's: the
// operator is the login name, the limits those of limits.ini beside the
// settings file (read when the report is made), the verdict in large
// letters, and the PDF/A's title names the journal record it reports.
TEST_F(Records, TheReportIsACertificateAgainstTheBenchsLimits)
{
    if (QString(PDFTOTEXT).isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) missing";
    const auto run = [](const char* program, const QStringList& args) {
        QProcess p;
        p.start(QString::fromUtf8(program), args);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    startConnected({"--firmware", "LUMAVEX3 V1.07"});
    loadExample();
    upload();
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    const QString id = journal().back()["id"].toString();

    QFile limits(QString::fromStdString(LimitsPathBeside(app().places.settingsPath)));
    ASSERT_TRUE(limits.open(QIODevice::WriteOnly));
    limits.write("[MODEL 200]\nDRIFT AFTER MAX = 0.3\n");
    limits.close();
    const QString pdf = saveTo("certificate.pdf");
    Fire("CBF_MenuSaveReport");
    const QString page = run(PDFTOTEXT, {"-raw", "-f", "1", "-l", "1", pdf, "-"});
    EXPECT_TRUE(page.split('\n').contains("FAIL")) << page.toStdString();
    for (const QString& text :
         {QStringLiteral("Operator ") + QString::fromStdString(OperatorName()),
          QStringLiteral("drift after at most 0.3 %"), QStringLiteral("Checked by"), QStringLiteral("Bench ")})
        EXPECT_TRUE(page.contains(text)) << text.toStdString() << " not on page 1:\n" << page.toStdString();
    const QString meta = run("pdfinfo", {"-meta", pdf});
    EXPECT_TRUE(meta.contains(R"(pdfaid:part="1")") && meta.contains("record " + id)) << meta.toStdString();

    // Limits that cannot be taken: no report, and why.
    ASSERT_TRUE(limits.open(QIODevice::WriteOnly));
    limits.write("[MODEL 200]\nDRIFT AFTER MAX = half\n");
    limits.close();
    const QString refused = saveTo("refused.pdf");
    Fire("CBF_MenuSaveReport");
    EXPECT_FALSE(QFile::exists(refused));
    ASSERT_FALSE(popups.messages().empty());
    EXPECT_TRUE(popups.messages().back().text.contains("the acceptance limits"))
        << popups.messages().back().text.toStdString();
}

// Measured: the report cited the upload of another file loaded earlier, and a
// new session said "none recorded" although the journal held the upload.
// The last upload is the journal's newest record of the very job reported.
TEST_F(Records, TheReportsLastUploadIsThatOfTheSameJob)
{
    if (QString(PDFTOTEXT).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) missing";
    const auto reportText = [&](const QString& name) {
        const QString pdf = saveTo(name);
        Fire("CBF_MenuSaveReport");
        QProcess p;
        p.start(PDFTOTEXT, {"-raw", pdf, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    startConnected({"--firmware", "LUMAVEX3 V1.07"});
    loadExample();
    upload();
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    const QString uploaded = "SUCCESS at " + journal().back()["time"].toString();
    EXPECT_TRUE(reportText("first.pdf").contains(uploaded));

    popups.fileAnswers.push_back({1, QStringLiteral(KORVALIX_SOURCE_DIR "/examples/monitoring_model200.dat")});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    enter(main(), ctl::SETPOINT_TEMP, 35);
    QString text = reportText("other file.pdf");
    EXPECT_TRUE(text.contains("none recorded") && !text.contains(uploaded)) << text.toStdString();

    loadExample();
    enter(main(), ctl::SETPOINT_TEMP, 36);
    text = reportText("other set point.pdf");
    EXPECT_TRUE(text.contains("none recorded") && !text.contains(uploaded)) << text.toStdString();

    // A new session of the same job finds it in the journal.
    ShutdownApplication();
    ResetAppState();
    writeSettings(tcpSettings("127.0.0.1", sim.tcpPort()));
    start();
    iface().hide();
    loadExample();
    EXPECT_TRUE(reportText("next session.pdf").contains(uploaded));
}

TEST_F(Records, GraphImageAtThePageSizeOrAChosenOne)
{
    start();
    main().display();
    loadExample();
    main().setActiveTabPage(ctl::TAB_DATA, 6);
    const QString png = saveTo("graph.png");
    Fire("CBF_MenuExportGraphImage");
    QImage shown(png);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), ui::graphImageSize(*app().window.dataPages[6]));

    const QString big = saveTo("graph big.png");
    popups.textAnswers.push_back("1600 x 900");
    Fire("CBF_MenuExportGraphImage");
    EXPECT_EQ(QImage(big).size(), QSize(1600, 900));
    EXPECT_EQ(ui::graphImageSize(*app().window.dataPages[6]), shown.size());  // laid out as before

    const QString svg = saveTo("graph.svg");
    popups.textAnswers.push_back("800x600");
    Fire("CBF_MenuExportGraphImage");
    QFile s(svg);
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    const QByteArray text = s.readAll();
    EXPECT_TRUE(text.contains("<svg"));
    EXPECT_TRUE(text.contains("width=\"800\""));
    EXPECT_TRUE(text.contains("<path") || text.contains("<polyline"));

    for (const char* bad : {"huge", "99999 x 99999"}) {
        popups.shown.clear();
        saveTo("bad.png");
        popups.textAnswers.push_back(bad);
        Fire("CBF_MenuExportGraphImage");
        EXPECT_EQ(popups.messages().size(), 1u) << bad;
        EXPECT_FALSE(QFile::exists(dir.filePath("bad.png"))) << bad;
    }
}

TEST_F(Records, AnUploadThatCouldNotBeRecordedSendsNothing)
{
    startConnected({"--firmware", "LUMAVEX3 V1.07"});
    ASSERT_TRUE(QDir(dir.path()).mkdir("journal.jsonl"));  // a folder in the journal's place
    loadExample();
    upload();
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "FAILURE");
    ASSERT_FALSE(popups.messages().empty());
    EXPECT_EQ(popups.messages().back().title, "ATTENTION!");
    EXPECT_TRUE(popups.messages().back().text.startsWith("No table was sent: the journal"));
    EXPECT_EQ(sim.received().size(), 1);  // the identification only
}

// The disk fills up after the STARTED record: the tables are in the sensor,
// the result beside the word says the record was not stored, and the journal
// lists the upload as interrupted, skipping the torn line.
TEST_F(Records, AnOutcomeThatCouldNotBeStoredIsSaidBesideTheResult)
{
    startConnected({"--firmware", "LUMAVEX3 V1.07"});
    loadExample();
    upload();
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    QFile f(dir.filePath("journal.jsonl"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    f.close();
    const QList<QByteArray> lines = first.split('\n');
    ASSERT_EQ(lines.size(), 3);  // STARTED, SUCCESS and the end
    // The next STARTED record is as long as this one; then there is room for
    // half an outcome record. A file size limit stands in for the full disk.
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    void (*const previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{rlim_t(first.size() + lines[0].size() + 1 + lines[1].size() / 2), before.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    upload();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(sim.received().size(), 9);  // identification, then twice the parameter and three tables
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    EXPECT_TRUE(main().text(ctl::UPLOAD_SUMMARY).startsWith("3 of 3 tables, "));
    EXPECT_TRUE(main().text(ctl::UPLOAD_SUMMARY).endsWith(", record not stored"))
        << main().text(ctl::UPLOAD_SUMMARY).toStdString();
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_TRUE(popups.messages()[0].text.startsWith("The record of this upload could not be written to the journal"));
    std::vector<std::string> notes;
    const auto all = journal(&notes, true);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2]["outcome"].toString(), "STARTED");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("line 4 is incomplete"), std::string::npos) << notes[0];
}

TEST_F(Records, AnotherUploadToTheSameSensorKeepsThisOneOut)
{
    startConnected({"--firmware", "LUMAVEX3 V1.07"});
    UploadLock other;  // as a korvalix-cli upload to the same sensor holds it
    ASSERT_TRUE(other.tryAcquire(UploadLockKeyFor(app().linkControl.link->settings()), "korvalix-cli 5.9.0"));
    loadExample();
    upload();
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "LINK BUSY");
    EXPECT_NE(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    EXPECT_EQ(sim.received().size(), 1);
    const auto records = journal();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["outcome"].toString(), "NOTHING_SENT");
    EXPECT_TRUE(records[0]["reason"].toString().contains("is busy: korvalix-cli 5.9.0 (PID "))
        << records[0]["reason"].toString().toStdString();
    other.release();
    upload();
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
}

// File > Verify compensation: the unit on the panel, its second run read into
// a table of its own, the drift as left judged and recorded as a verification
// of the unit's upload; the job on the panels stays as it was.
TEST_F(Records, AVerificationRunIsRecordedForTheUnitOnThePanel)
{
    startConnected({"--firmware", "LUMAVEX3 V3.12"});
    loadExample();
    const std::size_t requests = popups.fileRequests.size();
    Fire("CBF_MenuVerify");  // no unit yet: it says so and asks for no file
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_TRUE(popups.messages()[0].text.contains("serial number first"));
    EXPECT_EQ(popups.fileRequests.size(), requests);

    ASSERT_TRUE(app().workbench.setUnitSerial("SN-0042").ok());
    upload();
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    const Job before = app().workbench.job();
    QFile limits(QString::fromStdString(LimitsPathBeside(app().places.settingsPath)));
    ASSERT_TRUE(limits.open(QIODevice::WriteOnly));
    limits.write("[MODEL 200]\r\nDRIFT AFTER MAX = 0.5\r\n");
    limits.close();
    for (const char* run : {"verification200_good.dat", "verification200_bad.dat"}) {
        popups.fileAnswers.push_back({1, QStringLiteral(KORVALIX_SOURCE_DIR "/examples/") + run});
        Fire("CBF_MenuVerify");
    }
    const auto shown = popups.messages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[1].text.endsWith("\nPASS")) << shown[1].text.toStdString();
    EXPECT_TRUE(shown[2].text.contains("CH1 drift as left 2.1 % (limit 0.5 %)")) << shown[2].text.toStdString();
    EXPECT_TRUE(shown[2].text.endsWith("\nFAIL"));

    const auto records = journal();
    ASSERT_EQ(records.size(), 3u);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(records[i]["kind"].toString(), "verification");
        EXPECT_EQ(records[i]["unit_serial"].toString(), "SN-0042");
        EXPECT_EQ(records[i]["upload"].toString(), records[0]["id"].toString());
        EXPECT_TRUE(shown[i].text.contains(records[0]["id"].toString()));
    }
    EXPECT_EQ(records[1]["verdict"].toObject()["result"].toString(), "PASS");
    EXPECT_EQ(records[2]["verdict"].toObject()["result"].toString(), "FAIL");
    // The panels keep the job: its file, rows and tables.
    const Job& after = app().workbench.job();
    EXPECT_EQ(after.dataFile.path, before.dataFile.path);
    EXPECT_EQ(after.rows, before.rows);
    EXPECT_EQ(after.compensation.cf, before.compensation.cf);
}
