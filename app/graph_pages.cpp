/*
 * Draws the measured data, the TL curves, the CF tables and the fit overlay onto three page groups
 * of seven graphs, one page per channel plus an all-channels page, and rescales a whole group at
 * once from the graph click callbacks. Data plots read the table's temperature and channel
 * columns; TL, CF and overlay plots run over the shared temperature axis. Clearing a group deletes
 * its plots and fixes x at 0..100 but leaves the y scaling as it was.
 */
#include "app/graph_pages.h"

#include "app/controls.h"
#include "app/state.h"

#include <algorithm>
#include <span>

namespace korvalix {

namespace {

constexpr int kAllChannels = ctl::kAllChannelsPage;

ui::Graph* GraphOf(ui::Panel* page)
{
    return page->graph(ctl::GRAPH);
}

int PlottedChannels()
{
    // The page groups and the colour table hold six channels.
    return std::min<int>(app().layout.ChannelCount, kMaxChannels);
}

void ClearGroup(const std::array<ui::Panel*, 7>& pages)
{
    for (auto* page : pages)
        GraphOf(page)->deleteAllPlots();
    for (auto* page : pages)
        GraphOf(page)->setXScaling(false, 0.0, 100.0);
}

// With yAuto the range arguments are passed as 0..0, since autoscaling ignores them; otherwise y
// is fixed at 0..4100 on every page of the group.
void ScaleGroup(const std::array<ui::Panel*, 7>& pages, bool yAuto, bool setX)
{
    for (auto* page : pages)
        GraphOf(page)->setYScaling(yAuto, 0.0, yAuto ? 0.0 : 4100.0);
    if (setX)
        for (auto* page : pages)
            GraphOf(page)->setXScaling(false, 0.0, 100.0);
}

// A view over the shared temperature axis, so TL, CF and overlay curves are all drawn against the
// same x values.
std::span<const std::uint16_t> Axis()
{
    return {app().TemperatureAxis.data(), app().TemperatureAxis.size()};
}

}  // namespace

// Plots each channel's integer column against the temperature column over RowCount rows, first on
// the channel's own data page, then all channels together on the all-channels page.
void PlotDataFile()
{
    auto& s = app();
    const int n = PlottedChannels();
    const auto rows = static_cast<std::size_t>(s.table->RowCount);
    const std::span<const std::int32_t> x(s.table->Int[s.layout.TempColumn].data(), rows);
    for (int c = 0; c < n; ++c) {
        const std::span<const std::int32_t> y(s.table->Int[s.layout.ChannelColumn[c]].data(), rows);
        GraphOf(s.dataPages[c])->plotXY(x, y, ui::PlotStyle::Trace, ChannelColours[c]);
    }
    for (int c = 0; c < n; ++c) {
        const std::span<const std::int32_t> y(s.table->Int[s.layout.ChannelColumn[c]].data(), rows);
        GraphOf(s.dataPages[kAllChannels])->plotXY(x, y, ui::PlotStyle::Trace, ChannelColours[c]);
    }
    // The set-point control changes only when ProposedSetPointTemperature reports a proposal;
    // otherwise the value already in the panel stays.
    bool proposed = false;
    const auto temperature = ProposedSetPointTemperature(*s.table, s.layout, proposed);
    if (proposed)
        s.mainPanel->setInt(ctl::SETPOINT_TEMP, temperature);
}

void DeletePlotDataGraph()
{
    ClearGroup(app().dataPages);
}
void DeletePlotTLGraph()
{
    ClearGroup(app().tlPages);
}
void DeletePlotCFGraph()
{
    ClearGroup(app().cfPages);
}

void PlotTlCurves()
{
    auto& s = app();
    // Each of the kMaxChannels single-channel pages gets its curve whatever the layout's channel
    // count, while the all-channels page shows only the plotted channels.
    for (int c = 0; c < kMaxChannels; ++c)
        GraphOf(s.tlPages[c])
            ->plotXY(Axis(), std::span<const double>(s.tl[c]), ui::PlotStyle::Trace, ChannelColours[c]);
    for (int c = 0; c < PlottedChannels(); ++c)
        GraphOf(s.tlPages[kAllChannels])
            ->plotXY(Axis(), std::span<const double>(s.tl[c]), ui::PlotStyle::Trace, ChannelColours[c]);
}

void PlotCfTables()
{
    auto& s = app();
    for (int c = 0; c < kMaxChannels; ++c)
        GraphOf(s.cfPages[c])
            ->plotXY(Axis(), std::span<const std::uint16_t>(s.cf[c]), ui::PlotStyle::Trace, ChannelColours[c]);
    for (int c = 0; c < PlottedChannels(); ++c)
        GraphOf(s.cfPages[kAllChannels])
            ->plotXY(Axis(), std::span<const std::uint16_t>(s.cf[c]), ui::PlotStyle::Trace, ChannelColours[c]);
}

void PlotFitOverlay()
{
    auto& s = app();
    const int n = PlottedChannels();
    for (int c = 0; c < n; ++c) {
        // Black stands out on the red, green and blue traces; the dark traces of
        // channels 3..5 get the orange overlay instead.
        const ui::Rgb colour = c < 3 ? 0x000000 : OverlayColour;
        GraphOf(s.dataPages[c])->plotXY(Axis(), std::span<const double>(s.tl[c]), ui::PlotStyle::Overlay, colour);
    }
    // On the all-channels page every overlay is orange, since the dark and light traces share that
    // graph.
    for (int c = 0; c < n; ++c)
        GraphOf(s.dataPages[kAllChannels])
            ->plotXY(Axis(), std::span<const double>(s.tl[c]), ui::PlotStyle::Overlay, OverlayColour);
}

// Left click: y axes of the group autoscale. Right click: fixed 0..4100 and x 0..100.
KORVALIX_CALLBACK(CBF_Graph_Dat)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::LeftClick)
        ScaleGroup(app().dataPages, true, false);
    else if (e.event == ui::Event::RightClick)
        ScaleGroup(app().dataPages, false, true);
    // Events other than the two clicks are ignored; the callback returns 0 in every case.
    return 0;
}

KORVALIX_CALLBACK(CBF_Graph_TL)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::LeftClick)
        ScaleGroup(app().tlPages, true, false);
    else if (e.event == ui::Event::RightClick)
        ScaleGroup(app().tlPages, false, true);
    return 0;
}

// CF graphs: only a right click acts, autoscaling y and fixing x to 0..100.
KORVALIX_CALLBACK(CBF_Graph_CC)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::RightClick)
        ScaleGroup(app().cfPages, true, true);
    return 0;
}

}  // namespace korvalix
