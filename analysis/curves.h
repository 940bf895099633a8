#pragma once
// TL curves (each channel's polynomial at 0..99 degrees), set-point values and
// CF tables (compensation factors, 1024 = 1.0). Bit-exact arithmetic: the
// sensor receives these numbers. Nothing here allocates.

#include <array>
#include <cstdint>

#include "analysis/fit.h"
#include "analysis/measurement_table.h"
#include "core/cf_tables.h"
#include "core/sensor_models.h"

namespace korvalix {

inline constexpr std::uint16_t kMaxSetPointTemperature = 99;

using TlCurves = std::array<std::array<double, kCurvePoints>, 6>;
using SetPointValues = std::array<std::uint16_t, 6>;

// All six curves, whatever the channel count: point T is
// a3*T^3 + a4*T^4, + a2*T^2, + a1*T, + a0, in that order, the powers taken as
// whole numbers.
void CalcTlCurves(const FitCoefficients& coefficients, TlCurves& out);

// 100 or more -> 99.
std::uint16_t ClampSetPointTemperature(unsigned value);

// Truncated toward zero to a signed 32-bit value, low 16 bits kept; a value
// that is not finite or lies outside the signed 32-bit range gives 0.
std::uint16_t TruncToLow16(double v);

// Each channel's TL value at the set-point temperature (clamped to 99), all six channels.
void CalcSetPointValues(const TlCurves& curves, std::uint16_t setPointTemperature, SetPointValues& out);

// Entry i of channel k = TruncToLow16(S_k * 1024 / TL_k(i)); only channels below
// channelCount change, the others keep their tables.
void CalcCfTables(const TlCurves& curves, const SetPointValues& setPoint, int channelCount, CfTables& inOut);

// The set-point temperature a freshly loaded table suggests: the temperature of
// the next-to-last row (low 16 bits; a negative one gives 0).
// `proposed` is false, and the result 0, when fewer than 3 rows are loaded.
std::uint16_t ProposedSetPointTemperature(const MeasurementTable& table, const ChannelLayout& layout, bool& proposed);

}  // namespace korvalix
