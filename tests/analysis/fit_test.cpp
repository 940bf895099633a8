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
#include "exact_least_squares.h"

namespace korvalix {
namespace {

using testing::ExactPolyFit;
using testing::Rounded;

// Deterministic noise on every platform: a 64-bit LCG, three uniforms summed.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state_(seed) {}
    double operator()(double amplitude)
    {
        double sum = 0.0;
        for (int i = 0; i < 3; ++i) {
            state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
            sum += static_cast<double>(state_ >> 11) / 9007199254740992.0;
        }
        return (sum - 1.5) * amplitude;
    }

private:
    std::uint64_t state_;
};

struct Drift {
    double level, slope, curve, cubic, quartic;  // around 25 degrees
    double At(double t) const
    {
        const double d = t - 25.0;
        return level + d * (slope + d * (curve + d * (cubic + d * quartic)));
    }
};

struct TemperatureRun {
    std::string name;
    std::vector<double> x;
    std::vector<std::vector<double>> channels;
};

// A temperature run: `rows` rows from `from` to `to` degrees, whole degrees as
// the sensor reports them unless `fractional`, signals rounded to whole counts
// unless `fractional`.
TemperatureRun MakeRun(std::string name, int rows, double from, double to, bool fractional, std::vector<Drift> drifts,
                       double noise, std::uint64_t seed)
{
    Noise random(seed);
    TemperatureRun run{std::move(name), {}, std::vector<std::vector<double>>(drifts.size())};
    for (int i = 0; i < rows; ++i) {
        double t = from + (to - from) * i / (rows - 1);
        t = fractional ? std::round(t * 100.0 + random(30.0)) / 100.0 : std::floor(t);
        run.x.push_back(t);
        for (std::size_t k = 0; k < drifts.size(); ++k) {
            const double y = drifts[k].At(t) + random(noise);
            run.channels[k].push_back(fractional ? y : std::round(y));
        }
    }
    return run;
}

const std::vector<Drift> kThreeChannels = {
    {2000.0, 4.2, -0.031, 2.4e-4, -1.1e-6},
    {1500.0, -2.7, 0.012, -9.0e-5, 6.0e-7},
    {3100.0, 1.1, -0.052, 3.3e-4, -2.6e-6},
};

std::vector<TemperatureRun> RealisticRuns()
{
    return {
        MakeRun("HeatingRun10To80", 600, 10.0, 80.9, false, kThreeChannels, 8.0, 1),
        MakeRun("HotRun20To99", 2000, 20.0, 99.9, false, kThreeChannels, 12.0, 2),
        MakeRun("FullRange0To99", 5000, 0.0, 99.9, false, kThreeChannels, 6.0, 3),
        MakeRun("FractionalTemperatures", 1500, 10.0, 99.0, true, kThreeChannels, 5.0, 4),
        MakeRun("ShortRun", 40, 30.0, 70.0, false, kThreeChannels, 3.0, 5),
        MakeRun("QuietSensor", 800, 15.0, 95.0, false, {{1024.0, 0.05, 0.0, 0.0, 0.0}}, 0.8, 6),
    };
}

void PrintTo(const TemperatureRun& run, std::ostream* os)
{
    *os << run.name << ", " << run.x.size() << " rows";
}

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
            exact[k] = Rounded(reference);
            for (int j = 0; j <= kMaxFitDegree; ++j) {
                if (j > degree) {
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
    RecordProperty("worst_relative_error", figure.str());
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
    EXPECT_EQ(PolyFit(x, y, 200, 9), PolyFit(x, y, 200, 4));
    EXPECT_EQ(PolyFit(x, y, 200, -3), PolyFit(x, y, 200, 0));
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
    static void SetUpTestSuite() { table_ = std::make_unique<MeasurementTable>(); }
    static void TearDownTestSuite() { table_.reset(); }

    // Puts a run into real columns temp / channels.
    void Fill(const TemperatureRun& run, int tempColumn, std::vector<int> channelColumns)
    {
        const int n = static_cast<int>(run.x.size());
        std::copy_n(run.x.begin(), n, table_->Real[tempColumn].begin());
        for (std::size_t k = 0; k < channelColumns.size(); ++k)
            std::copy_n(run.channels[k].begin(), n, table_->Real[channelColumns[k]].begin());
        table_->RowCount = static_cast<std::uint16_t>(n);
    }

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
    ApplySensorModel(0, noModel);
    FitCoefficients out = Garbage();
    FitChannels(*table_, noModel, {4, 4, 4, 4, 4, 4}, out);
    EXPECT_EQ(out, FitCoefficients{});

    ChannelLayout model200;
    ApplySensorModel(200, model200);
    table_->RowCount = 0;
    out = Garbage();
    FitChannels(*table_, model200, {4, 4, 4, 4, 4, 4}, out);
    EXPECT_EQ(out, FitCoefficients{});
}

}  // namespace
}  // namespace korvalix
