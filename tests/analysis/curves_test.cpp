/*
 * Checks the curve calculations on cases small enough to work out by hand. CalcTlCurves evaluates
 * each of six channels' polynomials, coefficients from the constant up to the fourth power, at
 * temperatures 0 to 99. CalcSetPointValues takes each curve's value at a clamped set-point
 * temperature. CalcCfTables turns curve and set point into 16-bit factors; the expected values fit
 * set point × 1024 / curve value, truncated to the low 16 bits, with a quotient that is not finite
 * giving 0. The last test checks ProposedSetPointTemperature on a measurement table.
 */
#include "analysis/curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>

namespace korvalix {
namespace {

// Only channel 0 gets the coefficients; the other five channels stay all zero.
FitCoefficients OneChannel(Coefficients a)
{
    FitCoefficients all{};
    all[0] = a;
    return all;
}

TEST(CurvesTest, WorkedExampleOfOneChannel)
{
    TlCurves tl;
    // Traced: at T = 10 the curve is 1000.5 − 12.5 + 1 = 989, and at T = 25 it is 1000.5 − 31.25 +
    // 6.25 = 975.5. At T = 99 it is 1000.5 − 123.75 + 98.01 = 974.76, which is not exact in
    // double, hence the tolerance.
    CalcTlCurves(OneChannel({1000.5, -1.25, 0.01, 0.0, 0.0}), tl);
    EXPECT_EQ(tl[0][0], 1000.5);
    EXPECT_EQ(tl[0][10], 989.0);
    EXPECT_EQ(tl[0][25], 975.5);
    EXPECT_EQ(tl[0][60], 961.5);
    EXPECT_NEAR(tl[0][99], 974.76, 1e-9);

    SetPointValues setPoint;
    CalcSetPointValues(tl, 25, setPoint);
    // The curve's 975.5 at T = 25, truncated to 975.
    EXPECT_EQ(setPoint[0], 975);

    CfTables cf{};
    CalcCfTables(tl, setPoint, 1, cf);
    // 975 × 1024 / 1000.5 ≈ 997.9, truncated to 997; at T = 25, 998400 / 975.5 ≈ 1023.5 gives
    // 1023.
    EXPECT_EQ(cf[0][0], 997);
    EXPECT_EQ(cf[0][10], 1009);
    EXPECT_EQ(cf[0][25], 1023);
    EXPECT_EQ(cf[0][60], 1038);
    EXPECT_EQ(cf[0][99], 1024);
}

TEST(CurvesTest, ResetCoefficientsGiveFactor1024Everywhere)
{
    FitCoefficients reset{};
    // Only the constant is set, so every curve is flat at 1000 and each factor is 1000 × 1024 /
    // 1000 = 1024.
    for (auto& a : reset)
        a[0] = 1000.0;
    TlCurves tl;
    CalcTlCurves(reset, tl);
    SetPointValues setPoint;
    CalcSetPointValues(tl, 40, setPoint);
    EXPECT_EQ(setPoint, SetPointValues({1000, 1000, 1000, 1000, 1000, 1000}));
    CfTables cf{};
    CalcCfTables(tl, setPoint, 3, cf);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < kCurvePoints; ++i)
            ASSERT_EQ(cf[k][i], 1024) << "channel " << k << " entry " << i;
}

TEST(CurvesTest, AllCoefficientsZeroGiveZeroCurvesAndZeroFactors)
{
    TlCurves tl;
    // A stale value placed beforehand shows that every point is overwritten.
    tl[3][7] = 55.0;
    CalcTlCurves(FitCoefficients{}, tl);
    for (const auto& curve : tl)
        for (double point : curve)
            ASSERT_EQ(point, 0.0);
    SetPointValues setPoint;
    CalcSetPointValues(tl, 25, setPoint);
    CfTables cf;
    // Filled with 777 so that an unwritten entry would show. Here each quotient is 0 × 1024 / 0,
    // which is not a number and gives 0.
    for (auto& table : cf)
        table.fill(777);
    CalcCfTables(tl, setPoint, 6, cf);
    for (const auto& table : cf)
        for (std::uint16_t entry : table)
            ASSERT_EQ(entry, 0);
}

TEST(CurvesTest, EveryChannelAndEveryPowerIsEvaluated)
{
    FitCoefficients a{};
    for (int k = 0; k < 6; ++k)
        a[k] = {1.0 * k, 0.5, 0.25, 0.125, 0.0625};
    TlCurves tl;
    CalcTlCurves(a, tl);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(tl[k][0], k);
        EXPECT_EQ(tl[k][2], k + 1.0 + 1.0 + 1.0 + 1.0);
        // 0.0625 * 99^4 + 0.125 * 99^3 + 0.25 * 99^2 + 0.5 * 99 + k, all exact in double
        EXPECT_EQ(tl[k][99], 6003725.0625 + 121287.375 + 2450.25 + 49.5 + k);
    }
}

TEST(CurvesTest, SmallTermsAreSummedBeforeTheConstant)
{
    // At T = 1, (a2 + a1) + a0 = 1e16 + 2 exactly; adding a0 first would lose
    // both ones to rounding (1e16 + 1 rounds to 1e16).
    TlCurves tl;
    CalcTlCurves(OneChannel({1e16, 1.0, 1.0, 0.0, 0.0}), tl);
    EXPECT_EQ(tl[0][1], 1e16 + 2.0);
}

