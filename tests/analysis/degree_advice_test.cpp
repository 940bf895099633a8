// The degree advice against an exact computation: every group left out and
// its fit solved from the other rows in rational arithmetic, as the rules read.

#include "analysis/degree_advice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exact_least_squares.h"
#include "temperature_runs.h"

namespace korvalix {
namespace {

using testing::ExactCoefficients;
using testing::ExactPolyFit;
using testing::ExactValue;
using testing::MakeRun;
using testing::Noise;
using testing::TemperatureRun;

// The exact counterpart of the advice checked here: the leave-one-temperature-out RMS per degree,
// the advised degree and which degrees swing. Only `swings` is compared, so the below and above
// flags have no exact twin.
struct ExactAdvice {
    std::array<double, kFitDegreeCount> cvRms;  // NaN: cannot be told
    int recommended = kNoDegree;
    std::array<bool, kFitDegreeCount> swings{};
};

// Each row's weight as an exact fraction. Even weighting gives every row 1 over the number of rows
// at its temperature, so each temperature weighs 1 in total; Rows gives every row 1. For example,
// x = {20, 20, 30} gives 1/2, 1/2, 1 under Even. Rows are grouped by exact double value, and
// std::map treats -0.0 and 0.0 as one key.
std::vector<mpq_class> ExactWeights(const std::vector<double>& x, FitWeighting weighting)
{
    std::map<double, int> rows;
    for (double t : x)
        ++rows[t];
    std::vector<mpq_class> w;
    for (double t : x)
        w.push_back(weighting == FitWeighting::Even ? mpq_class(1, rows[t]) : mpq_class(1));
    return w;
}

// The square root is taken at 256 bits, far finer than a double, before get_d brings it down. The
// 1e-9 relative tolerance in the comparison absorbs that last step.
double Root(const mpq_class& q)
{
    mpf_class f(q, 256);
    return mpf_class(sqrt(f), 256).get_d();
}

// Cross-validation done exactly. Each temperature group is left out in turn, fitted from the
// remaining rows and predicted at its own temperature. The squared misses of all rows are summed
// per degree, and the swing check then runs on fits over the whole run.
ExactAdvice Exact(const std::vector<double>& x, const std::vector<double>& y, FitWeighting weighting)
{
    const int n = static_cast<int>(x.size());
    const std::vector<mpq_class> w = ExactWeights(x, weighting);
    std::map<double, std::vector<int>> groups;
    for (int i = 0; i < n; ++i)
        groups[x[i]].push_back(i);
    const int count = static_cast<int>(groups.size());

    // The sums of every group and of the whole run: a group's sums taken off
    // the run's are exactly those of the other rows.
    std::map<double, testing::ExactSums> groupSums;
    testing::ExactSums all;
    for (int i = 0; i < n; ++i) {
        groupSums[x[i]].add(x[i], y[i], w[i]);
        all.add(x[i], y[i], w[i]);
    }

    ExactAdvice advice;
    advice.cvRms.fill(NAN);
    for (int d = 0; d <= kMaxFitDegree; ++d) {
        // Degree d needs d + 1 distinct temperatures in what is left after one group is taken out,
        // or the normal equations are singular and solve would throw. Such degrees keep NaN. With
        // three temperatures, two remain, so only degrees 0 and 1 get a figure.
        if (count - 1 < d + 1)
            continue;
        mpq_class squares;
        for (const auto& [t, members] : groups) {
            // The whole run's sums minus this group's are the sums of the other rows, so no second
            // pass over the rows is needed. All members of the group share the one prediction.
            const mpq_class predicted = ExactValue((all - groupSums[t]).solve(d), mpq_class(t));
            for (int i : members) {
                const mpq_class e = mpq_class(y[i]) - predicted;
                squares += e * e;
            }
        }
        // The squares are summed unweighted and divided by the full row count n, whichever
        // weighting shaped the fits.
        advice.cvRms[d] = Root(squares / n);
    }
    // The advised degree is the lowest one within 5% of the best figure. For cvRms {20, 9.0, 8.8,
    // 8.7, 9.5}, the best is 8.7, the limit is 9.135, and degree 1 is chosen. When every figure is
    // NaN, best stays infinite and the advice keeps kNoDegree.
    double best = INFINITY;
    for (double v : advice.cvRms)
        if (std::isfinite(v))
            best = std::min(best, v);
    for (int d = 0; d <= kMaxFitDegree; ++d)
        if (std::isfinite(advice.cvRms[d]) && advice.cvRms[d] <= 1.05 * best) {
            advice.recommended = d;
            break;
        }

    // With one temperature there is no line to compare against, so every swing flag stays false.
    if (count < 2)
        return advice;
    const double lowest = *std::min_element(x.begin(), x.end());
    const double highest = *std::max_element(x.begin(), x.end());
    // The reference straight line, fitted over all rows with the same weights as the curves.
    const ExactCoefficients line = ExactPolyFit(x.data(), y.data(), w.data(), n, 1);
    // Only degrees 2 and up are tested, and only those the temperature count can determine;
    // degrees 0 and 1 never swing.
    for (int d = 2; d <= kMaxFitDegree && d + 1 <= count; ++d) {
        const ExactCoefficients curve = ExactPolyFit(x.data(), y.data(), w.data(), n, d);
        std::vector<mpq_class> inside;
        // The curve is sampled at each whole degree inside the measured range. When the range
        // holds no whole degree, as in 20.2..20.8, its two ends are used instead.
        for (double t = std::ceil(lowest); t <= highest; ++t)
            inside.push_back(ExactValue(curve, mpq_class(t)));
        if (inside.empty())
            inside = {ExactValue(curve, mpq_class(lowest)), ExactValue(curve, mpq_class(highest))};
        mpq_class sum;
        for (const mpq_class& v : inside)
            sum += v;
        const mpq_class spread =
            *std::max_element(inside.begin(), inside.end()) - *std::min_element(inside.begin(), inside.end());
        // The allowed departure is the curve's spread inside the range, but never less than 1% of
        // its mean absolute level. For samples spanning 1500..1600 with mean 1550, that is
        // max(100, 15.5) = 100.
        const mpq_class s = std::max(spread, mpq_class(abs(sum / static_cast<long>(inside.size())) / 100));
        // A swing is any whole degree in 0..79 outside the measured range where the curve leaves
        // the line by more than that allowance.
        for (int t = 0; t < 80; ++t)
            if ((t < lowest || t > highest) && abs(ExactValue(curve, t) - ExactValue(line, t)) > s)
                advice.swings[d] = true;
    }
    return advice;
}

// The code under test on one signal: the run is grouped, then AdviseSignals is given a one-entry
// array of signal pointers and writes one DegreeAdvice.
struct Advised {
    std::unique_ptr<TemperatureGroups> groups = std::make_unique<TemperatureGroups>();
    DegreeAdvice advice;
    Advised(const std::vector<double>& x, const std::vector<double>& y, FitWeighting weighting)
    {
        EXPECT_TRUE(GroupByTemperature(x.data(), static_cast<int>(x.size()), *groups));
        const double* signal = y.data();
        AdviseSignals(*groups, &signal, 1, weighting, &advice);
    }
};

// Every figure within 1e-9 relative of the exact one, the same degree and swings.
void ExpectMatchesExact(const std::vector<double>& x, const std::vector<double>& y, FitWeighting weighting)
{
    // Where the exact figure is NaN, the advice must give NaN too. Every other figure is compared
    // relative to its exact size.
    SCOPED_TRACE(WeightingName(weighting));
    const Advised ours(x, y, weighting);
    const ExactAdvice exact = Exact(x, y, weighting);
    for (int d = 0; d <= kMaxFitDegree; ++d) {
        if (std::isnan(exact.cvRms[d])) {
            EXPECT_TRUE(std::isnan(ours.advice.cvRms[d])) << "degree " << d;
            continue;
        }
        EXPECT_NEAR(ours.advice.cvRms[d], exact.cvRms[d], 1e-9 * exact.cvRms[d]) << "degree " << d;
    }
    EXPECT_EQ(ours.advice.recommended, exact.recommended);
    EXPECT_EQ(ours.advice.swings, exact.swings);
}

struct Series {
    std::vector<double> x, y;
};

// `perTemperature` rows at each of the temperatures, y = f(t) + noise.
template <typename F>
Series MakeGroupedRun(const std::vector<double>& temperatures, const std::vector<int>& perTemperature, F f,
                      double noise, std::uint64_t seed)
{
    // Temperature g gets perTemperature[g % size] rows, so {3, 4, 2} repeats 3, 4, 2, 3, ... over
    // the temperatures. Noisy values are rounded to whole counts; with zero noise, f is kept
    // exact.
    Noise random(seed);
    Series run;
    for (std::size_t g = 0; g < temperatures.size(); ++g)
        for (int r = 0; r < perTemperature[g % perTemperature.size()]; ++r) {
            run.x.push_back(temperatures[g]);
            const double y = f(temperatures[g]);
            run.y.push_back(noise > 0 ? std::round(y + random(noise)) : y);
        }
    return run;
}

// Both ends are included, so Steps(10, 80, 5) yields 15 temperatures.
std::vector<double> Steps(double from, double to, double step)
{
    std::vector<double> t;
    for (double v = from; v <= to; v += step)
        t.push_back(v);
    return t;
}

TEST(DegreeAdviceTest, QuadraticRunWithNoiseRecommendsTwo)
{
    const Series run = MakeGroupedRun(
        Steps(10, 80, 5), {3, 4, 2}, [](double t) { return 2000 + 6 * (t - 45) - 0.08 * (t - 45) * (t - 45); }, 8.0, 1);
    // The uneven row counts {3, 4, 2} make the Rows and Even checks below differ.
    const Advised ours(run.x, run.y, FitWeighting::Rows);
    EXPECT_EQ(ours.advice.recommended, 2);
    // The straight line misses the curve by far more than the noise.
    EXPECT_GT(ours.advice.cvRms[1], 5 * ours.advice.cvRms[2]);
    for (FitWeighting weighting : {FitWeighting::Rows, FitWeighting::Even})
        ExpectMatchesExact(run.x, run.y, weighting);
}

TEST(DegreeAdviceTest, NarrowNoisyRunMakesDegreeFourSwing)
{
    // Nine temperatures, 38..46, on a straight drift with noise of 12. A quartic fitted to that
    // noise bends away outside the range on both sides, while degrees 0 and 1 cannot.
    const Series run = MakeGroupedRun(
        Steps(38, 46, 1), {3}, [](double t) { return 1500 + 2.5 * t; }, 12.0, 12);
    const Advised ours(run.x, run.y, FitWeighting::Rows);
    EXPECT_TRUE(ours.advice.swings[4]);
    EXPECT_TRUE(ours.advice.swingsBelow[4]);
    EXPECT_TRUE(ours.advice.swingsAbove[4]);
    EXPECT_FALSE(ours.advice.swings[0]);
    EXPECT_FALSE(ours.advice.swings[1]);
    EXPECT_LE(ours.advice.recommended, 1);
    for (FitWeighting weighting : {FitWeighting::Rows, FitWeighting::Even})
        ExpectMatchesExact(run.x, run.y, weighting);

    // The same drift measured over 10..80: no degree swings.
    const Series wide = MakeGroupedRun(
        Steps(10, 80, 2), {3}, [](double t) { return 1500 + 2.5 * t; }, 12.0, 12);
    // Seventy-one temperatures, spanning almost all of 0..79, leave too little outside the range
    // for any curve to swing.
    const Advised widely(wide.x, wide.y, FitWeighting::Rows);
    EXPECT_EQ(widely.advice.swings, (std::array<bool, kFitDegreeCount>{}));
}

TEST(DegreeAdviceTest, UnevenRowCountsMakeEvenWeightingDiffer)
{
    // Many rows where the chamber dwelt (10 and 80 degrees), two elsewhere.
    const auto drift = [](double t) { return 2500 - 4 * t + 0.02 * t * t + 2e-4 * t * t * t; };
    // Eight temperatures with 40 rows at each end and 2 at each of the six in between, 92 rows in
    // all. Rows weighting is pulled towards the two ends, and Even weighting is not.
    const Series run = MakeGroupedRun(Steps(10, 80, 10), {40, 2, 2, 2, 2, 2, 2, 40}, drift, 6.0, 13);
    const int n = static_cast<int>(run.x.size());
    auto groups = std::make_unique<TemperatureGroups>();
    ASSERT_TRUE(GroupByTemperature(run.x.data(), n, *groups));
    ASSERT_EQ(groups->count, 8);
    const std::vector<mpq_class> even = ExactWeights(run.x, FitWeighting::Even);
    for (int degree = 0; degree <= kMaxFitDegree; ++degree) {
        SCOPED_TRACE("degree " + std::to_string(degree));
        const Coefficients rows = PolyFit(run.x.data(), run.y.data(), n, degree);
        const Coefficients weighted =
            PolyFit(run.x.data(), run.y.data(), RowWeights(*groups, FitWeighting::Even), n, degree);
        // The weights of 1 over the row count are not exact in binary, so the reference takes them
        // as fractions and rounds its result once.
        const Coefficients exact = testing::Rounded(ExactPolyFit(run.x.data(), run.y.data(), even.data(), n, degree));
        for (int j = 0; j <= degree; ++j)
            EXPECT_NEAR(weighted[j], exact[j], 1e-11 * std::abs(exact[j])) << "a" << j;
        if (degree >= 1) {
            // For degree 1 and up, the weighted intercept must move measurably away from the plain
            // one.
            EXPECT_GT(std::abs(weighted[0] - rows[0]), 1e-6 * std::abs(rows[0]));
        }
    }
    const Advised byRows(run.x, run.y, FitWeighting::Rows);
    const Advised evenly(run.x, run.y, FitWeighting::Even);
    EXPECT_NE(byRows.advice.cvRms[2], evenly.advice.cvRms[2]);
    for (FitWeighting weighting : {FitWeighting::Rows, FitWeighting::Even})
        ExpectMatchesExact(run.x, run.y, weighting);

    // With the same rows at every temperature both weightings are one fit.
    const Series flat = MakeGroupedRun(Steps(10, 80, 10), {3}, drift, 6.0, 14);
    ASSERT_TRUE(GroupByTemperature(flat.x.data(), static_cast<int>(flat.x.size()), *groups));
    const Coefficients plain = PolyFit(flat.x.data(), flat.y.data(), static_cast<int>(flat.x.size()), 3);
    const Coefficients same = PolyFit(flat.x.data(), flat.y.data(), RowWeights(*groups, FitWeighting::Even),
                                      static_cast<int>(flat.x.size()), 3);
    for (int j = 0; j <= 3; ++j)
        EXPECT_NEAR(same[j], plain[j], 1e-12 * std::abs(plain[j])) << "a" << j;
}

// Few temperatures: the degrees they cannot support have no figure; an exact
// polynomial is fitted exactly from its own degree up, and that degree is advised.
TEST(DegreeAdviceTest, FewTemperaturesAndExactPolynomials)
{
    // `figure` gives, per degree, whether a finite cross-validation figure is expected. With n
    // temperatures, that holds for the degrees below n - 1.
    struct Case {
        const char* what;
        Series run;
        std::array<bool, kFitDegreeCount> figure;
        int recommended;
    } cases[] = {
        {"one temperature", {{25, 25, 25}, {1000, 1003, 998}}, {}, kNoDegree},
        {"two temperatures", {{20, 20, 30}, {1000, 1002, 1010}}, {true, false, false, false, false}, 0},
        {"three temperatures",
         MakeGroupedRun(
             {20, 40, 60}, {2}, [](double t) { return 900 + t; }, 4.0, 15),
         {true, true, false, false, false},
         1},
        {"exact cubic",
         MakeGroupedRun(
             Steps(10, 70, 6), {2}, [](double t) { return 100 + t * (3 + t * (0.5 - 0.00390625 * t)); }, 0.0, 16),
         {true, true, true, true, true},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Advised ours(c.run.x, c.run.y, FitWeighting::Rows);
        for (int d = 0; d <= kMaxFitDegree; ++d)
            EXPECT_EQ(std::isfinite(ours.advice.cvRms[d]), c.figure[d]) << "degree " << d;
        EXPECT_EQ(ours.advice.recommended, c.recommended);
        ExpectMatchesExact(c.run.x, c.run.y, FitWeighting::Rows);
    }
    const Advised cubic(cases[3].run.x, cases[3].run.y, FitWeighting::Rows);
    // The cubic has no noise, so leaving a group out still recovers it exactly at degree 3 and
    // above, and the figures are exactly zero.
    EXPECT_EQ(cubic.advice.cvRms[3], 0.0);
    EXPECT_EQ(cubic.advice.cvRms[4], 0.0);
}

// Longer runs as a sensor writes them, three channels of one table.
TEST(DegreeAdviceTest, RealisticRunsMatchExact)
{
    // Three channels per run, each checked under both weightings against the exact computation.
    for (const TemperatureRun& run : {MakeRun("heating", 600, 10.0, 80.9, false, testing::kThreeChannels, 8.0, 1),
                                      MakeRun("short", 40, 30.0, 70.0, false, testing::kThreeChannels, 3.0, 5),
                                      MakeRun("fractional", 60, 20.0, 60.0, true, testing::kThreeChannels, 5.0, 4)}) {
        SCOPED_TRACE(run.name);
        for (const std::vector<double>& y : run.channels)
            for (FitWeighting weighting : {FitWeighting::Rows, FitWeighting::Even})
                ExpectMatchesExact(run.x, y, weighting);
    }
}

TEST(DegreeAdviceTest, CoverageOfZeroToSeventyNine)
{
    // below and above count the whole degrees of 0..79 lying under the lowest and over the highest
    // temperature. For {21, 60}, 0..20 gives 21 and 61..79 gives 19. A range covering all of 0..79
    // gives 0 and 0.
    struct Case {
        std::vector<double> x;
        int below, above;
    } cases[] = {
        {{10, 80}, 10, 0}, {{21, 60}, 21, 19},  {{20.5, 60.5}, 21, 19}, {{-5, 100}, 0, 0},
        {{85, 90}, 80, 0}, {{-30, -10}, 0, 80}, {{0, 79}, 0, 0},        {{-0.0, 0.0, 79.5}, 0, 0},
    };
    auto groups = std::make_unique<TemperatureGroups>();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.x));
        ASSERT_TRUE(GroupByTemperature(c.x.data(), static_cast<int>(c.x.size()), *groups));
        const Coverage coverage = CoverageOf(*groups);
        EXPECT_TRUE(coverage.any);
        EXPECT_EQ(coverage.below, c.below);
        EXPECT_EQ(coverage.above, c.above);
        EXPECT_EQ(coverage.outside(), c.below + c.above);
    }
    // A NaN temperature makes grouping fail, and coverage then reports nothing.
    const double bad[] = {20, NAN, 30};
    EXPECT_FALSE(GroupByTemperature(bad, 3, *groups));
    EXPECT_FALSE(CoverageOf(*groups).any);
}

