/*
 * Shows on the main panel what CF tables, computed afresh into app().checked from the current TL
 * curves and the panel's set-point temperature, would do to the loaded rows. ShowResidualDrift
 * recomputes the tables, the drift and the compensated signals, then draws the table, the warning,
 * the compensated pages and the range marks. ClearResidualDrift sets the figures to NaN so they
 * show as dashes. Both fill app().drift, whose range ShowSetPointWarning reads.
 */
#include "gui/panels/residual_drift_view.h"

#include "analysis/residual_drift.h"
#include "gui/panels/controls.h"
#include "gui/panels/graph_pages.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"

#include <cmath>

namespace korvalix {

namespace {

QString Figure(double value, int decimals)
{
    // NaN, as ClearResidualDrift sets, shows as an en dash instead of "nan".
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("\u2013");
}

// Two decimals for small percentages, where "after" lives; one above 10 %.
QString Percent(double value)
{
    // For example, 12.345 gives "12.3", -10 gives "-10.0" and 0.456 gives "0.46".
    return Figure(value, std::isfinite(value) && std::abs(value) >= 10.0 ? 1 : 2);
}

void WriteDriftTable()
{
    auto& s = app();
    ui::Panel& main = *s.mainPanel;
    // Rows up to kMaxChannels are all written, so a channel beyond the model's count shows empty
    // cells instead of keeping figures from a model with more channels.
    const int n = std::min<int>(s.layout.ChannelCount, kMaxChannels);
    for (int k = 0; k < kMaxChannels; ++k) {
        const ChannelDrift& d = s.drift.channels[k];
        const bool shown = k < n;
        main.setText(ctl::driftBefore(k), shown ? Percent(d.before) : QString());
        main.setText(ctl::driftAfter(k), shown ? Percent(d.after) : QString());
        main.setText(ctl::rmsResidual(k), shown ? Figure(d.rmsResidual, 2) : QString());
        const int suspect = s.drift.suspect.count[k];
        // Zero suspect entries leave the cell empty rather than showing "0".
        main.setText(ctl::suspectEntries(k), shown && suspect > 0 ? QString::number(suspect) : QString());
    }
    const MeasuredRange& range = s.drift.range;
    main.setText(
        ctl::MEASURED_RANGE,
        range.any ? QStringLiteral("data %1\u2026%2 \u00B0C").arg(range.lowest).arg(range.highest) : QString());
}

}  // namespace

void ShowResidualDrift()
{
    auto& s = app();
    Compensation& checked = s.checked;
    checked.tl = s.tl;
    checked.setPoint = SetPointFor(s.tl, static_cast<unsigned>(s.mainPanel->intValue(ctl::SETPOINT_TEMP)));
    // The CF tables start from empty before they are computed anew.
    checked.cf = {};
    CalcCfTables(checked.tl, checked.setPoint.values, s.layout.ChannelCount, checked.cf);
    // With no rows loaded, null is passed and no compensated signal is written.
    const MeasurementTable* rows = s.table->RowCount > 0 ? s.table.get() : nullptr;
    ComputeResidualDrift(rows, s.layout, s.fit, checked, s.drift);
    // The compensated pages keep views of the rows written next.
    DeletePlotCompGraph();
    if (rows)
        for (int k = 0; k < std::min<int>(s.layout.ChannelCount, kMaxChannels); ++k)
            CompensatedSignal(*rows, s.layout, k, checked.cf[k], (*s.compensated)[k].data());
    WriteDriftTable();
    ShowSetPointWarning();
    PlotCompensated();
    MarkMeasuredRange(s.drift.range);
}

void ClearResidualDrift()
{
    auto& s = app();
    s.drift = {};
    for (auto& c : s.drift.channels)
        c = {NAN, NAN, NAN};
    WriteDriftTable();
    ShowSetPointWarning();
    DeletePlotCompGraph();
    MarkMeasuredRange(s.drift.range);
}

void ShowSetPointWarning()
{
    auto& s = app();
    const MeasuredRange& range = s.drift.range;
    const int temperature = s.mainPanel->intValue(ctl::SETPOINT_TEMP);
    // For example, with data from 20 to 80 °C, a set point of 85 shows the warning; with no
    // measured range it is blank.
    const bool outside = range.any && !range.contains(temperature);
    s.mainPanel->setText(ctl::SETPOINT_WARNING, outside ? QStringLiteral("set point outside the data") : QString());
}

}  // namespace korvalix
