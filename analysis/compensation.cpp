/*
 * Runs one compensation job's steps. Fit degrees are clamped before FitChannels sees them. The
 * weighted fit passes row weights only under Even weighting. Compensate fills one Compensation in
 * order: the TL curves, then the set point read from them, then the CF tables.
 */
#include "analysis/compensation.h"

#include <algorithm>

namespace korvalix {

namespace {

FitDegrees Clamped(const FitDegrees& degrees)
{
    FitDegrees clamped{};
    // Each channel's degree is clamped on its own, so -1 gives 0 and a degree above kMaxFitDegree
    // gives kMaxFitDegree.
    for (std::size_t k = 0; k < clamped.size(); ++k)
        clamped[k] = std::clamp(degrees[k], 0, kMaxFitDegree);
    return clamped;
}

}  // namespace

void FitAtDegrees(const MeasurementTable& table, const ChannelLayout& layout, const FitDegrees& degrees,
                  FitCoefficients& out)
{
    FitChannels(table, layout, Clamped(degrees), out);
}

void FitAtDegrees(const MeasurementTable& table, const ChannelLayout& layout, const FitDegrees& degrees,
                  FitWeighting weighting, TemperatureGroups& groups, FitCoefficients& out)
{
    // Weights stay null for Rows weighting, for a temperature column beyond the table, or when
    // grouping fails.
    const double* weights = nullptr;
    // A temperature that is not finite fails the grouping; the fit then gives zeros anyway.
    if (weighting == FitWeighting::Even && layout.TempColumn < kTableColumns &&
        GroupByTemperature(table.Real[layout.TempColumn].data(), std::min<int>(table.RowCount, kTableRows), groups))
        weights = RowWeights(groups, weighting);
    FitChannels(table, layout, Clamped(degrees), weights, out);
}

SetPoint SetPointFor(const TlCurves& tl, unsigned requestedTemperature)
{
    SetPoint setPoint;
    // A request of 150 gives 99, which also keeps the curve index in range.
    setPoint.temperature = ClampSetPointTemperature(requestedTemperature);
    CalcSetPointValues(tl, setPoint.temperature, setPoint.values);
    return setPoint;
}

void Compensate(const FitCoefficients& coefficients, unsigned requestedTemperature, int channelCount, Compensation& out)
{
    CalcTlCurves(coefficients, out.tl);
    // This needs out.tl, so it must follow CalcTlCurves.
    out.setPoint = SetPointFor(out.tl, requestedTemperature);
    // CalcCfTables writes only channels below channelCount, so zeroing first keeps an earlier
    // job's tables from staying in the higher channels.
    out.cf = {};
    CalcCfTables(out.tl, out.setPoint.values, channelCount, out.cf);
}

}  // namespace korvalix
