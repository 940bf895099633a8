// The plant database against a private PostgreSQL server: uploads through the
// real command-line tool and the simulator, pushes by a role with the least
// rights the README grants, the database going away and coming back, two
// benches at once, records with and without ids, and the fleet view from the
// database and from journal files.

#include "records/fleet.h"
#include "records/record_id.h"
#include "tests/cli/cli_process.h"
#include "tests/link/sim_process.h"
#include "tests/plant/pg_server.h"
#include "tests/support/json_lines.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvalix;
using namespace korvalix::test;

namespace {

const QString kBenchPassword = QStringLiteral("plant-Secret-4711");
const QString kQualityPassword = QStringLiteral("quality-Secret-0815");

// The README's grants for the bench role (push) and the quality role (fleet).
const QString kGrants = QStringLiteral(
    "GRANT SELECT ON korvalix_schema TO bench; "
    "GRANT SELECT (record_id), INSERT ON upload_records TO bench; "
    "GRANT SELECT ON korvalix_schema, upload_records TO quality;");

void Append(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(text);
}

// Turns one object into one journal line: compact JSON plus a newline, so concatenated results
// form a JSON-lines file.
QByteArray Compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// One server serves the whole suite; each test gets its own database name and its own temporary
// folder for journals and outputs.
class Plant : public ::testing::Test {
protected:
    // The bench and quality roles are made once in the postgres database. Roles belong to the
    // whole server, so every later test's database can use them.
    static void SetUpTestSuite()
    {
        server_ = new PgServer;
        // If the start fails, server_ stays non-null but not running, and each SetUp retries the
        // start and fails with the error.
        ASSERT_TRUE(server_->start()) << server_->error().toStdString();
        ASSERT_TRUE(server_->sql("postgres", "CREATE ROLE bench LOGIN PASSWORD '" + kBenchPassword +
                                                 "'; CREATE ROLE quality LOGIN PASSWORD '" + kQualityPassword + "';"))
            << server_->error().toStdString();
    }
    static void TearDownTestSuite()
    {
        // Deleting the server stops it and removes its folder, so nothing outlives the suite.
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(server_) << "no server";
        // Several tests stop the server on purpose; starting again here brings it back with its
        // data, including the two roles.
        ASSERT_TRUE(server_->start()) << server_->error().toStdString();
        ASSERT_TRUE(dir_.isValid());
        // count_ is static, so names run plant_1, plant_2 and so on across tests, and no test sees
        // another's tables.
        database_ = QStringLiteral("plant_%1").arg(++count_);
    }

    // A database made as the README says: the first push by its owner makes
    // the table, then the grants.
    void MakePlant()
    {
        // Made through psql as admin, so admin owns the database and may create its tables.
        ASSERT_TRUE(server_->sql("postgres", "CREATE DATABASE " + database_)) << server_->error().toStdString();
        const QString empty = dir_.filePath("empty.jsonl");
        // The temporary QFile makes an empty file and closes it at the end of this statement.
        QFile(empty).open(QIODevice::WriteOnly);
        // The default URI connects as admin, the owner, so this push of an empty journal creates
        // the tables that the bench role could not create.
        const CliRun made = Push(server_->uri(database_), empty);
        ASSERT_EQ(made.status, 0) << made.err.toStdString();
        // The grants name the tables, so they can only run after the owner's push has created
        // them.
        ASSERT_TRUE(server_->sql(database_, kGrants)) << server_->error().toStdString();
    }

    QString benchUri() const { return server_->uri(database_, "bench", kBenchPassword); }
    QString qualityUri() const { return server_->uri(database_, "quality", kQualityPassword); }

    static CliRun Push(const QString& uri, const QString& journal)
    {
        return RunCli({"journal", "push", "--db", uri, "--journal", journal});
    }

    // psql rows split on newlines. Empty output gives an empty list, because splitting an empty
    // QString would give one empty string. EXPECT rather than ASSERT is used since the helper
    // returns a value; on failure the list is empty.
    QStringList Rows(const QString& query)
    {
        QString rows;
        EXPECT_TRUE(server_->sql(database_, query, &rows)) << server_->error().toStdString();
        return rows.isEmpty() ? QStringList() : rows.split('\n');
    }

    // Shared by every test of the suite. SetUp checks it before each test.
    static PgServer* server_;
    static int count_;
    // A fresh folder per test, removed when the fixture is destroyed.
    QTemporaryDir dir_;
    QString database_;
};

PgServer* Plant::server_ = nullptr;
int Plant::count_ = 0;

// Collects the ids as a set; comparing its size with the record count shows that no two records
// share an id.
QSet<QString> IdsOf(const std::vector<QJsonObject>& records)
{
    QSet<QString> ids;
    for (const QJsonObject& r : records)
        ids.insert(r["id"].toString());
    return ids;
}

}  // namespace

