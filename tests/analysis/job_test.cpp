// The compensation job: every change recomputes what depends on it, and the
// one upload decision both programs take.

#include "analysis/job.h"
#include "storage/equation_file.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

namespace korvalix {
namespace {

// Model 100: drift 2000 + T (T - 80) / 4 at the even degrees 10..70, three
// rows each; 1625 at 30 °C, 1600 at 40 °C, 1825 at 10 and 70 °C.
int Signal(int t)
{
    return 2000 + t * (t - 80) / 4;
}

std::string RunFile(const test::ScratchFolder& dir)
{
    std::ostringstream out;
    out << "Temperature run, bench 3\r\nDATE TIME CH0 TEMP STATE\r\n";
    for (int t = 10; t <= 70; t += 2)
        for (int r = 0; r < 3; ++r)
            out << "2026-03-14 09:31:0" << r << " " << Signal(t) << " " << t << " OK\r\n";
    return dir.write("run.dat", out.str());
}

class JobTest : public ::testing::Test {
protected:
    void SetUp() override { job.table = table.get(); }
    void load()
    {
        ASSERT_TRUE(LoadDataFile(job, RunFile(dir), 100, kDefaultFitDegrees).done());
        ASSERT_TRUE(SetSetPoint(job, {false, 30}).done());
    }

