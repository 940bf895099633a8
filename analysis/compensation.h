#pragma once
// One compensation job from start to end, as the main panel runs it: the fit
// of every channel at its degree, then from the coefficients the TL curves,
// the set point and the CF tables. The GUI and the command-line tool both go
// through these functions, so they compute the same bits.

#include <array>
#include <cstdint>

#include "analysis/curves.h"
#include "analysis/fit.h"
#include "analysis/measurement_table.h"
#include "analysis/temperature_groups.h"
#include "core/sensor_models.h"

namespace korvalix {

using FitDegrees = std::array<int, kMaxChannels>;
inline constexpr FitDegrees kDefaultFitDegrees{4, 4, 4, 4, 4, 4};

// Every channel of the layout fitted at its degree; a degree outside 0..4 is
// clamped, as the degree fields allow no other. The other channels are 0.
void FitAtDegrees(const MeasurementTable& table, const ChannelLayout& layout, const FitDegrees& degrees,
                  FitCoefficients& out);

// The same with a weighting of the rows. Rows gives the fit above bit for bit;
// Even groups the run's temperatures into `groups` (scratch) for the weights.
void FitAtDegrees(const MeasurementTable& table, const ChannelLayout& layout, const FitDegrees& degrees,
                  FitWeighting weighting, TemperatureGroups& groups, FitCoefficients& out);

struct SetPoint {
    std::uint16_t temperature = 0;  // the requested temperature, clamped to 99
    SetPointValues values{};        // each channel's TL value there
};

// The set point of a requested temperature on the given TL curves.
SetPoint SetPointFor(const TlCurves& tl, unsigned requestedTemperature);

struct Compensation {
    TlCurves tl{};
    SetPoint setPoint;
    CfTables cf{};  // channels at and above the channel count stay 0
};

// From the coefficients to the CF tables of the first channelCount channels:
// TL curves, set point, tables.
void Compensate(const FitCoefficients& coefficients, unsigned requestedTemperature, int channelCount,
                Compensation& out);

}  // namespace korvalix
