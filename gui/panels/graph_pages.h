#pragma once
// The 28 page graphs: what each page shows and how every plot looks.

#include "analysis/residual_drift.h"
#include "gui/platform/ui.h"

#include <array>

namespace korvalix {

inline constexpr std::array<ui::Rgb, 6> ChannelColours{0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0x606060, 0x909090};
inline constexpr ui::Rgb OverlayColour = 0xFF6600;

// Plots the job's rows in use (nothing without).
void PlotDataFile();
// Clear one group each: all plots deleted, x axes back to 0..100.
void DeletePlotDataGraph();
void DeletePlotTLGraph();
void DeletePlotCFGraph();
void DeletePlotCompGraph();

// Drawing of the job's results, by the plot scheme.
void PlotTlCurves();    // TL pages: all six channel pages, the layout's channels on page 6
void PlotCfTables();    // CF pages: likewise
void PlotFitOverlay();  // fitted curves over the measured data
// Compensated pages: per channel of the layout the measured signal (faint),
// the set-point value (reference line) and the compensated signal, from
// app().compensated and the job's set-point values.
void PlotCompensated();
// Shades the data, TL, CF and compensated pages outside the measured range
// (none without rows); the compensated pages also beyond the uploaded table.
void MarkMeasuredRange(const MeasuredRange& range);

// The job's set-point temperature marked on the TL and CF pages.
void MarkSetPoint();

// Pages [firstChannelPage, firstChannelPage + channelPages) of a tab control
// on the main panel show channels 0, 1, ...: those the selected model does not
// have are greyed (they keep their index). An active page that goes grey
// gives way to the page after the range (the group's all-channels page).
void DimMissingChannelPages(const QString& tabControl, int firstChannelPage, int channelPages);
// Every page group of the main panel, for the selected model.
void DimMissingChannelPagesOfAllGroups();

}  // namespace korvalix