TEST_F(Plant, EveryRecordOnceThroughPushesAndAnOutage)
{
    MakePlant();
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V3.12"}, true, false)) << sim.error().toStdString();
    const QString journal = dir_.filePath("journal.jsonl");
    // Each call is one real upload through the command-line tool to the simulator's TCP port,
    // appending to the same journal.
    auto upload = [&] {
        return RunCli({"upload", ExampleFile("model200_three_channels.dat"), "--setpoint", "35", "--journal", journal,
                       "--bench", "line-3 bench 2", "--tcp", "127.0.0.1:" + QString::number(sim.tcpPort())});
    };
    // Each upload writes two lines: its STARTED record, then its outcome.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(upload().status, 0);
    // Three uploads times two lines each gives six records.
    auto records = JsonLines(journal);
    ASSERT_EQ(records.size(), 6u);
    for (const QJsonObject& r : records) {
        EXPECT_TRUE(IsRecordId(r["id"].toString().toStdString())) << r["id"].toString().toStdString();
        EXPECT_EQ(r["bench"].toString(), "line-3 bench 2");
    }
    EXPECT_EQ(IdsOf(records).size(), 6);

    // The bench role holds only INSERT and SELECT on record_id, yet the first push stores all six.
    const CliRun first = Push(benchUri(), journal);
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_TRUE(first.err.contains("6 stored, 0 already there")) << first.err.toStdString();
    EXPECT_EQ(Rows("SELECT count(*) FROM upload_records"), QStringList{"6"});
    // A repeat push of the same journal stores nothing; the six ids are found already there and
    // the row count stays at six.
    const CliRun second = Push(benchUri(), journal);
    ASSERT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains("0 stored, 6 already there")) << second.err.toStdString();
    EXPECT_EQ(Rows("SELECT count(*) FROM upload_records"), QStringList{"6"});

    // The database goes away: the bench goes on, the journal keeps the record.
    ASSERT_TRUE(server_->stop());
    // The upload itself succeeds with the database stopped, so uploading does not depend on the
    // database.
    ASSERT_EQ(upload().status, 0);
    const CliRun away = Push(benchUri(), journal);
    // The tests use 69 wherever the database is unreachable, refuses, or times out.
    EXPECT_EQ(away.status, 69);
    EXPECT_TRUE(away.err.contains("cannot be reached")) << away.err.toStdString();
    // Only the new upload's two records wait: the mark beside the journal
    // says the database holds the six before them.
    EXPECT_TRUE(away.err.contains("0 stored, 0 already there, 2 not stored")) << away.err.toStdString();
    // The connection text held the password, so neither output stream may show it.
    EXPECT_FALSE(away.err.contains(kBenchPassword.toUtf8()));
    EXPECT_FALSE(away.out.contains(kBenchPassword.toUtf8()));
    // The restarted server keeps its data, so the six rows are still there.
    ASSERT_TRUE(server_->start()) << server_->error().toStdString();
    const CliRun back = Push(benchUri(), journal);
    ASSERT_EQ(back.status, 0) << back.err.toStdString();
    // Only the two lines written during the outage are new; the other six are found by id.
    EXPECT_TRUE(back.err.contains("2 stored, 6 already there")) << back.err.toStdString();

    // One row per line, every id once, the columns from the record.
    records = JsonLines(journal);
    ASSERT_EQ(records.size(), 8u);
    // to_char renders the UTC timestamp with milliseconds and a trailing Z, so it compares as text
    // with the journal's time. The last column checks that the id inside the stored jsonb matches
    // record_id; psql prints that boolean as t.
    const QStringList rows = Rows(
        "SELECT record_id, to_char(time AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), bench, "
        "firmware, model_code, outcome, record->>'id' = record_id::text FROM upload_records ORDER BY time");
    // ORDER BY time lines row i up with journal line i, which holds while the journal is in time
    // order.
    ASSERT_EQ(rows.size(), 8);
    QSet<QString> stored;
    for (int i = 0; i < 8; ++i) {
        const QStringList f = rows[i].split('|');
        ASSERT_EQ(f.size(), 7);
        stored.insert(f[0]);
        EXPECT_EQ(f[1], records[i]["time"].toString());
        EXPECT_EQ(f[2], "line-3 bench 2");
        EXPECT_EQ(f[3], "LUMAVEX3 V3.12");
        EXPECT_EQ(f[4], "200");
        // Each upload writes STARTED first, so even rows are STARTED and odd rows are the outcome;
        // for example, row 3 is the second upload's SUCCESS.
        EXPECT_EQ(f[5], i % 2 ? "SUCCESS" : "STARTED");
        EXPECT_EQ(f[6], "t");
    }
    // Every journal id was stored, and no other id was.
    EXPECT_EQ(stored, IdsOf(records));
    // The journal records must not carry the password either.
    for (const QJsonObject& r : records)
        EXPECT_FALSE(Compact(r).contains(kBenchPassword.toUtf8()));
}

TEST_F(Plant, RecordsWithAndWithoutIdsAndWhatTheDatabaseRefuses)
{
    MakePlant();
    const QString journal = dir_.filePath("journal.jsonl");
    // A record of the journal's first version (no id, no bench), one with both,
    // a line cut short, junk, and a record whose text the database refuses.
    const QByteArray old =
        R"({"version":1,"time":"2026-03-02T08:00:00.000Z","program":"korvalix 5.9.0","firmware":"LUMAVEX3 V3.12","model":{"code":200,"name":"LUMAVEX3"},"outcome":"SUCCESS"})";
    // modern is the old record plus an id, a bench and a later time, so it sorts after old.
    QJsonObject modern = QJsonDocument::fromJson(old).object();
    modern["id"] = QString::fromStdString(NewRecordId());
    modern["bench"] = "bench-a";
    modern["time"] = "2026-03-02T09:00:00.000Z";
    // odd copies modern but gets its own id, so only the NUL in its firmware can make it fail.
    QJsonObject odd = modern;
    odd["id"] = QString::fromStdString(NewRecordId());
    odd["firmware"] = QString(QChar(0)) + "X";  // \u0000: PostgreSQL's jsonb takes no NUL
    // The journal lines are: 1 old, 2 modern, 3 junk, 4 odd.
    Append(journal, old + "\n" + Compact(modern) + "not a record\n" + Compact(odd));

    const CliRun push = Push(benchUri(), journal);
    EXPECT_EQ(push.status, 69);
    EXPECT_TRUE(push.err.contains("line 4: the plant database refused the record")) << push.err.toStdString();
    EXPECT_TRUE(push.err.contains("2 stored, 0 already there, 1 not stored")) << push.err.toStdString();
    EXPECT_TRUE(push.err.contains("line 3 is not a journal record")) << push.err.toStdString();
    // The id the tool gives a record without one, derived from its text. The row with that id must
    // have a NULL bench and model code 200.
    const QString derived = QString::fromStdString(EffectiveRecordId("", old.toStdString()));
    EXPECT_EQ(Rows("SELECT bench IS NULL, model_code FROM upload_records WHERE record_id = '" + derived + "'"),
              QStringList{"t|200"});

    // The old record has the same id in another copy of the journal: stored once.
    const QString copy = dir_.filePath("copy.jsonl");
    // A second journal holding only the same old line.
    Append(copy, old + "\n");
    const CliRun again = Push(benchUri(), copy);
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    // The same text yields the same derived id, so the record is found already there and the table
    // still holds two rows.
    EXPECT_TRUE(again.err.contains("0 stored, 1 already there")) << again.err.toStdString();
    EXPECT_EQ(Rows("SELECT count(*) FROM upload_records"), QStringList{"2"});
}

