// The GUI's pushes into the plant database: plant.ini made for its owner
// only, a push after each journal record on a worker thread, the menu bar's
// note while the database is away, and File > Push journal now.

#include "app_fixture.h"

#include "gui/panels/plant_push.h"
#include "gui/panels/upload_journal.h"
#include "tests/plant/pg_server.h"

#include <QFileInfo>
#include <QTest>

using namespace korvalix;
using namespace korvalix::test;

namespace {

const QString kData = QStringLiteral(KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat");

}  // namespace

class PlantGui : public AppTest {
protected:
    void upload()
    {
        popups.fileAnswers.push_back({1, kData});
        main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
        enter(main(), ctl::SETPOINT_TEMP, 35);
        main().fire(ctl::BTN_UPLOAD, ui::Event::Commit);
        ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    }
    static bool pushDone()
    {
        return QTest::qWaitFor([] { return !PlantPushRunning(); }, 30000);
    }
    QStringList rows(const QString& query)
    {
        QString out;
        EXPECT_TRUE(server.sql("plant", query, &out)) << server.error().toStdString();
        return out.isEmpty() ? QStringList() : out.split('\n');
    }
    PgServer server;
};

TEST_F(PlantGui, PushesAfterEachRecordInTheBackgroundAndCatchesUp)
{
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ASSERT_TRUE(server.sql("postgres", "CREATE DATABASE plant")) << server.error().toStdString();
    startWithSimulator({"--firmware", "LUMAVEX3 V1.07"});
    iface().hide();

    // No plant.ini yet: the first record makes one, for its owner only, naming no database.
    upload();
    ASSERT_TRUE(pushDone());
    const QString ini = dir.filePath("plant.ini");
    ASSERT_TRUE(QFile::exists(ini));
    EXPECT_EQ(
        QFileInfo(ini).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(("[DATABASE]\r\nURI = \"" + server.uri("plant") + "\"\r\nBENCH = \"gui bench\"\r\n").toUtf8());
    file.close();

    // Every record in the database after the next upload (each upload writes
    // its STARTED record and its outcome); the panel did not wait for it.
    upload();
    EXPECT_TRUE(PlantPushRunning());
    ASSERT_TRUE(pushDone());
    EXPECT_EQ(rows("SELECT count(*), count(bench = 'gui bench' OR NULL) FROM upload_records"), QStringList{"4|2"});
    EXPECT_EQ(main().menuBarNote(), "");

    // The database goes away: the record waits, and the note says so.
    ASSERT_TRUE(server.stop());
    upload();
    ASSERT_TRUE(pushDone());
    EXPECT_EQ(main().menuBarNote(), "2 journal records wait for the plant database");
    EXPECT_FALSE(main().menuBarNote().contains("password"));

    // Back again: File > Push journal now stores it, and says so.
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    popups.shown.clear();
    const ui::Callback push = ui::CallbackRegistry::instance().find(QStringLiteral("CBF_MenuPushJournal"));
    ASSERT_NE(push, nullptr);
    push(ui::EventInfo{app().window.mainPanel, {}, ui::Event::Commit});
    ASSERT_TRUE(pushDone());
    EXPECT_EQ(rows("SELECT count(*), count(DISTINCT record_id) FROM upload_records"), QStringList{"6|6"});
    EXPECT_EQ(main().menuBarNote(), "");
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_TRUE(popups.messages()[0].text.contains("plant database (2 records stored now)"))
        << popups.messages()[0].text.toStdString();
}

TEST_F(PlantGui, ALockedTableEndsThePushAndTheNoteCountsOnlyWhatTheDatabaseLacks)
{
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ASSERT_TRUE(server.sql("postgres", "CREATE DATABASE plant")) << server.error().toStdString();
    QFile file(dir.filePath("plant.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("[DATABASE]\r\nURI = \"" + server.uri("plant") + "\"\r\nTIMEOUT = 1\r\n").toUtf8());
    file.close();
    startWithSimulator({"--firmware", "LUMAVEX3 V1.07"});
    iface().hide();
    upload();
    ASSERT_TRUE(pushDone());
    EXPECT_EQ(rows("SELECT count(*) FROM upload_records"), QStringList{"2"});

    // A record the database refuses as data (a journal line edited by hand)
    // lacks in the database: it alone waits, the next upload's records are stored.
    QFile journal(QString::fromStdString(ProgramJournalPath(app().places)));
    ASSERT_TRUE(journal.open(QIODevice::Append));
    journal.write(R"({"version":1,"id":"0b4e28ba-2fa1-41d2-883f-0016d3cca427","time":"2026-03-02T08:00:00.000Z",)"
                  R"("firmware":"\u0000","outcome":"SUCCESS"})"
                  "\n");
    journal.close();
    upload();
    ASSERT_TRUE(pushDone());
    EXPECT_EQ(rows("SELECT count(*) FROM upload_records"), QStringList{"4"});
    EXPECT_EQ(main().menuBarNote(), "1 journal record waits for the plant database");

    // Another session locks the table: the push gives up after TIMEOUT (the
    // wait's own guard only ends a push that would wait for ever), and the
    // note counts the refused record and the new ones, not those stored.
    PgSession holder(server);
    ASSERT_TRUE(holder.run("plant", "BEGIN; LOCK TABLE upload_records IN ACCESS EXCLUSIVE MODE;"))
        << holder.error().toStdString();
    upload();
    ASSERT_TRUE(pushDone());
    EXPECT_EQ(main().menuBarNote(), "3 journal records wait for the plant database");

    ASSERT_TRUE(holder.run("plant", "COMMIT;")) << holder.error().toStdString();
    popups.shown.clear();
    const ui::Callback push = ui::CallbackRegistry::instance().find(QStringLiteral("CBF_MenuPushJournal"));
    ASSERT_NE(push, nullptr);
    push(ui::EventInfo{app().window.mainPanel, {}, ui::Event::Commit});
    ASSERT_TRUE(pushDone());
    EXPECT_EQ(rows("SELECT count(*) FROM upload_records"), QStringList{"6"});
    EXPECT_EQ(main().menuBarNote(), "1 journal record waits for the plant database");
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_TRUE(popups.messages()[0].text.contains("the database refused 1 of them as data"))
        << popups.messages()[0].text.toStdString();
}
