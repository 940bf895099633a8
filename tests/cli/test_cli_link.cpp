// identify and upload against the sensor simulator over TCP and a
// pseudo-terminal; its faults give the documented exit statuses, and the
// frames it logs show what reached the sensor.

#include "tests/cli/cli_process.h"
#include "tests/link/sim_process.h"
#include "tests/support/json_lines.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvalix::test;

namespace {

enum class Via { Tcp, Pty };

void PrintTo(Via via, std::ostream* os)
{
    *os << (via == Via::Tcp ? "TCP" : "pseudo-terminal");
}

struct LinkedSim {
    SimProcess sim;
    Via via;

    ::testing::AssertionResult start(Via v, const QStringList& args)
    {
        via = v;
        if (!sim.start(args, via == Via::Tcp, via == Via::Pty))
            return ::testing::AssertionFailure() << sim.error().toStdString();
        return ::testing::AssertionSuccess();
    }
    QStringList link() const
    {
        if (via == Via::Tcp)
            return {"--tcp", "127.0.0.1:" + QString::number(sim.tcpPort())};
        return {"--serial", sim.ptyPath()};
    }
};

const QString kData = ExampleFile("model200_three_channels.dat");

class CliLink : public ::testing::TestWithParam<Via> {};

}  // namespace

TEST_P(CliLink, IdentifyNamesFirmwareAndModel)
{
    LinkedSim s;
    ASSERT_TRUE(s.start(GetParam(), {"--firmware", "LUMAVEX3 TZU V1.2"}));
    const CliRun run = RunCli(QStringList{"identify", "--json"} + s.link());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject doc = run.json();
    EXPECT_EQ(doc["firmware"].toString(), "LUMAVEX3 TZU V1.2");
    EXPECT_EQ(doc["model"].toObject()["code"].toInt(), 520);
    EXPECT_EQ(doc["model"].toObject()["name"].toString(), "LUMAVEX3 TZU");
    if (GetParam() == Via::Pty) {  // the COM number as the GUI maps it names the same port
        const CliRun byNumber = RunCli({"identify", "--serial", "COM" + QString::number(s.sim.comPort())});
        EXPECT_EQ(byNumber.status, 0) << byNumber.err.toStdString();
        EXPECT_EQ(byNumber.out, "firmware: LUMAVEX3 TZU V1.2\nmodel: 520 LUMAVEX3 TZU\n");
    }
}

TEST_P(CliLink, UploadSendsIdentificationParameterAndTables)
{
    LinkedSim s;
    ASSERT_TRUE(s.start(GetParam(), {"--firmware", "LUMAVEX3 V3.12"}));
    const CliRun run = RunCli(QStringList{"upload", kData, "--setpoint", "35", "--json"} + s.link());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.json()["outcome"].toString(), "success");
    EXPECT_EQ(run.json()["model"].toObject()["code"].toInt(), 200);
    // Not a terminal: one progress line per table.
    EXPECT_EQ(run.err, "table 1/3 written\ntable 2/3 written\ntable 3/3 written\n");
    const auto frames = s.sim.loggedFrames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0][1], 0x07);  // firmware string
    EXPECT_EQ(frames[1][1], 0xB4);  // parameter request
    const QJsonArray channels = run.json()["channels"].toArray();
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(frames[2 + k].size(), 8u + 160u);
        EXPECT_EQ(frames[2 + k][1], 0xB6);
        const QJsonArray cf = channels[k].toObject()["cf"].toArray();
        for (int i = 0; i < 80; ++i)
            EXPECT_EQ(frames[2 + k][8 + 2 * i] | frames[2 + k][9 + 2 * i] << 8, cf[i].toInt()) << k << " " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, CliLink, ::testing::Values(Via::Tcp, Via::Pty),
                         [](const auto& info) { return info.param == Via::Tcp ? "Tcp" : "Pty"; });

