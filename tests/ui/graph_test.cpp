// Page graphs: plots accumulate and clear, axes scale by hand or follow the
// data, and a long measured plot hands the chart only what it can show.

#include "tests/ui/panel_fixture.h"

#include "gui/platform/page_graph.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QApplication>
#include <QImage>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <array>
#include <cmath>
#include <limits>
#include <map>

namespace uitest {
namespace {

// graph() finds the control GRAPH on a page of a tab; the dynamic_cast gives null if that control
// is no PageGraph.
class UiGraphTest : public PanelTest {
protected:
    ui::PageGraph* graph(const char* tab, int page)
    {
        return dynamic_cast<ui::PageGraph*>(main_->tabPage(QString::fromLatin1(tab), page)->graph(ctl::GRAPH));
    }
    // x values 0 to 99, one per degree of the 0 to 100 °C axis the pages start with.
    static std::array<std::uint16_t, 100> axis()
    {
        std::array<std::uint16_t, 100> a{};
        for (int i = 0; i < 100; ++i)
            a[i] = static_cast<std::uint16_t>(i);
        return a;
    }
};

// Both tabs have 14 pages; data pages keep fixed axes, CF pages autoscale y and title it by page,
// 0 to 6 for CF and 7 to 13 for compensated signal.
TEST_F(UiGraphTest, AxesStartAsTheResourceFileSays)
{
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        ui::PageGraph* g = graph("TAB_DATA", i);
        EXPECT_EQ(g->xTitle(), "Temperature (°C)");
        EXPECT_EQ(g->yTitle(), "Signal");
        EXPECT_FALSE(g->xScaling().autoscale);
        EXPECT_FALSE(g->yScaling().autoscale);
        EXPECT_EQ(g->xRange(), QPointF(0.0, 100.0));
        EXPECT_EQ(g->yRange(), QPointF(0.0, 4100.0));
    }
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        ui::PageGraph* g = graph("TAB_CF", i);
        EXPECT_EQ(g->yTitle(), i < 7 ? "CF (1024 = 1.0)" : "Compensated signal");
        EXPECT_FALSE(g->xScaling().autoscale);
        EXPECT_TRUE(g->yScaling().autoscale);
        EXPECT_EQ(g->xRange(), QPointF(0.0, 100.0));
    }
}

// Plots of three element type pairs (int32/int32, uint16/double, uint16/uint16) are kept in the
// order added, and plot(i) gives their points as QPointF.
TEST_F(UiGraphTest, PlotsAccumulateUntilDeleted)
{
    ui::PageGraph* g = graph("TAB_DATA", 6);
    const auto x = axis();
    std::array<double, 100> tl{};
    std::array<std::uint16_t, 100> cf{};
    for (int i = 0; i < 100; ++i) {
        tl[i] = 1500.0 + 0.125 * i;
        cf[i] = static_cast<std::uint16_t>(1000 + i);
    }
    // x repeats 21: both points are kept, so points[2] is (21, 1509).
    const std::array<std::int32_t, 4> tx{20, 21, 21, 22}, ty{1510, 1511, 1509, 1512};

    g->plotXY(std::span<const std::int32_t>(tx), std::span<const std::int32_t>(ty), ui::PlotStyle::Trace, 0xFF0000);
    g->plotXY(std::span<const std::uint16_t>(x), std::span<const double>(tl), ui::PlotStyle::Overlay, 0xFF6600);
    g->plotXY(std::span<const std::uint16_t>(x), std::span<const std::uint16_t>(cf), ui::PlotStyle::Trace, 0x606060);
    ASSERT_EQ(g->plotCount(), 3);

    const ui::PlotInfo first = g->plot(0);
    EXPECT_EQ(first.style, ui::PlotStyle::Trace);
    EXPECT_EQ(first.colour, 0xFF0000u);
    ASSERT_EQ(first.points.size(), 4u);
    EXPECT_EQ(first.points[2], QPointF(21, 1509));
    const ui::PlotInfo second = g->plot(1);
    EXPECT_EQ(second.style, ui::PlotStyle::Overlay);
    EXPECT_EQ(second.colour, 0xFF6600u);
    ASSERT_EQ(second.points.size(), 100u);
    // 1500 + 0.125 * 99 = 1512.375 is exact in a double, so EXPECT_EQ holds.
    EXPECT_EQ(second.points[99], QPointF(99, 1500.0 + 0.125 * 99));
    EXPECT_EQ(g->plot(2).points[50], QPointF(50, 1050));

    // The overlay must stand out from the trace it is drawn over.
    const auto series = g->chartNow()->series();
    ASSERT_EQ(series.size(), 3);
    const QPen trace = static_cast<QLineSeries*>(series[0])->pen();
    const QPen overlay = static_cast<QLineSeries*>(series[1])->pen();
    EXPECT_EQ(trace.color(), QColor(0xFF, 0, 0));
    EXPECT_EQ(trace.style(), Qt::SolidLine);
    EXPECT_EQ(overlay.color(), QColor(0xFF, 0x66, 0));
    EXPECT_NE(overlay.style(), Qt::SolidLine);
    // The overlay is wider and not solid, so it reads apart even in a similar colour.
    EXPECT_GT(overlay.widthF(), trace.widthF());

    g->deleteAllPlots();
    EXPECT_EQ(g->plotCount(), 0);
    EXPECT_TRUE(g->chartNow()->series().isEmpty());
    // After deleting, plot(0) is out of range and is expected to give an empty PlotInfo.
    EXPECT_TRUE(g->plot(0).points.empty());
    // Other graphs are not touched.
    EXPECT_EQ(graph("TAB_DATA", 5)->plotCount(), 0);
}

