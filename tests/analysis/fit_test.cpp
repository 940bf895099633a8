/*
 * Checks PolyFit against exact rational least squares on realistic runs, plain and with each
 * temperature weighted evenly, and checks that TL curves, set point values and CF tables built
 * from both fits are identical. Smaller tests pin the edge cases: too few distinct temperatures,
 * degrees outside 0..4, weights not above zero, and values that are not finite or whose sums
 * overflow. FitChannelsTest then checks that FitChannels reads each channel from the columns its
 * layout names, fits it at its own degree and zeroes every other channel. Its tests share one
 * table, created once for the suite, so each test fills it before fitting, and the row count
 * carries over from test to test.
 */
#include "analysis/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/curves.h"
#include "analysis/temperature_groups.h"
#include "exact_least_squares.h"
#include "temperature_runs.h"

namespace korvalix {
namespace {

using testing::ExactPolyFit;
using testing::kThreeChannels;
using testing::MakeRun;
using testing::RealisticRuns;
using testing::Rounded;
using testing::TemperatureRun;

class FitAccuracyTest : public ::testing::TestWithParam<TemperatureRun> {};

// Against the exact least-squares solution: every coefficient to 1e-11, and
// the CF tables built from both equal entry for entry.
TEST_P(FitAccuracyTest, MatchesExactLeastSquares)
{
    const TemperatureRun& run = GetParam();
    const int n = static_cast<int>(run.x.size());
    double worst = 0.0;
    for (int degree = 0; degree <= kMaxFitDegree; ++degree) {
        SCOPED_TRACE("degree " + std::to_string(degree));
        FitCoefficients ours{}, exact{};
        for (std::size_t k = 0; k < run.channels.size(); ++k) {
            const double* y = run.channels[k].data();
            ours[k] = PolyFit(run.x.data(), y, n, degree);
            const auto reference = ExactPolyFit(run.x.data(), y, n, degree);
            // The exact solution is rounded to the nearest double, so ours can match it only up to
            // PolyFit's own rounding.
            exact[k] = Rounded(reference);
            for (int j = 0; j <= kMaxFitDegree; ++j) {
                if (j > degree) {
                    // Coefficients above the fitted degree must be exactly zero, not merely small.
                    EXPECT_EQ(ours[k][j], 0.0);
                    continue;
                }
                const double error = std::abs(ours[k][j] - exact[k][j]) / std::abs(exact[k][j]);
                worst = std::max(worst, error);
                EXPECT_LE(error, 1e-11) << "channel " << k << " a" << j << " = " << ours[k][j] << ", exact "
                                        << exact[k][j];
            }
        }
        TlCurves oursTl, exactTl;
        CalcTlCurves(ours, oursTl);
        CalcTlCurves(exact, exactTl);
        // Both ends of the table's range and two points inside it; the derived tables must agree
        // entry for entry, not just approximately.
        for (std::uint16_t setPoint : {0, 25, 60, 99}) {
            SetPointValues oursSp, exactSp;
            CalcSetPointValues(oursTl, setPoint, oursSp);
            CalcSetPointValues(exactTl, setPoint, exactSp);
            EXPECT_EQ(oursSp, exactSp);
            CfTables oursCf{}, exactCf{};
            CalcCfTables(oursTl, oursSp, 6, oursCf);
            CalcCfTables(exactTl, exactSp, 6, exactCf);
            EXPECT_EQ(oursCf, exactCf) << "set point " << setPoint;
        }
    }
    std::ostringstream figure;
    figure << std::scientific << worst;
    // The worst relative error over all degrees and channels is stored as a property in the test's
    // result output.
    RecordProperty("worst_relative_error", figure.str());
}

// Each temperature weighing the same: against exact weighted least squares
// with the weights 1 / rows at that temperature, as accurate as the plain fit.
TEST_P(FitAccuracyTest, EvenWeightingMatchesExactWeightedLeastSquares)
{
    const TemperatureRun& run = GetParam();
    const int n = static_cast<int>(run.x.size());
    auto groups = std::make_unique<TemperatureGroups>();
    ASSERT_TRUE(GroupByTemperature(run.x.data(), n, *groups));
    // Each row's weight is 1 over the row count of its temperature group, the same as the exact
    // fractions built next.
    const double* weights = RowWeights(*groups, FitWeighting::Even);
    std::vector<mpq_class> exactWeights;
    for (int i = 0; i < n; ++i)
        exactWeights.emplace_back(1, groups->size[groups->groupOf[i]]);
    for (int degree = 0; degree <= kMaxFitDegree; ++degree) {
        for (std::size_t k = 0; k < run.channels.size(); ++k) {
            const double* y = run.channels[k].data();
            const Coefficients ours = PolyFit(run.x.data(), y, weights, n, degree);
            const Coefficients exact = Rounded(ExactPolyFit(run.x.data(), y, exactWeights.data(), n, degree));
            for (int j = 0; j <= kMaxFitDegree; ++j) {
                if (j > degree)
                    EXPECT_EQ(ours[j], 0.0);
                else
                    EXPECT_LE(std::abs(ours[j] - exact[j]), 1e-11 * std::abs(exact[j]))
                        << "degree " << degree << " channel " << k << " a" << j;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RealisticRuns, FitAccuracyTest, ::testing::ValuesIn(RealisticRuns()),
                         [](const auto& info) { return info.param.name; });

TEST(PolyFitTest, StraightLineGivesExactlyZeroHigherCoefficients)
{
    std::vector<double> x, y;
    for (double t = 10.0; t <= 90.0; t += 10.0) {
        x.push_back(t);
        y.push_back(1000.0 + 2.0 * t);
    }
    const Coefficients a = PolyFit(x.data(), y.data(), static_cast<int>(x.size()), 1);
    EXPECT_NEAR(a[0], 1000.0, 1e-10);
    EXPECT_NEAR(a[1], 2.0, 1e-13);
    EXPECT_EQ(a[2], 0.0);
    EXPECT_EQ(a[3], 0.0);
    EXPECT_EQ(a[4], 0.0);

    // A higher degree on the same points finds the same line.
    const Coefficients quartic = PolyFit(x.data(), y.data(), static_cast<int>(x.size()), 4);
    EXPECT_NEAR(quartic[0], 1000.0, 1e-9);
    EXPECT_NEAR(quartic[1], 2.0, 1e-10);
    for (int j = 2; j <= 4; ++j)
        EXPECT_NEAR(quartic[j], 0.0, 1e-12) << "a" << j;
}

TEST(PolyFitTest, FewerDistinctTemperaturesThanCoefficientsGiveZeros)
{
    struct Case {
        std::vector<double> x;
        int degree;
        bool fitted;
    } cases[] = {
        {{}, 0, false},
        {{25.0}, 0, true},
        {{25.0}, 1, false},
        {{25.0, 25.0, 25.0}, 1, false},
        {{20.0, 20.0, 30.0, 30.0, 40.0, 40.0, 50.0, 50.0}, 4, false},
        {{20.0, 20.0, 30.0, 30.0, 40.0, 40.0, 50.0, 50.0}, 3, true},
        {{0.0, -0.0, 1.0}, 2, false},
        {{10.0, 20.0, 30.0, 40.0, 50.0}, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.x) + " degree " + std::to_string(c.degree));
        std::vector<double> y;
        for (double t : c.x)
            y.push_back(1000.0 + 3.0 * t + 0.5 * (static_cast<int>(y.size()) % 2));
        const Coefficients a = PolyFit(c.x.data(), y.data(), static_cast<int>(c.x.size()), c.degree);
        if (!c.fitted) {
            EXPECT_EQ(a, Coefficients{});
            continue;
        }
        const auto exact = Rounded(ExactPolyFit(c.x.data(), y.data(), static_cast<int>(c.x.size()), c.degree));
        for (int j = 0; j <= c.degree; ++j)
            EXPECT_NEAR(a[j], exact[j], 1e-9 * std::max(1.0, std::abs(exact[j]))) << "a" << j;
    }
}

TEST(PolyFitTest, DegreeOutsideZeroToFourIsClamped)
{
    const TemperatureRun run = MakeRun("clamp", 200, 10.0, 90.0, false, kThreeChannels, 4.0, 7);
    const double* x = run.x.data();
    const double* y = run.channels[0].data();
    // Degree 9 is fitted as 4, and degree -3 as 0.
    EXPECT_EQ(PolyFit(x, y, 200, 9), PolyFit(x, y, 200, 4));
    EXPECT_EQ(PolyFit(x, y, 200, -3), PolyFit(x, y, 200, 0));
}

TEST(PolyFitTest, WeightsThatAreNotAboveZeroGiveZeros)
{
    const std::vector<double> x{10, 20, 30, 40}, y{1, 2, 3, 5};
    // One bad weight among four is enough to give all zeros; a null weights pointer gives the
    // plain unweighted fit.
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        std::vector<double> w{1, 1, 1, 1};
        w[2] = bad;
        EXPECT_EQ(PolyFit(x.data(), y.data(), w.data(), 4, 1), Coefficients{}) << bad;
    }
    EXPECT_EQ(PolyFit(x.data(), y.data(), nullptr, 4, 2), PolyFit(x.data(), y.data(), 4, 2));
}

TEST(PolyFitTest, ValuesThatAreNotFiniteGiveZeros)
{
    std::vector<double> x{10, 20, 30, 40}, y{1, 2, 3, 4};
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        auto badX = x, badY = y;
        badX[2] = bad;
        badY[1] = bad;
        EXPECT_EQ(PolyFit(badX.data(), y.data(), 4, 1), Coefficients{});
        EXPECT_EQ(PolyFit(x.data(), badY.data(), 4, 1), Coefficients{});
    }
    // Finite but so large that the sums overflow: no NaN may come out.
    std::vector<double> huge{1e300, -1e300, 3e300, 2e300};
    for (const double c : PolyFit(x.data(), huge.data(), 4, 2))
        EXPECT_TRUE(std::isfinite(c));
}

// ---------------------------------------------------------------------------

class FitChannelsTest : public ::testing::Test {
protected:
    // One table serves the whole suite, made once before its first test and freed after its last.
    static void SetUpTestSuite() { table_ = std::make_unique<MeasurementTable>(); }
    static void TearDownTestSuite() { table_.reset(); }

