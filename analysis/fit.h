#pragma once
// Least-squares drift polynomials of each channel's signal over the temperature.

#include <array>

#include "analysis/measurement_table.h"
#include "core/sensor_models.h"

namespace korvalix {

inline constexpr int kMaxFitDegree = 4;

using Coefficients = std::array<double, 5>;           // a0..a4, constant first
using FitCoefficients = std::array<Coefficients, 6>;  // channel after channel

// How the rows of a run weigh in the fit. Rows: ordinary least squares, every
// row the same. Even: each temperature the same, whatever its number of rows
// (a row weighs 1 / rows at its temperature value); see TemperatureGroups.
enum class FitWeighting { Rows, Even };

// Least-squares polynomial of `degree` (0..4; clamped when outside) through the
// n points (x[i], y[i]), as power-basis coefficients, constant first; those
// above the degree are 0. All zeros when the fit cannot be computed: fewer
// distinct x values than degree + 1 (n == 0 included), or a value that is not
// finite. Allocates nothing.
Coefficients PolyFit(const double* x, const double* y, int n, int degree);

// Weighted least squares: minimises sum weights[i] (y[i] - p(x[i]))^2, as
// accurately as the plain fit. Null weights give the plain fit bit for bit.
// All zeros as above, and also when a weight is not a finite number above 0.
Coefficients PolyFit(const double* x, const double* y, const double* weights, int n, int degree);

// Zeroes all 30 coefficients, then fits channels 0..ChannelCount-1 (real columns
// TempColumn as x, ChannelColumn[k] as y, RowCount rows) at degrees[k].
void FitChannels(const MeasurementTable& table, const ChannelLayout& layout, const std::array<int, 6>& degrees,
                 FitCoefficients& out);

// The same with a weight per row (RowCount of them; null: every row 1).
void FitChannels(const MeasurementTable& table, const ChannelLayout& layout, const std::array<int, 6>& degrees,
                 const double* weights, FitCoefficients& out);

}  // namespace korvalix