TEST_F(Plant, TwoBenchesPushAtOnceIntoADatabaseWithoutTheTable)
{
    // The database is made but no table and no grants, so both pushes connect as the owner and
    // race to create the table.
    ASSERT_TRUE(server_->sql("postgres", "CREATE DATABASE " + database_)) << server_->error().toStdString();
    // 250 records each, 50 of them in both journals (a journal copied by hand):
    // more than one batch, and the same record pushed by both at once.
    QByteArray a, b;
    // Records 0..249 go to a and 200..449 go to b, so each journal holds 250 lines and 200..249
    // are in both. The time's day is 1 + i / 100 and its second is i % 60; for example, i = 361
    // gives day 4, second 01.
    for (int i = 0; i < 450; ++i) {
        QJsonObject r{
            {"version", 1},
            {"id", QString::fromStdString(NewRecordId())},
            {"time", QStringLiteral("2026-03-0%1T10:00:%2.000Z").arg(1 + i / 100).arg(i % 60, 2, 10, QChar('0'))},
            {"bench", i < 200 ? "bench-a" : "bench-b"},
            {"model", QJsonObject{{"code", 200}, {"name", "LUMAVEX3"}}},
            {"outcome", "SUCCESS"}};
        const QByteArray line = Compact(r);
        if (i < 250)
            a += line;
        if (i >= 200)
            b += line;
    }
    const QString ja = dir_.filePath("a.jsonl"), jb = dir_.filePath("b.jsonl");
    Append(ja, a);
    Append(jb, b);
    // QProcess is started directly so that both pushes run at the same time.
    QProcess pa, pb;
    const QString owner = server_->uri(database_);
    pa.start(QStringLiteral(KORVALIX_CLI_PATH), {"journal", "push", "--db", owner, "--journal", ja});
    pb.start(QStringLiteral(KORVALIX_CLI_PATH), {"journal", "push", "--db", owner, "--journal", jb});
    // Each process gets up to 60 seconds. If the first wait fails, the second is skipped and the
    // assertion fails anyway.
    ASSERT_TRUE(pa.waitForFinished(60000) && pb.waitForFinished(60000));
    const QString ea = QString::fromUtf8(pa.readAllStandardError()), eb = QString::fromUtf8(pb.readAllStandardError());
    ASSERT_EQ(pa.exitCode(), 0) << ea.toStdString();
    ASSERT_EQ(pb.exitCode(), 0) << eb.toStdString();
    // Takes the first "N stored, M already there" in each push's standard error.
    const QRegularExpression counts(QStringLiteral("(\\d+) stored, (\\d+) already there"));
    const auto ma = counts.match(ea), mb = counts.match(eb);
    ASSERT_TRUE(ma.hasMatch() && mb.hasMatch()) << ea.toStdString() << eb.toStdString();
    // The stored counts sum to 450, so each distinct record was stored by exactly one push. The
    // already-there counts sum to 50, so each shared record was met once as a duplicate. For
    // example, a stores 250 and b stores 200 with 50 already there.
    EXPECT_EQ(ma.captured(1).toInt() + mb.captured(1).toInt(), 450);
    EXPECT_EQ(ma.captured(2).toInt() + mb.captured(2).toInt(), 50);
    // The two counts agree, so the race left no duplicate rows.
    EXPECT_EQ(Rows("SELECT count(*), count(DISTINCT record_id) FROM upload_records"), QStringList{"450|450"});
    // The race also left exactly one schema row for the table, at version 2.
    EXPECT_EQ(Rows("SELECT name, version FROM korvalix_schema"), QStringList{"upload_records|2"});
}

TEST_F(Plant, RefusedConnectionsNeverShowThePassword)
{
    MakePlant();
    const QString journal = dir_.filePath("journal.jsonl");
    // Appending nothing creates an empty journal.
    Append(journal, "");
    // The wrong password is refused by scram-sha-256 over the socket; the server's message is
    // shown, but not the password.
    const CliRun wrong = Push(server_->uri(database_, "bench", "not-the-Secret-1234"), journal);
    EXPECT_EQ(wrong.status, 69);
    EXPECT_TRUE(wrong.err.contains("password authentication failed")) << wrong.err.toStdString();
    EXPECT_FALSE(wrong.err.contains("not-the-Secret-1234"));
    // A role without the grants is refused; a text that is no connection string is a usage fault.
    ASSERT_TRUE(server_->sql("postgres", "DROP ROLE IF EXISTS stranger; CREATE ROLE stranger LOGIN PASSWORD 'pw-x1'"));
    // A record is appended so the stranger's push has something to insert.
    Append(journal, R"({"version":1,"time":"2026-03-02T08:00:00.000Z","outcome":"SUCCESS"})"
                    "\n");
    const CliRun stranger = Push(server_->uri(database_, "stranger", "pw-x1"), journal);
    EXPECT_EQ(stranger.status, 69);
    EXPECT_TRUE(stranger.err.contains("permission denied")) << stranger.err.toStdString();
    // Text that cannot be parsed as a connection string exits 64, and its password value must not
    // be echoed.
    const CliRun garbage = RunCli({"journal", "push", "--db", "password=Hidden-99 host", "--journal", journal});
    EXPECT_EQ(garbage.status, 64);
    EXPECT_FALSE(garbage.err.contains("Hidden-99")) << garbage.err.toStdString();
    // A journal that does not exist exits 66.
    EXPECT_EQ(Push(benchUri(), dir_.filePath("none.jsonl")).status, 66);
}

namespace {

// Only channel 1's drift before varies between sensors, so an outlier can be placed on one channel
// of one record.
struct Sensor {
    const char* bench;
    double before1;  // drift before of channel 1
};

// Builds a full upload record for index i. There are three channels: the drift before of channel 1
// comes from the sensor and the others are 2.0 + 0.03i + k; the drift after is 0.3 + 0.01i; the
// setpoint values are 1800 + 10k + i. The day is 10 + i, the firmware ends in i, and the unit is
// SN-(i % 4). The verdict is NO LIMITS with null limits when i % 5 == 4, otherwise FAIL at i == 7,
// otherwise PASS; so i = 9 gives NO LIMITS.
QJsonObject FleetRecord(int i, const Sensor& s, const char* outcome, const QString& started = {})
{
    QJsonArray drift, values;
    for (int k = 0; k < 3; ++k) {
        drift.append(QJsonObject{{"before_percent", k == 1 ? s.before1 : 2.0 + 0.03 * i + k},
                                 {"after_percent", 0.3 + 0.01 * i}});
        values.append(1800 + 10 * k + i);
    }
    QJsonObject r{
        {"version", 1},
        {"id", QString::fromStdString(NewRecordId())},
        {"time", QStringLiteral("2026-03-%1T10:00:00.000Z").arg(10 + i)},
        {"program", "korvalix-cli 5.9.0"},
        {"bench", s.bench},
        {"firmware", QStringLiteral("LUMAVEX3 V3.%1").arg(i)},
        {"model", QJsonObject{{"code", 200}, {"name", "LUMAVEX3"}}},
        {"data_file", QJsonObject{{"path", "run.dat"}, {"sha256", QStringLiteral("%1").arg(i, 64, 10, QChar('0'))}}},
        {"setpoint", QJsonObject{{"temperature", 35}, {"values", values}}},
        {"drift", drift},
        {"unit_serial", QStringLiteral("SN-%1").arg(i % 4)},
        {"verdict",
         QJsonObject{{"result", i % 5 == 4 ? "NO LIMITS"
                                : i == 7   ? "FAIL"
                                           : "PASS"},
                     {"limits", i % 5 == 4 ? QJsonValue() : QJsonObject{{"model", 200}, {"drift_after_max", 0.5}}},
                     {"channels", QJsonArray()}}},
        {"outcome", outcome}};
    // started carries the id of the STARTED record that this outcome follows.
    if (!started.isEmpty())
        r["started"] = started;
    return r;
}

// A verification run of unit SN-<i % 4>, naming its upload.
QJsonObject VerificationRecord(int i, const QJsonObject& upload)
{
    // Channel 1 drift is 30.0 and the other figures follow index i, far from the uploads. The
    // bench, unit and upload id are then set from the upload it names.
    QJsonObject r = FleetRecord(i, {upload["bench"].toString().toUtf8().constData(), 30.0}, "SUCCESS");
    r["kind"] = "verification";
    r["unit_serial"] = upload["unit_serial"];
    r["upload"] = upload["id"];
    // Noon of its day, after the upload records of the same index, which are timed at ten.
    r["time"] = QStringLiteral("2026-03-%1T12:00:00.000Z").arg(10 + i);
    return r;
}

// The source member says where the data came from (the journal list or the database), so it
// differs between sources while the rest must match.
QJsonObject WithoutSource(QJsonObject o)
{
    o.remove("source");
    return o;
}

}  // namespace