TEST_F(UiGraphTest, ScalingByHandAndFromTheData)
{
    // The data spans 1200 to 1800; the fitted range must hold it yet come within 300 of each end,
    // so keeping 0 to 4100 fails.
    ui::PageGraph* g = graph("TAB_DATA", 0);
    const std::array<std::int32_t, 3> x{30, 40, 50}, y{1200, 1800, 1500};

    // Autoscaling with nothing plotted keeps the range.
    g->setYScaling(true, 0.0, 0.0);
    EXPECT_TRUE(g->yScaling().autoscale);
    EXPECT_EQ(g->yRange(), QPointF(0.0, 4100.0));

    g->plotXY(std::span<const std::int32_t>(x), std::span<const std::int32_t>(y), ui::PlotStyle::Trace, 0xFF0000);
    QPointF r = g->yRange();
    EXPECT_LE(r.x(), 1200.0);
    EXPECT_GE(r.y(), 1800.0);
    EXPECT_GT(r.x(), 900.0);  // fitted to the data, not to the old range
    EXPECT_LT(r.y(), 2100.0);

    // ... and follows later plots.
    const std::array<std::int32_t, 2> x2{10, 90}, y2{2500, 3000};
    // The second plot reaches 3000, and the range grows to cover both plots while its low end
    // still holds 1200.
    g->plotXY(std::span<const std::int32_t>(x2), std::span<const std::int32_t>(y2), ui::PlotStyle::Trace, 0x00FF00);
    r = g->yRange();
    EXPECT_LE(r.x(), 1200.0);
    EXPECT_GE(r.y(), 3000.0);
    // The x axis stays where it was put.
    EXPECT_EQ(g->xRange(), QPointF(0.0, 100.0));

    // Autoscaling x now covers 10 to 90 from the two plots.
    g->setXScaling(true, 0.0, 0.0);
    EXPECT_LE(g->xRange().x(), 10.0);
    EXPECT_GE(g->xRange().y(), 90.0);
    EXPECT_GT(g->xRange().x(), 0.0 - 10.0);

    // Fixed scaling gives exactly the range asked for and turns autoscale off.
    g->setYScaling(false, 0.0, 4100.0);
    g->setXScaling(false, 0.0, 100.0);
    EXPECT_FALSE(g->yScaling().autoscale);
    EXPECT_EQ(g->yScaling().max, 4100.0);
    EXPECT_EQ(g->yRange(), QPointF(0.0, 4100.0));
    EXPECT_EQ(g->xRange(), QPointF(0.0, 100.0));

    // Deleting the plots leaves an autoscaled axis where it was.
    g->setYScaling(true, 0.0, 0.0);
    const QPointF before = g->yRange();
    g->deleteAllPlots();
    // The range stays as fitted, neither reset to the start range nor emptied.
    EXPECT_EQ(g->yRange(), before);
    EXPECT_TRUE(g->yScaling().autoscale);
}

