// korvalix-cli fleet over journal files: the groups it compares (model and
// set-point temperature), the robust z of a group of equal figures, the
// records it counts, and the texts a quality engineer reads. The database
// path reads the same records through the same collector (tests/plant).

#include "tests/cli/cli_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace korvalix::test;

namespace {

// An upload record as the programs write it, with the members the fleet reads.
struct Upload {
    QString time;
    QString bench = QStringLiteral("bench-1");
    int model = 200;
    int temperature = 35;
    double before = 4.0;  // every channel's drift before
    double after = 0.3;   // every channel's drift after, except CH0's when `after0` is set
    // NaN means unset: RecordOf then gives CH0 the same drift after as the other two channels. A
    // real value changes CH0 alone, which lets one channel be made an outlier.
    double after0 = NAN;
    int value = 2000;  // every channel's set-point value
    QString kind;      // empty: no kind member (an older record)
    QString outcome = QStringLiteral("SUCCESS");
    QString serial;
    QString verdict;  // "PASS", "FAIL", "NO LIMITS"; empty: none
    // Written only when a verdict is set and is not "NO LIMITS". It becomes `drift_after_max` in
    // the verdict's limits, the limit the fleet's Cpk is measured against.
    double limit = 0.5;
};

// Builds one journal line. `n` makes the id and the data file's hash distinct per record. Channel
// k's drift before is `before + 0.01 * k`, so the three channels differ from each other but not
// from record to record.
QJsonObject RecordOf(const Upload& u, int n)
{
    QJsonArray drift, values;
    for (int k = 0; k < 3; ++k) {
        drift.append(QJsonObject{{"before_percent", u.before + 0.01 * k},
                                 {"after_percent", k == 0 && !std::isnan(u.after0) ? u.after0 : u.after}});
        values.append(u.value);
    }
    QJsonObject r{
        {"version", 1},
        {"id", QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar('0'))},
        {"time", u.time},
        {"program", "korvalix-cli 5.9.0"},
        {"bench", u.bench},
        {"firmware", "LUMAVEX3 V3.12"},
        {"model", QJsonObject{{"code", u.model}, {"name", "LUMAVEX3"}}},
        {"unit_serial", u.serial.isEmpty() ? QJsonValue() : QJsonValue(u.serial)},
        {"data_file", QJsonObject{{"path", "run.dat"}, {"sha256", QStringLiteral("%1").arg(n, 64, 10, QChar('0'))}}},
        {"setpoint", QJsonObject{{"temperature", u.temperature}, {"values", values}}},
        {"drift", drift},
        {"outcome", u.outcome}};
    // An empty kind leaves the member out entirely, as an older record would, so the fleet must
    // treat an absent kind as an upload.
    if (!u.kind.isEmpty())
        r["kind"] = u.kind;
    if (!u.verdict.isEmpty()) {
        QJsonObject limits{{"model", u.model}};
        // For "NO LIMITS" the limits object is built but then replaced by null in the verdict, so
        // no limit reaches the record.
        if (u.verdict != "NO LIMITS")
            limits["drift_after_max"] = u.limit;
        r["verdict"] = QJsonObject{{"result", u.verdict},
                                   {"limits", u.verdict == "NO LIMITS" ? QJsonValue() : QJsonValue(limits)},
                                   {"channels", QJsonArray()}};
    }
    return r;
}

class Fleet : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // The records in one journal file; its path.
    QString Journal(const std::vector<Upload>& uploads, const QString& name = QStringLiteral("journal.jsonl"))
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        int n = 0;
        for (const Upload& u : uploads)
            f.write(QJsonDocument(RecordOf(u, ++n)).toJson(QJsonDocument::Compact) + '\n');
        return path;
    }

    // Returns an ISO 8601 UTC stamp in one fixed month, with day and hour padded to two digits and
    // minutes at zero. Distinct day/hour pairs therefore give distinct times.
    static QString Time(int day, int hour = 10)
    {
        return QStringLiteral("2026-03-%1T%2:00:00.000Z").arg(day, 2, 10, QChar('0')).arg(hour, 2, 10, QChar('0'));
    }

    QTemporaryDir dir_;
};

}  // namespace