// What the sensor does wrong, which status the script sees, and how many
// requests reached the simulator (1 identification, 2 parameter, 3.. tables;
// after close-after=N only the first N reach it).
TEST(CliLinkFaults, StatusPerFault)
{
    struct Case {
        QStringList simArgs;
        QStringList extra;
        int status;
        std::size_t frames;
        const char* message;
    };
    const Case cases[] = {
        {{"--fault", "no-reply"}, {}, 69, 1, "was not identified: no valid reply within 0.3 s"},
        // A reply that does not check out fails at once: no word of a time limit.
        {{"--fault", "bad-header-crc"}, {}, 69, 1, "was not identified: what came back was no valid reply frame"},
        {{"--fault", "bad-data-crc"}, {}, 69, 1, "was not identified: what came back was no valid reply frame"},
        {{"--firmware", "SPECTRO V9"}, {}, 69, 1, "names no known sensor model"},
        {{}, {"--model", "600"}, 65, 1, "is model 200 (LUMAVEX3), not --model 600; nothing was written."},
        {{"--fault", "no-reply-to=2"}, {}, 75, 2, "the parameter request to the sensor on"},
        {{"--fault", "close-after=1"}, {}, 75, 1, "failed: the sensor closed the connection; no table was written."},
        // 76 only once the sensor accepted a table; the first table's failure is 75.
        {{"--fault", "no-reply-to=3"},
         {},
         75,
         3,
         "failed (table 1 of 3): no valid reply within 0.3 s; the sensor accepted none of the new tables, upload again."},
        {{"--fault", "bad-header-crc", "--fault-on=3"},
         {},
         75,
         3,
         "failed (table 1 of 3): what came back was no valid reply frame"},
        {{"--fault", "no-reply-to=4"},
         {},
         76,
         4,
         "failed (table 2 of 3): no valid reply within 0.3 s; the sensor accepted 1 of the 3 new tables, the others "
         "may be old, upload again."},
        {{"--fault", "close-after=3"},
         {},
         76,
         3,
         "the sensor closed the connection; the sensor accepted 1 of the 3 new tables"},
    };
    for (const Case& c : cases) {
        LinkedSim s;
        ASSERT_TRUE(s.start(Via::Tcp, QStringList{"--firmware", "LUMAVEX3 V3.12"} + c.simArgs));
        // A two-channel file, so that --model 600 reads it and the mismatch shows at the sensor.
        const QString data = c.extra.contains("600") ? ExampleFile("model600_two_channels.dat") : kData;
        // Silent sensors wait 0.3 s instead of the 3 s of the default.
        const CliRun run =
            RunCli(QStringList{"upload", data, "--setpoint", "auto", "--reply-time", "0.3"} + c.extra + s.link());
        const std::string shown = c.simArgs.join(' ').toStdString();
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << shown << "\n" << run.err.toStdString();
        EXPECT_EQ(s.sim.loggedFrames().size(), c.frames) << shown;
    }
}

// An equation file with a coefficient that is no number: the sensor is asked
// who it is and then gets nothing; the journal says so.
TEST(CliLinkFaults, UnreadableCoefficientSendsNoTable)
{
    QTemporaryDir dir;
    const QString equ = dir.filePath("run.equ");
    ASSERT_EQ(RunCli({"equation", kData, "--model", "200", "-o", equ}).status, 0);
    QFile f(equ);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf("X^1 = ", bytes.indexOf("[EQUATION CH1]"));
    bytes.replace(at, bytes.indexOf("\r\n", at) - at, "X^1 = 5x");
    f.resize(0);
    f.write(bytes);
    f.close();

    LinkedSim s;
    ASSERT_TRUE(s.start(Via::Tcp, {"--firmware", "LUMAVEX3 V3.12"}));
    const QString journal = dir.filePath("journal.jsonl");
    const CliRun run =
        RunCli(QStringList{"upload", "--equation", equ, "--setpoint", "35", "--journal", journal} + s.link());
    EXPECT_EQ(run.status, 65) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("[EQUATION CH1] X^1 = \"5x\"")) << run.err.toStdString();
    EXPECT_EQ(s.sim.loggedFrames().size(), 1u);  // the firmware request only
    const auto records = JsonLines(journal);
    ASSERT_FALSE(records.empty());
    const QJsonObject& last = records.back();
    EXPECT_EQ(last["outcome"].toString(), "NOTHING_SENT");
}