    test::ScratchFolder dir;
    TablePtr table = NewTable();
    Job job;
};

TEST_F(JobTest, EveryChangeRecomputesWhatDependsOnIt)
{
    load();
    ASSERT_TRUE(job.tablesCurrent);
    ASSERT_NE(job.rowsInUse(), nullptr);
    EXPECT_EQ(job.source, JobSource::DataFile);
    EXPECT_EQ(job.range.lowest, 10);
    EXPECT_EQ(job.range.highest, 70);
    EXPECT_EQ(job.compensation.setPoint.values[0], 1625);
    EXPECT_NEAR(job.drift.channels[0].before, 225.0 / 1625.0 * 100.0, 1e-9);
    EXPECT_LT(job.drift.channels[0].after, 0.1);
    EXPECT_EQ(DecideUpload(job, false).verdict, UploadVerdict::Send);

    // A new set point: values, tables and drift all follow.
    ASSERT_TRUE(SetSetPoint(job, {false, 40}).done());
    EXPECT_EQ(job.compensation.setPoint.values[0], 1600);
    EXPECT_NEAR(job.drift.channels[0].before, 225.0 / 1600.0 * 100.0, 1e-9);

    // Coefficients typed in that make the drift worse: said, and asked about.
    FitCoefficients typed = job.coefficients;
    typed[0][1] += 20.0;
    ASSERT_TRUE(SetCoefficients(job, typed));
    EXPECT_FALSE(SetCoefficients(job, typed));  // the same again is no change
    EXPECT_TRUE(job.coefficientsEdited);
    EXPECT_EQ(job.source, JobSource::DataFile);
    ASSERT_TRUE(job.driftRaised[0]);
    EXPECT_GT(job.drift.channels[0].after, job.drift.channels[0].before);
    ASSERT_FALSE(job.warnings.empty());
    EXPECT_NE(job.warnings.back().find("raise the drift"), std::string::npos) << job.warnings.back();
    const UploadDecision asked = DecideUpload(job, false);
    EXPECT_EQ(asked.verdict, UploadVerdict::Ask);
    EXPECT_EQ(asked.driftLines.rfind("CH0: ", 0), 0u) << asked.driftLines;
    EXPECT_NE(asked.question().find("raise the drift"), std::string::npos);
    EXPECT_EQ(DecideUpload(job, true).verdict, UploadVerdict::Send);

    // Reset: flat tables, the drift as measured, the rows still in use.
    ResetCoefficients(job);
    EXPECT_EQ(job.source, JobSource::Panel);
    ASSERT_NE(job.rowsInUse(), nullptr);
    for (int i = 0; i < kCurvePoints; ++i)
        ASSERT_EQ(job.compensation.cf[0][i], 1024) << i;
    EXPECT_EQ(job.drift.channels[0].after, job.drift.channels[0].before);
    EXPECT_EQ(DecideUpload(job, false).verdict, UploadVerdict::Send);
}

TEST_F(JobTest, FilesModelsAndDegreesDecideWhichRowsAreInUse)
{
    load();
    const FitCoefficients fitted = job.coefficients;

    // An equation file replaces the fit: its coefficients, no measured figures.
    EquationCoefficients flat{};
    flat[0] = {1500.0, 0.0, 0.0, 0.0, 0.0};
    const std::string equ = dir.write("flat.equ", EquationFileText(flat));
    const std::string foreign = dir.write("foreign.equ", "[EQUATION CH0]\r\nX^0 = 42\r\n");
    EXPECT_EQ(LoadEquationFile(job, foreign, false).status, JobStatus::NotEquationFile);
    EXPECT_EQ(job.coefficients, fitted);  // refused: nothing changed
    ASSERT_TRUE(LoadEquationFile(job, equ, false).done());
    EXPECT_EQ(job.source, JobSource::EquationFile);
    EXPECT_EQ(job.sourceFile().path, equ);
    EXPECT_EQ(job.rowsInUse(), nullptr);
    EXPECT_TRUE(std::isnan(job.drift.channels[0].before));
    EXPECT_EQ(job.compensation.setPoint.values[0], 1500);
    EXPECT_FALSE(job.setPointOutsideData);

    // A new degree refits the rows still in the table.
    SetDegrees(job, {2, 4, 4, 4, 4, 4});
    EXPECT_EQ(job.source, JobSource::DataFile);
    ASSERT_NE(job.rowsInUse(), nullptr);
    EXPECT_NEAR(job.coefficients[0][2], 0.25, 1e-9);

    // Rows read for another model are not used by it, and come back with theirs.
    EXPECT_TRUE(SetModel(job, 200));
    EXPECT_FALSE(SetModel(job, 200));
    EXPECT_EQ(job.channels(), 3);
    EXPECT_EQ(job.rowsInUse(), nullptr);
    const FitCoefficients before = job.coefficients;
    SetDegrees(job, {1, 1, 1, 4, 4, 4});  // nothing to fit: the coefficients stay
    EXPECT_EQ(job.coefficients, before);
    EXPECT_TRUE(SetModel(job, 100));
    EXPECT_NE(job.rowsInUse(), nullptr);

    // A file that does not read leaves no rows and the coefficients as they were.
    const std::string bad = dir.write("bad.dat", "Run\r\nDATE TIME CH0 TEMP STATE\r\n2026-03-14 12x4 20 OK\r\n");
    const JobResult failed = LoadDataFile(job, bad, 100, kDefaultFitDegrees);
    EXPECT_EQ(failed.status, JobStatus::NotDataFile);
    EXPECT_FALSE(failed.text.empty());
    EXPECT_EQ(job.rowsInUse(), nullptr);
    EXPECT_EQ(job.coefficients, before);
    EXPECT_EQ(SetSetPoint(job, {true, 0}).status, JobStatus::NoSetPointProposal);
    EXPECT_EQ(job.requestedSetPoint, 30u);

    ASSERT_TRUE(SetSetPoint(job, {false, 150}).done());
    EXPECT_EQ(job.compensation.setPoint.temperature, 99);
    EXPECT_EQ(job.warnings.front(), "set point 150 is above 99 and was taken as 99");
}

// The advice comes with every data file and follows the weighting; the
// weighting is kept for the next file and refits the rows in use.
TEST_F(JobTest, AdviceAndWeightingFollowTheRows)
{
    load();
    ASSERT_TRUE(job.advised);
    EXPECT_EQ(job.advice.groups, 31);
    EXPECT_EQ(job.advice.channels[0].recommended, 2);  // the drift is a parabola
    UseAdvisedDegrees(job);
    EXPECT_EQ(job.degrees[0], 2);
    EXPECT_NEAR(job.coefficients[0][2], 0.25, 1e-9);
    EXPECT_TRUE(job.tablesCurrent);

    // A dwell at 70 °C: twenty more rows, 50 counts off the curve. Even
    // weighting gives that temperature the weight of any other one.
    std::string text = "Run\r\nDATE TIME CH0 TEMP STATE\r\n";
    for (int t = 10; t <= 70; t += 2)
        text += "2026-03-14 09:31:00 " + std::to_string(Signal(t)) + " " + std::to_string(t) + " OK\r\n";
    for (int r = 0; r < 20; ++r)
        text += "2026-03-14 10:00:00 " + std::to_string(Signal(70) + 50) + " 70 OK\r\n";
    const std::string dwell = dir.write("dwell.dat", text);
    ASSERT_TRUE(LoadDataFile(job, dwell, 100, {1, 4, 4, 4, 4, 4}).done());
    const FitCoefficients byRows = job.coefficients;
    SetWeighting(job, FitWeighting::Even);
    EXPECT_EQ(job.advice.weighting, FitWeighting::Even);
    auto groups = std::make_unique<TemperatureGroups>();
    FitCoefficients even{};
    FitAtDegrees(*job.table, job.layout, job.degrees, FitWeighting::Even, *groups, even);
    EXPECT_EQ(job.coefficients, even);
    EXPECT_NE(job.coefficients, byRows);
    EXPECT_NEAR(job.coefficients[0][1], 0.0, 1.0);  // the parabola's tilt over 10..70 is 0, the dwell's far less

    // Kept for the next file; a file that does not read takes the advice away.
    ASSERT_TRUE(LoadDataFile(job, RunFile(dir), 100, kDefaultFitDegrees).done());
    EXPECT_EQ(job.weighting, FitWeighting::Even);
    EXPECT_EQ(job.advice.weighting, FitWeighting::Even);
    const std::string bad = dir.write("bad.dat", "Run\r\nDATE TIME CH0 TEMP STATE\r\n2026-03-14 12x4 20 OK\r\n");
    EXPECT_FALSE(LoadDataFile(job, bad, 100, kDefaultFitDegrees).done());
    EXPECT_FALSE(job.advised);
}

// Tables the sensor would take without complaint and be ruined by are never
// sent; suspect ones only when the question is answered.
TEST_F(JobTest, OneUploadDecision)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        SensorModelCode model;
        int channel;  // the channel given `a`; the others are the constant 1000
        Coefficients a;
        unsigned setPoint;
        UploadVerdict verdict;
        UploadVerdict forced;
        const char* words;  // in the refusal's reason or the question
    };
    const Case cases[] = {
        {"flat", 200, 0, {1000, 0, 0, 0, 0}, 35, UploadVerdict::Send, UploadVerdict::Send, ""},
        {"no model",
         0,
         0,
         {1000, 0, 0, 0, 0},
         35,
         UploadVerdict::Refuse,
         UploadVerdict::Refuse,
         "no sensor model is selected"},
        {"infinite a0",
         200,
         2,
         {kInf, 0, 0, 0, 0},
         35,
         UploadVerdict::Refuse,
         UploadVerdict::Refuse,
         "channel CH2 cannot be computed, the set-point value (TL at 35 \u00B0C) is not a finite number"},
        {"huge a0", 200, 0, {1e308, 0, 0, 0, 0}, 35, UploadVerdict::Refuse, UploadVerdict::Refuse, "too large"},
        {"all zero",
         200,
         1,
         {0, 0, 0, 0, 0},
         35,
         UploadVerdict::Refuse,
         UploadVerdict::Refuse,
         "channel CH1 cannot be computed, its entry at 0 \u00B0C is not a finite number"},
        {"TL 0 at 20",
         200,
         0,
         {-20, 1, 0, 0, 0},
         50,
         UploadVerdict::Refuse,
         UploadVerdict::Refuse,
         "its entry at 20 \u00B0C is not a finite number (TL 0 there)"},
        {"set-point value 0",
         200,
         2,
         {0.5, 0, 0, 0, 0},
         35,
         UploadVerdict::Refuse,
         UploadVerdict::Refuse,
         "channel CH2 cannot be computed, the set-point value (TL at 35 \u00B0C) is 0, outside 1..65535"},
        // 16 bits hold the set-point value: beyond them its low bits made
        // tables that looked sound (66000 as 464) or asked only about entries.
        {"set-point value 65535.9", 200, 1, {65535.9, 0, 0, 0, 0}, 35, UploadVerdict::Send, UploadVerdict::Send, ""},
        {"set-point value 65536",
         200,
         1,
         {65536, 0, 0, 0, 0},
         35,
         UploadVerdict::Refuse,
         UploadVerdict::Refuse,
         "channel CH1 cannot be computed, the set-point value (TL at 35 \u00B0C) is 65536, outside 1..65535"},
        {"set-point value 66000 at 40",
         200,
         0,
         {65960, 1, 0, 0, 0},
         40,
         UploadVerdict::Refuse,
         UploadVerdict::Refuse,
         "CH0 cannot be computed, the set-point value (TL at 40 \u00B0C) is 66000"},
        {"set-point value -5",
         200,
         2,
         {-5, 0, 0, 0, 0},
         35,
         UploadVerdict::Refuse,
         UploadVerdict::Refuse,
         "the set-point value (TL at 35 \u00B0C) is -5, outside 1..65535"},
        {"TL crossing zero",
         100,
         0,
         {-199, 10, 0, 0, 0},
         50,
         UploadVerdict::Ask,
         UploadVerdict::Send,
         "21 CF entries would not compensate the sensor:\nCH0 at 0..19 \u00B0C: quotient negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job one;
        SetModel(one, c.model);
        FitCoefficients fit{};
        for (auto& channel : fit)
            channel = {1000, 0, 0, 0, 0};
        fit[c.channel] = c.a;
        SetCoefficients(one, fit);
        SetSetPoint(one, {false, c.setPoint});
        const UploadDecision d = DecideUpload(one, false);
        EXPECT_EQ(d.verdict, c.verdict);
        EXPECT_EQ(DecideUpload(one, true).verdict, c.forced);
        const std::string words = d.verdict == UploadVerdict::Ask ? d.question() : d.reason();
        EXPECT_NE(words.find(c.words), std::string::npos) << words;
        if (d.verdict == UploadVerdict::Refuse && !d.noSensorModel) {
            EXPECT_EQ(d.channel, c.channel);
        }
    }
}

}  // namespace
}  // namespace korvalix
