#include "analysis/table_check.h"

#include <algorithm>
#include <cmath>

namespace korvalix {

UnusableTable FindUnusableTable(const TlCurves& curves, std::uint16_t setPointTemperature, int channelCount,
                                int valueCount)
{
    const int channels = std::clamp(channelCount, 0, static_cast<int>(curves.size()));
    const int values = std::clamp(valueCount, 0, kCurvePoints);
    const std::uint16_t setPoint = ClampSetPointTemperature(setPointTemperature);
    for (int k = 0; k < channels; ++k) {
        const double s = curves[k][setPoint];
        if (!std::isfinite(s))
            return {k, "the set-point value (TL at " + std::to_string(setPoint) + " \u00B0C) is not a finite number"};
        if (s <= -2147483649.0 || s >= 2147483648.0)
            return {k,
                    "the set-point value (TL at " + std::to_string(setPoint) + " \u00B0C) is too large for the sensor"};
        for (int i = 0; i < values; ++i)
            if (!std::isfinite(curves[k][i]))
                return {k, "the TL value at " + std::to_string(i) + " \u00B0C is not a finite number"};
    }
    return {};
}

}  // namespace korvalix
