// Residual drift and suspect CF entries on constructed data whose answer is known.

#include "analysis/residual_drift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace korvalix {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// One channel in column 0, the temperature in column 1.
ChannelLayout OneChannelLayout()
{
    // A single-channel layout: every entry of ChannelColumn points at column 0, so channel 0 reads
    // its signal there, while the temperature sits in column 1, matching what AddRow writes.
    ChannelLayout layout;
    layout.ChannelCount = 1;
    layout.TempColumn = 1;
    layout.ChannelColumn = {0, 0, 0, 0, 0, 0};
    return layout;
}

void AddRow(MeasurementTable& table, std::int32_t t, double signal)
{
    // Appends one row at the current RowCount and stores each value twice, as an integer and as a
    // real; the integer signal is truncated toward zero, so the Real columns keep the exact
    // twentieths of Drift.
    const int row = table.RowCount++;
    table.Int[1][row] = t;
    table.Real[1][row] = t;
    table.Int[0][row] = static_cast<std::int32_t>(signal);
    table.Real[0][row] = signal;
}

// Drift that is exactly a quadratic: 2000 + 6 T - 0.05 T^2, every value a
// whole number of twentieths, three rows per degree from 10 to 70 °C.
double Drift(int t)
{
    // Worked values: Drift(25) = 2000 + 150 - 31.25 = 2118.75, Drift(10) = 2055, Drift(60) = 2180
    // (the vertex), Drift(70) = 2175.
    return 2000.0 + 6.0 * t - 0.05 * t * t;
}

// Holds everything one computation needs; Run must go fit, then Compensate from that fit, then
// ComputeResidualDrift from both, since each step reads the previous one's output.
struct Job {
    std::unique_ptr<MeasurementTable> table = std::make_unique<MeasurementTable>();
    ChannelLayout layout = OneChannelLayout();
    FitCoefficients fit{};
    Compensation compensation;
    ResidualDrift drift;

    void Run(unsigned setPoint)
    {
        FitAtDegrees(*table, layout, kDefaultFitDegrees, fit);
        Compensate(fit, setPoint, layout.ChannelCount, compensation);
        ComputeResidualDrift(table.get(), layout, fit, compensation, drift);
    }
};

TEST(ResidualDriftTest, AnExactPolynomialDriftCompensatesToTheSetPointValue)
{
    Job job;
    // Rows are appended from zero, so RowCount ends as the number of AddRow calls.
    job.table->RowCount = 0;
    for (int t = 10; t <= 70; ++t)
        for (int r = 0; r < 3; ++r)
            AddRow(*job.table, t, Drift(t));
    job.Run(25);

    const double s = job.compensation.setPoint.values[0];
    EXPECT_EQ(s, 2118.0);  // 2118.75 truncated
    // Before: the quadratic peaks at 60 °C (2180) and is lowest at 10 °C (2055).
    EXPECT_NEAR(job.drift.channels[0].before, (2180.0 - 2055.0) / 2118.0 * 100.0, 1e-9);
    // After: every factor is truncated to whole 1/1024ths, so each row lands
    // within one such step below the set-point value, never above it.
    EXPECT_LT(job.drift.channels[0].after, 100.0 / 1024.0);
    EXPECT_NEAR(job.drift.channels[0].rmsResidual, 0.0, 1e-9);

    // Recomputes every row through the channel's CF table so each one can be checked against the
    // set-point value.
    std::vector<double> compensated(job.table->RowCount);
    CompensatedSignal(*job.table, job.layout, 0, job.compensation.cf[0], compensated.data());
    for (int i = 0; i < job.table->RowCount; ++i) {
        SCOPED_TRACE(job.table->Int[1][i]);
        EXPECT_LE(compensated[i], s + 1e-9);
        // Truncating a factor loses less than 1/1024 of it, so a row can fall at most signal/1024
        // counts below s.
        EXPECT_GT(compensated[i], s - job.table->Real[0][i] / 1024.0 - 1e-9);
    }
    EXPECT_EQ(job.drift.suspect.total, 0);
}