TEST_F(Plant, FleetFromTheDatabaseAndFromFilesAgreeAndNameTheOddSensor)
{
    MakePlant();
    const QString ja = dir_.filePath("bench-a.jsonl"), jb = dir_.filePath("bench-b.jsonl");
    // The first five go to bench-a and the rest to bench-b. Index 7 has 9.5 against values near 2,
    // which makes it the one outlier.
    const Sensor sensors[] = {{"bench-a", 2.01}, {"bench-a", 2.07}, {"bench-a", 1.95}, {"bench-a", 2.12},
                              {"bench-a", 2.03}, {"bench-b", 1.98}, {"bench-b", 2.10}, {"bench-b", 9.5},
                              {"bench-b", 2.05}, {"bench-b", 1.93}};
    QString oddId;
    for (int i = 0; i < 10; ++i) {
        const QJsonObject r = FleetRecord(i, sensors[i], "SUCCESS");
        if (sensors[i].before1 > 5)
            oddId = r["id"].toString();
        // Records 0..4 go to bench-a's journal and 5..9 to bench-b's.
        Append(i < 5 ? ja : jb, Compact(r));
    }
    // A write-ahead record with its outcome, one without (killed), an interrupted
    // outcome, a failure, and a record of bench-a copied into bench-b's journal.
    const QJsonObject started = FleetRecord(11, {"bench-a", 2.0}, "STARTED");
    Append(ja, Compact(started) + Compact(FleetRecord(11, {"bench-a", 2.0}, "SUCCESS", started["id"].toString())));
    Append(jb, Compact(FleetRecord(12, {"bench-b", 2.0}, "STARTED")));
    const QJsonObject cut = FleetRecord(13, {"bench-b", 2.0}, "STARTED");
    Append(jb, Compact(cut) + Compact(FleetRecord(13, {"bench-b", 2.0}, "INTERRUPTED", cut["id"].toString())));
    Append(jb, Compact(FleetRecord(14, {"bench-b", 2.0}, "FAILURE")));
    QFile fa(ja);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly));
    // The first line of bench-a's journal is record 0 of unit SN-0; copying it into bench-b's
    // journal makes one duplicate.
    const QByteArray copied = fa.readLine();
    Append(jb, copied);
    // A verification run (far off in every figure): no upload, but in its unit's history.
    Append(jb, Compact(VerificationRecord(9, QJsonDocument::fromJson(copied).object())));

    ASSERT_EQ(Push(benchUri(), ja).status, 0);
    const CliRun pushB = Push(benchUri(), jb);
    ASSERT_EQ(pushB.status, 0) << pushB.err.toStdString();
    // Only the copied record was already stored by the first push.
    EXPECT_TRUE(pushB.err.contains("1 already there")) << pushB.err.toStdString();

    const CliRun files = RunCli({"fleet", ja, jb, "--json"});
    ASSERT_EQ(files.status, 0) << files.err.toStdString();
    // Read through the quality role, which has the SELECT grants on both tables.
    const CliRun db = RunCli({"fleet", "--db", qualityUri(), "--json"});
    ASSERT_EQ(db.status, 0) << db.err.toStdString();
    // Apart from source, both paths must give the same JSON, down to the numbers.
    EXPECT_EQ(WithoutSource(db.json()), WithoutSource(files.json()));
    EXPECT_EQ(files.json()["source"].toObject()["journals"].toArray().size(), 2);
    EXPECT_FALSE(db.json()["source"].toObject()["database"].toString().contains(kQualityPassword));
    EXPECT_FALSE(db.out.contains(kQualityPassword.toUtf8()));

    const QJsonObject doc = files.json();
    EXPECT_EQ(doc["schema"].toString(), "korvalix-cli/fleet");
    EXPECT_EQ(doc["records"].toInt(), 16);
    ASSERT_EQ(doc["models"].toArray().size(), 1);
    const QJsonObject model = doc["models"].toArray()[0].toObject();
    EXPECT_FALSE(model["cpk"].isNull());
    EXPECT_EQ(model["control"].toArray().size(), 3);
    // Both benches appear in the pass rate.
    EXPECT_EQ(model["pass_rate"].toObject()["benches"].toArray().size(), 2);
    // A unit's history agrees too, the verification in it.
    const CliRun unitFiles = RunCli({"fleet", ja, jb, "--unit", "SN-0", "--json"});
    const CliRun unitDb = RunCli({"fleet", "--db", qualityUri(), "--unit", "SN-0", "--json"});
    ASSERT_EQ(unitDb.status, 0) << unitDb.err.toStdString();
    // The unit's history, including the verification run, is the same from both sources.
    EXPECT_EQ(unitDb.json()["records"], unitFiles.json()["records"]);
    const QJsonArray history = unitFiles.json()["records"].toArray();
    ASSERT_FALSE(history.isEmpty());
    int verifications = 0;
    for (const QJsonValue& r : history)
        verifications += r.toObject()["kind"].toString() == "verification";
    EXPECT_EQ(verifications, 1) << unitFiles.out.toStdString();
    EXPECT_EQ(model["code"].toInt(), 200);
    // The test expects 11: the ten sensor records plus record 11's SUCCESS.
    EXPECT_EQ(model["uploads"].toInt(), 11);
    // The test expects two interrupted uploads, matching record 12's lone STARTED and record 13's
    // INTERRUPTED.
    EXPECT_EQ(model["interrupted"].toInt(), 2);
    EXPECT_EQ(model["sensors"].toInt(), 11);
    // Index 1 is channel 1, the same zero-based k == 1 that FleetRecord fills from the sensor.
    const QJsonObject ch1 = model["channels"].toArray()[1].toObject()["drift_before"].toObject();
    EXPECT_EQ(ch1["count"].toInt(), 11);
    // Channel 1's eleven values sorted are 1.93, 1.95, 1.98, 2.0, 2.01, 2.03, 2.05, 2.07, 2.10,
    // 2.12, 9.5; the sixth, 2.03, is the median.
    EXPECT_DOUBLE_EQ(ch1["median"].toDouble(), 2.03);
    const QJsonArray outliers = doc["outliers"].toArray();
    ASSERT_EQ(outliers.size(), 1) << files.out.toStdString();
    const QJsonObject odd = outliers[0].toObject();
    EXPECT_EQ(odd["id"].toString(), oddId);
    EXPECT_EQ(odd["bench"].toString(), "bench-b");
    EXPECT_EQ(odd["firmware"].toString(), "LUMAVEX3 V3.7");
    EXPECT_EQ(odd["channel"].toInt(), 1);
    EXPECT_EQ(odd["figure"].toString(), "drift_before");
    EXPECT_DOUBLE_EQ(odd["value"].toDouble(), 9.5);
    // The deviations from 2.03 have a median of 0.05, so 9.5 scores 7.47 / (1.4826 × 0.05), about
    // 100, well above 3.5.
    EXPECT_GT(odd["z"].toDouble(), 3.5);

    // The filters agree too; the CSV and the PDF name the same sensor.
    for (const QStringList& filter :
         {QStringList{"--bench", "bench-a"}, QStringList{"--since", "2026-03-18"}, QStringList{"--model", "600"}}) {
        const CliRun f = RunCli(QStringList{"fleet", ja, jb, "--json"} + filter);
        const CliRun d = RunCli(QStringList{"fleet", "--db", qualityUri(), "--json"} + filter);
        ASSERT_EQ(f.status, 0);
        ASSERT_EQ(d.status, 0) << d.err.toStdString();
        EXPECT_EQ(WithoutSource(d.json()), WithoutSource(f.json())) << filter.join(' ').toStdString();
    }
    const QJsonObject benchA = RunCli({"fleet", ja, jb, "--json", "--bench", "bench-a"}).json();
    // bench-a has its five sensor records plus record 11's SUCCESS. Records 12 and 13 are
    // bench-b's, so bench-a has no interrupted upload.
    EXPECT_EQ(benchA["models"].toArray()[0].toObject()["uploads"].toInt(), 6);
    EXPECT_EQ(benchA["models"].toArray()[0].toObject()["interrupted"].toInt(), 0);
    for (const QJsonValue& o : benchA["outliers"].toArray())
        EXPECT_EQ(o.toObject()["bench"].toString(), "bench-a");
    const CliRun csv = RunCli({"fleet", "--db", qualityUri(), "--csv"});
    ASSERT_EQ(csv.status, 0);
    const QList<QByteArray> csvRows = csv.out.split('\n');
    ASSERT_EQ(csvRows.size(), 3);  // header, the outlier, and the end of the last line
    EXPECT_EQ(csvRows[0], "model,setpoint_temperature,id,time,bench,firmware,channel,figure,value,median,z");
    const QList<QByteArray> fields = csvRows[1].split(',');
    ASSERT_EQ(fields.size(), 11);
    // The outlier row carries model 200, setpoint 35, record 7's id, time, bench and firmware,
    // channel 1, the figure, the value 9.5 and the median 2.03.
    EXPECT_EQ(fields.mid(0, 10), (QList<QByteArray>{"200", "35", oddId.toUtf8(), "2026-03-17T10:00:00.000Z", "bench-b",
                                                    "LUMAVEX3 V3.7", "1", "drift_before", "9.5", "2.03"}));
    // z is compared as a parsed number, so its printed digits need only agree with the JSON value.
    EXPECT_EQ(fields[10].toDouble(), odd["z"].toDouble());
    const QString pdf = dir_.filePath("fleet.pdf");
    // Writes the PDF; standard output still lists the outliers.
    const CliRun drawn = RunCli({"fleet", "--db", qualityUri(), "-o", pdf});
    ASSERT_EQ(drawn.status, 0) << drawn.err.toStdString();
    EXPECT_TRUE(drawn.out.contains("Outliers (robust z above 3.5):"));
    QProcess text;
    // The PDF's text is extracted so the test can read the title and the outlier's firmware.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000) && text.exitCode() == 0) << "pdftotext (poppler-utils) missing";
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(content.contains("Korvalix fleet view: model 200 LUMAVEX3")) << content.toStdString();
    EXPECT_TRUE(content.contains("LUMAVEX3 V3.7")) << content.toStdString();
    EXPECT_FALSE(content.contains(kQualityPassword));

    // The bench's role may push but not read the records; the database stopped is 69.
    EXPECT_EQ(RunCli({"fleet", "--db", benchUri()}).status, 69);
    ASSERT_TRUE(server_->stop());
    EXPECT_EQ(RunCli({"fleet", "--db", qualityUri()}).status, 69);
    // A journal that does not exist exits 66, as for push.
    EXPECT_EQ(RunCli({"fleet", dir_.filePath("none.jsonl")}).status, 66);
    // Journal files and --db together are a usage fault.
    EXPECT_EQ(RunCli({"fleet", ja, "--db", qualityUri()}).status, 64);
}

