// korvalix-cli's records: the journal after uploads against the simulator
// (done, failed, refused), the journal command's filters and formats, and the
// report without a display.

#include "tests/cli/cli_process.h"
#include "tests/link/sim_process.h"
#include "tests/support/json_lines.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvalix::test;

namespace {

const QString kData = ExampleFile("model200_three_channels.dat");

QString Sha256Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

}  // namespace

TEST(CliRecords, JournalOfDoneFailedAndRefusedUploads)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath("journal.jsonl");
    SimProcess good, failing, other;
    ASSERT_TRUE(good.start({"--firmware", "LUMAVEX3 V3.12"}, true, false)) << good.error().toStdString();
    ASSERT_TRUE(failing.start({"--firmware", "LUMAVEX3 V3.12", "--fault", "no-reply-to=4"}, true, false));
    ASSERT_TRUE(other.start({"--firmware", "LUMAVEX2 V1.00"}, true, false));
    auto upload = [&](SimProcess& sim, const QStringList& extra) {
        return RunCli(QStringList{"upload", kData, "--setpoint", "35", "--json", "--journal", journal, "--reply-time",
                                  "0.3", "--tcp", "127.0.0.1:" + QString::number(sim.tcpPort())} +
                      extra);
    };
    const CliRun done = upload(good, {});
    ASSERT_EQ(done.status, 0) << done.err.toStdString();
    EXPECT_EQ(upload(failing, {}).status, 76);
    EXPECT_EQ(upload(other, {"--model", "200"}).status, 65);  // a model-600 sensor: refused, nothing sent
    EXPECT_EQ(RunCli({"upload", dir.filePath("missing.dat"), "--setpoint", "35", "--journal", journal, "--tcp",
                      "127.0.0.1:" + QString::number(good.tcpPort())})
                  .status,
              66);
    EXPECT_EQ(RunCli({"upload", "--bogus", "--journal", journal}).status, 64);  // no attempt: not recorded

    // Uploads that reached the sending wrote their STARTED record first, with
    // the whole job; the outcome record names it.
    const auto lines = JsonLines(journal);
    ASSERT_EQ(lines.size(), 6u);
    std::vector<QJsonObject> records;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i]["outcome"].toString() != "STARTED") {
            records.push_back(lines[i]);
            continue;
        }
        ASSERT_LT(i + 1, lines.size());
        EXPECT_EQ(lines[i + 1]["started"].toString(), lines[i]["id"].toString());
        EXPECT_EQ(lines[i]["cf"], lines[i + 1]["cf"]);
        EXPECT_EQ(lines[i]["tables_written"].toInt(), 0);
    }
    ASSERT_EQ(records.size(), 4u);
    const struct {
        const char* outcome;
        int written;
        QString reason;
    } expected[]{
        {"SUCCESS", 3, ""},
        // The GUI's words for this failure (test_records_gui).
        {"FAILURE", 1, "a table write failed (table 2 of 3): no valid reply within 0.3 s"},
        {"NOTHING_SENT", 0, "the sensor on 127.0.0.1:"},
        {"NOTHING_SENT", 0, dir.filePath("missing.dat")},
    };
    // The failed write's table went onto the line without its reply: sent, not acknowledged.
    EXPECT_EQ(records[1]["tables_sent"].toInt(), 2);
    EXPECT_EQ(records[1]["tables_acknowledged"].toInt(), 1);
    EXPECT_FALSE(records[0].contains("tables_sent"));  // a success: every table sent was acknowledged
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i]["outcome"].toString(), expected[i].outcome);
        EXPECT_EQ(records[i]["tables_written"].toInt(), expected[i].written);
        EXPECT_TRUE(records[i]["reason"].toString().startsWith(expected[i].reason))
            << records[i]["reason"].toString().toStdString();
        EXPECT_TRUE(records[i]["program"].toString().startsWith("korvalix-cli "));
    }
    EXPECT_EQ(records[2]["firmware"].toString(), "LUMAVEX2 V1.00");
    EXPECT_TRUE(records[2]["reason"].toString().contains("not --model 200; nothing was written"));
    // The successful record holds the job's numbers and the file's hash.
    const QJsonObject& r = records[0];
    EXPECT_EQ(r["firmware"].toString(), "LUMAVEX3 V3.12");
    EXPECT_EQ(r["link"].toString(), "127.0.0.1:" + QString::number(good.tcpPort()));
    EXPECT_EQ(r["data_file"].toObject()["sha256"].toString(), Sha256Of(kData));
    const QJsonArray channels = done.json()["channels"].toArray();
    for (int k = 0; k < 3; ++k) {
        const QJsonArray sent = r["cf"].toArray()[k].toArray();
        ASSERT_EQ(sent.size(), 80);
        for (int i = 0; i < 80; ++i)
            EXPECT_EQ(sent[i].toInt(), channels[k].toObject()["cf"].toArray()[i].toInt());
        EXPECT_EQ(r["coefficients"].toArray()[k], channels[k].toObject()["coefficients"]);
        EXPECT_EQ(r["setpoint"].toObject()["values"].toArray()[k], channels[k].toObject()["setpoint_value"]);
    }
    // And the advice of the file, as advise gives it, with the swing of the degree used.
    EXPECT_EQ(r["weighting"].toString(), "rows");
    const CliRun advise = RunCli({"advise", kData, "--model", "200", "--json"});
    ASSERT_EQ(advise.status, 0) << advise.err.toStdString();
    EXPECT_EQ(r["advice"].toObject()["coverage"], advise.json()["coverage"]);
    for (int k = 0; k < 3; ++k) {
        const QJsonObject recorded = r["advice"].toObject()["channels"].toArray()[k].toObject();
        const QJsonObject advised = advise.json()["channels"].toArray()[k].toObject();
        EXPECT_EQ(recorded["cv_rms"], advised["cv_rms"]);
        EXPECT_EQ(recorded["recommended_degree"], advised["recommended_degree"]);
        EXPECT_EQ(recorded["swing"], advised["swings"].toArray()[r["degrees"].toArray()[k].toInt()]);
    }
    EXPECT_TRUE(records[3]["advice"].isNull());  // the file never read

    // Listing and filtering.
    const CliRun csv = RunCli({"journal", "--journal", journal, "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    const QList<QByteArray> rows = csv.out.trimmed().split('\n');
    ASSERT_EQ(rows.size(), 7);
    EXPECT_TRUE(rows[0].startsWith("line,time,program,firmware,model"));
    EXPECT_TRUE(rows[1].contains(",STARTED,"));
    EXPECT_TRUE(rows[2].contains(",SUCCESS,"));
    EXPECT_TRUE(rows[2].contains(Sha256Of(kData).toLatin1()));
    const CliRun lumavex2 = RunCli({"journal", "--journal", journal, "--firmware", "lumavex2", "--json"});
    ASSERT_EQ(lumavex2.status, 0);
    EXPECT_EQ(lumavex2.json()["schema"].toString(), "korvalix-cli/journal");
    ASSERT_EQ(lumavex2.json()["records"].toArray().size(), 1);
    EXPECT_EQ(lumavex2.json()["records"].toArray()[0].toObject(), records[2]);
    EXPECT_EQ(RunCli({"journal", "--journal", journal, "--since", "2999-01-01"}).out, "");
    EXPECT_EQ(RunCli({"journal", "--journal", journal, "--since", "2026-02-30T25:00"}).status, 64);
    const CliRun noSuchDay = RunCli({"journal", "--journal", journal, "--since", "2026-02-30"});
    EXPECT_EQ(noSuchDay.status, 64);
    EXPECT_TRUE(noSuchDay.err.contains("--since \"2026-02-30\" is not a date")) << noSuchDay.err.toStdString();
    const CliRun text = RunCli({"journal", "--journal", journal});
    EXPECT_EQ(text.out.count("\n    "), 3);  // a reason under each unsuccessful record

    // A torn last line is skipped with a note; the rest is listed.
    QFile f(journal);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("{\"version\":1,\"time\":\"2026-");
    f.close();
    const CliRun torn = RunCli({"journal", "--journal", journal, "--json"});
    EXPECT_EQ(torn.status, 0);
    EXPECT_EQ(torn.json()["records"].toArray().size(), 6);
    EXPECT_EQ(torn.json()["skipped"].toArray()[0].toObject()["line"].toInt(), 7);
    EXPECT_TRUE(torn.err.contains("line 7 is incomplete"));
    EXPECT_EQ(RunCli({"journal", "--journal", dir.filePath("none.jsonl")}).status, 66);

    // The report of the same file finds the sensor and the last upload in the journal.
    const QString pdf = dir.filePath("report.pdf");
    const CliRun report =
        RunCli({"report", kData, "--model", "200", "--setpoint", "35", "-o", pdf, "--journal", journal});
    ASSERT_EQ(report.status, 0) << report.err.toStdString();
    QProcess p;
    p.start("pdftotext", {"-raw", pdf, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) missing";
    const QString content = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(content.contains("LUMAVEX2 V1.00")) << content.toStdString();  // the newest record of this file
    EXPECT_TRUE(content.contains("NOTHING_SENT at " + records[2]["time"].toString()));
    EXPECT_TRUE(content.contains(channels[0].toObject()["coefficients"].toArray()[1].toVariant().toString()));
}

TEST(CliRecords, ReportNeedsNoDisplayAndRefusesBadInput)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("eq.pdf");
    QFile equation(dir.filePath("run.equ"));
    ASSERT_TRUE(equation.open(QIODevice::WriteOnly));
    equation.write("[GENERAL INFO]\r\nFILE TYPE = \"Equation File\"\r\n");
    equation.close();
    const CliRun fromEquation =
        RunCli({"report", "--equation", dir.filePath("run.equ"), "--model", "100", "--setpoint", "30", "-o", pdf,
                "--firmware", "LUMAVEX1 V2.01", "--journal", dir.filePath("none.jsonl")});
    ASSERT_EQ(fromEquation.status, 0) << fromEquation.err.toStdString();
    QFile made(pdf);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_TRUE(made.read(5) == "%PDF-");

    EXPECT_EQ(RunCli({"report", kData, "--model", "200", "--setpoint", "35"}).status, 64);  // no -o
    const QString none = dir.filePath("none.pdf");
    EXPECT_EQ(RunCli({"report", dir.filePath("missing.dat"), "--model", "200", "--setpoint", "35", "-o", none}).status,
              66);
    EXPECT_EQ(
        RunCli({"report", kData, "--model", "200", "--setpoint", "35", "-o", dir.filePath("no/dir/x.pdf")}).status, 73);
    EXPECT_FALSE(QFile::exists(none));
}

// The report's first page is a certificate: the unit, the operator, the
// limits of its model, drift as found and as left for reading, the verdict in
// large letters and a line to sign. Measured before: a report named no unit,
// operator, limit or verdict and printed drift as "11.487310883357736 %".
TEST(CliRecords, ReportCertifiesTheUnitAgainstItsModelsLimits)
{
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return dir.filePath(name);
    };
    const QString pass = write("pass.ini", "[MODEL 200]\nDRIFT AFTER MAX = 0.5\nDRIFT BEFORE MAX = 20\n");
    const QString fail = write("fail.ini", "[MODEL 200]\nDRIFT AFTER MAX = 0.3\n");
    const QString other = write("other.ini", "[MODEL 100]\nDRIFT AFTER MAX = 0.3\n");
    const QStringList base{"report",     kData,        "--model",   "200",
                           "--setpoint", "35",         "--journal", dir.filePath("none.jsonl"),
                           "--unit",     "  SN-00417 "};
    struct Case {
        QStringList extra;
        QString verdict;
        QStringList shown;
    };
    const Case cases[] = {
        {{"--limits", pass, "--operator", "Ada Quality"},
         "PASS",
         {"Operator Ada Quality", "drift after at most 0.5 %; drift before at most 20 %",
          "CH0 2049 11.5 % 0.292 % 0.5 % PASS", "CH1 1493 11.0 % 0.421 % 0.5 % PASS"}},
        {{"--limits", fail}, "FAIL", {"CH0 2049 11.5 % 0.292 % 0.3 % PASS", "CH1 1493 11.0 % 0.421 % 0.3 % FAIL"}},
        {{"--limits", other}, "NO LIMITS", {"none for model 200", "CH1 1493 11.0 % 0.421 % - -"}},
    };
    for (const Case& c : cases) {
        const QString pdf = dir.filePath(c.verdict + ".pdf");
        const CliRun run = RunCli(base + c.extra + QStringList{"-o", pdf, "--json"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(run.json()["verdict"].toString(), c.verdict);
        EXPECT_EQ(run.json()["unit_serial"].toString(), "SN-00417");
        QProcess p;
        p.start("pdftotext", {"-raw", "-f", "1", "-l", "1", pdf, "-"});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            GTEST_SKIP() << "pdftotext (poppler-utils) missing";
        const QString page = QString::fromUtf8(p.readAllStandardOutput());
        const QStringList lines = page.split('\n');
        EXPECT_TRUE(lines.contains(c.verdict)) << page.toStdString();  // a line of its own, in large letters
        for (const QString& text : c.shown + QStringList{"Unit serial number SN-00417", "Checked by", "Date"})
            EXPECT_TRUE(page.contains(text)) << text.toStdString() << " not on page 1:\n" << page.toStdString();
        EXPECT_FALSE(page.contains("11.487")) << page.toStdString();
    }

    // A serial that is none, limits that cannot be taken: no report.
    const QString none = dir.filePath("none.pdf");
    const QStringList refused[] = {
        {"report", kData, "--model", "200", "--setpoint", "35", "-o", none, "--unit", "SN\t1"},
        base + QStringList{"-o", none, "--limits", dir.filePath("missing.ini")},
        base + QStringList{"-o", none, "--limits", write("bad.ini", "[MODEL 200]\nDRIFT AFTER MAX = half\n")},
    };
    const int statuses[] = {64, 66, 65};
    for (int i = 0; i < 3; ++i) {
        const CliRun run = RunCli(refused[i]);
        EXPECT_EQ(run.status, statuses[i]) << run.err.toStdString();
        EXPECT_TRUE(i == 0 || run.err.contains("no report was written")) << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(none));
}

// batch names the unit of each file: --unit once per file, in their order,
// as the summary's last column and in the JSON; a count that does not match
// the files, or a serial that is none, is refused before anything is written.
TEST(CliRecords, BatchNamesEachFilesUnit)
{
    QTemporaryDir dir;
    const QString second = dir.filePath("second.dat");
    ASSERT_TRUE(QFile::copy(kData, second));
    const QString out = dir.filePath("out");
    const QStringList batch{"batch", kData, second, "--model", "200", "--setpoint", "35", "--out", out};
    const CliRun run = RunCli(batch + QStringList{"--unit", "SN-1", "--unit", " SN 2,b ", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonArray files = run.json()["files"].toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].toObject()["unit_serial"].toString(), "SN-1");
    EXPECT_EQ(files[1].toObject()["unit_serial"].toString(), "SN 2,b");
    QFile summary(out + "/summary.csv");
    ASSERT_TRUE(summary.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = summary.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(",unit_serial"));
    EXPECT_TRUE(lines[1].endsWith(",SN-1")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(",\"SN 2,b\"")) << lines[2].toStdString();

    const QString none = dir.filePath("none");
    const QStringList refused = {"batch", kData, second, "--model", "200", "--setpoint", "35", "--out", none};
    EXPECT_EQ(RunCli(refused + QStringList{"--unit", "SN-1"}).status, 64);
    EXPECT_EQ(RunCli(refused + QStringList{"--unit", "SN-1", "--unit", "SN\x01"}).status, 64);
    EXPECT_FALSE(QFileInfo::exists(none));
}

// report --record ID: the report of any journal record, made from its file,
// naming its unit, operator and sensor and titled with its id; refused with
// the reason when the file's bytes are no longer those recorded.
TEST(CliRecords, ReportOfAJournalRecordOrWhyNot)
{
    QTemporaryDir dir;
    const QString data = dir.filePath("run.dat"), journal = dir.filePath("journal.jsonl");
    ASSERT_TRUE(QFile::copy(kData, data));
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V3.12"}, true, false)) << sim.error().toStdString();
    const CliRun upload =
        RunCli({"upload", data, "--setpoint", "40", "--degrees", "3,4,3", "--unit", "SN-77", "--operator", "Bo Check",
                "--journal", journal, "--tcp", "127.0.0.1:" + QString::number(sim.tcpPort())});
    ASSERT_EQ(upload.status, 0) << upload.err.toStdString();
    const QJsonObject record = JsonLines(journal).back();
    const QString id = record["id"].toString();
    const QString pdf = dir.filePath("record.pdf");
    const CliRun made = RunCli({"report", "--record", id, "--journal", journal, "-o", pdf});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    QProcess p;
    p.start("pdftotext", {"-raw", "-f", "1", "-l", "1", pdf, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) missing";
    const QString page = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& text :
         {QStringLiteral("Unit serial number SN-77"), QStringLiteral("Operator Bo Check"),
          QStringLiteral("LUMAVEX3 V3.12"), QStringLiteral("40 °C"), QStringLiteral("degrees CH0 3, CH1 4, CH2 3"),
          "SUCCESS at " + record["time"].toString()})
        EXPECT_TRUE(page.contains(text)) << text.toStdString() << " not on page 1:\n" << page.toStdString();
    QProcess info;
    info.start("pdfinfo", {"-meta", pdf});
    info.waitForFinished(30000);
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains("record " + id));

    const QString none = dir.filePath("none.pdf");
    const CliRun unknown = RunCli({"report", "--record", "no-such-id", "--journal", journal, "-o", none});
    EXPECT_EQ(unknown.status, 65);
    EXPECT_TRUE(unknown.err.contains("holds no record")) << unknown.err.toStdString();
    EXPECT_EQ(RunCli({"report", "--record", id, "--journal", journal, "-o", none, "--setpoint", "35"}).status, 64);
    QFile changed(data);
    ASSERT_TRUE(changed.open(QIODevice::Append));
    changed.write("\n");
    changed.close();
    const CliRun stale = RunCli({"report", "--record", id, "--journal", journal, "-o", none});
    EXPECT_EQ(stale.status, 65);
    EXPECT_TRUE(stale.err.contains(("its bytes no longer match record \"" + id + "\"").toUtf8()))
        << stale.err.toStdString();
    EXPECT_FALSE(QFile::exists(none));
}

// A journal of junk lines lists its records, notes the first 20 skipped
// lines, counts the rest and says how many more there were.
TEST(CliRecords, JunkJournalGetsFewNotesAndACount)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath("journal.jsonl");
    QFile f(journal);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 100; ++i)
        f.write("junk line that is no record\n");
    f.write("{\"version\":1,\"time\":\"2026-03-09T10:15:42.123Z\",\"outcome\":\"SUCCESS\"}\n");
    f.close();
    const CliRun json = RunCli({"journal", "--journal", journal, "--json"});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    EXPECT_EQ(json.json()["records"].toArray().size(), 1);
    EXPECT_EQ(json.json()["skipped"].toArray().size(), 20);
    EXPECT_EQ(json.json()["skipped_count"].toInt(), 100);
    EXPECT_EQ(json.err.count('\n'), 21);
    EXPECT_TRUE(json.err.endsWith("80 more lines were skipped.\n")) << json.err.toStdString();
    const CliRun text = RunCli({"journal", "--journal", journal});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out.count('\n'), 1);
    EXPECT_EQ(text.err, json.err);
}

