// Journal records: the line as written and read back, appends that survive a
// torn line before them, refusals of what is not a regular file, and the
// reader's filters and notes.

#include "records/journal.h"
#include "records/journal_reader.h"
#include "records/plant_settings.h"
#include "records/record_id.h"
#include "records_support.h"

#include <QJsonArray>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>

using namespace korvalix;
using namespace korvalix::test;

namespace {

// A parse error fails the test but still returns doc.object(), which is empty when the line is not
// a JSON object, so later checks fail instead of crashing.
QJsonObject Parse(const std::string& line)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    return doc.object();
}

// Gathers every entry that passes `filter`, in file order. Skip notes go to `notes` when it is
// given and are dropped otherwise, and their line numbers are ignored.
std::vector<JournalEntry> ReadAllRecords(const std::string& path, std::vector<std::string>* notes = nullptr,
                                         const JournalFilter& filter = {})
{
    std::vector<JournalEntry> out;
    ReadJournal(
        path, filter, [&](const JournalEntry& e) { out.push_back(e); },
        [&](int, const std::string& note) {
            if (notes)
                notes->push_back(note);
        });
    return out;
}

}  // namespace

TEST(JournalLine, OneLineWithEveryFieldReadingBackExactly)
{
    const JournalRecord r = SampleRecord();
    const std::string line = JournalLine(r);
    ASSERT_EQ(line.back(), '\n');
    // The only newline is the final one, so quotes and other characters in the texts must come out
    // escaped inside the JSON.
    EXPECT_EQ(line.find('\n'), line.size() - 1);  // one line, whatever the texts hold
    const QJsonObject o = Parse(line);
    // Fields with nothing to record are still written, as JSON null, so every line of this record
    // has all 27 keys.
    EXPECT_EQ(o.keys().size(), 27);
    EXPECT_EQ(o["version"].toInt(), 1);
    EXPECT_EQ(o["kind"].toString(), "upload");
    EXPECT_TRUE(o["unit_serial"].isNull());
    EXPECT_TRUE(o["operator"].isNull());
    EXPECT_TRUE(o["verdict"].isNull());
    EXPECT_EQ(o["time"].toString(), "2026-03-09T10:15:42.123Z");
    EXPECT_EQ(o["firmware"].toString(), "LUMAVEX3 V1.07");
    EXPECT_EQ(o["model"].toObject()["code"].toInt(), 200);
    EXPECT_EQ(o["model"].toObject()["name"].toString(), "LUMAVEX3");
    EXPECT_EQ(o["data_file"].toObject()["path"].toString(), "/bench/run \"7\".dat");
    EXPECT_TRUE(o["equation_file"].isNull());
    EXPECT_EQ(o["degrees"].toArray(), (QJsonArray{4, 3, 2}));
    EXPECT_TRUE(o["weighting"].isNull());
    EXPECT_TRUE(o["advice"].isNull());
    const QJsonArray coefficients = o["coefficients"].toArray();
    ASSERT_EQ(coefficients.size(), 3);
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(coefficients[k].toArray()[j].toDouble(), r.coefficients[k][j]) << k << j;
    EXPECT_EQ(o["setpoint"].toObject()["temperature"].toInt(), 35);
    EXPECT_EQ(o["setpoint"].toObject()["values"].toArray(), (QJsonArray{2040, 1000, 7}));
    const QJsonArray cf = o["cf"].toArray();
    ASSERT_EQ(cf.size(), 3);
    for (int k = 0; k < 3; ++k) {
        // Each channel's cf array has 80 values, all compared one by one against the record.
        ASSERT_EQ(cf[k].toArray().size(), 80);  // what the sensor receives
        for (int i = 0; i < 80; ++i)
            EXPECT_EQ(cf[k].toArray()[i].toInt(), r.cf[k][i]);
    }
    // SampleRecord sets no drift figures or suspect entries, so both appear as null rather than
    // being omitted.
    EXPECT_TRUE(o["drift"].isNull());
    EXPECT_TRUE(o["suspect_entries"].isNull());
    EXPECT_EQ(o["outcome"].toString(), "FAILURE");
    EXPECT_EQ(o["reason"].toString(), "a table write failed: no valid reply within 3 s");
    EXPECT_EQ(o["tables_written"].toInt(), 1);
    EXPECT_EQ(o["tables_total"].toInt(), 3);
    // A failure counts the tables sent, never fewer than those acknowledged.
    EXPECT_EQ(o["tables_sent"].toInt(), 1);
    EXPECT_EQ(o["tables_acknowledged"].toInt(), 1);
}

