#pragma once
// The 28 page graphs: what each page shows and how every plot looks. Each
// function draws on the window's pages from the job it is given.

#include "analysis/residual_drift.h"
#include "gui/panels/main_window.h"
#include "gui/panels/workbench.h"
#include "gui/platform/ui.h"

#include <array>

namespace korvalix {

inline constexpr std::array<ui::Rgb, 6> ChannelColours{0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0x606060, 0x909090};
inline constexpr ui::Rgb OverlayColour = 0xFF6600;

// Plots the job's rows in use (nothing without).
void PlotDataFile(const MainWindow& window, const Workbench& bench);
// Clear one group each: all plots deleted, x axes back to 0..100.
void DeletePlotDataGraph(const MainWindow& window);
void DeletePlotTLGraph(const MainWindow& window);
void DeletePlotCFGraph(const MainWindow& window);
void DeletePlotCompGraph(const MainWindow& window);

// Drawing of the job's results, by the plot scheme.
void PlotTlCurves(const MainWindow& window,
                  const Job& job);  // TL pages: all six channel pages, the layout's channels on page 6
void PlotCfTables(const MainWindow& window, const Job& job);    // CF pages: likewise
void PlotFitOverlay(const MainWindow& window, const Job& job);  // fitted curves over the measured data
// Compensated pages: per channel of the layout the measured signal (faint),
// the set-point value (reference line) and the compensated signal, from the
// workbench's compensated rows and the job's set-point values.
void PlotCompensated(const MainWindow& window, const Workbench& bench);
// Shades the data, TL, CF and compensated pages outside the measured range
// (none without rows); the compensated pages also beyond the uploaded table.
void MarkMeasuredRange(const MainWindow& window, const MeasuredRange& range);

// The job's set-point temperature marked on the TL and CF pages.
void MarkSetPoint(const MainWindow& window, const Job& job);

// Pages [firstChannelPage, firstChannelPage + channelPages) of a tab control
// on the main panel show channels 0, 1, ...: those the selected model does not
// have are greyed (they keep their index). An active page that goes grey
// gives way to the page after the range (the group's all-channels page).
void DimMissingChannelPages(ui::Panel& main, const Job& job, const QString& tabControl, int firstChannelPage,
                            int channelPages);
// Every page group of the main panel, for the job's model.
void DimMissingChannelPagesOfAllGroups(const MainWindow& window, const Job& job);

}  // namespace korvalix
