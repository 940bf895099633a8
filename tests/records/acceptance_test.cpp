// Acceptance limits from limits.ini and the verdict of an upload record.

#include "records/acceptance.h"
#include "records_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>

namespace korvalix {
namespace {

using test::SampleRecord;
using test::WriteAll;

// Builds the sample record as model `model` with figures for the first three channels only.
// Channel k gets a drift before of 10 + k, the given drift after, and a fixed 4.0, which the cases
// below expect to pass RMS MAX = 4. It also gets the given suspect count. The remaining channels
// stay zero from the value-initialised arrays.
JournalRecord RecordWithDrift(SensorModelCode model, std::array<double, 3> after, std::array<int, 3> suspect)
{
    JournalRecord r = SampleRecord();
    r.model = model;
    std::array<ChannelDrift, kMaxChannels> drift{};
    for (int k = 0; k < 3; ++k)
        drift[k] = {10.0 + k, after[k], 4.0};
    r.drift = drift;
    std::array<int, kMaxChannels> entries{};
    for (int k = 0; k < 3; ++k)
        entries[k] = suspect[k];
    r.suspectEntries = entries;
    return r;
}

// Each test writes its limits to limits.ini in its own temporary folder. Calling write again
// replaces that same file, so the tests can read new limits into the same AcceptanceLimits.
class Acceptance : public ::testing::Test {
protected:
    std::string write(const std::string& text)
    {
        const QString path = dir.filePath("limits.ini");
        WriteAll(path, text);
        return path.toStdString();
    }
    QTemporaryDir dir;
};

// A missing limits.ini reads as success with no limits. A file whose only section is for another
// model still leaves model 520 unjudged, even with a drift of 9.
TEST_F(Acceptance, NoFileOrNoSectionMeansNoLimits)
{
    AcceptanceLimits limits;
    ASSERT_TRUE(ReadAcceptanceLimits(dir.filePath("limits.ini").toStdString(), limits));
    EXPECT_EQ(JudgeRecord(RecordWithDrift(520, {0.1, 0.1, 0.1}, {0, 0, 0}), limits).result, VerdictResult::NoLimits);

    ASSERT_TRUE(ReadAcceptanceLimits(write("[MODEL 540]\r\nDRIFT AFTER MAX = 0.5\r\n"), limits));
    EXPECT_EQ(JudgeRecord(RecordWithDrift(520, {9, 9, 9}, {0, 0, 0}), limits).result, VerdictResult::NoLimits);
    EXPECT_STREQ(VerdictResultName(VerdictResult::NoLimits), "NO LIMITS");
}

TEST_F(Acceptance, EachFigureWithALimitIsJudgedPerChannel)
{
    AcceptanceLimits limits;
    ASSERT_TRUE(ReadAcceptanceLimits(
        write("[MODEL 520]\r\nDRIFT AFTER MAX = 0.5\r\nSUSPECT MAX = 0\r\nRMS MAX = 4\r\n"), limits));
    // failingLine indexes v.lines, which holds three lines per channel: drift after, rms, suspect.
    // So CH1's drift after is 1 × 3 + 0 = 3 and CH2's suspect is 2 × 3 + 2 = 8.
    struct Case {
        std::array<double, 3> after;
        std::array<int, 3> suspect;
        VerdictResult result;
        int failingLine;  // -1: none
    };
    const Case cases[] = {
        {{0.1, 0.5, 0.0}, {0, 0, 0}, VerdictResult::Pass, -1},  // the limit itself passes
        {{0.1, 0.51, 0.0}, {0, 0, 0}, VerdictResult::Fail, 3},  // CH1 drift after
        {{0.1, 0.2, 0.3}, {0, 0, 1}, VerdictResult::Fail, 8},   // CH2 suspect
        {{0.1, NAN, 0.3}, {0, 0, 0}, VerdictResult::Fail, 3},   // a drift that cannot be told
    };
    // Every other line must pass, so one bad figure fails only its own line while the verdict as a
    // whole fails.
    for (const Case& c : cases) {
        const Verdict v = JudgeRecord(RecordWithDrift(520, c.after, c.suspect), limits);
        EXPECT_EQ(v.result, c.result);
        ASSERT_EQ(v.lines.size(), 9u);  // three channels x (drift after, rms, suspect)
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(v.lines[i].pass, i != c.failingLine) << i;
    }
    // Without rows (an equation file) a drift limit cannot be met.
    JournalRecord noRows = RecordWithDrift(520, {0, 0, 0}, {0, 0, 0});
    // Without drift figures the drift-after lines have no value, and a figure that is absent fails
    // its limit rather than being skipped.
    noRows.drift.reset();
    const Verdict v = JudgeRecord(noRows, limits);
    EXPECT_EQ(v.result, VerdictResult::Fail);
    EXPECT_FALSE(v.lines[0].value.has_value());
}

TEST_F(Acceptance, ALimitThatIsNoLimitRefusesTheWholeFile)
{
    // Each of these is a line that cannot serve as a limit: not a number, negative, infinite, or a
    // fraction where a count is meant. Each sits in the second section, after a valid [MODEL 520].
    for (const char* bad : {"DRIFT AFTER MAX = abc", "DRIFT BEFORE MAX = -1", "RMS MAX = inf", "SUSPECT MAX = 1.5"}) {
        AcceptanceLimits limits;
        limits.path = "before";
        const Status status = ReadAcceptanceLimits(
            write("[MODEL 520]\r\nRMS MAX = 3\r\n[MODEL 540]\r\n" + std::string(bad) + "\r\n"), limits);
        EXPECT_FALSE(status) << bad;
        EXPECT_EQ(status.failure(), Failure::BadData);
        // The reason names the section holding the bad line. Nothing from the valid section before
        // it is kept, so a refused file changes no limits.
        EXPECT_NE(status.reason().find("[MODEL 540]"), std::string::npos) << status.reason();
        EXPECT_FALSE(limits.of(520).has_value()) << "nothing is half taken";
    }
    // A folder where the file should be is NoInput, unlike a missing file, which reads as no
    // limits.
    ASSERT_TRUE(QDir(dir.path()).mkdir("limits.ini.d"));
    AcceptanceLimits limits;
    EXPECT_EQ(ReadAcceptanceLimits(dir.filePath("limits.ini.d").toStdString(), limits).failure(), Failure::NoInput);
}

}  // namespace
}  // namespace korvalix