TEST(CurvesTest, SetPointTemperatureIsClampedTo99)
{
    struct Case {
        unsigned in;
        std::uint16_t out;
    } cases[] = {{0, 0}, {25, 25}, {99, 99}, {100, 99}, {150, 99}, {65535, 99}, {4000000000u, 99}};
    for (const Case& c : cases)
        EXPECT_EQ(ClampSetPointTemperature(c.in), c.out) << c.in;

    TlCurves tl{};
    for (int k = 0; k < 6; ++k) {
        tl[k][99] = 500.0 + k;
        // A different value at 98 would expose a set point read one row off; 150 clamps to 99 and
        // gives 500 + k.
        tl[k][98] = 1.0;
    }
    SetPointValues setPoint;
    CalcSetPointValues(tl, 150, setPoint);
    EXPECT_EQ(setPoint, SetPointValues({500, 501, 502, 503, 504, 505}));
}

TEST(CurvesTest, TruncationKeepsTheLow16Bits)
{
    struct Case {
        double in;
        std::uint16_t out;
    } cases[] = {
        {1000.7, 1000},    {-5.7, 65531},      {70000.2, 4464},    {0.0, 0},
        {-0.9, 0},         {65535.9, 65535},   {65536.0, 0},       {2147483647.9, 65535},
        {2147483648.0, 0}, {-2147483648.9, 0}, {-2147483649.0, 0}, {1e300, 0},
        {NAN, 0},          {INFINITY, 0},      {-INFINITY, 0},
    };
    // The whole part is taken first, then its low 16 bits: −5.7 becomes −5 and then 65531, and
    // 70000.2 becomes 70000 − 65536 = 4464. A whole part outside the 32-bit signed range, NaN and
    // infinities give 0.
    for (const Case& c : cases)
        EXPECT_EQ(TruncToLow16(c.in), c.out) << c.in;
}

TEST(CurvesTest, FactorsWrapAndZeroAsTheSensorExpects)
{
    struct Case {
        double tl;
        std::uint16_t cf;
    } cases[] = {{0.0, 0}, {0.5, 16384}, {-1000.0, 64512}, {1000.0, 1024}, {2000.0, 512}, {-0.0, 0}};
    TlCurves tl{};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        tl[0][i] = cases[i].tl;
    // With set point 1000 on channel 0, TL 0.5 gives 2048000, whose low 16 bits are 16384. TL
    // −1000 gives −1024, which wraps to 64512. TL 0 and −0.0 divide to an infinity and give 0.
    SetPointValues setPoint{1000, 0, 0, 0, 0, 0};
    CfTables cf{};
    CalcCfTables(tl, setPoint, 1, cf);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cf[0][i], cases[i].cf) << "TL " << cases[i].tl;

    // 0 / 0 is not a number either.
    setPoint[0] = 0;
    // With set point 0, TL 0 gives 0 / 0, and again 0.
    CalcCfTables(tl, setPoint, 1, cf);
    EXPECT_EQ(cf[0][0], 0);
}

TEST(CurvesTest, OnlyChannelsBelowTheChannelCountChange)
{
    FitCoefficients a{};
    for (auto& c : a)
        c[0] = 2048.0;
    TlCurves tl;
    CalcTlCurves(a, tl);
    SetPointValues setPoint;
    CalcSetPointValues(tl, 25, setPoint);
    EXPECT_EQ(setPoint, SetPointValues({2048, 2048, 2048, 2048, 2048, 2048}));

    // Tables at or past the count keep their 7: −1 changes none, and 9 changes only the six that
    // exist.
    for (int channels : {0, 2, 6, -1, 9}) {
        SCOPED_TRACE(channels);
        CfTables cf;
        for (auto& table : cf)
            table.fill(7);
        CalcCfTables(tl, setPoint, channels, cf);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(cf[k][50], k < channels ? 1024 : 7) << "channel " << k;
    }
}

TEST(CurvesTest, ProposedSetPointIsTheNextToLastTemperature)
{
    auto table = std::make_unique<MeasurementTable>();
    ChannelLayout layout;
    ApplySensorModel(600, layout);  // temperature in column 2
    table->Int[2][0] = 21;
    table->Int[2][1] = 22;
    table->Int[2][2] = 23;
    // One past 65535, so only its low 16 bits, 24, are expected when five rows are counted.
    table->Int[2][3] = 65536 + 24;
    table->Int[2][4] = -5;  // a run that ended below 0 °C
    table->Int[2][5] = 0;

    struct Case {
        std::uint16_t rows;
        bool proposed;
        std::uint16_t temperature;
    } cases[] = {{0, false, 0}, {2, false, 0}, {3, true, 22}, {4, true, 23}, {5, true, 24}, {6, true, 0}};
    // The proposal is the temperature in the row before the last. With 3 rows it is row 1 (22);
    // with 6 rows it is row 4 (−5), which gives 0. Fewer than 3 rows propose nothing.
    for (const Case& c : cases) {
        table->RowCount = c.rows;
        // Starts opposite to the expected flag, so each case shows that the flag is written.
        bool proposed = !c.proposed;
        EXPECT_EQ(ProposedSetPointTemperature(*table, layout, proposed), c.temperature) << c.rows;
        EXPECT_EQ(proposed, c.proposed) << c.rows;
    }
}

}  // namespace
}  // namespace korvalix
