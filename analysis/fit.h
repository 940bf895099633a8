#pragma once
// Least-squares drift polynomials of each channel's signal over the temperature.

#include <array>

#include "analysis/measurement_table.h"
#include "core/sensor_models.h"

namespace korvalix {

inline constexpr int kMaxFitDegree = 4;

using Coefficients = std::array<double, 5>;           // a0..a4, constant first
using FitCoefficients = std::array<Coefficients, 6>;  // channel after channel

// Least-squares polynomial of `degree` (0..4; clamped when outside) through the
// n points (x[i], y[i]), as power-basis coefficients, constant first; those
// above the degree are 0. All zeros when the fit cannot be computed: fewer
// distinct x values than degree + 1 (n == 0 included), or a value that is not
// finite. Allocates nothing.
Coefficients PolyFit(const double* x, const double* y, int n, int degree);

// Zeroes all 30 coefficients, then fits channels 0..ChannelCount-1 (real columns
// TempColumn as x, ChannelColumn[k] as y, RowCount rows) at degrees[k].
void FitChannels(const MeasurementTable& table, const ChannelLayout& layout, const std::array<int, 6>& degrees,
                 FitCoefficients& out);

}  // namespace korvalix
