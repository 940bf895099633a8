#pragma once
// How closely each channel's drift polynomial follows its measured rows.

#include <array>

#include "analysis/fit.h"
#include "analysis/measurement_table.h"
#include "core/sensor_models.h"

namespace korvalix {

struct FitResidual {
    double rms = 0.0;  // root mean square of signal - polynomial over the rows
    double max = 0.0;  // largest absolute difference
};

// Residuals of channels 0..ChannelCount-1 (RowCount rows, real columns); the
// other entries and every entry of a table without rows are 0.
void FitResiduals(const MeasurementTable& table, const ChannelLayout& layout, const FitCoefficients& coefficients,
                  std::array<FitResidual, kMaxChannels>& out);

}  // namespace korvalix