// The measured range: the graph is shaded outside it, whatever is plotted,
// until the range is taken away.
TEST_F(UiGraphTest, AMarkedRangeShadesOutsideItAndOutlivesThePlots)
{
    // Pixels are read, so the page is made active, sized and displayed for grab() to draw a real
    // plot area.
    ui::PageGraph* g = graph("TAB_DATA", 0);
    main_->setActiveTabPage(ctl::TAB_DATA, 0);
    main_->widget()->resize(900, 600);
    main_->display();
    const std::array<std::int32_t, 2> x{0, 99};
    const std::array<double, 2> y{1000.0, 1000.0};
    g->plotXY(std::span<const std::int32_t>(x), std::span<const double>(y), ui::PlotStyle::Reference, 0x0000FF);
    EXPECT_EQ(g->plot(0).style, ui::PlotStyle::Reference);

    // The temperature goes to a pixel column linearly over the plot area, which holds only for an
    // x axis of 0 to 100: on an area 800 wide starting at 60, 45 °C is column 60 + 0.45 * 800 =
    // 420. The row a quarter down lies near 3075 of 0 to 4100, far from the reference line at
    // 1000.
    const auto shadeAt = [&](double temperature) {
        QApplication::processEvents();
        const QImage picture = g->grab().toImage();
        const QRectF area = g->chart()->plotArea();
        const double px = area.left() + temperature / 100.0 * area.width();
        return QColor(picture.pixel(int(px), int(area.top() + area.height() * 0.25))).lightness();
    };
    const int plain = shadeAt(5.0);
    g->setMarkedRange({true, 20.0, 60.0});
    // The plots go after the range is marked, so the shading must not depend on them.
    g->deleteAllPlots();
    EXPECT_TRUE(g->markedRange().shown);
    EXPECT_LT(shadeAt(5.0), plain);   // below the range
    EXPECT_LT(shadeAt(85.0), plain);  // above it
    // Equal lightness inside: no shade at all there.
    EXPECT_EQ(shadeAt(45.0), plain);  // inside
    // An empty range (shown false) takes the shading away.
    g->setMarkedRange({});
    EXPECT_EQ(shadeAt(5.0), plain);
}

TEST_F(UiGraphTest, FlatDataStillGetsARange)
{
    // CF pages autoscale y; data all at 1024 must still get a range of some height around it.
    ui::PageGraph* g = graph("TAB_CF", 2);
    std::array<std::uint16_t, 100> flat{};
    flat.fill(1024);
    const auto x = axis();
    g->plotXY(std::span<const std::uint16_t>(x), std::span<const std::uint16_t>(flat), ui::PlotStyle::Trace, 0x0000FF);
    const QPointF r = g->yRange();
    EXPECT_LT(r.x(), 1024.0);
    EXPECT_GT(r.y(), 1024.0);
}

TEST_F(UiGraphTest, PointsThatAreNotFiniteAreKeptButNotDrawn)
{
    ui::PageGraph* g = graph("TAB_DATA", 8);
    g->setYScaling(true, 0.0, 0.0);
    const auto x = axis();
    std::array<double, 100> tl{};
    for (int i = 0; i < 100; ++i)
        tl[i] = 100.0 + i;
    // Rows 10 and 20 are stored as they are but left out of drawing: 100 - 2 = 98 drawn points,
    // and the y range comes from the finite values, whose highest is 100 + 99 = 199.
    tl[10] = std::numeric_limits<double>::quiet_NaN();
    tl[20] = std::numeric_limits<double>::infinity();
    g->plotXY(std::span<const std::uint16_t>(x), std::span<const double>(tl), ui::PlotStyle::Trace, 0xFF0000);
    EXPECT_EQ(g->plot(0).points.size(), 100u);
    EXPECT_TRUE(std::isnan(g->plot(0).points[10].y()));
    EXPECT_EQ(g->drawnPoints(0).size(), 98);
    EXPECT_TRUE(std::isfinite(g->yRange().y()));
    EXPECT_GE(g->yRange().y(), 199.0);
}

