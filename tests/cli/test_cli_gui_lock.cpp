// The GUI and korvalix-cli uploading to one simulator under different
// spellings of its address: each keeps the other out while it uploads.

#include "app_fixture.h"
#include "tests/cli/cli_process.h"
#include "tests/support/json_lines.h"

#include <QDir>

#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace korvalix;
using namespace korvalix::test;

namespace {

const QString kData = ExampleFile("model200_three_channels.dat");

class CliGuiLock : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(locks.isValid());
        if (const char* was = std::getenv("KORVALIX_LOCK_DIR"))
            previous = was;
        ::setenv("KORVALIX_LOCK_DIR", QFile::encodeName(locks.path()).constData(), 1);
    }
    void TearDown() override
    {
        AppTest::TearDown();
        if (previous.empty())
            ::unsetenv("KORVALIX_LOCK_DIR");
        else
            ::setenv("KORVALIX_LOCK_DIR", previous.c_str(), 1);
    }
    QStringList cliUpload(const QString& journal, const QString& host) const
    {
        return {"upload",    kData,   "--setpoint", "35",
                "--journal", journal, "--tcp",      host + ":" + QString::number(sim.tcpPort())};
    }

    QTemporaryDir locks;
    std::string previous;
};

}  // namespace

TEST_F(CliGuiLock, EachKeepsTheOtherOutWhateverTheSpelling)
{
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V1.07", "--fault", "delay=300"}, true, false));
    writeSettings(tcpSettings("LOCALHOST", sim.tcpPort()));
    start();
    iface().hide();
    popups.fileAnswers.push_back({1, kData});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    enter(main(), ctl::SETPOINT_TEMP, 35);
    ASSERT_EQ(sim.framesSeen(), 1);  // the identification at start

    // The GUI uploads; while it waits for its first table's reply,
    // korvalix-cli tries the same server as 127.1.
    CliRun refused;
    sim.onFrame(3, [&] { refused = RunCli(cliUpload(dir.filePath("cli1.jsonl"), "127.1")); });
    main().fire(ctl::BTN_UPLOAD, ui::Event::Commit);
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    EXPECT_EQ(refused.status, 75) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("is busy: korvalix 5.9.0 (PID " + QByteArray::number(::getpid()) + ")"))
        << refused.err.toStdString();

    // korvalix-cli uploads to 0x7f000001; the GUI's press meanwhile is refused.
    const QString journal = dir.filePath("cli2.jsonl");
    QProcess upload;
    upload.start(CliProgram(), cliUpload(journal, "0x7f000001"));
    ASSERT_TRUE(pumpUntil(
        [&] {
            const auto records = JsonLines(journal);
            return !records.empty() && records.front()["outcome"].toString() == "STARTED";
        },
        10000));
    main().fire(ctl::BTN_UPLOAD, ui::Event::Commit);
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "LINK BUSY");
    ASSERT_TRUE(upload.waitForFinished(20000));
    EXPECT_EQ(upload.exitCode(), 0) << upload.readAllStandardError().toStdString();

    // The GUI's identification and upload (1 + 4 frames) and korvalix-cli's
    // (5): nothing of the refused ones reached the line.
    EXPECT_EQ(sim.loggedFrames().size(), 10u);
    EXPECT_TRUE(QDir(locks.path()).isEmpty());
}