// A line that never stops sending: identification fails as soon as the bytes
// prove to be no reply, and says that, not that 3 s went by.
TEST(CliLinkFaults, FloodingLineIsSaidForWhatItIs)
{
    for (const Via via : {Via::Tcp, Via::Pty}) {
        LinkedSim s;
        ASSERT_TRUE(s.start(via, {"--flood"}));
        const CliRun run = RunCli(QStringList{"identify"} + s.link());
        EXPECT_EQ(run.status, 69) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("was not identified: what came back was no valid reply frame"))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("within")) << run.err.toStdString();
    }
}

// The upload's own document carries a failure: one document on standard
// output, with the status and the sentence of standard error.
TEST(CliLinkFaults, FailedUploadIsOneJsonDocument)
{
    LinkedSim s;
    ASSERT_TRUE(s.start(Via::Tcp, {"--firmware", "LUMAVEX3 V3.12", "--fault", "no-reply-to=4"}));
    const CliRun run = RunCli(QStringList{"upload", kData, "--setpoint", "auto", "--json", "--journal",
                                          QDir::temp().filePath("korvalix_cli_json_journal.jsonl")} +
                              s.link());
    QFile::remove(QDir::temp().filePath("korvalix_cli_json_journal.jsonl"));
    EXPECT_EQ(run.status, 76);
    EXPECT_EQ(run.out.count('\n'), 1) << run.out.toStdString();
    const QJsonObject doc = run.json();
    EXPECT_EQ(doc["schema"].toString(), "korvalix-cli/upload");
    EXPECT_EQ(doc["outcome"].toString(), "table_write_failed");
    EXPECT_EQ(doc["tables_written"].toInt(), 1);
    EXPECT_EQ(doc["status"].toInt(), 76);
    // Progress lines come first; the failure is the last line.
    const QByteArray last = run.err.chopped(1).mid(run.err.chopped(1).lastIndexOf('\n') + 1);
    EXPECT_EQ("korvalix-cli: " + doc["error"].toString().toUtf8(), last);
}

// Control characters and direction overrides of a firmware string reach the
// terminal as escapes, not as commands to it.
TEST(CliLinkFaults, FirmwareStringIsPrintedEscaped)
{
    LinkedSim s;
    // The simulator sends its --firmware text as Latin-1: these characters are the bytes on the line.
    const QString firmware = QString::fromLatin1("LUMAVEX3 V1.07\x1b[2J\xE2\x80\xAE x\x07");
    ASSERT_TRUE(s.start(Via::Tcp, {"--firmware", firmware}));
    const CliRun run = RunCli(QStringList{"identify"} + s.link());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "firmware: LUMAVEX3 V1.07\\x1B[2J\\u202E x\\x07\nmodel: 200 LUMAVEX3\n");
}

TEST(CliLinkFaults, NoLinkAndBadTargets)
{
    const CliRun closed = RunCli({"identify", "--tcp", "127.0.0.1:1"});
    EXPECT_EQ(closed.status, 69);
    EXPECT_TRUE(closed.err.startsWith("korvalix-cli: cannot open the link to 127.0.0.1:1: "))
        << closed.err.toStdString();

    struct Case {
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {{"identify"}, "the link is missing"},
        {{"identify", "--tcp", "127.0.0.1"}, "is not HOST:PORT"},
        {{"identify", "--tcp", "127.0.0.1:70000"}, "is not HOST:PORT"},
        {{"identify", "--serial", "/dev/ttyXYZ0"}, "is not a port the tool maps"},
        {{"identify", "--serial", "COM1", "--baud", "1234"}, "--baud \"1234\" is not one of"},
        {{"identify", "--serial", "COM1", "--tcp", "h:1"}, "cannot be given together"},
        {{"upload", "--equation", "x.equ", "--setpoint", "auto", "--tcp", "127.0.0.1:1", "--model", "200"},
         "x.equ: No such file"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.args);
        const int expected = QByteArray(c.message).contains("No such file") ? 66 : 64;
        EXPECT_EQ(run.status, expected) << c.args.join(' ').toStdString() << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
}
