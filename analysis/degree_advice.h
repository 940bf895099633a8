#pragma once
// Which fit degree the data support, and where a fitted curve leaves them.
//
// Rows with the same temperature value form a group. For each degree d (0..4):
// - Cross-validation RMS: each group in turn is left out, degree d is fitted
//   (least squares, with the run's weighting) to the rows of the other groups
//   and predicts the rows left out; the figure is the root of the mean squared
//   prediction error over all rows. It cannot be told (NaN) when the other rows
//   of some group hold fewer than d + 1 distinct temperatures.
// - The recommended degree is the lowest d whose figure is at most 1.05 x the
//   channel's lowest figure.
// - Swing (d >= 2): the degree-d fit of all rows differs, at some whole degree
//   0..79 outside the measured range [lowest, highest temperature], from the
//   straight-line fit of all rows by more than
//   s = max(vmax - vmin, 0.01 x |mean|), taken over the degree-d fit's values
//   at the whole degrees inside the measured range.
// - Coverage: the whole degrees of 0..79 outside the measured range.
//
// Leaving a group out takes that group's share off the normal equations of the
// whole run (a rank-one downdate per group, in long double on scaled
// temperatures): no fit from scratch per group. The figures agree with exact
// least squares to about 1e-15. Nothing here allocates; the scratch space
// (TemperatureGroups) is allocated once by the caller.

#include <array>
#include <cstdint>

#include "analysis/compensation.h"
#include "analysis/measurement_table.h"
#include "analysis/temperature_groups.h"
#include "core/sensor_models.h"

namespace korvalix {

inline constexpr int kNoDegree = -1;
// A CV RMS below this part of the channel's own RMS spread is rounding noise
// and given as 0 (an exact polynomial run: every degree from its own up fits
// it exactly).
inline constexpr double kCvRoundingFloor = 1e-12;
// The swing test visits whole degrees within +-kWholeDegreeLimit only: no
// sensor reports temperatures beyond, and a damaged file's do not run a long loop.
inline constexpr double kWholeDegreeLimit = 10000.0;

struct DegreeAdvice {
    std::array<double, kFitDegreeCount> cvRms;  // NaN: cannot be told
    int recommended = kNoDegree;                // kNoDegree when every figure is NaN
    std::array<bool, kFitDegreeCount> swings{};
    std::array<bool, kFitDegreeCount> swingsBelow{}, swingsAbove{};  // where: below lowest, above highest

    DegreeAdvice();
};

struct Coverage {
    bool any = false;                    // false without rows (or with a temperature that is not finite)
    double lowest = 0.0, highest = 0.0;  // the measured range
    int below = 0, above = 0;            // whole degrees of 0..79 below lowest, above highest
    int outside() const { return below + above; }
};

struct RunAdvice {
    FitWeighting weighting = FitWeighting::Rows;
    int groups = 0;  // distinct temperatures
    Coverage coverage;
    std::array<DegreeAdvice, kMaxChannels> channels;  // 0..ChannelCount-1; the others as default
};

// Coverage of a grouped run.
Coverage CoverageOf(const TemperatureGroups& groups);

// The advice for series[0..count-1] (signals), each with a value per row of a run
// grouped by GroupByTemperature, into out[0..count-1]. Uses the scratch of `groups`.
void AdviseSignals(TemperatureGroups& groups, const double* const* series, int count, FitWeighting weighting,
                   DegreeAdvice* out);

// Groups the run's temperatures (column TempColumn, RowCount rows) and advises
// every channel of the layout.
void AdviseDegrees(const MeasurementTable& table, const ChannelLayout& layout, FitWeighting weighting,
                   TemperatureGroups& groups, RunAdvice& out);

// Each channel at its recommended degree; a channel without advice (one
// temperature only) at the highest degree its temperatures allow.
FitDegrees AdvisedDegrees(const RunAdvice& advice, int channels);

}  // namespace korvalix
