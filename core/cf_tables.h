#pragma once
// The compensation-factor (CF) tables: per channel one factor for each whole
// degree 0..99, 1024 standing for 1.0. The analysis computes them and the link
// uploads them, so both share this one type.

#include "core/sensor_models.h"

#include <array>
#include <cstdint>

namespace korvalix {

inline constexpr int kCurvePoints = 100;  // degrees 0..99

using CfTables = std::array<std::array<std::uint16_t, kCurvePoints>, kMaxChannels>;

}  // namespace korvalix