// When the upload stops before the tables are computed, the outcome is NOTHING_SENT. No setpoint,
// cf or sent counts are written, while the optional figures that are given still appear.
TEST(JournalLine, RefusedBeforeTheTablesAndOptionalFiguresGiven)
{
    JournalRecord r = SampleRecord();
    r.tablesComputed = false;
    r.result = UploadResult::NothingSent;
    // JSON has no infinity, so this coefficient is read back as null.
    r.coefficients[0][0] = std::numeric_limits<double>::infinity();
    // Not valid UTF-8 and with a control byte, the firmware text still yields one parsable line;
    // it is read back as the Latin-1 characters of the same bytes.
    r.firmware = std::string("LUMA\xB5\x01", 6);  // off the line: not UTF-8, a control byte
    std::array<ChannelDrift, kMaxChannels> drift{};
    drift[1] = {3.25, 0.0625};
    r.drift = drift;
    // Six entries are given, but the line holds three, matching the three channels the sample's
    // coefficients and cf cover.
    r.suspectEntries = std::array<int, kMaxChannels>{0, 2, 80, 0, 0, 0};
    r.weighting = "even";
    RecordedAdvice advice;
    advice.cvRms[1] = {9.5, 0.25, std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0};
    // kNoDegree is written as a null recommended_degree, and the NaN in cv_rms as a null element.
    advice.recommended = {kNoDegree, 1, 2, 0, 0, 0};
    advice.swings[2] = true;
    advice.coverage = 17;
    r.advice = advice;
    const QJsonObject o = Parse(JournalLine(r));
    EXPECT_FALSE(o.contains("tables_sent"));  // nothing sent: no counts beside tables_written
    EXPECT_EQ(o["weighting"].toString(), "even");
    const QJsonObject a = o["advice"].toObject();
    EXPECT_EQ(a["coverage"].toInt(), 17);
    const QJsonArray channels = a["channels"].toArray();
    ASSERT_EQ(channels.size(), 3);
    EXPECT_TRUE(channels[0].toObject()["recommended_degree"].isNull());
    EXPECT_EQ(channels[1].toObject()["recommended_degree"].toInt(), 1);
    // QJsonValue() is JSON null, standing for the NaN in the third place.
    EXPECT_EQ(channels[1].toObject()["cv_rms"].toArray(), (QJsonArray{9.5, 0.25, QJsonValue(), 0, 0}));
    EXPECT_FALSE(channels[1].toObject()["swing"].toBool());
    EXPECT_TRUE(channels[2].toObject()["swing"].toBool());
    EXPECT_EQ(o["outcome"].toString(), "NOTHING_SENT");
    EXPECT_TRUE(o["setpoint"].isNull());
    EXPECT_TRUE(o["cf"].isNull());
    EXPECT_TRUE(o["coefficients"].toArray()[0].toArray()[0].isNull());
    EXPECT_EQ(o["firmware"].toString(), QString::fromLatin1("LUMA\xB5\x01", 6));
    EXPECT_EQ(o["drift"].toArray()[1].toObject()["before_percent"].toDouble(), 3.25);
    EXPECT_EQ(o["suspect_entries"].toArray(), (QJsonArray{0, 2, 80}));
}

TEST(JournalLine, TimeIsUtcIso8601WithMilliseconds)
{
    const std::string t = JournalTimeNow();
    // The time has the form YYYY-MM-DDTHH:MM:SS.mmmZ: 10 + 1 + 8 + 1 + 3 + 1 = 24 characters. The
    // writer's own times are also accepted as a since filter.
    ASSERT_EQ(t.size(), 24u) << t;
    EXPECT_TRUE(IsJournalSince(t)) << t;
    EXPECT_EQ(t[10], 'T');
    EXPECT_EQ(t.back(), 'Z');
}