    // Puts a run into real columns temp / channels.
    void Fill(const TemperatureRun& run, int tempColumn, std::vector<int> channelColumns)
    {
        const int n = static_cast<int>(run.x.size());
        // The rows are copied into the start of each column, and RowCount says how many are valid.
        std::copy_n(run.x.begin(), n, table_->Real[tempColumn].begin());
        for (std::size_t k = 0; k < channelColumns.size(); ++k)
            std::copy_n(run.channels[k].begin(), n, table_->Real[channelColumns[k]].begin());
        table_->RowCount = static_cast<std::uint16_t>(n);
    }

    // Every coefficient is preset to 12345, so a test shows that FitChannels writes every entry,
    // including those of unused channels.
    static FitCoefficients Garbage()
    {
        FitCoefficients out;
        for (auto& c : out)
            c.fill(12345.0);
        return out;
    }

    static inline std::unique_ptr<MeasurementTable> table_;
    const TemperatureRun run_ = MakeRun("channels", 300, 10.0, 90.0, false, kThreeChannels, 5.0, 8);
};

TEST_F(FitChannelsTest, EachChannelAtItsOwnDegreeOthersZero)
{
    ChannelLayout layout;
    ApplySensorModel(600, layout);  // channels in columns 0, 1, temperature in 2
    Fill(run_, 2, {0, 1});
    FitCoefficients out = Garbage();
    FitChannels(*table_, layout, {2, 4, 4, 4, 4, 4}, out);

    // The channel fitted at degree 2 must equal a direct PolyFit call on the same data, bit for
    // bit, and its top two coefficients must be zero.
    EXPECT_EQ(out[0], PolyFit(run_.x.data(), run_.channels[0].data(), 300, 2));
    EXPECT_EQ(out[0][3], 0.0);
    EXPECT_EQ(out[0][4], 0.0);
    EXPECT_EQ(out[1], PolyFit(run_.x.data(), run_.channels[1].data(), 300, 4));
    EXPECT_NE(out[1][4], 0.0);
    for (int k = 2; k < 6; ++k)
        EXPECT_EQ(out[k], Coefficients{}) << "channel " << k;
}

TEST_F(FitChannelsTest, MonitoringFileColumnsOfModel400)
{
    ChannelLayout layout;
    ApplySensorModel(400, layout);
    // With the monitoring variant, model 400 reads its three channels from columns 17, 18, 19 and
    // the temperature from column 22.
    ApplyMonitoringVariant(400, layout);
    Fill(run_, 22, {17, 18, 19});
    FitCoefficients out = Garbage();
    FitChannels(*table_, layout, {4, 3, 1, 4, 4, 4}, out);
    EXPECT_EQ(out[0], PolyFit(run_.x.data(), run_.channels[0].data(), 300, 4));
    EXPECT_EQ(out[1], PolyFit(run_.x.data(), run_.channels[1].data(), 300, 3));
    EXPECT_EQ(out[2], PolyFit(run_.x.data(), run_.channels[2].data(), 300, 1));
    for (int k = 3; k < 6; ++k)
        EXPECT_EQ(out[k], Coefficients{});
}

TEST_F(FitChannelsTest, NoModelOrNoRowsGivesAllZeros)
{
    Fill(run_, 10, {0, 1, 2});
    ChannelLayout noModel;
    // Model code 0 sets no channels, so all six coefficient sets come out zero.
    ApplySensorModel(0, noModel);
    FitCoefficients out = Garbage();
    FitChannels(*table_, noModel, {4, 4, 4, 4, 4, 4}, out);
    EXPECT_EQ(out, FitCoefficients{});

    ChannelLayout model200;
    ApplySensorModel(200, model200);
    // With no rows, a valid model also gives all zeros.
    table_->RowCount = 0;
    out = Garbage();
    FitChannels(*table_, model200, {4, 4, 4, 4, 4, 4}, out);
    EXPECT_EQ(out, FitCoefficients{});
}

}  // namespace
}  // namespace korvalix
