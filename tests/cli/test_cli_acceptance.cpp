// The unit and its acceptance: the serial number and the operator in the
// record, the verdict against limits.ini, a FAIL sent only with
// --accept-fail, and a bench that requires a serial refusing an upload
// without one.

#include "tests/cli/cli_process.h"
#include "tests/link/sim_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace korvalix::test {
namespace {

const QString kData = ExampleFile("model200_three_channels.dat");

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class CliAcceptance : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V3.12"}, true, false)) << sim.error().toStdString();
    }
    QStringList upload(const QStringList& more) const
    {
        return QStringList{"upload",    kData,   "--setpoint", "35",
                           "--journal", journal, "--tcp",      "127.0.0.1:" + QString::number(sim.tcpPort())} +
               more;
    }
    SimProcess sim;
    QTemporaryDir dir;
    const QString journal = dir.filePath("journal.jsonl");
    const QString limits = dir.filePath("limits.ini");
};

TEST_F(CliAcceptance, TheVerdictIsRecordedAndAFailIsSentOnlyWhenAccepted)
{
    // A drift-after limit no real compensation meets, and one every one does.
    Write(limits, "[MODEL 200]\r\nDRIFT AFTER MAX = 0.0000001\r\n");
    const CliRun refused = RunCli(upload({"--limits", limits, "--unit", " SN-0042 ", "--operator", "anna"}));
    EXPECT_EQ(refused.status, 77) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("outside the acceptance limits (CH0 drift after")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("--accept-fail"));
    const CliRun accepted = RunCli(upload({"--limits", limits, "--unit", "SN-0042", "--accept-fail"}));
    EXPECT_EQ(accepted.status, 0) << accepted.err.toStdString();
    Write(limits, "[MODEL 200]\r\nDRIFT AFTER MAX = 50\r\nSUSPECT MAX = 0\r\n");
    EXPECT_EQ(RunCli(upload({"--limits", limits, "--unit", "SN-0043"})).status, 0);
    EXPECT_EQ(RunCli(upload({"--limits", dir.filePath("none.ini")})).status, 66);  // named, so it must be there

    const auto records = JournalRecords(journal);
    ASSERT_EQ(records.size(), 5u);  // refused, STARTED + SUCCESS twice; missing limits end before the journal
    EXPECT_EQ(records[0]["outcome"].toString(), "NOTHING_SENT");
    EXPECT_TRUE(records[0]["reason"].toString().startsWith("the verdict is FAIL: CH0 drift after"));
    EXPECT_EQ(records[0]["unit_serial"].toString(), "SN-0042");  // blanks around a scan dropped
    EXPECT_EQ(records[0]["operator"].toString(), "anna");
    EXPECT_EQ(records[0]["kind"].toString(), "upload");
    const QJsonObject fail = records[2]["verdict"].toObject();
    EXPECT_EQ(records[2]["outcome"].toString(), "SUCCESS");
    EXPECT_EQ(fail["result"].toString(), "FAIL");
    EXPECT_EQ(fail["limits"].toObject()["model"].toInt(), 200);
    const QJsonArray lines = fail["channels"].toArray();
    ASSERT_EQ(lines.size(), 3);  // one figure with a limit, three channels
    EXPECT_EQ(lines[1].toObject()["figure"].toString(), "drift_after");
    EXPECT_EQ(lines[1].toObject()["result"].toString(), "FAIL");
    EXPECT_FALSE(records[2]["operator"].toString().isEmpty());  // the login name when none is given
    EXPECT_EQ(records[4]["verdict"].toObject()["result"].toString(), "PASS");
    EXPECT_EQ(records[4]["verdict"].toObject()["channels"].toArray().size(), 6);
}

TEST_F(CliAcceptance, WithoutLimitsTheVerdictIsNoLimitsAndNothingElseChanges)
{
    const CliRun plain = RunCli(upload({}));  // the bench's own limits.ini is absent
    ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
    const auto records = JournalRecords(journal);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]["verdict"].toObject()["result"].toString(), "NO LIMITS");
    EXPECT_TRUE(records[1]["unit_serial"].isNull());
}

