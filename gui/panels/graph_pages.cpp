/*
 * Draws the graphs of the main panel's four page groups (data, TL, CF and compensated), each seven
 * pages: one per channel 0..5, then the all-channels page at index 6. The plot functions read the
 * job held by the workbench and the window's temperature axis, and add plots to each page's GRAPH.
 * Plotting only adds, so a group is cleared with its Delete function before it is drawn again.
 * Click callbacks rescale a whole group at once, and DimMissingChannelPages greys out the channel
 * pages the selected sensor model lacks.
 */
#include "gui/panels/graph_pages.h"

#include "gui/panels/controls.h"
#include "gui/panels/state.h"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

namespace korvalix {

namespace {

// Index of the all-channels page inside any of the seven-page arrays, i.e. 6.
constexpr int kAllChannels = ctl::kAllChannelsPage;

ui::Graph* GraphOf(ui::Panel* page)
{
    // Every page carries its graph under the same object name, so this one name reaches the graph
    // of any page.
    return page->graph(ctl::GRAPH);
}

// A layout reporting, say, 8 channels plots 6, so no loop below indexes past page 5 or the colour
// table.
int PlottedChannels(const Job& job)
{
    // The page groups and the colour table hold six channels.
    return std::min<int>(job.layout.ChannelCount, kMaxChannels);
}

// Plots go first, then x returns to a fixed 0..100; the y scaling is left as it was.
void ClearGroup(const std::array<ui::Panel*, 7>& pages)
{
    for (auto* page : pages)
        GraphOf(page)->deleteAllPlots();
    for (auto* page : pages)
        GraphOf(page)->setXScaling(false, 0.0, 100.0);
}

// With yAuto the y axis autoscales; otherwise it is fixed to 0..4100. Only with setX is x also
// fixed to 0..100.
void ScaleGroup(const std::array<ui::Panel*, 7>& pages, bool yAuto, bool setX)
{
    for (auto* page : pages)
        GraphOf(page)->setYScaling(yAuto, 0.0, yAuto ? 0.0 : 4100.0);
    if (setX)
        for (auto* page : pages)
            GraphOf(page)->setXScaling(false, 0.0, 100.0);
}

// The x values shared by every TL and CF curve.
std::span<const std::uint16_t> Axis(const MainWindow& window)
{
    return {window.TemperatureAxis.data(), window.TemperatureAxis.size()};
}

// Names the plot just drawn in the legend.
void NameLast(ui::Graph* graph, const QString& name)
{
    // The new plot is taken to be the last one, index plotCount() - 1, so this must follow its
    // plotXY call directly.
    graph->setPlotName(graph->plotCount() - 1, name);
}

QString Channel(int c)
{
    // Channel(2) gives "CH2".
    return QStringLiteral("CH%1").arg(c);
}

// Keeps both the table and the compensated rows for a plot of one against the other.
ui::RowOwner Both(const ui::RowOwner& a, const ui::RowOwner& b)
{
    // The shared pair holds both handles, so a graph keeping the result keeps both sets of rows
    // alive.
    return std::make_shared<const std::pair<ui::RowOwner, ui::RowOwner>>(a, b);
}

}  // namespace

// Each channel's integer readings against the temperature column, first on its own page, then all
// together on the all-channels page. With no table in use nothing is drawn. The table's owner
// handle goes with each plot so its rows outlive the graph's use of them.
void PlotDataFile(const MainWindow& s, const Workbench& bench)
{
    const Job& job = bench.job();
    const MeasurementTable* table = job.rowsInUse();
    if (!table)
        return;
    const ui::RowOwner owner = bench.tableOwner();
    const int n = PlottedChannels(job);
    // RowCount sets the length of the x span and of every channel's y span alike.
    const auto rows = static_cast<std::size_t>(table->RowCount);
    const std::span<const std::int32_t> x(table->Int[job.layout.TempColumn].data(), rows);
    for (int c = 0; c < n; ++c) {
        const std::span<const std::int32_t> y(table->Int[job.layout.ChannelColumn[c]].data(), rows);
        ui::Graph* graph = GraphOf(s.dataPages[c]);
        graph->plotXY(x, y, ui::PlotStyle::Trace, ChannelColours[c], owner);
        NameLast(graph, Channel(c) + QStringLiteral(" data"));
    }
    // The second pass repeats the same spans on page 6.
    ui::Graph* all = GraphOf(s.dataPages[kAllChannels]);
    for (int c = 0; c < n; ++c) {
        const std::span<const std::int32_t> y(table->Int[job.layout.ChannelColumn[c]].data(), rows);
        all->plotXY(x, y, ui::PlotStyle::Trace, ChannelColours[c], owner);
        NameLast(all, Channel(c) + QStringLiteral(" data"));
    }
}

// Each of the four Delete functions clears one group through ClearGroup.
void DeletePlotDataGraph(const MainWindow& window)
{
    ClearGroup(window.dataPages);
}
void DeletePlotTLGraph(const MainWindow& window)
{
    ClearGroup(window.tlPages);
}
void DeletePlotCFGraph(const MainWindow& window)
{
    ClearGroup(window.cfPages);
}

void DeletePlotCompGraph(const MainWindow& window)
{
    ClearGroup(window.compPages);
}

// For each channel, its measured data faintly, a reference line at the set-point value and the
// compensated trace over the same temperatures.
void PlotCompensated(const MainWindow& s, const Workbench& bench)
{
    const Job& job = bench.job();
    const MeasurementTable* table = job.rowsInUse();
    if (!table)
        return;
    const ui::RowOwner owner = bench.tableOwner();
    const auto rowsCompensated = bench.compensatedOwner();
    const int n = PlottedChannels(job);
    const auto rows = static_cast<std::size_t>(table->RowCount);
    const std::span<const std::int32_t> x(table->Int[job.layout.TempColumn].data(), rows);
    // The set-point value as a line across the whole temperature axis.
    static constexpr std::array<std::int32_t, 2> kAcross{0, kCurvePoints - 1};
    // The compensated trace takes x from the table and y from the compensated rows, so its owner
    // must hold both.
    const ui::RowOwner compensated = Both(owner, rowsCompensated);
    // The false pass draws on each channel's page; the true pass draws every channel again on the
    // all-channels page.
    for (const bool allChannelsPage : {false, true})
        for (int c = 0; c < n; ++c) {
            ui::Graph* g = GraphOf(s.compPages[allChannelsPage ? kAllChannels : c]);
            const double level = job.compensation.setPoint.values[c];
            const std::array<double, 2> levels{level, level};
            const std::span<const std::int32_t> measured(table->Int[job.layout.ChannelColumn[c]].data(), rows);
            // With zero rows only the set-point line is drawn; both row plots are skipped.
            if (rows > 0)
                g->plotXY(x, measured, ui::PlotStyle::Faint, ChannelColours[c], owner);
            // A two-point line: set-point value 1000 gives (0, 1000) to (kCurvePoints - 1, 1000).
            g->plotXY(std::span<const std::int32_t>(kAcross), std::span<const double>(levels), ui::PlotStyle::Reference,
                      ChannelColours[c]);
            if (rows > 0)
                g->plotXY(x, std::span<const double>((*rowsCompensated)[c].data(), rows), ui::PlotStyle::Trace,
                          ChannelColours[c], compensated);
        }
}

// Data, TL and CF pages mark the measured temperatures as they are. Compensated pages clip them to
// the uploaded table: lowest -5 becomes 0, and a highest beyond the table becomes kUploadedEntries
// - 1.
void MarkMeasuredRange(const MainWindow& s, const MeasuredRange& range)
{
    const ui::MarkedRange measured{range.any, double(range.lowest), double(range.highest)};
    for (const auto* group : {&s.dataPages, &s.tlPages, &s.cfPages})
        for (auto* page : *group)
            GraphOf(page)->setMarkedRange(measured);
    // Where a compensated signal exists: measured, and inside the uploaded table.
    const ui::MarkedRange compensated{range.any, std::max(measured.lo, 0.0),
                                      std::min(measured.hi, double(kUploadedEntries - 1))};
    for (auto* page : s.compPages)
        GraphOf(page)->setMarkedRange(compensated);
}

// Each of the six channel pages gets its curve; the all-channels page gets only the plotted
// channels. The set-point mark follows.
void PlotTlCurves(const MainWindow& s, const Job& job)
{
    const TlCurves& tl = job.compensation.tl;
    for (int c = 0; c < kMaxChannels; ++c) {
        ui::Graph* graph = GraphOf(s.tlPages[c]);
        graph->plotXY(Axis(s), std::span<const double>(tl[c]), ui::PlotStyle::Trace, ChannelColours[c]);
        NameLast(graph, Channel(c) + QStringLiteral(" TL curve"));
    }
    ui::Graph* all = GraphOf(s.tlPages[kAllChannels]);
    for (int c = 0; c < PlottedChannels(job); ++c) {
        all->plotXY(Axis(s), std::span<const double>(tl[c]), ui::PlotStyle::Trace, ChannelColours[c]);
        NameLast(all, Channel(c));
    }
    MarkSetPoint(s, job);
}

// As PlotTlCurves, with the integer CF tables as y.
void PlotCfTables(const MainWindow& s, const Job& job)
{
    const CfTables& cf = job.compensation.cf;
    for (int c = 0; c < kMaxChannels; ++c) {
        ui::Graph* graph = GraphOf(s.cfPages[c]);
        graph->plotXY(Axis(s), std::span<const std::uint16_t>(cf[c]), ui::PlotStyle::Trace, ChannelColours[c]);
        NameLast(graph, Channel(c) + QStringLiteral(" CF"));
    }
    ui::Graph* all = GraphOf(s.cfPages[kAllChannels]);
    for (int c = 0; c < PlottedChannels(job); ++c) {
        all->plotXY(Axis(s), std::span<const std::uint16_t>(cf[c]), ui::PlotStyle::Trace, ChannelColours[c]);
        NameLast(all, Channel(c));
    }
    MarkSetPoint(s, job);
}

// Lays each channel's fitted TL curve over its measured data on the data pages, and all the fits
// over page 6.
void PlotFitOverlay(const MainWindow& s, const Job& job)
{
    const TlCurves& tl = job.compensation.tl;
    const int n = PlottedChannels(job);
    for (int c = 0; c < n; ++c) {
        // Black stands out on the red, green and blue traces; the dark traces of
        // channels 3..5 get the orange overlay instead.
        const ui::Rgb colour = c < 3 ? 0x000000 : OverlayColour;
        ui::Graph* graph = GraphOf(s.dataPages[c]);
        graph->plotXY(Axis(s), std::span<const double>(tl[c]), ui::PlotStyle::Overlay, colour);
        NameLast(graph, Channel(c) + QStringLiteral(" fit"));
    }
    // All fits share one colour and one dashed line on the all-channels page:
    // one legend entry says what they are.
    ui::Graph* all = GraphOf(s.dataPages[kAllChannels]);
    for (int c = 0; c < n; ++c) {
        all->plotXY(Axis(s), std::span<const double>(tl[c]), ui::PlotStyle::Overlay, OverlayColour);
        if (c == 0)
            NameLast(all, QStringLiteral("fit"));
    }
}

// Without a main panel this returns at once. Otherwise a vertical mark at the set-point
// temperature, captioned for instance "set point 25 °C", goes on every TL and CF page.
void MarkSetPoint(const MainWindow& s, const Job& job)
{
    if (!s.mainPanel)
        return;
    const int temperature = job.compensation.setPoint.temperature;
    const QString caption = QStringLiteral("set point %1 \u00b0C").arg(temperature);
    for (const auto* group : {&s.tlPages, &s.cfPages})
        for (ui::Panel* page : *group)
            GraphOf(page)->setMarkX(temperature, caption);
}

// Page firstChannelPage + k stays enabled only for k below the model's channel count. A 4-channel
// model in the TL group enables pages 7..10 and greys 11 and 12. If the active page was one of
// those, page 13 is shown.
void DimMissingChannelPages(ui::Panel& main, const Job& job, const QString& tabControl, int firstChannelPage,
                            int channelPages)
{
    // The job's model, whether or not a file has been read with it yet.
    ChannelLayout selected;
    ApplySensorModel(job.model, selected);
    const int channels = std::min<int>(selected.ChannelCount, kMaxChannels);
    const int active = main.activeTabPage(tabControl);
    for (int k = 0; k < channelPages; ++k)
        main.setTabPageEnabled(tabControl, firstChannelPage + k, k < channels);
    // The tab row picks a neighbour of a page that goes grey; the group's own
    // all-channels page is the one to show instead.
    if (!main.isTabPageEnabled(tabControl, active))
        main.setActiveTabPage(tabControl, firstChannelPage + channelPages);
    else if (main.activeTabPage(tabControl) != active)
        main.setActiveTabPage(tabControl, active);
}

// Data and TL pages of TAB_DATA, then CF and compensated pages of TAB_CF, each six channel pages
// wide.
void DimMissingChannelPagesOfAllGroups(const MainWindow& window, const Job& job)
{
    if (!window.mainPanel)
        return;
    ui::Panel& main = *window.mainPanel;
    DimMissingChannelPages(main, job, ctl::TAB_DATA, 0, kMaxChannels);
    DimMissingChannelPages(main, job, ctl::TAB_DATA, ctl::kFirstTlPage, kMaxChannels);
    DimMissingChannelPages(main, job, ctl::TAB_CF, 0, kMaxChannels);
    DimMissingChannelPages(main, job, ctl::TAB_CF, ctl::kFirstCompPage, kMaxChannels);
}

// Left click: y axes of the group autoscale. Right click: fixed 0..4100 and x 0..100.
KORVALIX_CALLBACK(CBF_Graph_Dat)(const ui::EventInfo& e)
{
    // A left click autoscales y only and leaves x alone; a right click fixes both axes.
    if (e.event == ui::Event::LeftClick)
        ScaleGroup(app().window.dataPages, true, false);
    else if (e.event == ui::Event::RightClick)
        ScaleGroup(app().window.dataPages, false, true);
    return 0;
}

KORVALIX_CALLBACK(CBF_Graph_TL)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::LeftClick)
        ScaleGroup(app().window.tlPages, true, false);
    else if (e.event == ui::Event::RightClick)
        ScaleGroup(app().window.tlPages, false, true);
    return 0;
}

// CF graphs: only a right click acts, autoscaling y and fixing x to 0..100.
KORVALIX_CALLBACK(CBF_Graph_CC)(const ui::EventInfo& e)
{
    // Unlike the data and TL graphs, a right click here autoscales y while fixing x.
    if (e.event == ui::Event::RightClick)
        ScaleGroup(app().window.cfPages, true, true);
    return 0;
}

// Compensated graphs: as the CF graphs, only a right click acts.
KORVALIX_CALLBACK(CBF_Graph_Comp)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::RightClick)
        ScaleGroup(app().window.compPages, true, true);
    return 0;
}

}  // namespace korvalix