TEST(FleetStatistics, MedianMadAndRobustZ)
{
    // Worked cases: {1,2,3,4} has median 2.5 and deviations 1.5, 0.5, 0.5, 1.5, so MAD 1.
    // {3,1,2,100,2} has median 2 and deviations 0, 0, 1, 1, 98, so MAD 1. {7,7,7,8} has MAD 0.
    const struct {
        std::vector<double> values;
        double median, mad;
    } cases[] = {
        {{5}, 5, 0},
        {{1, 2, 3, 4}, 2.5, 1},
        {{3, 1, 2, 100, 2}, 2, 1},
        {{7, 7, 7, 8}, 7, 0},
    };
    for (const auto& c : cases) {
        const RobustSpread s = RobustSpreadOf(c.values);
        EXPECT_EQ(s.count, int(c.values.size()));
        EXPECT_DOUBLE_EQ(s.median, c.median);
        EXPECT_DOUBLE_EQ(s.mad, c.mad);
    }
    // (100 − 2) / (1.4826 × 1); the resolution 0.01 plays no part because the MAD is not 0.
    EXPECT_DOUBLE_EQ(RobustZ(100, RobustSpreadOf({3, 1, 2, 100, 2}), 0.01), 98 / 1.4826);
    // A MAD of 0 is taken as the resolution: a value unlike the median gets a
    // finite z that grows with its distance; the median itself is 0.
    EXPECT_DOUBLE_EQ(RobustZ(8, RobustSpreadOf({7, 7, 7, 8}), 1.0), 1 / 1.4826);
    // With resolution 0.01 in place of the MAD of 0, a half-unit distance gives 0.5 / 0.014826,
    // about 33.7.
    EXPECT_DOUBLE_EQ(RobustZ(7.5, RobustSpreadOf({7, 7, 7, 8}), 0.01), 0.5 / (1.4826 * 0.01));
    EXPECT_EQ(RobustZ(7, RobustSpreadOf({7, 7, 7, 8}), 0.01), 0.0);
}

