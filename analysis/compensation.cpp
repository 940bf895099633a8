#include "analysis/compensation.h"

#include <algorithm>

namespace korvalix {

void FitAtDegrees(const MeasurementTable& table, const ChannelLayout& layout, const FitDegrees& degrees,
                  FitCoefficients& out)
{
    FitDegrees clamped{};
    for (std::size_t k = 0; k < clamped.size(); ++k)
        clamped[k] = std::clamp(degrees[k], 0, kMaxFitDegree);
    FitChannels(table, layout, clamped, out);
}

SetPoint SetPointFor(const TlCurves& tl, unsigned requestedTemperature)
{
    SetPoint setPoint;
    setPoint.temperature = ClampSetPointTemperature(requestedTemperature);
    CalcSetPointValues(tl, setPoint.temperature, setPoint.values);
    return setPoint;
}

void Compensate(const FitCoefficients& coefficients, unsigned requestedTemperature, int channelCount, Compensation& out)
{
    CalcTlCurves(coefficients, out.tl);
    out.setPoint = SetPointFor(out.tl, requestedTemperature);
    out.cf = {};
    CalcCfTables(out.tl, out.setPoint.values, channelCount, out.cf);
}

}  // namespace korvalix