TEST(ResidualDriftTest, RowsOutsideTheUploadedTableAreMarkedAndLeftOutOfTheDrift)
{
    Job job;
    job.table->RowCount = 0;
    for (int t = 10; t <= 70; ++t)
        AddRow(*job.table, t, Drift(t));
    // Three rows at -3, 80 and 95 °C with a wildly off signal; they lie outside the uploaded
    // table's temperatures, so they widen the range and are counted in rowsOutsideTable, but are
    // kept out of the drift.
    AddRow(*job.table, -3, 9000.0);
    AddRow(*job.table, 80, 9000.0);
    AddRow(*job.table, 95, 9000.0);
    job.Run(25);

    EXPECT_TRUE(job.drift.range.any);
    EXPECT_EQ(job.drift.range.lowest, -3);
    EXPECT_EQ(job.drift.range.highest, 95);
    EXPECT_EQ(job.drift.range.rowsOutsideTable, 3);
    EXPECT_TRUE(job.drift.range.contains(-3));
    EXPECT_FALSE(job.drift.range.contains(96));
    // The 9000s would make the drift before several hundred percent.
    const double s = job.compensation.setPoint.values[0];
    // Only the in-table rows count: 2180 at 60 °C minus 2055 at 10 °C, relative to the set-point
    // value.
    EXPECT_NEAR(job.drift.channels[0].before, (Drift(60) - Drift(10)) / s * 100.0, 1e-9);

    std::vector<double> compensated(job.table->RowCount);
    CompensatedSignal(*job.table, job.layout, 0, job.compensation.cf[0], compensated.data());
    const int rows = job.table->RowCount;
    // Rows outside the table have no CF entry, so their compensated value is NaN rather than a
    // number.
    EXPECT_TRUE(std::isnan(compensated[rows - 3]));
    EXPECT_TRUE(std::isnan(compensated[rows - 2]));
    EXPECT_TRUE(std::isnan(compensated[rows - 1]));
    EXPECT_FALSE(std::isnan(compensated[0]));
}

TEST(ResidualDriftTest, WithoutRowsOnlyTheSuspectEntriesAreKnown)
{
    FitCoefficients fit{};
    fit[0] = {-199.0, 10.0, 0, 0, 0};  // crosses zero between 19 and 20 °C
    Compensation compensation;
    Compensate(fit, 50, 1, compensation);
    ResidualDrift drift;
    // With no table there are no rows, so before, after and the RMS residual are NaN; the suspect
    // entries still come from the TL curves alone.
    ComputeResidualDrift(nullptr, OneChannelLayout(), fit, compensation, drift);
    EXPECT_FALSE(drift.range.any);
    EXPECT_TRUE(std::isnan(drift.channels[0].before));
    EXPECT_TRUE(std::isnan(drift.channels[0].after));
    EXPECT_TRUE(std::isnan(drift.channels[0].rmsResidual));
    // Entries 0..19 have a negative TL and entry 20 has TL 1, whose quotient 301 * 1024 does not
    // fit 16 bits: 20 + 1 = 21.
    EXPECT_EQ(drift.suspect.count[0], 21);
}