namespace {

// Records with distinct ids and valid times (March 2026).
QList<QByteArray> PlainRecords(int count)
{
    // i % 18 keeps the day at 10..27; each record still gets a fresh id, so repeats of i % 18 are
    // distinct records.
    QList<QByteArray> lines;
    for (int i = 0; i < count; ++i)
        lines << Compact(FleetRecord(i % 18, {"bench-a", 2.0}, "SUCCESS"));
    return lines;
}

// True for any byte below 0x20 other than newline (tab and carriage return included) or for DEL.
// Bytes from 0x80 up pass, so UTF-8 text is not flagged.
bool HasControlBytes(const QByteArray& text)
{
    for (const char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
            return true;
    return false;
}

}  // namespace

TEST_F(Plant, ALockedTableEndsThePushAndTheFleetQueryAfterTheTimeout)
{
    MakePlant();
    const QString journal = dir_.filePath("journal.jsonl");
    // Two records are pushed first and the third is added later, so only the third is pending when
    // the lock is taken.
    const QList<QByteArray> lines = PlainRecords(3);
    Append(journal, lines[0] + lines[1]);
    ASSERT_EQ(Push(benchUri(), journal).status, 0);
    Append(journal, lines[2]);

    PgSession holder(*server_);
    // The session keeps the transaction open. ACCESS EXCLUSIVE blocks reads as well as inserts, so
    // both the push and the fleet query must wait.
    ASSERT_TRUE(holder.run(database_, "BEGIN; LOCK TABLE upload_records IN ACCESS EXCLUSIVE MODE;"))
        << holder.error().toStdString();
    // The guard of RunCli only ends a program that would wait for ever.
    const CliRun push = RunCli({"journal", "push", "--db", benchUri(), "--journal", journal, "--db-timeout", "1"});
    EXPECT_EQ(push.status, 69) << push.err.toStdString();
    EXPECT_TRUE(push.err.contains("waiting longer than 1 s (another session holds a lock on the table"))
        << push.err.toStdString();
    // Only the record no push has stored is counted.
    EXPECT_TRUE(push.err.contains("0 stored, 0 already there, 1 not stored")) << push.err.toStdString();
    // The fleet query meets the same lock and reports it in an error document.
    const CliRun fleet = RunCli({"fleet", "--db", qualityUri(), "--db-timeout", "1", "--json"});
    EXPECT_EQ(fleet.status, 69) << fleet.err.toStdString();
    EXPECT_TRUE(fleet.err.contains("lock timeout")) << fleet.err.toStdString();
    EXPECT_EQ(fleet.json()["schema"].toString(), "korvalix-cli/error");

    // COMMIT ends the transaction and releases the lock.
    ASSERT_TRUE(holder.run(database_, "COMMIT;")) << holder.error().toStdString();
    const CliRun after = Push(benchUri(), journal);
    ASSERT_EQ(after.status, 0) << after.err.toStdString();
    // The pending record is stored; the two pushed before the lock are found.
    EXPECT_TRUE(after.err.contains("1 stored, 2 already there")) << after.err.toStdString();
}

TEST_F(Plant, PushesOfTheSameRecordsInOppositeOrdersNeverDeadlock)
{
    MakePlant();
    // Fewer than a batch: each push inserts all of them in one transaction.
    const QList<QByteArray> lines = PlainRecords(150);
    const QString ja = dir_.filePath("a.jsonl"), jb = dir_.filePath("b.jsonl");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Append(ja, lines[i]);
        // b holds the same lines in reverse, so the two pushes insert the same ids in opposite
        // orders.
        Append(jb, lines[lines.size() - 1 - i]);
    }
    // Both pushes wait at their first insert until the lock goes, then run at once.
    PgSession holder(*server_);
    // SHARE mode conflicts with inserts but not with plain reads, so each push can read and then
    // blocks at its first insert.
    ASSERT_TRUE(holder.run(database_, "BEGIN; LOCK TABLE upload_records IN SHARE MODE;"))
        << holder.error().toStdString();
    QProcess pa, pb;
    pa.start(CliProgram(), {"journal", "push", "--db", benchUri(), "--journal", ja});
    pb.start(CliProgram(), {"journal", "push", "--db", benchUri(), "--journal", jb});
    // Counts lock requests not yet granted on the table in this test's database.
    const QString waiting = QStringLiteral(
        "SELECT count(*) FROM pg_locks WHERE NOT granted AND relation = 'upload_records'::regclass "
        "AND database = (SELECT oid FROM pg_database WHERE datname = current_database())");
    // Polls through psql until both pushes are waiting; after 5000 polls the test fails instead of
    // releasing the lock early.
    for (int guard = 0; Rows(waiting) != QStringList{"2"}; ++guard)
        ASSERT_LT(guard, 5000) << "the pushes never reached the lock";
    // Both pushes resume together with overlapping inserts; a deadlock would end one of them with
    // a nonzero status.
    ASSERT_TRUE(holder.run(database_, "COMMIT;")) << holder.error().toStdString();
    ASSERT_TRUE(pa.waitForFinished(60000) && pb.waitForFinished(60000));
    const QString ea = QString::fromUtf8(pa.readAllStandardError()), eb = QString::fromUtf8(pb.readAllStandardError());
    EXPECT_EQ(pa.exitCode(), 0) << ea.toStdString();
    EXPECT_EQ(pb.exitCode(), 0) << eb.toStdString();
    const QRegularExpression counts(QStringLiteral("(\\d+) stored, (\\d+) already there"));
    const auto ma = counts.match(ea), mb = counts.match(eb);
    ASSERT_TRUE(ma.hasMatch() && mb.hasMatch()) << ea.toStdString() << eb.toStdString();
    // Each record is stored by one push and met as already there by the other: 150 each in total.
    EXPECT_EQ(ma.captured(1).toInt() + mb.captured(1).toInt(), 150);
    EXPECT_EQ(ma.captured(2).toInt() + mb.captured(2).toInt(), 150);
    EXPECT_EQ(Rows("SELECT count(*), count(DISTINCT record_id) FROM upload_records"), QStringList{"150|150"});
}

