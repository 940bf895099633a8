/*
 * Works out, from the rows of a MeasurementTable, the measured temperature range, the compensated
 * signal row by row and each channel's drift before and after its CF table. Every routine reads
 * the rows through LoadedRows, and a row's whole-degree temperature indexes a factor only when it
 * lies in 0..kUploadedEntries-1. ComputeResidualDrift fills the suspect entries first, so they
 * exist even without a table. It then sums each channel's signal by degree and hands the same sums
 * to PeakToPeakPercent twice, once unscaled and once scaled by the CF table.
 */
#include "analysis/residual_drift.h"

#include "analysis/fit_residuals.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvalix {

namespace {

constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

bool InsideTable(std::int32_t t)
{
    return t >= 0 && t < kUploadedEntries;
}

int LoadedRows(const MeasurementTable& table, const ChannelLayout& layout)
{
    // A layout whose temperature column lies past the table's columns yields no rows, so every
    // caller sees an empty table.
    if (layout.TempColumn >= kTableColumns)
        return 0;
    // RowCount is 16 bits and can exceed kTableRows; the bound keeps every read inside the column
    // arrays.
    return std::min<int>(table.RowCount, kTableRows);
}

// Peak-to-peak of the per-degree means, each mean scaled by factor[d] / 1024
// (1024 everywhere for the signal before compensation), in percent of s.
double PeakToPeakPercent(const std::array<double, kUploadedEntries>& sum,
                         const std::array<int, kUploadedEntries>& count, const std::uint16_t* factor, double s)
{
    double low = 0.0, high = 0.0;
    bool any = false;
    for (int d = 0; d < kUploadedEntries; ++d) {
        if (count[d] == 0)
            continue;
        // Each degree's mean is scaled before it is compared: a sum of 2048 over 2 rows with
        // factor 1536 gives 1024 * 1.5 = 1536.
        const double mean = sum[d] / count[d] * (factor ? factor[d] / 1024.0 : 1.0);
        low = any ? std::min(low, mean) : mean;
        high = any ? std::max(high, mean) : mean;
        any = true;
    }
    // Without any counted degree, or with a set-point value of 0, there is no percentage; this
    // also avoids dividing by zero.
    if (!any || s == 0.0)
        return kNoNumber;
    // Means from 900 to 1100 with s = 1000 give 20 %.
    return (high - low) / s * 100.0;
}

}  // namespace

MeasuredRange MeasuredRangeOf(const MeasurementTable& table, const ChannelLayout& layout)
{
    MeasuredRange range;
    const int rows = LoadedRows(table, layout);
    if (rows == 0)
        return range;
    const std::int32_t* t = table.Int[layout.TempColumn].data();
    // rows is above 0 here, so both iterators point at real rows.
    const auto [low, high] = std::minmax_element(t, t + rows);
    range.any = true;
    range.lowest = *low;
    range.highest = *high;
    range.rowsOutsideTable =
        static_cast<int>(std::count_if(t, t + rows, [](std::int32_t v) { return !InsideTable(v); }));
    return range;
}

void CompensatedSignal(const MeasurementTable& table, const ChannelLayout& layout, int channel,
                       const std::array<std::uint16_t, kCurvePoints>& cf, double* out)
{
    const int rows = LoadedRows(table, layout);
    // An unusable channel still writes one value per loaded row, so out must hold LoadedRows
    // entries in every case.
    if (channel < 0 || channel >= kMaxChannels || layout.ChannelColumn[channel] >= kTableColumns) {
        std::fill(out, out + rows, kNoNumber);
        return;
    }
    const std::int32_t* t = table.Int[layout.TempColumn].data();
    const double* y = table.Real[layout.ChannelColumn[channel]].data();
    for (int i = 0; i < rows; ++i)
        out[i] = InsideTable(t[i]) ? y[i] * cf[static_cast<std::size_t>(t[i])] / 1024.0 : kNoNumber;
}

void ComputeResidualDrift(const MeasurementTable* table, const ChannelLayout& layout, const FitCoefficients& fit,
                          const Compensation& compensation, ResidualDrift& out)
{
    // Reset so that nothing from an earlier job survives into the new figures.
    out = {};
    const int channels = std::clamp<int>(layout.ChannelCount, 0, kMaxChannels);
    FindSuspectEntries(compensation.tl, compensation.setPoint.values, channels, kUploadedEntries, out.suspect);
    // Every channel starts as not a number, so channels past the count, or with no column, keep
    // that value.
    for (auto& c : out.channels)
        c = {kNoNumber, kNoNumber, kNoNumber};
    if (!table)
        return;
    out.range = MeasuredRangeOf(*table, layout);
    if (!out.range.any)
        return;

    std::array<FitResidual, kMaxChannels> residuals{};
    FitResiduals(*table, layout, fit, residuals);
    const int rows = LoadedRows(*table, layout);
    const std::int32_t* t = table->Int[layout.TempColumn].data();
    for (int k = 0; k < channels; ++k) {
        if (layout.ChannelColumn[k] >= kTableColumns)
            continue;
        const double* y = table->Real[layout.ChannelColumn[k]].data();
        std::array<double, kUploadedEntries> sum{};
        std::array<int, kUploadedEntries> count{};
        for (int i = 0; i < rows; ++i)
            if (InsideTable(t[i])) {
                sum[static_cast<std::size_t>(t[i])] += y[i];
                ++count[static_cast<std::size_t>(t[i])];
            }
        // The 16-bit set-point value is the base of both percentages.
        const double s = compensation.setPoint.values[k];
        ChannelDrift& drift = out.channels[k];
        drift.before = PeakToPeakPercent(sum, count, nullptr, s);
        drift.after = PeakToPeakPercent(sum, count, compensation.cf[k].data(), s);
        drift.rmsResidual = residuals[k].rms;
    }
}

}  // namespace korvalix