// The first append creates the file. The next one stands for a kill that left 700 bytes of a
// record with no line end.
TEST(JournalAppend, AppendsAfterATornLineWithoutLosingTheRecord)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("journal.jsonl").toStdString();
    const std::string line = JournalLine(SampleRecord());
    ASSERT_TRUE(AppendJournalLine(path, line).ok());  // created
    // A kill in the middle of the next append left half a record, no line end.
    WriteAll(QString::fromStdString(path), ReadAll(QString::fromStdString(path)) + line.substr(0, 700));
    std::vector<std::string> notes;
    EXPECT_EQ(ReadAllRecords(path, &notes).size(), 1u);
    ASSERT_EQ(notes.size(), 1u);
    // The reader counts only the complete first record and notes the torn tail as incomplete.
    EXPECT_NE(notes[0].find("line 2 is incomplete"), std::string::npos) << notes[0];

    ASSERT_TRUE(AppendJournalLine(path, line).ok());
    notes.clear();
    const auto records = ReadAllRecords(path, &notes);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].line, 3);
    EXPECT_EQ(records[1].text + "\n", line);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("line 2 is not a journal record"), std::string::npos) << notes[0];
    // Earlier lines are never rewritten: the file starts with the first record as written.
    EXPECT_EQ(ReadAll(QString::fromStdString(path)).substr(0, line.size()), line);
}

// A fifo, a folder and a symbolic link are each refused with CannotWrite. Opening a fifo for
// writing with no reader could block, so the test's ending at all shows the refusal comes first.
TEST(JournalAppend, RefusesWhatIsNotARegularFileWithoutWaiting)
{
    QTemporaryDir dir;
    const std::string fifo = dir.filePath("fifo.jsonl").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir.filePath("link.jsonl").toStdString();
    ASSERT_EQ(::symlink(dir.filePath("elsewhere").toStdString().c_str(), link.c_str()), 0);
    for (const std::string& path : {fifo, dir.path().toStdString(), link}) {
        const Status appended = AppendJournalLine(path, "{}\n");
        EXPECT_EQ(appended.failure(), Failure::CannotWrite) << path;
        EXPECT_FALSE(appended.reason().empty()) << path;
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("elsewhere")));  // a symbolic link is not followed
    // The reader refuses the same fifo with a reason, and a missing file as not opened.
    JournalReadResult read = ReadJournal(fifo, {}, {}, {});
    EXPECT_FALSE(read.opened);
    EXPECT_EQ(read.error, "not a regular file");
    read = ReadJournal(dir.filePath("missing").toStdString(), {}, {}, {});
    EXPECT_FALSE(read.opened);
}

// Four records, one per line, straddling the since bounds to the millisecond and differing in
// firmware text and case.
TEST(JournalRead, FiltersBySinceAndFirmware)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("journal.jsonl").toStdString();
    const struct {
        const char* time;
        const char* firmware;
    } records[]{
        {"2026-02-28T23:59:59.999Z", "LUMAVEX3 V1.07"},
        {"2026-03-01T00:00:00.000Z", "LUMAVEX1 V2.01"},
        {"2026-03-09T14:30:00.000Z", "lumavex3 v1.09"},
        {"2026-03-09T14:31:05.500Z", "NAVIR V4"},
    };
    for (const auto& r : records) {
        JournalRecord record = SampleRecord();
        record.time = r.time;
        record.firmware = r.firmware;
        ASSERT_TRUE(AppendJournalRecord(path, record).ok());
    }
    // A since is inclusive: 2026-03-01 takes the record at 00:00:00.000 and leaves the one at
    // 23:59:59.999 the day before. A time written with or without Z selects the same records. The
    // firmware filter matches regardless of case, and both filters must hold at once.
    const struct {
        JournalFilter filter;
        std::vector<int> lines;
    } cases[]{
        {{}, {1, 2, 3, 4}},
        {{"2026-03-01", ""}, {2, 3, 4}},
        {{"2026-03-09T14:30", ""}, {3, 4}},
        {{"2026-03-09T14:30Z", ""}, {3, 4}},
        {{"2026-03-09T14:31", ""}, {4}},
        {{"2026-03-10", ""}, {}},
        {{"", "LUMAVEX3"}, {1, 3}},  // any case
        {{"2026-03-01", "lumavex3"}, {3}},
    };
    for (const auto& c : cases) {
        std::vector<int> lines;
        for (const JournalEntry& e : ReadAllRecords(path, nullptr, c.filter))
            lines.push_back(e.line);
        EXPECT_EQ(lines, c.lines) << c.filter.since << " / " << c.filter.firmware;
    }
}