TEST_F(Plant, NoConnectionTextReachesTheOutput)
{
    MakePlant();
    // keeper gets both roles' rights, so it can push and read; it is dropped first because roles
    // outlive each database.
    const QString secret = QStringLiteral("Sekrit-Hidden-5150");
    ASSERT_TRUE(server_->sql("postgres", "DROP ROLE IF EXISTS keeper; CREATE ROLE keeper LOGIN PASSWORD '" + secret +
                                             "'; GRANT quality TO keeper; GRANT bench TO keeper;"))
        << server_->error().toStdString();
    const QString journal = dir_.filePath("journal.jsonl");
    Append(journal, PlainRecords(1)[0]);
    const QString host = server_->socketDir();
    // The socket folder is a path, so it is percent-encoded to go in the URI's host parameter.
    const QString hostQuery = QString::fromUtf8(QUrl::toPercentEncoding(host));
    // An empty host after @ and the socket folder in the query, with the password inside the URI.
    const QString uri = "postgresql://keeper:" + secret + "@/" + database_ + "?host=" + hostQuery;
    // Valid strings give 0 while the server runs and 69 once it stops. A URI given as the database
    // name gives 69 both ways, because no such database exists. Strings that cannot be parsed give
    // 64 both ways.
    const struct {
        QString text;
        int running, stopped;  // the exit status while the server runs, and once it is stopped
    } cases[] = {
        {"host=" + host + " dbname=" + database_ + " user=keeper password=" + secret, 0, 69},
        {uri, 0, 69},
        // A URI given as the database name: libpq takes it as the name, and the server quotes it.
        {"host=" + host + " dbname=" + uri + " user=keeper", 69, 69},
        {"host=" + host + " dbname=" + uri + "&application_name=" + QString(40, 'x') + " user=keeper", 69, 69},
        {"host=" + host + " dbname='" + uri + "' user=keeper password=" + secret, 69, 69},
        {"host=" + host + " password=" + secret + " no_such_option=1", 64, 64},
        {"host=" + host + " password='" + secret, 64, 64},
        {"postgresql://keeper:" + secret + "@/" + database_ + "?no_such_parameter=1", 64, 64},
    };
    // The same cases run twice, so the password must stay hidden in both the server's refusals and
    // the connection failures.
    for (const bool running : {true, false}) {
        if (!running) {
            ASSERT_TRUE(server_->stop());
        }
        for (const auto& c : cases) {
            // The push, the fleet in JSON and the fleet in text each report errors their own way,
            // so each is checked.
            for (const QStringList& command :
                 {QStringList{"journal", "push", "--journal", journal, "--db", c.text, "--db-timeout", "5"},
                  QStringList{"fleet", "--db", c.text, "--json", "--db-timeout", "5"},
                  QStringList{"fleet", "--db", c.text, "--db-timeout", "5"}}) {
                const CliRun run = RunCli(command);
                const std::string what = (command.join(' ') + (running ? " (running)" : " (stopped)")).toStdString();
                EXPECT_EQ(run.status, running ? c.running : c.stopped) << what << "\n" << run.err.toStdString();
                EXPECT_FALSE(run.err.contains(secret.toUtf8())) << what << "\n" << run.err.toStdString();
                EXPECT_FALSE(run.out.contains(secret.toUtf8())) << what << "\n" << run.out.toStdString();
            }
        }
    }
    // The mark that the successful pushes wrote beside the journal must not hold the connection
    // text either.
    QFile mark(journal + ".plant-mark");
    ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
    EXPECT_FALSE(mark.readAll().contains(secret.toUtf8()));
}

TEST_F(Plant, TheDatabasesWarningsBecomeTheToolsOwnLines)
{
    MakePlant();
    // A warning of several lines with a terminal control in it, for every record stored.
    ASSERT_TRUE(
        server_->sql(database_,
                     "CREATE FUNCTION warn() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                     "RAISE WARNING E'checked\\x1b[2J\\nsecond line %', NEW.bench; RETURN NEW; END $$; "
                     "CREATE TRIGGER warn BEFORE INSERT ON upload_records FOR EACH ROW EXECUTE FUNCTION warn();"))
        << server_->error().toStdString();
    const QString journal = dir_.filePath("journal.jsonl");
    Append(journal, PlainRecords(2).join());
    const CliRun push = Push(benchUri(), journal);
    ASSERT_EQ(push.status, 0) << push.err.toStdString();
    // Each stored row raises one warning, so two records give two lines. The ESC byte appears as
    // the text \x1B and the line break as a space.
    EXPECT_EQ(push.err.count("says: WARNING: checked\\x1B[2J second line bench-a"), 2) << push.err.toStdString();
    // Every line of standard error carries the tool's prefix, so the warning's second line was not
    // printed on its own.
    for (const QByteArray& line : push.err.trimmed().split('\n'))
        EXPECT_TRUE(line.startsWith("korvalix-cli: ")) << line.toStdString();
    EXPECT_FALSE(HasControlBytes(push.err)) << push.err.toStdString();
}

TEST_F(Plant, FleetEscapesControlCharactersFromTheRecords)
{
    MakePlant();
    // The bench, the firmware and even the journal's file name contain terminal escapes.
    const QByteArray bench = "bench\x1b[31m-b", firmware = "LUMAVEX3\x1b]0;t\x07V9";
    const QString journal = dir_.filePath(QString::fromUtf8("line\x1b[2J.jsonl"));
    // Only the sixth sensor is off, so the one outlier is the record carrying the odd bench and
    // firmware.
    const Sensor sensors[] = {{"bench-a", 2.01}, {"bench-a", 2.07}, {"bench-a", 1.95},
                              {"bench-a", 2.12}, {"bench-a", 2.03}, {"bench-a", 9.5}};
    for (int i = 0; i < 6; ++i) {
        QJsonObject r = FleetRecord(i, sensors[i], "SUCCESS");
        if (sensors[i].before1 > 5) {
            r["bench"] = QString::fromUtf8(bench);
            r["firmware"] = QString::fromUtf8(firmware);
        }
        Append(journal, Compact(r));
    }
    ASSERT_EQ(Push(benchUri(), journal).status, 0);
    for (const QStringList& source : {QStringList{journal}, QStringList{"--db", qualityUri()}}) {
        for (const QStringList& format : {QStringList{}, QStringList{"--csv"}, QStringList{"--json"}}) {
            // Every combination of the two sources and the three formats must keep raw control
            // bytes out of both streams.
            const CliRun run = RunCli(QStringList{"fleet"} + source + format);
            const std::string what = (source + format).join(' ').toStdString();
            ASSERT_EQ(run.status, 0) << what << run.err.toStdString();
            EXPECT_FALSE(HasControlBytes(run.out)) << what << "\n" << run.out.toStdString();
            EXPECT_FALSE(HasControlBytes(run.err)) << what << "\n" << run.err.toStdString();
            // Text and CSV show each control byte as \x followed by two hex digits; JSON keeps the
            // original text, which its own escaping encodes.
            if (format.isEmpty() || format[0] == "--csv") {
                EXPECT_TRUE(run.out.contains("bench\\x1B[31m-b")) << what << "\n" << run.out.toStdString();
                EXPECT_TRUE(run.out.contains("LUMAVEX3\\x1B]0;t\\x07V9")) << what << run.out.toStdString();
            } else {
                // JSON carries the text as it is, escaped by JSON's own rules.
                const QJsonArray outliers = run.json()["outliers"].toArray();
                ASSERT_EQ(outliers.size(), 1) << what << run.out.toStdString();
                EXPECT_EQ(outliers[0].toObject()["bench"].toString().toUtf8(), bench);
                EXPECT_EQ(outliers[0].toObject()["firmware"].toString().toUtf8(), firmware);
            }
        }
    }
    // The journal's file name is escaped the same way where the text output names it.
    EXPECT_TRUE(RunCli({"fleet", journal}).out.contains("line\\x1B[2J.jsonl"));
    const QString pdf = dir_.filePath("fleet.pdf");
    ASSERT_EQ(RunCli({"fleet", "--db", qualityUri(), "-o", pdf}).status, 0);
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000) && text.exitCode() == 0) << "pdftotext (poppler-utils) missing";
    const QByteArray content = text.readAllStandardOutput();
    // The text drawn into the PDF is escaped like the text output.
    EXPECT_TRUE(content.contains("bench\\x1B[31m-b")) << content.toStdString();
    EXPECT_TRUE(content.contains("LUMAVEX3\\x1B]0;t\\x07V9")) << content.toStdString();
}

