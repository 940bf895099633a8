#pragma once
// What a compensation does to the measured data, worked out the way the sensor
// applies its tables: the compensated signal at a row is
// signal * CF[T] / 1024, T the row's whole-degree temperature. The sensor holds
// the factors for 0..79 degrees only; a row below 0 or at 80 degrees and above
// lies outside the uploaded table and has no compensated signal.
//
// Drift is the peak-to-peak of the per-degree mean signal in percent of the
// channel's set-point value, before and after the compensation, taken over the
// measured degrees inside the uploaded table (both over the same degrees, so
// that the two figures compare). Nothing here allocates.

#include <array>
#include <cstdint>

#include "analysis/compensation.h"
#include "analysis/measurement_table.h"
#include "analysis/table_check.h"
#include "core/sensor_models.h"

namespace korvalix {

// Degrees 0..kUploadedEntries-1 are what the sensor receives (CfSendCount of every model).
inline constexpr int kUploadedEntries = 80;

struct MeasuredRange {
    bool any = false;          // false without rows
    std::int32_t lowest = 0;   // lowest row temperature, whole degrees
    std::int32_t highest = 0;  // highest row temperature
    int rowsOutsideTable = 0;  // rows below 0 or at kUploadedEntries degrees and above
    bool contains(std::int32_t t) const { return any && t >= lowest && t <= highest; }
};

struct ChannelDrift {
    // Percent of the set-point value; not a number where it cannot be told
    // (no rows inside the uploaded table, or a set-point value of 0).
    double before = 0.0;
    double after = 0.0;
    double rmsResidual = 0.0;  // of the fit, in signal units; not a number without rows
};

struct ResidualDrift {
    MeasuredRange range;
    std::array<ChannelDrift, kMaxChannels> channels{};  // channels 0..ChannelCount-1
    SuspectEntries suspect;                             // among the uploaded entries
};

// Lowest and highest row temperature (column TempColumn) of the loaded rows.
MeasuredRange MeasuredRangeOf(const MeasurementTable& table, const ChannelLayout& layout);

// The compensated signal of `channel` at every loaded row into out[0..RowCount-1];
// not a number for a row outside the uploaded table.
void CompensatedSignal(const MeasurementTable& table, const ChannelLayout& layout, int channel,
                       const std::array<std::uint16_t, kCurvePoints>& cf, double* out);

// Drift before and after, the RMS residual of `fit`, the measured range and the
// suspect entries of the channels of the layout. `table` may be null (an
// equation file without data): then only the suspect entries are filled and
// every figure that needs rows is not a number.
void ComputeResidualDrift(const MeasurementTable* table, const ChannelLayout& layout, const FitCoefficients& fit,
                          const Compensation& compensation, ResidualDrift& out);

}  // namespace korvalix