// A temperature run: whole degrees in the temperature column, so thousands of
// consecutive rows share one x.
TEST_F(UiGraphTest, LongMeasuredPlotKeepsEveryPointAndDrawsTheSameStrokes)
{
    // The temperature rises from 10 to 85 over 60 % of the rows, then falls to 25; at phase 0.3 it
    // is 10 + 75 * 0.5 = 47.5, stored as 47. The signal is 2000 + 3 * temp with noise from -15 to
    // 15.
    constexpr int rows = 32767;
    std::vector<std::int32_t> temp(rows), signal(rows);
    unsigned noise = 1;
    for (int i = 0; i < rows; ++i) {
        const double phase = static_cast<double>(i) / rows;
        temp[i] = static_cast<std::int32_t>(phase < 0.6 ? 10 + 75 * phase / 0.6 : 85 - 60 * (phase - 0.6) / 0.4);
        // A fixed-seed linear congruential step gives the same noise on every run; its bits above
        // 16 are used.
        noise = noise * 1103515245u + 12345u;
        signal[i] = 2000 + 3 * temp[i] + static_cast<std::int32_t>((noise >> 16) % 31) - 15;
    }
    // A temperature that flickers between two degrees must survive as well.
    for (int i = 1000; i < 1100; ++i)
        temp[i] = 15 + (i % 2);

    // On screen, wide enough for every degree to have pixel columns of its own.
    main_->setActiveTabPage("TAB_DATA", 6);
    main_->widget()->resize(1200, 800);
    main_->display();
    ui::PageGraph* g = graph("TAB_DATA", 6);
    QCoreApplication::processEvents();
    // At least 200 columns, so each of the 76 degrees from 10 to 85 has columns of its own.
    ASSERT_GE(g->pixelColumns(), 200);
    // Six equal plots on one graph; the last is checked, so each added plot must be reduced on its
    // own.
    for (int c = 0; c < 6; ++c)
        g->plotXY(std::span<const std::int32_t>(temp), std::span<const std::int32_t>(signal), ui::PlotStyle::Trace,
                  0xFF0000);
    ASSERT_EQ(g->plotCount(), 6);
    const ui::PlotInfo info = g->plot(5);
    ASSERT_EQ(info.points.size(), static_cast<std::size_t>(rows));
    EXPECT_EQ(info.points[rows - 1], QPointF(temp[rows - 1], signal[rows - 1]));

    // Drawn: far fewer points, the same first and last, and for every run of
    // one x the same lowest and highest value, in the order of the rows.
    const QList<QPointF> drawn = g->drawnPoints(5);
    // Fewer than 32767 / 20 = 1638 drawn points.
    EXPECT_LT(drawn.size(), rows / 20);
    EXPECT_EQ(drawn.front(), info.points.front());
    EXPECT_EQ(drawn.back(), info.points.back());
    // For each run of rows with one x, the drawn points of that x must begin with the run's first
    // row, end with its last row and have its lowest and highest value; in the flickering rows
    // each run is a single row, so each of them must be drawn.
    std::size_t at = 0;
    qsizetype d = 0;
    while (at < info.points.size()) {
        const double x = info.points[at].x();
        double lo = info.points[at].y(), hi = lo;
        std::size_t end = at;
        while (end + 1 < info.points.size() && info.points[end + 1].x() == x) {
            ++end;
            lo = std::min(lo, info.points[end].y());
            hi = std::max(hi, info.points[end].y());
        }
        ASSERT_LT(d, drawn.size());
        ASSERT_EQ(drawn[d], info.points[at]);
        double dlo = drawn[d].y(), dhi = dlo;
        while (d + 1 < drawn.size() && drawn[d + 1].x() == x) {
            ++d;
            dlo = std::min(dlo, drawn[d].y());
            dhi = std::max(dhi, drawn[d].y());
        }
        ASSERT_EQ(drawn[d], info.points[end]);
        ASSERT_EQ(dlo, lo);
        ASSERT_EQ(dhi, hi);
        // d steps past the run; at the end it must equal the drawn count, so nothing is drawn
        // beyond the runs.
        ++d;
        at = end + 1;
    }
    EXPECT_EQ(d, drawn.size());
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// The same graph() lookup as UiGraphTest, for a second fixture.
class UiGraphReadingTest : public PanelTest {
protected:
    ui::PageGraph* graph(const char* tab, int page)
    {
        return dynamic_cast<ui::PageGraph*>(main_->tabPage(QString::fromLatin1(tab), page)->graph(ctl::GRAPH));
    }
};

TEST_F(UiGraphReadingTest, LegendShowsNamedPlotsWithTheirLineStyles)
{
    ui::PageGraph* g = graph("TAB_DATA", 0);
    const std::array<std::int32_t, 3> x{10, 20, 30};
    const std::array<std::int32_t, 3> y{100, 200, 150};
    // std::array is passed as it is and converts to the spans plotXY takes.
    g->plotXY(x, y, ui::PlotStyle::Trace, 0xFF0000);
    g->plotXY(x, y, ui::PlotStyle::Overlay, 0x000000);
    g->plotXY(x, y, ui::PlotStyle::Overlay, 0x000000);
    // Three plots but no names yet, so the legend is empty.
    EXPECT_TRUE(g->legendEntries().isEmpty()) << "no legend before a plot has a name";
    g->setPlotName(0, "CH0 data");
    g->setPlotName(1, "CH0 fit");
    // The third plot has no name and stays out of the legend.
    EXPECT_EQ(g->legendEntries(), (QStringList{"CH0 data", "CH0 fit"}));
    EXPECT_EQ(g->plot(1).name, "CH0 fit");
    // Data solid, fit dashed: they read apart without colour.
    EXPECT_EQ(g->plotPen(0).style(), Qt::SolidLine);
    EXPECT_NE(g->plotPen(1).style(), Qt::SolidLine);
    // A dash pattern of its own, not only a style flag.
    EXPECT_FALSE(g->plotPen(1).dashPattern().isEmpty());
    g->deleteAllPlots();
    EXPECT_TRUE(g->legendEntries().isEmpty());
}

TEST_F(UiGraphReadingTest, EveryGraphSaysWhatItsClicksDo)
{
    // Data pages must name both clicks; only pages 0 to 6 of TAB_CF are checked, and for the right
    // click only.
    for (int page = 0; page < 14; ++page) {
        const QString tip = graph("TAB_DATA", page)->toolTip();
        EXPECT_TRUE(tip.contains("Left click") && tip.contains("Right click")) << page;
    }
    for (int page = 0; page < 7; ++page)
        EXPECT_TRUE(graph("TAB_CF", page)->toolTip().contains("Right click")) << page;
}

TEST_F(UiGraphReadingTest, HoverReadsOutTemperatureAndValue)
{
    main_->display();
    main_->setActiveTabPage("TAB_DATA", 0);
    ui::PageGraph* g = graph("TAB_DATA", 0);
    g->resize(400, 300);
    // Fixed axes of 0 to 100 and 0 to 4000, so the middle of the plot area is (50, 2000).
    g->setXScaling(false, 0.0, 100.0);
    g->setYScaling(false, 0.0, 4000.0);
    QCoreApplication::processEvents();
    const QRectF area = g->chart()->plotArea();
    // The centre goes from chart coordinates to the scene, then to the view, to get the point to
    // send the move to.
    const QPointF inside = g->mapFromScene(g->chart()->mapToScene(area.center()));
    QMouseEvent move(QEvent::MouseMove, inside, g->viewport()->mapToGlobal(inside), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(g->viewport(), &move);
    // The middle of 0..100 °C and 0..4000, to a pixel.
    const QRegularExpressionMatch m = QRegularExpression("^(\\d+\\.\\d) \u00b0C, (\\d+)$").match(g->readout());
    ASSERT_TRUE(m.hasMatch()) << g->readout().toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), 50.0, 1.0);
    EXPECT_NEAR(m.captured(2).toDouble(), 2000.0, 40.0);
    // (1, 1) lies outside the plot area, and the readout must go empty.
    QMouseEvent outside(QEvent::MouseMove, QPointF(1, 1), g->viewport()->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(g->viewport(), &outside);
    EXPECT_TRUE(g->readout().isEmpty());
}

TEST_F(UiGraphReadingTest, SetPointMarkIsNoPlotAndOutlivesClearing)
{
    ui::PageGraph* g = graph("TAB_CF", 6);
    // NaN means no mark; the mark is kept apart from the plots, so deleting them leaves it and
    // plotCount stays 0.
    EXPECT_TRUE(std::isnan(g->markX()));
    g->setMarkX(35.0, "set point 35 \u00b0C");
    g->deleteAllPlots();
    EXPECT_EQ(g->markX(), 35.0);
    EXPECT_EQ(g->plotCount(), 0);
    // NaN with an empty text takes the mark away.
    g->setMarkX(std::numeric_limits<double>::quiet_NaN(), QString());
    EXPECT_TRUE(std::isnan(g->markX()));
}

}  // namespace
}  // namespace uitest