TEST(JournalRead, SinceAcceptsDatesAndTimesOnly)
{
    // 2028 and 2000 are leap years, so their February 29 is valid.
    for (const char* good : {"2026-03-09", "2026-03-09T14:30", "2026-03-09T14:30:05", "2026-03-09T14:30:05.250Z",
                             "2028-02-29", "2000-02-29", "2026-04-30"})
        EXPECT_TRUE(IsJournalSince(good)) << good;
    // Days no calendar has are refused, not read as the day after.
    for (const char* bad : {"", "yesterday", "2026-3-9", "2026-13-01", "2026-03-32", "2026-03-09 14:30",
                            "2026-03-09T25:00", "2026-03-09T14:60", "2026-03-09T14", "2026-02-30", "2026-02-29",
                            "1900-02-29", "2026-04-31", "2026-00-10", "2026-03-00", "2026-03-09T14:30:61"})
        EXPECT_FALSE(IsJournalSince(bad)) << bad;
}

TEST(JournalRead, OverlongAndForeignLinesAreSkippedWithANote)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.jsonl");
    const std::string good = JournalLine(SampleRecord());
    WriteAll(path, good + std::string(kMaxJournalLine + 10, 'x') + "\n" + "[1,2]\n" + "\n" + good);
    std::vector<std::string> notes;
    const auto records = ReadAllRecords(path.toStdString(), &notes);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].line, 5);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find("line 2 is longer"), std::string::npos);
    EXPECT_NE(notes[1].find("line 3 is not a journal record"), std::string::npos);
}

// A journal full of junk: every skipped line is counted, only the first
// kMaxJournalNotes get a note, and the records among them are all read.
TEST(JournalRead, JunkIsCountedWithFewNotes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.jsonl");
    const std::string good = JournalLine(SampleRecord());
    std::string text = good;
    const char* junk[] = {"not json at all\n", "{\"version\":1,\"time\":\"2026-\n", "[1,2]\n", "{]\n", "}{\n"};
    for (int i = 0; i < 500; ++i)
        text += junk[i % 5];
    text += good + std::string("{\"torn\":");
    WriteAll(path, text);
    std::vector<std::string> notes;
    std::vector<JournalEntry> records;
    const JournalReadResult read = ReadJournal(
        path.toStdString(), {}, [&](const JournalEntry& e) { records.push_back(e); },
        [&](std::int64_t, const std::string& note) { notes.push_back(note); });
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].line, 502);
    // 500 junk lines plus the torn tail make 501 skipped lines.
    EXPECT_EQ(read.skipped, 501);
    ASSERT_EQ(notes.size(), std::size_t(kMaxJournalNotes));
    EXPECT_NE(notes[0].find("line 2 is not a journal record"), std::string::npos) << notes[0];
    // The notes stop at kMaxJournalNotes, and the summary counts the rest: 501 − 481 means 20
    // notes were given.
    EXPECT_EQ(MoreSkippedLinesText(read), "481 more lines were skipped");
    JournalReadResult few;
    // Exactly kMaxJournalNotes skipped lines need no summary, and one more gets the singular
    // wording.
    few.skipped = kMaxJournalNotes;
    EXPECT_EQ(MoreSkippedLinesText(few), "");
    few.skipped = kMaxJournalNotes + 1;
    EXPECT_EQ(MoreSkippedLinesText(few), "1 more line was skipped");
}