// Uploads compensated at 35 and at 45 degrees are two groups: their set-point
// values are not compared with each other. In a group whose drift after is
// the same everywhere (MAD 0), one upload that differs by one resolution step
// is no outlier, one that differs by 0.1 percentage points is, with a finite z.
TEST_F(Fleet, GroupsBySetPointAndFloorsTheMad)
{
    std::vector<Upload> uploads;
    // Ten uploads at 35 degrees. Drift before steps by 0.05 so that figure has a nonzero spread
    // and yields no outlier. Drift after is 0.3 everywhere except CH0 of uploads 3 and 7.
    for (int i = 0; i < 10; ++i) {
        Upload u;
        u.time = Time(2 + i);
        u.before = 4.0 + 0.05 * i;
        // 0.01 from the median of 0.3, with the MAD floored at 0.01: z = 0.01 / (1.4826 * 0.01) ≈
        // 0.67, which is not flagged.
        if (i == 3)
            u.after0 = 0.31;
        // 0.1 from the median: z = 0.1 / (1.4826 * 0.01) ≈ 6.74. This is finite only because the
        // zero MAD is floored.
        if (i == 7)
            u.after0 = 0.4;
        uploads.push_back(u);
    }
    for (int i = 0; i < 5; ++i) {
        Upload u;
        u.time = Time(2 + i, 14);
        u.temperature = 45;
        // A set-point value of 1500 against 2000 in the other group. If the two temperatures were
        // pooled, these five uploads would show up as value outliers.
        u.value = 1500;
        u.before = 4.0 + 0.05 * i;
        uploads.push_back(u);
    }
    const QString journal = Journal(uploads);
    const CliRun run = RunCli({"fleet", journal, "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonArray models = run.json()["models"].toArray();
    ASSERT_EQ(models.size(), 2) << run.out.toStdString();
    // Groups come out in ascending set-point temperature, so index 0 is the 35-degree group.
    EXPECT_EQ(models[0].toObject()["setpoint_temperature"].toInt(), 35);
    EXPECT_EQ(models[0].toObject()["uploads"].toInt(), 10);
    EXPECT_EQ(models[1].toObject()["setpoint_temperature"].toInt(), 45);
    EXPECT_EQ(models[1].toObject()["uploads"].toInt(), 5);
    const QJsonArray outliers = run.json()["outliers"].toArray();
    ASSERT_EQ(outliers.size(), 1) << run.out.toStdString();
    const QJsonObject odd = outliers[0].toObject();
    EXPECT_EQ(odd["figure"].toString(), "drift_after");
    EXPECT_EQ(odd["channel"].toInt(), 0);
    EXPECT_EQ(odd["setpoint_temperature"].toInt(), 35);
    EXPECT_DOUBLE_EQ(odd["value"].toDouble(), 0.4);
    ASSERT_TRUE(odd["z"].isDouble()) << run.out.toStdString();
    EXPECT_NEAR(odd["z"].toDouble(), 0.1 / (1.4826 * 0.01), 1e-6);

    const CliRun text = RunCli({"fleet", journal});
    ASSERT_EQ(text.status, 0);
    EXPECT_TRUE(text.out.contains("Model 200 LUMAVEX3 at set point 35 degrees: 10 successful uploads"))
        << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("Model 200 LUMAVEX3 at set point 45 degrees: 5 successful uploads"));
    // A zero MAD that was not floored would print an infinite z in the text report.
    EXPECT_FALSE(text.out.contains("inf")) << text.out.toStdString();
    const CliRun csv = RunCli({"fleet", journal, "--csv"});
    ASSERT_EQ(csv.status, 0);
    EXPECT_TRUE(csv.out.startsWith("model,setpoint_temperature,id,")) << csv.out.toStdString();
    // The first CSV data row starts with the model code and the temperature of its group.
    EXPECT_TRUE(csv.out.contains("\n200,35,")) << csv.out.toStdString();
}

namespace {

// Returns the PDF's text with its layout kept, or an empty string if the converter fails or runs
// past 30 seconds. Callers treat an empty result as the tool being absent.
QString PdfText(const QString& pdf)
{
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    if (!text.waitForFinished(30000) || text.exitCode() != 0)
        return {};
    return QString::fromUtf8(text.readAllStandardOutput());
}

}  // namespace

// One of everything reads "1 record", "1 successful upload of 1 sensor"; the
// PDF lists every outlier, on as many pages as it takes.
TEST_F(Fleet, CountsReadAsWordsAndThePdfListsEveryOutlier)
{
    Upload one;
    one.time = Time(2);
    const CliRun single = RunCli({"fleet", Journal({one}, "one.jsonl")});
    ASSERT_EQ(single.status, 0) << single.err.toStdString();
    // Singular wording: a single record must read "1 record", not "1 records".
    EXPECT_TRUE(single.out.startsWith("Fleet view of 1 record from ")) << single.out.toStdString();
    EXPECT_TRUE(single.out.contains(": 1 successful upload of 1 sensor\n")) << single.out.toStdString();
    const QString onePdf = dir_.filePath("one.pdf");
    ASSERT_EQ(RunCli({"fleet", dir_.filePath("one.jsonl"), "-o", onePdf}).status, 0);
    const QString oneText = PdfText(onePdf);
    ASSERT_FALSE(oneText.isEmpty()) << "pdftotext (poppler-utils) missing";
    EXPECT_TRUE(oneText.contains("1 successful upload of 1 sensor (1 record read)")) << oneText.toStdString();

    // 60 alike and 40 with a drift after far off them: 120 outliers (3 channels).
    std::vector<Upload> uploads;
    // Each upload gets its own time: day 1 + i/10, hour 8 + i%10 and minute i. Every time string
    // is therefore unique and can be counted in the PDF text.
    for (int i = 0; i < 100; ++i) {
        Upload u;
        u.time = QStringLiteral("2026-03-%1T%2:%3:00.000Z")
                     .arg(1 + i / 10, 2, 10, QChar('0'))
                     .arg(8 + i % 10, 2, 10, QChar('0'))
                     .arg(i, 2, 10, QChar('0'));
        u.bench = i < 60 ? QStringLiteral("bench-1") : QStringLiteral("bench-%1").arg(i);
        // With 60 uploads at 0.3 and 40 at 0.5, the median is 0.3 and the median deviation is 0,
        // floored. Each of the 40 lies about 13.5 z away on all three channels, which gives 40 * 3
        // = 120 outliers. Drift before is the same in every record, so it adds none.
        u.after = i < 60 ? 0.3 : 0.5;
        uploads.push_back(u);
    }
    const QString journal = Journal(uploads);
    const QJsonArray outliers = RunCli({"fleet", journal, "--json"}).json()["outliers"].toArray();
    ASSERT_EQ(outliers.size(), 120);
    const QString pdf = dir_.filePath("fleet.pdf");
    const CliRun drawn = RunCli({"fleet", journal, "-o", pdf});
    ASSERT_EQ(drawn.status, 0) << drawn.err.toStdString();
    const QString content = PdfText(pdf);
    EXPECT_TRUE(content.contains("Outliers (120)"));
    // 120 rows do not fit on one page, so the list has to carry on under a continuation heading
    // rather than end with a note that points elsewhere for the full list.
    EXPECT_TRUE(content.contains("continued (from ")) << content.toStdString();
    EXPECT_FALSE(content.contains("lists them all"));
    for (int i = 60; i < 100; ++i)  // a row per channel
        EXPECT_EQ(content.count(uploads[i].time), 3) << uploads[i].time.toStdString();
}

// Only uploads count: a verification run of a unit (kind "verification"),
// however far its figures lie, is neither an upload nor an outlier; a record
// without a kind is an upload.
TEST_F(Fleet, VerificationRecordsAreNoUploads)
{
    std::vector<Upload> uploads;
    // Even indices have no kind member and odd ones say "upload"; both must count as uploads.
    for (int i = 0; i < 6; ++i) {
        Upload u;
        u.time = Time(2 + i);
        u.kind = i % 2 ? QStringLiteral("upload") : QString();
        u.before = 4.0 + 0.05 * i;
        uploads.push_back(u);
    }
    for (int i = 0; i < 3; ++i) {
        Upload v;
        v.time = Time(10 + i);
        v.kind = QStringLiteral("verification");
        // Drift after 3.0 and value 900 lie far from the uploads and would be outliers if
        // verifications were counted.
        v.after = 3.0;
        v.value = 900;
        uploads.push_back(v);
    }
    const CliRun run = RunCli({"fleet", Journal(uploads), "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Nine lines are written, but only the six uploads are counted as records.
    EXPECT_EQ(run.json()["records"].toInt(), 6);
    const QJsonArray models = run.json()["models"].toArray();
    ASSERT_EQ(models.size(), 1);
    EXPECT_EQ(models[0].toObject()["uploads"].toInt(), 6);
    EXPECT_EQ(run.json()["outliers"].toArray().size(), 0) << run.out.toStdString();
}

// Pass rate per bench and per day from the verdicts (NO LIMITS and records
// without a verdict apart), Cpk of drift after against the limit the verdicts
// carry, and the individuals chart with its rule-1 and rule-4 points.
TEST_F(Fleet, PassRateCpkAndControlChart)
{
    std::vector<double> after;
    // Twelve points alternating 0.30 and 0.34, then eight at 0.33, then 0.60. Mean = (6*0.30 +
    // 6*0.34 + 8*0.33 + 0.60) / 21 = 7.08 / 21 ≈ 0.33714.
    for (int i = 0; i < 12; ++i)
        after.push_back(i % 2 ? 0.34 : 0.30);
    after.insert(after.end(), 8, 0.33);  // eight in a row below the centre (0.3371)
    // The moving ranges are eleven of 0.04, one of 0.01, seven of 0 and one of 0.27, summing to
    // 0.72 over 20. That gives 0.036 / 1.128 ≈ 0.0319 sigma, so the upper 3-sigma line is about
    // 0.433.
    after.push_back(0.60);               // beyond 3 sigma (0.0319)
    std::vector<Upload> uploads;
    for (int i = 0; i < int(after.size()); ++i) {
        Upload u;
        // Seven uploads per day: i/7 picks the day and i%7 the hour. Indices 0–6 fall on the first
        // day and 14–20 on the third.
        u.time = Time(2 + i / 7, 8 + i % 7);
        // Even indices go to bench-1 and odd ones to bench-2. Index 20 (FAIL) is on bench-1, and
        // indices 1 ("NO LIMITS") and 3 (no verdict) are on bench-2.
        u.bench = i % 2 ? QStringLiteral("bench-2") : QStringLiteral("bench-1");
        u.before = 4.0 + 0.01 * i;
        u.after = after[i];
        u.verdict = i == 20 ? "FAIL" : i == 1 ? "NO LIMITS" : i == 3 ? "" : "PASS";
        uploads.push_back(u);
    }
    // These carry no verdict, so there is no limit to judge against and their group's Cpk is null.
    for (int i = 0; i < 3; ++i) {  // another set point, no verdicts: no Cpk
        Upload u;
        u.time = Time(20 + i);
        u.temperature = 45;
        uploads.push_back(u);
    }
    const QString journal = Journal(uploads);
    const CliRun run = RunCli({"fleet", journal, "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonArray models = run.json()["models"].toArray();
    ASSERT_EQ(models.size(), 2);
    const QJsonObject m = models[0].toObject();

    const struct {
        const char* list;
        const char* key;
        const char* name;
        int pass, fail, noLimits, notJudged;
        double rate;
    } counts[] = {
        {"benches", "bench", "bench-1", 10, 1, 0, 0, 10.0 / 11},
        {"benches", "bench", "bench-2", 8, 0, 1, 1, 1.0},
        {"days", "day", "2026-03-02", 5, 0, 1, 1, 1.0},
        {"days", "day", "2026-03-04", 6, 1, 0, 0, 6.0 / 7},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.name);
        QJsonObject found;
        for (const QJsonValue& v : m["pass_rate"].toObject()[c.list].toArray())
            if (v.toObject()[c.key].toString() == c.name)
                found = v.toObject();
        ASSERT_FALSE(found.isEmpty()) << run.out.toStdString();
        EXPECT_EQ(found["pass"].toInt(), c.pass);
        EXPECT_EQ(found["fail"].toInt(), c.fail);
        EXPECT_EQ(found["no_limits"].toInt(), c.noLimits);
        EXPECT_EQ(found["not_judged"].toInt(), c.notJudged);
        EXPECT_NEAR(found["rate"].toDouble(), c.rate, 1e-12);
    }

    const QJsonArray cpk = m["cpk"].toArray();
    ASSERT_EQ(cpk.size(), 3);
    EXPECT_DOUBLE_EQ(cpk[0].toObject()["limit"].toDouble(), 0.5);
    // One-sided against the upper limit with the moving-range sigma: (0.5 − 0.33714) / (3 *
    // 0.031915) ≈ 1.70095. All 21 uploads count, including those without a judged verdict.
    EXPECT_NEAR(cpk[0].toObject()["cpk"].toDouble(), 1.70095238, 1e-6);
    EXPECT_TRUE(models[1].toObject()["cpk"].isNull());

    const QJsonObject chart = m["control"].toArray()[0].toObject();
    EXPECT_NEAR(chart["centre"].toDouble(), 0.33714286, 1e-6);
    const QJsonArray points = chart["points"].toArray();
    ASSERT_EQ(points.size(), 21);
    for (int i = 0; i < 21; ++i) {
        // Only 0.60 lies beyond the centre plus 3 sigma (about 0.433).
        EXPECT_EQ(points[i].toObject()["rule_1"].toBool(), i == 20) << i;
        // Indices 12–19 are eight in a row below the centre. The flag falls on the eighth point
        // alone, and the run ends at 0.60.
        EXPECT_EQ(points[i].toObject()["rule_4"].toBool(), i == 19) << i;
    }

    const CliRun text = RunCli({"fleet", journal});
    EXPECT_TRUE(text.out.contains("bench-1  90.9 %  (10 PASS, 1 FAIL)")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("Cpk of drift after CH0 against 0.5 %: 1.701")) << text.out.toStdString();
    const QString pdf = dir_.filePath("fleet.pdf");
    ASSERT_EQ(RunCli({"fleet", journal, "-o", pdf}).status, 0);
    const QString content = PdfText(pdf);
    EXPECT_TRUE(content.contains("Control chart of drift after")) << content.toStdString();
    EXPECT_TRUE(content.contains("Cpk")) << content.toStdString();
}

// fleet --unit: every record of that serial, uploads and verifications, from
// every journal given, oldest first, in text, CSV and JSON; nothing of other units.
TEST_F(Fleet, UnitHistoryListsUploadsAndVerificationsOldestFirst)
{
    // Two records of SN-0042 sit in different journals, the later one in the first file. `other`
    // is a different unit and `failed` has no serial; neither may appear in the history.
    Upload late, early, other, failed;
    late.time = Time(9);
    late.serial = "SN-0042";
    late.after = 0.33;
    late.verdict = "PASS";
    early.time = Time(3);
    early.serial = "SN-0042";
    early.after = 0.71;
    early.verdict = "FAIL";
    // A failed upload still belongs to the unit's history, unlike the fleet counts, which take
    // only successful uploads.
    early.outcome = "NOTHING_SENT";
    other.time = Time(5);
    other.serial = "SN-0007";
    failed.time = Time(4);
    const QString first = Journal({late, other, failed}, "bench-1.jsonl");
    Upload check;
    check.time = Time(10);
    check.serial = "SN-0042";
    check.kind = "verification";
    check.after = 0.41;
    check.verdict = "PASS";
    QJsonObject verification = RecordOf(check, 99);
    // `late` is the first record written to the first journal, so Journal also gives it number 1.
    // This copies its exact id into the verification's `upload` link.
    verification["upload"] = RecordOf(late, 1)["id"];
    const QString second = dir_.filePath("bench-2.jsonl");
    {
        QFile f(second);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(verification).toJson(QJsonDocument::Compact) + '\n');
        f.write(QJsonDocument(RecordOf(early, 50)).toJson(QJsonDocument::Compact) + '\n');
    }

    // The serial is passed with surrounding spaces; the echoed `unit_serial` shows they are
    // trimmed before matching.
    const CliRun json = RunCli({"fleet", first, second, "--unit", " SN-0042 ", "--json"});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    EXPECT_EQ(json.json()["unit_serial"].toString(), "SN-0042");
    const QJsonArray records = json.json()["records"].toArray();
    ASSERT_EQ(records.size(), 3) << json.out.toStdString();
    const struct {
        const char* time;
        const char* kind;
        const char* outcome;
        const char* verdict;
        double after;
    } expected[] = {{"2026-03-03", "upload", "NOTHING_SENT", "FAIL", 0.71},
                    {"2026-03-09", "upload", "SUCCESS", "PASS", 0.33},
                    {"2026-03-10", "verification", "SUCCESS", "PASS", 0.41}};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject r = records[i].toObject();
        EXPECT_TRUE(r["time"].toString().startsWith(expected[i].time)) << i;
        EXPECT_EQ(r["kind"].toString(), expected[i].kind) << i;
        EXPECT_EQ(r["outcome"].toString(), expected[i].outcome) << i;
        EXPECT_EQ(r["verdict"].toString(), expected[i].verdict) << i;
        // All channels share one drift after here, so the maximum over the channels equals
        // `after`.
        EXPECT_DOUBLE_EQ(r["drift_after_max"].toDouble(), expected[i].after) << i;
    }
    // The verification links to the upload with the later time, which sorts second.
    EXPECT_EQ(records[2].toObject()["upload"].toString(), records[1].toObject()["id"].toString());

    const CliRun text = RunCli({"fleet", first, second, "--unit", "SN-0042"});
    ASSERT_EQ(text.status, 0);
    EXPECT_TRUE(text.out.startsWith("History of unit SN-0042 from 2 journal files: 3 records\n"))
        << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("verification")) << text.out.toStdString();
    EXPECT_FALSE(text.out.contains("SN-0007"));
    const CliRun csv = RunCli({"fleet", first, second, "--unit", "SN-0042", "--csv"});
    ASSERT_EQ(csv.status, 0);
    const QList<QByteArray> rows = csv.out.trimmed().split('\n');
    // One header row and three records; the trimming drops the final newline so no empty row is
    // counted.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], "time,kind,id,bench,operator,model,setpoint_temperature,outcome,verdict,drift_after_max,upload");
    EXPECT_TRUE(rows[3].startsWith("2026-03-10T10:00:00.000Z,verification,")) << rows[3].toStdString();

    // A serial with a control character is refused with exit status 64.
    EXPECT_EQ(RunCli({"fleet", first, "--unit",
                      "SN\x01"
                      "1"})
                  .status,
              64);
    // Unit history has no PDF output, so asking for one gives the same status.
    EXPECT_EQ(RunCli({"fleet", first, "--unit", "SN-0042", "-o", dir_.filePath("u.pdf")}).status, 64);
}