// One TL value against one set-point value; every other entry is ordinary.
TEST(SuspectEntriesTest, EachCauseFromTheQuotientTheTableIsBuiltFrom)
{
    // Each case puts one TL value at channel 1, entry 7, against channel 1's set-point value; for
    // example TL 0.5 gives 1000 * 1024 / 0.5 = 2048000, which wraps.
    const struct {
        const char* name;
        double tl;
        std::uint16_t setPoint;
        SuspectCause cause;
    } cases[]{
        {"ordinary", 1000.0, 1000, SuspectCause::None},
        {"factor just inside 16 bits", 1000.0 * 1024 / 65535.5, 1000, SuspectCause::None},
        {"TL 0: quotient infinite, sent as 0", 0.0, 1000, SuspectCause::NotFinite},
        {"TL 0 and set-point value 0", 0.0, 0, SuspectCause::NotFinite},
        {"TL so small the quotient overflows", 1e-310, 1000, SuspectCause::NotFinite},
        {"TL below zero: negative factor wraps", -1000.0, 1000, SuspectCause::Negative},
        {"TL 0.5: 2048000 keeps its low 16 bits", 0.5, 1000, SuspectCause::Wrapped},
        {"beyond 32 bits: sent as 0", 1e-6, 1000, SuspectCause::Wrapped},
        {"TL below zero, quotient truncates to 0", -2e6, 1000, SuspectCause::TlNotAboveZero},
        {"TL below zero, set-point value 0", -5.0, 0, SuspectCause::TlNotAboveZero},
        {"TL infinite: factor 0", kInf, 1000, SuspectCause::NotFinite},
        {"TL not a number", std::numeric_limits<double>::quiet_NaN(), 1000, SuspectCause::NotFinite},
        {"set-point value 0: factor 0", 1000.0, 0, SuspectCause::ZeroFactor},
        {"TL over 1024 times the set-point value", 1024001.0, 1000, SuspectCause::ZeroFactor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TlCurves tl{};
        for (auto& curve : tl)
            curve.fill(1000.0);
        tl[1][7] = c.tl;
        SetPointValues setPoint{1000, c.setPoint, 1000, 1000, 1000, 1000};
        SuspectEntries found;
        // Checks 3 channels and 80 entries per channel, so channel 1, entry 7 is inside the
        // checked range.
        FindSuspectEntries(tl, setPoint, 3, 80, found);
        EXPECT_EQ(found.cause[1][7], c.cause);
        // A set-point value of 0 makes every factor of the channel 0.
        const int expected = c.setPoint == 0 ? 80 : c.cause == SuspectCause::None ? 0 : 1;
        EXPECT_EQ(found.count[1], expected);
        EXPECT_EQ(found.total, expected);
    }
}

TEST(SuspectEntriesTest, OnlyTheUploadedEntriesOfTheLayoutsChannels)
{
    TlCurves tl{};
    for (auto& curve : tl)
        curve.fill(1000.0);
    // With 2 channels and 80 entries neither planted value is checked; with 3 channels and 100
    // entries both are, giving 2.
    tl[0][85] = -kInf;  // past the 80 entries sent
    tl[2][3] = 0.0;     // beyond a two-channel layout
    SuspectEntries found;
    FindSuspectEntries(tl, {1000, 1000, 1000, 1000, 1000, 1000}, 2, 80, found);
    EXPECT_EQ(found.total, 0);
    FindSuspectEntries(tl, {1000, 1000, 1000, 1000, 1000, 1000}, 3, 100, found);
    EXPECT_EQ(found.total, 2);
}

TEST(SuspectEntriesTest, ATlCurveCrossingZeroIsDescribedByChannelDegreesAndCause)
{
    FitCoefficients fit{};
    fit[0] = {1000.0, 0, 0, 0, 0};
    fit[1] = {-199.0, 10.0, 0, 0, 0};  // -9 at 19 °C, 1 at 20 °C, 301 at the set point
    Compensation compensation;
    Compensate(fit, 50, 2, compensation);
    SuspectEntries found;
    // Checks the curves and set-point values that Compensate produced, the same ones its CF tables
    // were built from.
    FindSuspectEntries(compensation.tl, compensation.setPoint.values, 2, 80, found);
    EXPECT_EQ(found.count[0], 0);
    EXPECT_EQ(found.count[1], 21);
    EXPECT_EQ(found.cause[1][0], SuspectCause::Negative);
    EXPECT_EQ(found.cause[1][19], SuspectCause::Negative);
    EXPECT_EQ(found.cause[1][20], SuspectCause::Wrapped);
    EXPECT_EQ(found.cause[1][21], SuspectCause::None);
    // What the sensor would have received: wrapped factors, no error anywhere.
    EXPECT_EQ(compensation.cf[1][20], static_cast<std::uint16_t>(301 * 1024));

    // Consecutive entries with the same cause share one line; the limit caps the lines and the
    // rest become an "and N more" line, and an empty set yields an empty string.
    EXPECT_EQ(DescribeSuspectEntries(found, 5),
              "CH1 at 0..19 \u00B0C: quotient negative (does not fit 16 bits)\n"
              "CH1 at 20 \u00B0C: quotient above 65535 (does not fit 16 bits)");
    EXPECT_EQ(DescribeSuspectEntries(found, 1),
              "CH1 at 0..19 \u00B0C: quotient negative (does not fit 16 bits)\nand 1 more");
    EXPECT_EQ(DescribeSuspectEntries(SuspectEntries{}, 5), "");
}

}  // namespace
}  // namespace korvalix