// Measured: a report at 35 °C cited the newest upload of the same file made
// at 95 °C. The last upload is that of the same file, set point, degrees and
// tables.
TEST(CliRecords, TheReportsLastUploadIsThatOfTheSameJob)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath("journal.jsonl");
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V3.12"}, true, false)) << sim.error().toStdString();
    const CliRun upload = RunCli({"upload", kData, "--setpoint", "95", "--journal", journal, "--tcp",
                                  "127.0.0.1:" + QString::number(sim.tcpPort())});
    ASSERT_EQ(upload.status, 0) << upload.err.toStdString();
    const auto records = JsonLines(journal);
    ASSERT_FALSE(records.empty());
    const QString time = records.back()["time"].toString();  // the outcome, after its STARTED record
    const auto report = [&](const char* setPoint, const QStringList& extra) {
        const QString pdf = dir.filePath(QStringLiteral("report %1.pdf").arg(setPoint));
        const CliRun run = RunCli(
            QStringList{"report", kData, "--model", "200", "--setpoint", setPoint, "-o", pdf, "--journal", journal} +
            extra);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        QProcess p;
        p.start("pdftotext", {"-raw", pdf, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString at95 = report("95", {});
    if (at95.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) missing";
    EXPECT_TRUE(at95.contains("SUCCESS at " + time)) << at95.toStdString();
    EXPECT_TRUE(at95.contains("LUMAVEX3 V3.12"));

    // Written for the archive (PDF/A-1b), titled with the record it reports.
    QProcess info;
    info.start("pdfinfo", {"-meta", dir.filePath("report 95.pdf")});
    info.waitForFinished(30000);
    const QString meta = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(meta.contains(R"(pdfaid:part="1")") && meta.contains(R"(pdfaid:conformance="B")"))
        << meta.toStdString();
    const QString id = records.back()["id"].toString();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(meta.contains("record " + id)) << meta.toStdString();

    const QString at35 = report("35", {});
    EXPECT_TRUE(at35.contains("none recorded") && !at35.contains(time)) << at35.toStdString();
    EXPECT_TRUE(at35.contains("(no sensor identified)"));
    const QString degrees = report("95", {"--degrees", "3,4,4"});
    EXPECT_FALSE(degrees.contains(time));
}

// A full disk after the STARTED record cuts the outcome record short. The
// tables are in the sensor, but an upload without its record is no success:
// 74, the journal lists the upload as interrupted and skips the torn line,
// and the next upload's records do not glue onto it.
TEST(CliRecords, AnOutcomeRecordThatCannotBeStoredFailsTheUpload)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath("journal.jsonl");
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V3.12"}, true, false)) << sim.error().toStdString();
    const QStringList upload{"upload", kData,    "--setpoint",
                             "35",     "--json", "--journal",
                             journal,  "--tcp",  "127.0.0.1:" + QString::number(sim.tcpPort())};
    ASSERT_EQ(RunCli(upload).status, 0);
    QFile f(journal);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    const QList<QByteArray> lines = first.split('\n');
    ASSERT_EQ(lines.size(), 3);  // STARTED, SUCCESS and the end
    // The next STARTED record is as long as this one; the journal may then grow
    // by half an outcome record. A file size limit stands in for the full disk.
    const rlim_t limit = rlim_t(first.size() + lines[0].size() + 1 + lines[1].size() / 2);
    const CliRun full = RunCli(upload, 30000, [limit] {
        std::signal(SIGXFSZ, SIG_IGN);  // write() then comes back short instead of the signal ending the program
        rlimit fileSize{};
        ::getrlimit(RLIMIT_FSIZE, &fileSize);
        fileSize.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
    });
    EXPECT_EQ(full.status, 74) << full.err.toStdString();
    EXPECT_TRUE(full.err.contains("korvalix-cli: tables written, record not stored: the journal \"" + journal.toUtf8() +
                                  "\" could not be written"))
        << full.err.toStdString();
    EXPECT_EQ(full.json()["outcome"].toString(), "success");
    EXPECT_EQ(full.json()["status"].toInt(), 74);
    EXPECT_EQ(sim.loggedFrames().size(), 10u);  // both uploads: firmware, parameter and three tables
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(journal).constData(), &info), 0);
    EXPECT_EQ(rlim_t(info.st_size), limit);  // the outcome record torn off where the disk was full

    const CliRun listed = RunCli({"journal", "--journal", journal});
    EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
    EXPECT_EQ(listed.out.count("INTERRUPTED"), 1) << listed.out.toStdString();
    EXPECT_TRUE(listed.err.contains("line 4 is incomplete")) << listed.err.toStdString();

    ASSERT_EQ(RunCli(upload).status, 0);
    const CliRun after = RunCli({"journal", "--journal", journal, "--json"});
    ASSERT_EQ(after.status, 0) << after.err.toStdString();
    const QJsonArray records = after.json()["records"].toArray();
    ASSERT_EQ(records.size(), 5);
    EXPECT_EQ(after.json()["skipped_count"].toInt(), 1);
    EXPECT_EQ(after.json()["skipped"].toArray()[0].toObject()["line"].toInt(), 4);
    EXPECT_EQ(records[2].toObject()["outcome"].toString(), "STARTED");
    EXPECT_EQ(records[4].toObject()["outcome"].toString(), "SUCCESS");
    EXPECT_EQ(records[4].toObject()["started"], records[3].toObject()["id"]);
}