// Graphs at screen resolution: a graph hands Qt Charts a few points per pixel
// column, worked out from the rows for the plot area it is drawn in.
namespace uitest {
namespace {

constexpr int kRows = 32767;

// Two columns of one length; at(i) pairs them as a point and does not check i.
struct Rows {
    std::vector<std::int32_t> x, y;
    QPointF at(std::size_t i) const { return QPointF(x[i], y[i]); }
};

// A monitoring run against its row number: slow drift, noise and one spike.
Rows Ramp()
{
    Rows r;
    unsigned noise = 7;
    for (int i = 0; i < kRows; ++i) {
        noise = noise * 1103515245u + 12345u;
        r.x.push_back(i);
        // y is 2000 + 300 * sin(i / 3000) plus noise from -40 to 40.
        r.y.push_back(2000 + static_cast<int>(300.0 * std::sin(i / 3000.0)) + static_cast<int>((noise >> 16) % 81) -
                      40);
    }
    // The spike at row 20000 is what the autoscale check at the end of the case test must reach.
    r.y[20000] += 900;
    return r;
}

// A temperature that flickers between neighbouring degrees all run long.
Rows Flicker()
{
    Rows r;
    unsigned noise = 11;
    for (int i = 0; i < kRows; ++i) {
        noise = noise * 1103515245u + 12345u;
        // x = 15 + i % 2 + i / 4096: row 4097 gives 15 + 1 + 1 = 17, and neighbouring rows always
        // differ by one degree, so no two neighbouring rows share an x.
        r.x.push_back(15 + i % 2 + i / 4096);
        r.y.push_back(1500 + 3 * r.x.back() + static_cast<int>((noise >> 16) % 31) - 15);
    }
    return r;
}

// Rows in no order at all.
Rows Scattered()
{
    Rows r;
    unsigned noise = 3;
    for (int i = 0; i < kRows; ++i) {
        noise = noise * 1103515245u + 12345u;
        // Two generator steps per row: x from 0 to 100, y from 0 to 3999.
        r.x.push_back(static_cast<int>((noise >> 16) % 101));
        noise = noise * 1103515245u + 12345u;
        r.y.push_back(static_cast<int>((noise >> 16) % 4000));
    }
    return r;
}

// Lowest and highest value per pixel column of the graph.
std::map<int, std::pair<double, double>> ExtremesPerColumn(const ui::PageGraph& g, const QList<QPointF>& points)
{
    std::map<int, std::pair<double, double>> out;
    for (const QPointF& p : points) {
        // A new column starts with the point's y as both lowest and highest; later points in it
        // widen the pair.
        const auto [it, added] = out.try_emplace(g.pixelColumnOf(p.x()), p.y(), p.y());
        it->second.first = std::min(it->second.first, p.y());
        it->second.second = std::max(it->second.second, p.y());
    }
    return out;
}

QList<QPointF> AllOf(const Rows& r)
{
    QList<QPointF> out;
    for (std::size_t i = 0; i < r.x.size(); ++i)
        out.push_back(r.at(i));
    return out;
}

// True when `drawn` are rows of `r`, in the order of the rows.
bool AreRowsInOrder(const Rows& r, const QList<QPointF>& drawn)
{
    // Each drawn point must be found at or after the row where the search stopped; i++ moves past
    // the matched row, so a drawn point repeated needs a second equal row.
    std::size_t i = 0;
    for (const QPointF& p : drawn) {
        while (i < r.x.size() && r.at(i) != p)
            ++i;
        if (i++ == r.x.size())
            return false;
    }
    return true;
}

class UiGraphResolutionTest : public ::testing::Test {
protected:
    // The graph is sized, shown and given its events, so its plot area and pixel columns are known
    // before anything is plotted.
    void SetUp() override
    {
        g_.resize(700, 400);
        g_.show();
        QCoreApplication::processEvents();
    }
    void plot(const Rows& r)
    {
        g_.plotXY(std::span<const std::int32_t>(r.x), std::span<const std::int32_t>(r.y), ui::PlotStyle::Trace,
                  0xFF0000);
    }
    ui::PageGraph g_;
};

TEST_F(UiGraphResolutionTest, AGraphHoldsAFewPointsPerPixelColumnWithTheRowsExtremes)
{
    struct Case {
        const char* name;
        Rows rows;
        double xMax;
        bool everyColumnExact;  // rows cross the columns seldom enough for one pass per column
    };
    // x is the row number for the ramp, so its axis runs to kRows; the other cases plot degrees on
    // 0 to 100.
    const Case cases[] = {
        {"ramp", Ramp(), kRows, true},
        {"flickering temperature", Flicker(), 100, false},
        {"scattered", Scattered(), 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_.deleteAllPlots();
        g_.setXScaling(false, 0.0, c.xMax);
        g_.setYScaling(true, 0.0, 0.0);
        plot(c.rows);
        const QList<QPointF> drawn = g_.drawnPoints(0);
        const int columns = g_.pixelColumns();
        EXPECT_GT(columns, 500);
        // Eight points per column plus two: 600 columns allow 8 * 602 = 4816 points.
        EXPECT_EQ(g_.drawnPointLimit(), 8 * (columns + 2));
        EXPECT_LE(drawn.size(), g_.drawnPointLimit());
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_EQ(drawn.front(), c.rows.at(0));
        EXPECT_EQ(drawn.back(), c.rows.at(kRows - 1));
        EXPECT_TRUE(AreRowsInOrder(c.rows, drawn));
        const auto data = ExtremesPerColumn(g_, AllOf(c.rows));
        const auto shown = ExtremesPerColumn(g_, drawn);
        // Only the ramp must match column by column; for the others the drawn points must still
        // hold the overall lowest and highest value.
        if (c.everyColumnExact) {
            EXPECT_EQ(shown, data);
        } else {
            const auto [lo, hi] = std::minmax_element(c.rows.y.begin(), c.rows.y.end());
            const auto [dlo, dhi] =
                std::minmax_element(drawn.begin(), drawn.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
            EXPECT_EQ(dlo->y(), *lo);
            EXPECT_EQ(dhi->y(), *hi);
        }
        // What the graph reports comes from the rows: every one of them, and
        // the autoscaled axis (a click on the graph) around the spike.
        EXPECT_EQ(g_.plot(0).points.size(), static_cast<std::size_t>(kRows));
        // The autoscaled axis must reach at least the highest row, the spike in the ramp.
        EXPECT_GE(g_.yRange().y(), *std::max_element(c.rows.y.begin(), c.rows.y.end()));
    }
}

TEST_F(UiGraphResolutionTest, LinesLookAsWithEveryRowDrawn)
{
    // The reduced graph is compared pixel by pixel with one handed every row, drawn with the same
    // pen and axes.
    const Rows r = Ramp();
    plot(r);
    g_.setXScaling(false, 0.0, kRows);
    g_.setYScaling(false, 1500.0, 3300.0);
    // The same graph with every row handed to Qt Charts as it is.
    ui::PageGraph full;
    full.resize(g_.size());
    full.setXScaling(false, 0.0, kRows);
    full.setYScaling(false, 1500.0, 3300.0);
    full.show();
    // The reference series goes into the other chart, which takes it, and is tied to its axes so
    // both map x and y alike.
    auto* series = new QLineSeries;
    series->setPen(g_.plotPen(0));
    full.chart()->addSeries(series);
    for (QAbstractAxis* axis : full.chart()->axes())
        series->attachAxis(axis);
    series->replace(AllOf(r));
    QCoreApplication::processEvents();
    // Under 8191 drawn points, so the reduction is really in force for this comparison.
    ASSERT_LT(g_.drawnPoints(0).size(), kRows / 4);

    const auto linePixels = [](QWidget& w) {
        const QImage image = w.grab().toImage();
        std::vector<QPoint> out;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Strongly red pixels count as line pixels.
                if (c.red() > 180 && c.green() < 100 && c.blue() < 100)
                    out.emplace_back(x, y);
            }
        return std::make_pair(image, out);
    };
    const auto [mine, minePixels] = linePixels(g_);
    const auto [reference, referencePixels] = linePixels(full);
    // Over 2000 line pixels, so the comparison covers a real line.
    ASSERT_GT(referencePixels.size(), 2000u);
    // Every line pixel of either picture has one of the other within a pixel.
    const auto near = [](const QImage& image, QPoint p) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint q = p + QPoint(dx, dy);
                if (image.rect().contains(q) && image.pixelColor(q).red() > 180 && image.pixelColor(q).green() < 100)
                    return true;
            }
        return false;
    };
    int missing = 0, extra = 0;
    for (const QPoint& p : referencePixels)
        missing += near(mine, p) ? 0 : 1;
    for (const QPoint& p : minePixels)
        extra += near(reference, p) ? 0 : 1;
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(extra, 0);
}

TEST_F(UiGraphResolutionTest, AResizeOrAZoomDrawsAgainFromTheRows)
{
    const Rows r = Ramp();
    g_.setXScaling(false, 0.0, kRows);
    plot(r);
    // More columns give more drawn points; each time they are worked out again from the rows, and
    // the wide case must match the rows' extremes per column.
    g_.resize(400, 300);
    QCoreApplication::processEvents();
    const QList<QPointF> narrow = g_.drawnPoints(0);
    g_.resize(1400, 600);
    QCoreApplication::processEvents();
    const QList<QPointF> wide = g_.drawnPoints(0);
    EXPECT_GT(wide.size(), narrow.size());
    EXPECT_LE(wide.size(), g_.drawnPointLimit());
    EXPECT_EQ(ExtremesPerColumn(g_, wide), ExtremesPerColumn(g_, AllOf(r)));

    // Zoomed in to 1000 rows: fewer rows than pixel columns, so every one of them is drawn.
    g_.setXScaling(false, 10000.0, 11000.0);
    QCoreApplication::processEvents();
    const QList<QPointF> zoomed = g_.drawnPoints(0);
    // Rows 10000 to 11000 inclusive must all be in the drawn points.
    for (int i = 10000; i <= 11000; ++i)
        ASSERT_TRUE(zoomed.contains(r.at(i))) << i;
    EXPECT_LE(zoomed.size(), g_.drawnPointLimit());
}

// A graph keeps the owner of shared rows (and no copy) until its plots are
// deleted; rows without an owner are copied.
TEST_F(UiGraphResolutionTest, SharedRowsLiveWhilePlottedAndOthersAreCopied)
{
    // The last argument hands the graph the owner of the rows; watch only observes how long they
    // live.
    auto rows = std::make_shared<std::array<std::int32_t, 100>>();
    for (int i = 0; i < 100; ++i)
        (*rows)[i] = 1000 + i;
    const std::weak_ptr<const void> watch = rows;
    g_.plotXY(std::span<const std::int32_t>(*rows), std::span<const std::int32_t>(*rows), ui::PlotStyle::Trace,
              0xFF0000, rows);
    // The test drops its own owner, and the graph's keeps the rows alive.
    rows.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(g_.plot(0).points[99], QPointF(1099, 1099));

    std::vector<std::int32_t> local(50, 7);
    g_.plotXY(std::span<const std::int32_t>(local), std::span<const std::int32_t>(local), ui::PlotStyle::Trace,
              0x00FF00);
    // Changing local after plotting leaves plot 1 at 7, so those rows were copied.
    local.assign(50, 9);
    EXPECT_EQ(g_.plot(1).points[10], QPointF(7, 7));

    g_.deleteAllPlots();
    // Deleting the plots lets go of the owner, and the rows are freed.
    EXPECT_TRUE(watch.expired());
}

// A page not in front costs the chart nothing: Qt Charts hears of its plots,
// fits its axes and gets points once it is shown.
TEST_F(UiGraphResolutionTest, AGraphNotOnScreenIsBroughtUpToDateWhenShown)
{
    // Never shown: after plotting and naming, the chart has no series and the y axis has not moved
    // despite autoscale, while the legend entries already come from the plot names.
    ui::PageGraph hidden;
    hidden.resize(600, 400);
    hidden.setXScaling(false, 0.0, kRows);
    hidden.setYScaling(true, 0.0, 0.0);
    const auto* yAxis = static_cast<QValueAxis*>(hidden.chart()->axes(Qt::Vertical).at(0));
    const double yMaxBefore = yAxis->max();
    const Rows r = Ramp();
    hidden.plotXY(std::span<const std::int32_t>(r.x), std::span<const std::int32_t>(r.y), ui::PlotStyle::Trace,
                  0xFF0000);
    hidden.setPlotName(0, "CH0 data");
    QCoreApplication::processEvents();
    EXPECT_TRUE(hidden.chart()->series().isEmpty());
    EXPECT_EQ(yAxis->max(), yMaxBefore);
    EXPECT_EQ(hidden.legendEntries(), QStringList{"CH0 data"});

    // Once shown, the series is made, named and reduced, the axis is fitted to the spike and the
    // legend appears.
    hidden.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(hidden.chart()->series().size(), 1);
    const auto* series = static_cast<QLineSeries*>(hidden.chart()->series().at(0));
    EXPECT_EQ(series->name(), "CH0 data");
    EXPECT_GT(series->count(), 1000);
    EXPECT_LE(series->count(), hidden.drawnPointLimit());
    EXPECT_GE(yAxis->max(), *std::max_element(r.y.begin(), r.y.end()));
    EXPECT_TRUE(hidden.chart()->legend()->isVisible());

    // Deleted while hidden: gone from the chart when it is next shown.
    hidden.hide();
    // Deleted while hidden, the plots leave the chart empty and the legend hidden on the next
    // show.
    hidden.deleteAllPlots();
    hidden.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(hidden.chart()->series().isEmpty());
    EXPECT_FALSE(hidden.chart()->legend()->isVisible());
}

}  // namespace
}  // namespace uitest