TEST(JournalRecordIds, EveryAppendedRecordHasItsOwnIdAndABench)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("journal.jsonl").toStdString();
    // The test changes KORVALIX_BENCH, so its value is saved first. It is restored only if it was
    // set; otherwise it is already unset after the second append.
    const QByteArray saved = qgetenv("KORVALIX_BENCH");
    qputenv("KORVALIX_BENCH", "bench from the environment");
    ASSERT_TRUE(AppendJournalRecord(path, SampleRecord()).ok());
    qunsetenv("KORVALIX_BENCH");
    ASSERT_TRUE(AppendJournalRecord(path, SampleRecord()).ok());
    // A bench set on the record itself is written as given, with no environment or host name
    // involved.
    JournalRecord named = SampleRecord();
    named.bench = "line 3";
    ASSERT_TRUE(AppendJournalRecord(path, named).ok());
    if (!saved.isNull())
        qputenv("KORVALIX_BENCH", saved);
    const auto records = ReadAllRecords(path);
    ASSERT_EQ(records.size(), 3u);
    std::set<std::string> ids;
    for (const JournalEntry& e : records) {
        const std::string id = e.record["id"].toString().toStdString();
        EXPECT_TRUE(IsRecordId(id)) << id;
        ids.insert(id);
    }
    // Each of the three appends got a distinct, well-formed id.
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(records[0].record["bench"].toString(), "bench from the environment");
    EXPECT_EQ(records[1].record["bench"].toString(), QSysInfo::machineHostName());
    EXPECT_EQ(records[2].record["bench"].toString(), "line 3");
    // A record without an id gets one from its bytes: the same bytes, the same id.
    const std::string line = JournalLine(SampleRecord());
    // An empty or malformed id is replaced by one derived from the line's bytes. Equal bytes give
    // equal ids, and one extra space gives another. A valid id is kept, lowercased.
    EXPECT_EQ(EffectiveRecordId("", line), EffectiveRecordId("not-a-uuid", line));
    EXPECT_NE(EffectiveRecordId("", line), EffectiveRecordId("", line + " "));
    EXPECT_EQ(EffectiveRecordId("1B4E28BA-2FA1-41D2-883F-0016D3CCA427", line), "1b4e28ba-2fa1-41d2-883f-0016d3cca427");
}

// One order for both programs: $KORVALIX_BENCH, plant.ini's BENCH, the host
// name; a value that is no bench name is passed over for the next.
TEST(JournalRecordIds, TheBenchIsTheEnvironmentsThenPlantInisThenTheHostName)
{
    QTemporaryDir dir;
    const std::string plant = dir.filePath("plant.ini").toStdString();
    const QByteArray saved = qgetenv("KORVALIX_BENCH");
    const QString host = QSysInfo::machineHostName();
    // 65 characters is one more than the tests accept as a bench name, so it falls through to the
    // host name.
    const std::string tooLong(65, 'b');
    const struct {
        // The cases cover: environment over plant.ini; an empty or tab-holding environment value
        // passed over; empty, overlong or tab-holding BENCH values passed over to the host name;
        // and a missing plant.ini.
        const char* env;    // nullptr: unset
        const char* bench;  // plant.ini's BENCH; nullptr: no plant.ini
        QString expected;
    } cases[]{
        {"env bench", "plant bench", "env bench"},
        {nullptr, "plant bench", "plant bench"},
        {"", "plant bench", "plant bench"},
        {"bad\tname", "plant bench", "plant bench"},
        {nullptr, "", host},
        {nullptr, tooLong.c_str(), host},
        {nullptr, "tab\there", host},
        {nullptr, nullptr, host},
        {"env bench", nullptr, "env bench"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.env ? c.env : "(unset)") + " / " + (c.bench ? c.bench : "(no plant.ini)"));
        // Removing plant.ini first keeps one case's file from deciding the next, and leaves no
        // file for the nullptr cases.
        QFile::remove(QString::fromStdString(plant));
        if (c.bench) {
            // f is closed when the if block ends, so the text is on disk before BenchNameFrom
            // reads it.
            QFile f(QString::fromStdString(plant));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("[DATABASE]\r\nURI = \"\"\r\nBENCH = \"") + c.bench + "\"\r\n");
        }
        if (c.env)
            qputenv("KORVALIX_BENCH", c.env);
        else
            qunsetenv("KORVALIX_BENCH");
        EXPECT_EQ(QString::fromStdString(BenchNameFrom(plant)), c.expected);
    }
    // Puts the environment back as it was, unset or with its saved value.
    if (saved.isNull())
        qunsetenv("KORVALIX_BENCH");
    else
        qputenv("KORVALIX_BENCH", saved);
}