TEST_F(CliAcceptance, BadSerialsAndOperatorsAreRefusedAndABenchMayRequireASerial)
{
    for (const QStringList& bad :
         {QStringList{"--unit", QString(65, 'S')}, QStringList{"--unit", "SN\t1"}, QStringList{"--operator", ""}}) {
        const CliRun run = RunCli(upload(bad));
        EXPECT_EQ(run.status, 64) << bad.join(' ').toStdString() << run.err.toStdString();
    }
    const QString program = InstalledCopy(dir.filePath("usr"));
    ASSERT_FALSE(program.isEmpty());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("config/korvalix")));
    Write(dir.filePath("config/korvalix/plant.ini"), "[QUALITY]\r\nREQUIRE SERIAL = 1\r\n");
    const QStringList environment{"XDG_CONFIG_HOME=" + dir.filePath("config"), "XDG_DATA_HOME=" + dir.filePath("data"),
                                  "HOME=" + dir.path()};
    const CliRun without = RunCliAt(program, upload({}), environment);
    EXPECT_EQ(without.status, 65) << without.err.toStdString();
    EXPECT_TRUE(without.err.contains("requires a unit serial number"));
    EXPECT_EQ(RunCliAt(program, upload({"--unit", "SN-7"}), environment).status, 0);
    const auto records = JournalRecords(journal);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["reason"].toString(), "no unit serial number was given, and this bench requires one");
    EXPECT_EQ(records[2]["unit_serial"].toString(), "SN-7");
    EXPECT_TRUE(sim.loggedFrames().size() > 0);
}

// The unit's second temperature run: its drift as left, judged and recorded
// as a verification of its latest successful upload.
TEST_F(CliAcceptance, AVerificationRunIsMeasuredJudgedAndTiedToTheUnitsUpload)
{
    Write(limits, "[MODEL 200]\r\nDRIFT AFTER MAX = 0.5\r\n");
    ASSERT_EQ(RunCli(upload({"--unit", "SN-0042", "--limits", limits})).status, 0);
    const auto verify = [&](const char* run, const QStringList& more) {
        return RunCli(QStringList{"verify", ExampleFile(run), "--model", "200", "--journal", journal} + more);
    };
    struct Case {
        const char* run;
        QStringList more;
        int status;
        const char* verdict;
    };
    const Case cases[] = {
        {"verification200_good.dat", {"--unit", "SN-0042", "--limits", limits}, 0, "PASS"},
        {"verification200_bad.dat", {"--unit", "SN-0042", "--limits", limits}, 1, "FAIL"},
        {"verification200_bad.dat", {"--unit", "SN-0099"}, 0, "NO LIMITS"},  // no limits: measured, not judged
    };
    for (const Case& c : cases) {
        const CliRun run = verify(c.run, c.more);
        EXPECT_EQ(run.status, c.status) << c.run << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(c.verdict)) << run.out.toStdString();
    }
    EXPECT_EQ(verify("verification200_good.dat", {}).status, 64);  // which unit?

    const auto records = JournalRecords(journal);
    ASSERT_EQ(records.size(), 5u);  // STARTED, SUCCESS, three verifications
    const QString uploadId = records[1]["id"].toString();
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(records[i]["kind"].toString(), "verification");
        EXPECT_EQ(records[i]["outcome"].toString(), "VERIFIED");
        EXPECT_TRUE(records[i]["cf"].isNull());
    }
    EXPECT_EQ(records[2]["upload"].toString(), uploadId);
    EXPECT_EQ(records[2]["setpoint"].toObject()["temperature"].toInt(), 35);  // the set point of that upload
    EXPECT_EQ(records[4]["upload"].toString(), "");  // no upload of that unit
    const QJsonObject failed = records[3]["verdict"].toObject();
    EXPECT_EQ(failed["result"].toString(), "FAIL");
    ASSERT_EQ(failed["channels"].toArray().size(), 3);  // drift after only: what the run measured
    EXPECT_EQ(failed["channels"].toArray()[1].toObject()["result"].toString(), "FAIL");
    EXPECT_GT(records[3]["drift"].toArray()[1].toObject()["after_percent"].toDouble(), 1.5);
    // The journal listing keeps telling uploads and verifications apart.
    const CliRun listing = RunCli({"journal", "--journal", journal});
    EXPECT_EQ(listing.status, 0) << listing.err.toStdString();
    EXPECT_TRUE(listing.out.contains("VERIFIED")) << listing.out.toStdString();
}

}  // namespace
}  // namespace korvalix::test