// A run through the table: the channels of the layout, each with its own advice,
// and the advised degrees taken from it.
TEST(DegreeAdviceTest, ChannelsOfATable)
{
    auto table = std::make_unique<MeasurementTable>();
    ChannelLayout layout;
    ApplySensorModel(600, layout);  // channels in columns 0, 1, temperature in 2
    const auto quadratic = [](double t) { return 2000 + 6 * (t - 45) - 0.08 * (t - 45) * (t - 45); };
    const Series curved = MakeGroupedRun(Steps(10, 80, 5), {3}, quadratic, 8.0, 17);
    const Series straight = MakeGroupedRun(
        Steps(10, 80, 5), {3}, [](double t) { return 1200 + 2 * t; }, 8.0, 18);
    const int n = static_cast<int>(curved.x.size());
    // The curved channel goes in column 0, the straight one in column 1 and the temperature in
    // column 2, as model 600 lays them out.
    std::copy(curved.x.begin(), curved.x.end(), table->Real[2].begin());
    std::copy(curved.y.begin(), curved.y.end(), table->Real[0].begin());
    std::copy(straight.y.begin(), straight.y.end(), table->Real[1].begin());
    table->RowCount = static_cast<std::uint16_t>(n);

    auto groups = std::make_unique<TemperatureGroups>();
    RunAdvice advice;
    AdviseDegrees(*table, layout, FitWeighting::Rows, *groups, advice);
    // 15 temperatures (10..80 in steps of 5); the ten whole degrees 0..9 lie below.
    EXPECT_EQ(advice.groups, 15);
    EXPECT_EQ(advice.coverage.below, 10);
    EXPECT_EQ(advice.channels[0].recommended, 2);
    EXPECT_EQ(advice.channels[1].recommended, 1);
    // The layout has two channels, so the third entry gets no advice.
    EXPECT_EQ(advice.channels[2].recommended, kNoDegree);
    // The advised degree fills each channel that has one, and the entries past the channel count
    // keep 4.
    EXPECT_EQ(AdvisedDegrees(advice, layout.ChannelCount), (FitDegrees{2, 1, 4, 4, 4, 4}));

    // One temperature only: no figures; the advised degree is the one it allows.
    std::fill_n(table->Real[2].begin(), n, 30.0);
    AdviseDegrees(*table, layout, FitWeighting::Even, *groups, advice);
    EXPECT_EQ(advice.weighting, FitWeighting::Even);
    EXPECT_EQ(advice.channels[0].recommended, kNoDegree);
    EXPECT_EQ(AdvisedDegrees(advice, layout.ChannelCount), (FitDegrees{0, 0, 4, 4, 4, 4}));
}

}  // namespace
}  // namespace korvalix