// A signal while a table waits for its reply: the record counts that table
// as sent and not acknowledged, for it may be in the sensor.
TEST(CliRecords, ATableOnTheLineWhenASignalCameCountsAsSent)
{
    SimProcess sim;
    // Request 4 is the second table (after the firmware string, the parameter
    // and the first table); its reply would come far too late.
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V3.12", "--fault", "delay=30000", "--fault-on", "4"}, true, false))
        << sim.error().toStdString();
    QTemporaryDir dir;
    const QString journal = dir.filePath("journal.jsonl");
    QProcess upload;
    sim.onFrame(4, [&] { ::kill(static_cast<pid_t>(upload.processId()), SIGTERM); });
    upload.start(CliProgram(), {"upload", kData, "--setpoint", "35", "--journal", journal, "--reply-time", "60",
                                "--tcp", "127.0.0.1:" + QString::number(sim.tcpPort())});
    ASSERT_TRUE(pumpUntil([&] { return upload.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(upload.exitCode(), 128 + SIGTERM) << upload.readAllStandardError().toStdString();
    const auto records = JsonLines(journal);
    ASSERT_EQ(records.size(), 2u);
    const QJsonObject& r = records[1];
    EXPECT_EQ(r["outcome"].toString(), "INTERRUPTED");
    EXPECT_EQ(r["tables_written"].toInt(), 1);
    EXPECT_EQ(r["tables_sent"].toInt(), 2);
    EXPECT_EQ(r["tables_acknowledged"].toInt(), 1);
    EXPECT_TRUE(r["reason"].toString().contains("table 2 on the line")) << r["reason"].toString().toStdString();
}

// A bench that has not uploaded yet has no journal: its listing is empty, in
// every form, and nothing is made. (A journal named with --journal that is
// not there stays an error, 66.)
TEST(CliRecords, NoJournalYetIsAnEmptyListing)
{
    QTemporaryDir dir;
    const QString program = InstalledCopy(dir.filePath("usr"));
    ASSERT_FALSE(program.isEmpty());
    const QStringList environment{"XDG_DATA_HOME=" + dir.filePath("data"), "XDG_CONFIG_HOME=" + dir.filePath("config")};
    const CliRun json = RunCliAt(program, {"journal", "--json"}, environment);
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    EXPECT_EQ(json.json()["journal"].toString(), dir.filePath("data/korvalix/journal.jsonl"));
    EXPECT_TRUE(json.json()["records"].isArray());
    EXPECT_TRUE(json.json()["records"].toArray().isEmpty());
    EXPECT_EQ(json.json()["skipped_count"].toInt(-1), 0);
    const CliRun text = RunCliAt(program, {"journal"}, environment);
    EXPECT_EQ(text.status, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.startsWith("no uploads yet")) << text.out.toStdString();
    const CliRun csv = RunCliAt(program, {"journal", "--csv"}, environment);
    EXPECT_EQ(csv.status, 0) << csv.err.toStdString();
    EXPECT_EQ(csv.out.count('\n'), 1);  // the header alone
    EXPECT_TRUE(csv.out.startsWith("line,time,"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data")));
}

// The journal's folder cannot be made: the upload names mkdir's reason
// (permission denied), not the missing journal's "No such file or directory".
TEST(CliRecords, AJournalFolderThatCannotBeMadeNamesTheReason)
{
    QTemporaryDir dir;
    // Reachable by whoever the program runs as; no folder can be made in data/.
    ASSERT_TRUE(QFile::setPermissions(
        dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const QString program = InstalledCopy(dir.filePath("usr"));
    ASSERT_FALSE(program.isEmpty());
    const QString data = dir.filePath("data");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    // Root passes every permission check: the program then runs as nobody.
    const bool root = ::geteuid() == 0;
    const CliRun run = RunCliAt(
        program, {"upload", kData, "--setpoint", "35", "--tcp", "127.0.0.1:1"},
        {"XDG_DATA_HOME=" + data, "XDG_CONFIG_HOME=" + dir.filePath("config"), "HOME=" + dir.path()}, 30000, [root] {
            if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(125);
        });
    if (root && (run.status == 125 || run.status == -1))
        GTEST_SKIP() << "the program cannot run as nobody from " << dir.path().toStdString();
    EXPECT_EQ(run.status, 73) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(("its folder \"" + data + "/korvalix\" cannot be made: Permission denied").toUtf8()))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("No such file")) << run.err.toStdString();
}