TEST_F(Plant, OptionsOutOfRangeAreRefusedBeforeAnyQuery)
{
    MakePlant();
    const QString journal = dir_.filePath("journal.jsonl");
    Append(journal, PlainRecords(1)[0]);
    // All three read the same single record, from the journal or from the database.
    const QList<QStringList> commands = {
        {"journal", "--journal", journal}, {"fleet", journal}, {"fleet", "--db", qualityUri()}};
    // The ends of the years the calendar of both sources holds.
    for (const QStringList& command : commands)
        for (const char* since : {"0001-01-01", "9999-12-31T23:59:59.999Z"}) {
            const CliRun run = RunCli(command + QStringList{"--since", since});
            EXPECT_EQ(run.status, 0) << command.join(' ').toStdString() << " " << since << run.err.toStdString();
        }
    // With the server stopped, a value checked only by the database would give 69.
    ASSERT_TRUE(server_->stop());
    for (const QStringList& command : commands)
        for (const char* since :
             {"0000-01-01", "0000-12-31T23:59Z", "10000-01-01", "+2026-03-01", "-001-01-01", "2026-03-01T24:00"}) {
            const CliRun run = RunCli(command + QStringList{"--since", since});
            EXPECT_EQ(run.status, 64) << command.join(' ').toStdString() << " " << since << run.err.toStdString();
            EXPECT_TRUE(run.err.contains("--since")) << run.err.toStdString();
        }
    for (const QStringList& command : {QStringList{"journal", "push", "--journal", journal, "--db", qualityUri()},
                                       QStringList{"fleet", "--db", qualityUri()}})
        for (const char* timeout : {"0", "3601", "1.5", "x", ""}) {
            const CliRun run = RunCli(command + QStringList{"--db-timeout", timeout});
            EXPECT_EQ(run.status, 64) << command.join(' ').toStdString() << " " << timeout << run.err.toStdString();
        }
    // --db-timeout has no meaning without --db, so it is a usage fault.
    EXPECT_EQ(RunCli({"fleet", journal, "--db-timeout", "5"}).status, 64);
}

// A table of schema version 1 (no unit, kind or verdict columns) is upgraded
// in place by the first push of a role that may, its rows keeping NULL there;
// a role that may not keeps pushing into it, and nothing is lost.
TEST_F(Plant, AVersion1TableIsUpgradedInPlaceAndItsOldRowsKeepNull)
{
    ASSERT_TRUE(server_->sql("postgres", "CREATE DATABASE " + database_)) << server_->error().toStdString();
    // Builds the version-1 layout by hand, with one old row and the usual grants.
    ASSERT_TRUE(server_->sql(
        database_,
        "CREATE TABLE korvalix_schema (name text PRIMARY KEY, version integer NOT NULL); "
        "CREATE TABLE upload_records (record_id uuid PRIMARY KEY, time timestamptz, bench text, firmware text, "
        "model_code integer, outcome text, record jsonb NOT NULL); "
        "INSERT INTO korvalix_schema VALUES ('upload_records', 1); "
        "INSERT INTO upload_records VALUES ('00000000-0000-4000-8000-000000000001', now(), 'old', '', 200, "
        "'SUCCESS', '{}'); " +
            kGrants))
        << server_->error().toStdString();
    // n is appended as one digit after eleven zeros, so it must stay within 0..9 for the id to
    // keep twelve hex digits.
    const auto record = [](int n, const char* serial, const char* kind, const char* verdict) {
        return QByteArray("{\"version\":1,\"kind\":\"") + kind + "\",\"id\":\"00000000-0000-4000-8000-00000000000" +
               QByteArray::number(n) + "\",\"time\":\"2026-03-09T10:15:42.123Z\",\"bench\":\"b1\",\"firmware\":\"X\"," +
               "\"model\":{\"code\":200},\"unit_serial\":\"" + serial +
               "\",\"outcome\":\"SUCCESS\",\"verdict\":" + "{\"result\":\"" + verdict + "\"}}\n";
    };
    const QString journal = dir_.filePath("journal.jsonl");
    Append(journal, record(2, "SN-2", "upload", "PASS"));
    // The bench role cannot upgrade the table, so version 1 stays and its row's new columns stay
    // NULL.
    const CliRun byBench = Push(benchUri(), journal);  // may insert, may not alter
    ASSERT_EQ(byBench.status, 0) << byBench.err.toStdString();
    EXPECT_EQ(Rows("SELECT version FROM korvalix_schema"), QStringList{"1"});

    Append(journal, record(3, "SN-3", "verification", "FAIL"));
    // The owner's push upgrades the table to version 2 and fills the new columns of the row it
    // inserts.
    const CliRun byOwner = Push(server_->uri(database_), journal);
    ASSERT_EQ(byOwner.status, 0) << byOwner.err.toStdString();
    EXPECT_EQ(Rows("SELECT version FROM korvalix_schema"), QStringList{"2"});
    // Row 2 keeps NULL in the new columns even after the upgrade; only row 3, inserted as version
    // 2, has them filled.
    EXPECT_EQ(Rows("SELECT record_id, coalesce(unit_serial, 'NULL'), coalesce(kind, 'NULL'), "
                   "coalesce(verdict, 'NULL') FROM upload_records ORDER BY record_id"),
              (QStringList{"00000000-0000-4000-8000-000000000001|NULL|NULL|NULL",
                           "00000000-0000-4000-8000-000000000002|NULL|NULL|NULL",
                           "00000000-0000-4000-8000-000000000003|SN-3|verification|FAIL"}));
    // The record itself holds every member, whichever version wrote its row.
    EXPECT_EQ(Rows("SELECT record->>'unit_serial' FROM upload_records WHERE record_id = "
                   "'00000000-0000-4000-8000-000000000002'"),
              QStringList{"SN-2"});
}
