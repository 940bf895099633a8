#include "analysis/curves.h"

#include <algorithm>
#include <cmath>

namespace korvalix {

namespace {

// Powers go through a signed 32-bit whole number, as the sensor side expects.
double WholePower(double t, int power)
{
    double value = 1.0;
    for (int i = 0; i < power; ++i)
        value *= t;
    return static_cast<std::int32_t>(value);
}

}  // namespace

void CalcTlCurves(const FitCoefficients& coefficients, TlCurves& out)
{
    double t = 0.0;
    for (int i = 0; i < kCurvePoints; ++i, t += 1.0) {
        const double t2 = WholePower(t, 2), t3 = WholePower(t, 3), t4 = WholePower(t, 4);
        for (std::size_t k = 0; k < out.size(); ++k) {
            const Coefficients& a = coefficients[k];
            double point = a[3] * t3 + a[4] * t4;
            point += a[2] * t2;
            point += a[1] * t;
            point += a[0];
            out[k][i] = point;
        }
    }
}

std::uint16_t ClampSetPointTemperature(unsigned value)
{
    return static_cast<std::uint16_t>(std::min(value, unsigned{kMaxSetPointTemperature}));
}

std::uint16_t TruncToLow16(double v)
{
    // Strictly inside (-2^31 - 1, 2^31) truncation lands in the signed 32-bit range.
    if (!std::isfinite(v) || v <= -2147483649.0 || v >= 2147483648.0)
        return 0;
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
}

void CalcSetPointValues(const TlCurves& curves, std::uint16_t setPointTemperature, SetPointValues& out)
{
    const std::uint16_t index = ClampSetPointTemperature(setPointTemperature);
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = TruncToLow16(curves[k][index]);
}

void CalcCfTables(const TlCurves& curves, const SetPointValues& setPoint, int channelCount, CfTables& inOut)
{
    const int channels = std::clamp(channelCount, 0, static_cast<int>(inOut.size()));
    for (int i = 0; i < kCurvePoints; ++i)
        for (int k = 0; k < channels; ++k) {
            // At most 65535 * 1024: fits a signed 32-bit whole number.
            const std::int32_t target = std::int32_t{setPoint[k]} * 1024;
            inOut[k][i] = TruncToLow16(target / curves[k][i]);
        }
}

std::uint16_t ProposedSetPointTemperature(const MeasurementTable& table, const ChannelLayout& layout, bool& proposed)
{
    proposed = table.RowCount >= 3 && table.RowCount <= kTableRows && layout.TempColumn < kTableColumns;
    if (!proposed)
        return 0;
    // A run that ended below 0 °C proposes 0: the low bits of a negative number
    // would propose some 65000 degrees, which the field then clamps to 99.
    const std::int32_t temperature = table.Int[layout.TempColumn][table.RowCount - 2];
    return static_cast<std::uint16_t>(std::max(temperature, 0));
}

}  // namespace korvalix
