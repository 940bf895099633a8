#include "gui/platform/page_graph.h"

#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <limits>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace ui {

namespace {

// Posted to a graph on screen whose plots or axes changed: brought up to date
// in one go before it is painted.
const QEvent::Type kCatchUpEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
// Posted by a paint that drew every new point: the scene's updates go to the
// viewport again.
const QEvent::Type kUpdatesBackEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

QColor toColor(Rgb rgb)
{
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A tick step of 1, 2 or 5 times a power of ten that cuts `span` into about `n` parts.
double niceStep(double span, int n)
{
    if (!(span > 0.0) || !std::isfinite(span))
        return 1.0;
    const double raw = span / n;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / mag;
    const double m = norm <= 1.0 ? 1.0 : norm <= 2.0 ? 2.0 : norm <= 5.0 ? 5.0 : 10.0;
    return m * mag;
}

// `a` mixed with `b`, `share` of it `b`.
QColor blend(const QColor& a, const QColor& b, double share)
{
    const auto mix = [&](int x, int y) { return int(std::lround(x + (y - x) * share)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

QPen penFor(PlotStyle style, const QColor& colour)
{
    QPen pen(colour);
    pen.setCosmetic(true);
    if (style == PlotStyle::Trace) {
        pen.setWidthF(1.0);
    } else if (style == PlotStyle::Faint) {
        // Behind the compensated trace: present, but never mistaken for it.
        QColor faint = pen.color();
        faint.setAlpha(55);
        pen.setColor(faint);
        pen.setWidthF(1.0);
    } else if (style == PlotStyle::Reference) {
        pen.setWidthF(1.0);
        pen.setDashPattern({8.0, 4.0});
    } else {
        // The fitted curve lies on top of the measured points it was fitted to;
        // a heavier dashed line with wide gaps keeps both readable.
        pen.setWidthF(2.0);
        pen.setDashPattern({3.0, 3.0});
        pen.setCapStyle(Qt::FlatCap);
    }
    return pen;
}

template <class T>
bool Finite(T v)
{
    if constexpr (std::is_floating_point_v<T>)
        return std::isfinite(v);
    else
        return true;
}

// Appends what a polyline through the finite points shows on the screen, for
// every run of consecutive rows whose x falls into one bucket: the first,
// lowest, highest and last point of the run, in the order of the rows. Within
// one pixel column a run draws one vertical stroke from its lowest to its
// highest point, so these four stand for all of it. False as soon as more than
// `limit` points would be needed.
template <class X, class Y, class Bucket>
bool AppendRuns(const X* x, const Y* y, std::size_t n, Bucket bucketOf, std::size_t limit, QList<QPointF>& out)
{
    const auto point = [&](std::size_t i) { return QPointF(static_cast<double>(x[i]), static_cast<double>(y[i])); };
    std::size_t i = 0;
    while (i < n && !(Finite(x[i]) && Finite(y[i])))
        ++i;
    while (i < n) {
        const auto bucket = bucketOf(static_cast<double>(x[i]));
        // Rows at the x just placed need no placing again: a data file holds
        // thousands of rows at each whole degree.
        X placed = x[i];
        std::size_t first = i, last = i, lo = i, hi = i;
        for (++i; i < n; ++i) {
            if (!(Finite(x[i]) && Finite(y[i])))
                continue;
            if (x[i] != placed) {
                if (bucketOf(static_cast<double>(x[i])) != bucket)
                    break;
                placed = x[i];
            }
            last = i;
            if (y[i] < y[lo])
                lo = i;
            if (y[i] > y[hi])
                hi = i;
        }
        out.push_back(point(first));
        const std::size_t a = std::min(lo, hi), b = std::max(lo, hi);
        if (a != first && a != last)
            out.push_back(point(a));
        if (b != first && b != last && b != a)
            out.push_back(point(b));
        if (last != first)
            out.push_back(point(last));
        if (static_cast<std::size_t>(out.size()) > limit)
            return false;
    }
    return true;
}

// About one pass up and one pass down the temperature range per pixel column,
// four points each.
constexpr int kPointsPerColumn = 8;

}  // namespace

PageGraph::PageGraph(QWidget* parent) : QChartView(parent), markX_(std::numeric_limits<double>::quiet_NaN())
{
    // The chart the view made for itself: one set in its place would leave
    // that one behind, never deleted.
    QChart* c = chart();
    if (!c) {
        c = new QChart;
        setChart(c);
    }
    // Each entry shows its line as drawn, so solid data and dashed fit read
    // apart without colour (printed in black and white, or red/green blindness).
    c->legend()->setAlignment(Qt::AlignTop);
    c->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    c->legend()->setShowToolTips(true);
    c->legend()->hide();  // until a plot has a name
    c->setBackgroundRoundness(0);
    c->setMargins(QMargins(2, 4, 8, 2));
    c->layout()->setContentsMargins(0, 0, 0, 0);
    c->setAnimationOptions(QChart::NoAnimation);
    setFrameShape(QFrame::NoFrame);
    setRubberBand(QChartView::NoRubberBand);
    setRenderHint(QPainter::Antialiasing, false);
    // Files dropped on a graph belong to the window around it.
    setAcceptDrops(false);
    viewport()->setMouseTracking(true);
    readout_ = new QGraphicsSimpleTextItem;
    readout_->setZValue(100);
    readout_->hide();
    scene()->addItem(readout_);

    for (Axis* a : {&x_, &y_}) {
        a->axis = new QValueAxis;  // the chart takes it over in addAxis
        a->axis->setTickType(QValueAxis::TicksDynamic);
        a->axis->setTickAnchor(0.0);
        a->axis->setLabelFormat(QStringLiteral("%g"));
        a->axis->setMinorTickCount(0);
    }
    x_.targetTicks = 10;
    x_.axis->setTitleText(QStringLiteral("Temperature (°C)"));
    c->addAxis(x_.axis, Qt::AlignBottom);
    c->addAxis(y_.axis, Qt::AlignLeft);
    setScaling(x_, false, 0.0, 100.0);
    setScaling(y_, false, 0.0, 4100.0);
    applyFonts();
    applyPalette();
    // The shading follows the axes and the plot area.
    connect(x_.axis, &QValueAxis::rangeChanged, viewport(), qOverload<>(&QWidget::update));
    connect(c, &QChart::plotAreaChanged, viewport(), qOverload<>(&QWidget::update));
}

PageGraph::~PageGraph() = default;

template <class X, class Y>
QPointF PageGraph::pointAt(const Plot& p, std::size_t i)
{
    return {static_cast<double>(static_cast<const X*>(p.x)[i]), static_cast<double>(static_cast<const Y*>(p.y)[i])};
}

template <class X, class Y>
void PageGraph::drawRows(const Plot& p, const Columns& columns, std::size_t limit, QList<QPointF>& out)
{
    const auto* x = static_cast<const X*>(p.x);
    const auto* y = static_cast<const Y*>(p.y);
    out.clear();
    if (!p.measured)
        p.measure(p);
    if (p.finite <= limit) {
        // Few enough for the chart as they are; runs at one x (a data file
        // holds whole degrees, and thousands of rows share one) still draw
        // the same strokes with four points.
        AppendRuns(
            x, y, p.size, [](double v) { return v; }, limit, out);
        return;
    }
    // Runs within one pixel column; should the rows cross the columns too often
    // for the limit (a temperature flickering between two degrees all run long),
    // within two columns, four, ... until they fit.
    for (int width = 1;; width *= 2) {
        out.clear();
        const auto bucketOf = [&](double v) { return (columns.of(v) + 1) / width; };
        if (AppendRuns(x, y, p.size, bucketOf, limit, out) || width > columns.count + 2)
            return;
    }
}

template <class X, class Y>
void PageGraph::measureRows(const Plot& p)
{
    const auto* x = static_cast<const X*>(p.x);
    const auto* y = static_cast<const Y*>(p.y);
    const std::size_t n = p.size;
    p.measured = true;
    p.finite = 0;
    // Qt Charts cannot draw a point that is not finite; it is kept for
    // inspection and left out of the line and the extent.
    if constexpr (std::is_integral_v<X> && std::is_integral_v<Y>) {
        if (n > 0) {
            const auto [x0, x1] = std::minmax_element(x, x + n);
            const auto [y0, y1] = std::minmax_element(y, y + n);
            p.minX = *x0, p.maxX = *x1, p.minY = *y0, p.maxY = *y1;
            p.finite = n;
        }
    } else {
        double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
        for (std::size_t i = 0; i < n; ++i) {
            if (!Finite(x[i]) || !Finite(y[i]))
                continue;
            ++p.finite;
            const auto px = static_cast<double>(x[i]), py = static_cast<double>(y[i]);
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
        if (p.finite > 0)
            p.minX = minX, p.maxX = maxX, p.minY = minY, p.maxY = maxY;
    }
    p.hasExtent = p.finite > 0;
}

template <class X, class Y>
void PageGraph::addPlot(std::span<const X> x, std::span<const Y> y, PlotStyle style, Rgb colour, RowOwner owner)
{
    updatesBack();
    const std::size_t n = std::min(x.size(), y.size());
    Plot p;
    p.style = style;
    p.colour = colour;
    if (owner) {
        p.x = x.data();
        p.y = y.data();
    } else {
        auto copy = std::make_shared<std::pair<std::vector<X>, std::vector<Y>>>(
            std::vector<X>(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n)),
            std::vector<Y>(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n)));
        p.x = copy->first.data();
        p.y = copy->second.data();
        owner = std::move(copy);
    }
    p.owner = std::move(owner);
    p.size = n;
    p.at = &pointAt<X, Y>;
    p.draw = &drawRows<X, Y>;
    p.measure = &measureRows<X, Y>;

    plots_.push_back(std::move(p));
    // Qt Charts hears of the plot when the graph is shown (syncChart) and
    // gets its points when it is drawn (fillSeries), and the rows are
    // measured when an axis is fitted to them or they are drawn: a page not
    // in front costs neither the chart nor a pass over the rows.
    chartBehind_ = true;
    if (x_.scaling.autoscale)
        x_.fitPending = true;
    if (y_.scaling.autoscale)
        y_.fitPending = true;
    scheduleCatchUp();
}

PageGraph::Columns PageGraph::columnsNow() const
{
    applyPendingFits();
    const QRectF area = chart()->plotArea();
    const double ratio = devicePixelRatioF();
    Columns c;
    c.count = static_cast<int>(std::lround(area.width() * ratio));
    double left = area.left() * ratio;
    if (c.count < 1) {
        // Never laid out yet: the widget's own width stands in.
        c.count = std::max(1, static_cast<int>(std::lround(width() * ratio)));
        left = 0.0;
    }
    c.offset = left - std::floor(left);
    c.min = x_.axis->min();
    const double span = x_.axis->max() - c.min;
    c.perUnit = span > 0.0 && std::isfinite(span) ? c.count / span : 0.0;
    return c;
}

int PageGraph::pixelColumns() const
{
    return columnsNow().count;
}

int PageGraph::pixelColumnOf(double x) const
{
    return columnsNow().of(x);
}

int PageGraph::drawnPointLimit() const
{
    return kPointsPerColumn * (columnsNow().count + 2);
}

void PageGraph::syncChart()
{
    if (!chartBehind_)
        return;
    chartBehind_ = false;
    // The series of deleted plots serve the new plots in turn while they are
    // drawn alike (a file loaded again): the legend and the chart's layout stay
    // as they are, only the points change. From the first that differs on, the
    // rest go and new series are made.
    std::size_t reused = 0;
    for (Plot& p : plots_) {
        if (p.series)
            continue;
        const QPen pen = penFor(p.style, shownColour(p.colour));
        if (reused < spare_.size() && spare_[reused]->pen() == pen) {
            p.series = spare_[reused++];
            if (p.series->name() != p.name) {
                p.series->setName(p.name);
                for (QLegendMarker* marker : chart()->legend()->markers(p.series))
                    marker->setVisible(!p.name.isEmpty());
            }
            continue;
        }
        spare_.erase(spare_.begin(), spare_.begin() + static_cast<std::ptrdiff_t>(reused));
        reused = 0;
        dropSpareSeries();
        auto* series = new QLineSeries;
        series->setPen(pen);
        series->setName(p.name);
        chart()->addSeries(series);
        for (QLegendMarker* marker : chart()->legend()->markers(series))
            marker->setVisible(!p.name.isEmpty());
        series->attachAxis(x_.axis);
        series->attachAxis(y_.axis);
        p.series = series;
    }
    spare_.erase(spare_.begin(), spare_.begin() + static_cast<std::ptrdiff_t>(reused));
    dropSpareSeries();
    chart()->legend()->setVisible(legendShown_);
}

void PageGraph::dropSpareSeries()
{
    for (QLineSeries* series : spare_) {
        chart()->removeSeries(series);
        delete series;
    }
    spare_.clear();
}

QChart* PageGraph::chartNow()
{
    syncChart();
    return chart();
}

bool PageGraph::fillSeries()
{
    const Columns columns = columnsNow();
    const auto limit = static_cast<std::size_t>(kPointsPerColumn) * static_cast<std::size_t>(columns.count + 2);
    bool filled = false;
    for (Plot& p : plots_) {
        if (!p.series || p.drawnFor == columns)
            continue;
        QList<QPointF> drawn;
        p.draw(p, columns, limit, drawn);
        // In one go: the chart maps the points once, where appending point by
        // point would redraw for every point.
        p.series->replace(drawn);
        p.drawnFor = columns;
        filled = true;
    }
    return filled;
}

void PageGraph::plotXY(std::span<const std::int32_t> x, std::span<const std::int32_t> y, PlotStyle s, Rgb c,
                       RowOwner owner)
{
    addPlot(x, y, s, c, std::move(owner));
}

void PageGraph::plotXY(std::span<const std::uint16_t> x, std::span<const double> y, PlotStyle s, Rgb c, RowOwner owner)
{
    addPlot(x, y, s, c, std::move(owner));
}

void PageGraph::plotXY(std::span<const std::uint16_t> x, std::span<const std::uint16_t> y, PlotStyle s, Rgb c,
                       RowOwner owner)
{
    addPlot(x, y, s, c, std::move(owner));
}

void PageGraph::plotXY(std::span<const std::int32_t> x, std::span<const double> y, PlotStyle s, Rgb c, RowOwner owner)
{
    addPlot(x, y, s, c, std::move(owner));
}

void PageGraph::setMarkedRange(const MarkedRange& range)
{
    marked_ = range;
    viewport()->update();
}

void PageGraph::deleteAllPlots()
{
    updatesBack();
    // Every series in the chart is spare now, in the order the chart draws them.
    spare_.clear();
    for (QAbstractSeries* series : chart()->series())
        spare_.push_back(static_cast<QLineSeries*>(series));
    plots_.clear();
    legendShown_ = false;
    chartBehind_ = true;
    scheduleCatchUp();
    placeLegend();
    updateMinimum();
}

void PageGraph::setPlotName(int index, const QString& name)
{
    updatesBack();
    if (index < 0 || index >= plotCount())
        return;
    Plot& p = plots_[static_cast<std::size_t>(index)];
    p.name = name;
    legendShown_ = legendShown_ || !name.isEmpty();
    if (!p.series) {
        chartBehind_ = true;  // named when its series is made
        scheduleCatchUp();
        placeLegend();
        updateMinimum();
        return;
    }
    p.series->setName(name);
    for (QLegendMarker* marker : chart()->legend()->markers(p.series))
        marker->setVisible(!name.isEmpty());
    chart()->legend()->setVisible(legendShown_);
    placeLegend();
    updateMinimum();
}

QStringList PageGraph::legendEntries() const
{
    QStringList out;
    if (!legendShown_)
        return out;
    // A marker's own visibility reads false until the chart has been drawn:
    // the names set are what the legend shows.
    for (const Plot& p : plots_)
        if (!p.name.isEmpty())
            out << p.name;
    return out;
}

QPen PageGraph::plotPen(int index) const
{
    if (index < 0 || index >= plotCount())
        return {};
    const Plot& p = plots_[static_cast<std::size_t>(index)];
    return p.series ? p.series->pen() : penFor(p.style, shownColour(p.colour));
}

void PageGraph::setMarkX(double x, const QString& caption)
{
    markX_ = x;
    markCaption_ = caption;
    viewport()->update();
}

void PageGraph::drawMarkedRange(QPainter* painter)
{
    if (!marked_.shown)
        return;
    const QRectF area = chart()->mapRectToScene(chart()->plotArea());
    const double min = x_.axis->min(), max = x_.axis->max();
    if (!(max > min) || area.isEmpty())
        return;
    const auto at = [&](double x) {
        return area.left() + std::clamp((x - min) / (max - min), 0.0, 1.0) * area.width();
    };
    const double lo = at(marked_.lo), hi = at(marked_.hi);
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0x80, 0x80, 0x80, 60));
    painter->drawRect(QRectF(area.left(), area.top(), lo - area.left(), area.height()));
    painter->drawRect(QRectF(hi, area.top(), area.right() - hi, area.height()));
    painter->restore();
}

void PageGraph::drawForeground(QPainter* painter, const QRectF& rect)
{
    QChartView::drawForeground(painter, rect);
    drawMarkedRange(painter);
    drawSetPointMark(painter);
}

void PageGraph::drawSetPointMark(QPainter* painter)
{
    if (!std::isfinite(markX_) || markX_ < x_.axis->min() || markX_ > x_.axis->max())
        return;
    const QRectF area = chart()->mapToScene(chart()->plotArea()).boundingRect();
    const double x = chart()->mapToScene(chart()->mapToPosition(QPointF(markX_, y_.axis->min()))).x();
    painter->save();
    QPen pen(blend(palette().color(QPalette::Text), palette().color(QPalette::Base), 0.25));
    pen.setCosmetic(true);
    pen.setStyle(Qt::DashDotLine);
    painter->setPen(pen);
    painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    QFont f = font();
    f.setPointSizeF(std::max(6.0, font().pointSizeF() - 1.5));
    painter->setFont(f);
    // The caption goes on the side of the line with more room, inside the plot area.
    const double textWidth = QFontMetricsF(f).horizontalAdvance(markCaption_);
    const bool left = x - area.left() > area.right() - x;
    painter->setClipRect(area);
    painter->drawText(QPointF(left ? x - 3 - textWidth : x + 3, area.bottom() - 4), markCaption_);
    painter->restore();
}

QString PageGraph::readout() const
{
    return readout_->isVisible() ? readout_->text() : QString();
}

void PageGraph::showReadout(const QPointF& viewPos)
{
    updatesBack();
    applyPendingFits();
    const QPointF scenePos = mapToScene(viewPos.toPoint());
    const QPointF chartPos = chart()->mapFromScene(scenePos);
    if (!chart()->plotArea().contains(chartPos)) {
        readout_->hide();
        return;
    }
    // From the axes themselves: an empty graph has no series to map through.
    const QRectF plot = chart()->plotArea();
    const QPointF value(
        x_.axis->min() + (chartPos.x() - plot.left()) / plot.width() * (x_.axis->max() - x_.axis->min()),
        y_.axis->max() - (chartPos.y() - plot.top()) / plot.height() * (y_.axis->max() - y_.axis->min()));
    readout_->setText(QStringLiteral("%1 \u00b0C, %2")
                          .arg(value.x(), 0, 'f', 1)
                          .arg(QString::number(value.y(), 'g', std::abs(value.y()) >= 1000.0 ? 5 : 4)));
    QFont f = font();
    f.setPointSizeF(std::max(6.0, font().pointSizeF() - 1.0));
    readout_->setFont(f);
    const QRectF area = chart()->mapToScene(chart()->plotArea()).boundingRect();
    const QRectF box = readout_->boundingRect();
    readout_->setPos(area.right() - box.width() - 4, area.top() + 2);
    readout_->show();
}

void PageGraph::mouseMoveEvent(QMouseEvent* e)
{
    showReadout(e->position());
    QChartView::mouseMoveEvent(e);
}

bool PageGraph::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::Leave)
        readout_->hide();
    else if (e->type() == QEvent::Paint) {
        // Whatever drawing it is: on screen, grabbed or rendered into an image.
        catchUp();
        if (fillSeries() && static_cast<QPaintEvent*>(e)->region().contains(viewport()->rect()) &&
            chart()->layout()->isActivated() && viewportUpdateMode() != QGraphicsView::NoViewportUpdate) {
            // This paint draws the new points, all of them: the scene's notice
            // of them comes after it and would only draw them once more.
            // Handed back after that notice (posted before this event).
            // Any change made before then hands them back at once.
            updatesHeld_ = true;
            updateModeBack_ = viewportUpdateMode();
            setViewportUpdateMode(QGraphicsView::NoViewportUpdate);
            QCoreApplication::postEvent(this, new QEvent(kUpdatesBackEvent));
        }
    }
    return QChartView::viewportEvent(e);
}

int PageGraph::plotCount() const
{
    return static_cast<int>(plots_.size());
}

PlotInfo PageGraph::plot(int index) const
{
    if (index < 0 || index >= plotCount())
        return {PlotStyle::Trace, 0, {}, {}};
    const Plot& p = plots_[static_cast<std::size_t>(index)];
    std::vector<QPointF> points;
    points.reserve(p.size);
    for (std::size_t i = 0; i < p.size; ++i)
        points.push_back(p.at(p, i));
    return {p.style, p.colour, std::move(points), p.name};
}

void PageGraph::setXScaling(bool autoscale, double min, double max)
{
    setScaling(x_, autoscale, min, max);
}
void PageGraph::setYScaling(bool autoscale, double min, double max)
{
    setScaling(y_, autoscale, min, max);
}

void PageGraph::setScaling(Axis& a, bool autoscale, double min, double max)
{
    updatesBack();
    if (autoscale) {
        a.scaling.autoscale = true;
        a.fitPending = true;
        scheduleCatchUp();
        return;
    }
    a.scaling = {false, min, max};
    a.fitPending = false;
    if (min < max && std::isfinite(min) && std::isfinite(max)) {
        showRange(a, min, max);
        updateMinimum();  // the tick labels' width
    }
}

void PageGraph::scheduleCatchUp()
{
    // Whatever more the caller plots or names before it returns to the event
    // loop is taken in the same pass, still before the paint (update requests
    // come after the events posted before them).
    if (isVisible() && !catchUpPosted_) {
        catchUpPosted_ = true;
        QCoreApplication::postEvent(this, new QEvent(kCatchUpEvent));
    }
}

void PageGraph::updatesBack()
{
    if (!updatesHeld_)
        return;
    updatesHeld_ = false;
    setViewportUpdateMode(updateModeBack_);
}

void PageGraph::catchUp()
{
    applyPendingFits();
    syncChart();
}

void PageGraph::applyPendingFits() const
{
    for (Axis* a : {&x_, &y_})
        if (a->fitPending) {
            a->fitPending = false;
            fit(*a);
        }
}

void PageGraph::fit(Axis& a) const
{
    const bool horizontal = &a == &x_;
    bool any = false;
    double lo = 0, hi = 0;
    for (const Plot& p : plots_) {
        if (!p.measured)
            p.measure(p);
        if (!p.hasExtent)
            continue;
        const double pl = horizontal ? p.minX : p.minY;
        const double ph = horizontal ? p.maxX : p.maxY;
        lo = any ? std::min(lo, pl) : pl;
        hi = any ? std::max(hi, ph) : ph;
        any = true;
    }
    if (!any)
        return;  // nothing to fit: the range stays as it is
    double pad = (hi - lo) * 0.05;
    if (!(pad > 0.0))
        pad = std::max(1.0, std::abs(hi) * 0.05);
    lo -= pad;
    hi += pad;
    const double step = niceStep(hi - lo, a.targetTicks);
    showRange(a, std::floor(lo / step) * step, std::ceil(hi / step) * step);
    // The tick labels' width; fits are worked out late, from const readers
    // too, but the minimum size is the widget's own business.
    const_cast<PageGraph*>(this)->updateMinimum();
}

void PageGraph::showRange(Axis& a, double lo, double hi)
{
    a.axis->setTickInterval(niceStep(hi - lo, a.targetTicks));
    a.axis->setRange(lo, hi);
}

void PageGraph::setResourceLimit(Axis& a, bool isMin, double v)
{
    (isMin ? a.scaling.min : a.scaling.max) = v;
    // With autoscaling the limits are only the range shown before the first plot.
    if (a.scaling.min < a.scaling.max)
        showRange(a, a.scaling.min, a.scaling.max);
}

QPointF PageGraph::xRange() const
{
    applyPendingFits();
    return {x_.axis->min(), x_.axis->max()};
}
QPointF PageGraph::yRange() const
{
    applyPendingFits();
    return {y_.axis->min(), y_.axis->max()};
}
QString PageGraph::xTitle() const
{
    return x_.axis->titleText();
}
QString PageGraph::yTitle() const
{
    return y_.axis->titleText();
}

QList<QPointF> PageGraph::drawnPoints(int index)
{
    if (index < 0 || index >= plotCount())
        return {};
    syncChart();
    fillSeries();
    return plots_[static_cast<std::size_t>(index)].series->points();
}

void PageGraph::showEvent(QShowEvent* e)
{
    // Brought up to date before the chart is laid out for the first paint.
    catchUp();
    QChartView::showEvent(e);
}

void PageGraph::resizeEvent(QResizeEvent* e)
{
    updatesBack();
    QChartView::resizeEvent(e);
    fitTicksToSize();
    placeLegend();
}

void PageGraph::fitTicksToSize()
{
    // About one x label per 55 pixels and one y label per 35 pixels, so that
    // labels never crowd into each other on a small graph.
    x_.targetTicks = std::clamp(width() / 55, 2, 10);
    y_.targetTicks = std::clamp(height() / 35, 2, 8);
    for (Axis* a : {&x_, &y_})
        a->axis->setTickInterval(niceStep(a->axis->max() - a->axis->min(), a->targetTicks));
}

bool PageGraph::event(QEvent* e)
{
    if (e->type() == kCatchUpEvent) {
        catchUpPosted_ = false;
        catchUp();
        return true;
    }
    if (e->type() == kUpdatesBackEvent) {
        updatesBack();
        return true;
    }
    if (e->type() == QEvent::DynamicPropertyChange)
        applyResourceProperty(static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName());
    else if (e->type() == QEvent::FontChange)
        applyFonts();
    else if (e->type() == QEvent::PaletteChange)
        applyPalette();
    return QChartView::event(e);
}

void PageGraph::applyResourceProperty(const QByteArray& name)
{
    const QVariant v = property(name.constData());
    if (!v.isValid())
        return;
    if (name == "xTitle") {
        x_.axis->setTitleText(v.toString());
        updateMinimum();
    } else if (name == "yTitle") {
        y_.axis->setTitleText(v.toString());
        updateMinimum();
    } else if (name == "xMin" || name == "xMax" || name == "yMin" || name == "yMax")
        setResourceLimit(name.startsWith('x') ? x_ : y_, name.endsWith("Min"), v.toDouble());
    else if (name == "xAutoscale" && v.toBool())
        setScaling(x_, true, 0.0, 0.0);
    else if (name == "yAutoscale" && v.toBool())
        setScaling(y_, true, 0.0, 0.0);
}

bool PageGraph::darkBackground() const
{
    return palette().color(QPalette::Base).lightness() < palette().color(QPalette::Text).lightness();
}

QColor PageGraph::shownColour(Rgb rgb) const
{
    const QColor colour = toColor(rgb);
    if (!darkBackground())
        return colour;
    // Lightness mirrored, hue and saturation kept: a plot stands out from a
    // dark background as it does from a light one, and colours that differ
    // on the one differ by as much on the other.
    const QColor hsl = colour.toHsl();
    return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), 255 - hsl.lightness()).toRgb();
}

void PageGraph::applyPalette()
{
    updatesBack();
    // The chart draws in its own scene: it follows the widget's palette here,
    // in the shades of grey it has on a white background.
    const QColor base = palette().color(QPalette::Base);
    const QColor text = palette().color(QPalette::Text);
    const QColor labels = blend(text, base, 0.25);
    chart()->setBackgroundBrush(base);
    chart()->legend()->setLabelColor(labels);
    for (Axis* a : {&x_, &y_}) {
        a->axis->setLabelsColor(labels);
        a->axis->setTitleBrush(labels);
        a->axis->setLinePenColor(blend(text, base, 0.84));
        a->axis->setGridLineColor(blend(text, base, 0.847));
    }
    readout_->setBrush(blend(text, base, 0.125));
    for (const Plot& p : plots_)
        if (p.series)
            p.series->setPen(penFor(p.style, shownColour(p.colour)));
    viewport()->update();
}

void PageGraph::applyFonts()
{
    updatesBack();
    // The chart lives in its own scene and does not inherit the widget font.
    labelWidths_.clear();
    labelHeight_ = -1;
    const QFont labels = labelsFont();
    for (Axis* a : {&x_, &y_}) {
        a->axis->setLabelsFont(labels);
        a->axis->setTitleFont(labels);
    }
    chart()->legend()->setFont(labels);
    placeLegend();
    updateMinimum();
}

QFont PageGraph::labelsFont() const
{
    QFont labels = font();
    labels.setPointSizeF(std::max(6.0, font().pointSizeF() - 1.0));
    return labels;
}

int PageGraph::labelWidth(const QString& text) const
{
    // The same few titles, names and tick labels are measured again at every
    // plot and name: shaping a text costs more than the rest of the sum.
    if (const auto it = labelWidths_.constFind(text); it != labelWidths_.cend())
        return *it;
    if (labelWidths_.size() >= 256)
        labelWidths_.clear();
    const int width = QFontMetrics(labelsFont()).horizontalAdvance(text);
    labelWidths_.insert(text, width);
    return width;
}

int PageGraph::labelHeight() const
{
    if (labelHeight_ < 0)
        labelHeight_ = QFontMetrics(labelsFont()).height();
    return labelHeight_;
}

int PageGraph::legendEntryWidth(const QString& name) const
{
    // Marker, gaps and text, with room to spare for the style's padding.
    return labelWidth(name) + 2 * labelHeight() + 8;
}

int PageGraph::legendRowWidth() const
{
    int row = 0;
    for (const Plot& p : plots_)
        if (!p.name.isEmpty())
            row += legendEntryWidth(p.name);
    return row;
}

int PageGraph::widestLegendEntry() const
{
    int widest = 0;
    for (const Plot& p : plots_)
        if (!p.name.isEmpty())
            widest = std::max(widest, legendEntryWidth(p.name));
    return widest;
}

void PageGraph::placeLegend()
{
    // The chart cuts entries that do not fit its row; a column on the right
    // needs only the widest entry's width.
    const QMargins m = chart()->margins();
    const bool row = legendRowWidth() <= width() - m.left() - m.right();
    const Qt::Alignment side = row ? Qt::AlignTop : Qt::AlignRight;
    if (chart()->legend()->alignment() != side)
        chart()->legend()->setAlignment(side);
}

QSize PageGraph::neededSize() const
{
    const QMargins m = chart()->margins();
    const int line = labelHeight();
    // The widest tick label the y axis may show, from its range.
    int yLabels = 0;
    for (double v : {y_.axis->min(), y_.axis->max(), (y_.axis->min() + y_.axis->max()) / 2})
        yLabels = std::max(yLabels, labelWidth(QString::asprintf("%g", v)));
    const int left = m.left() + line + 6 + yLabels + 8;
    const int bottom = m.bottom() + line + 6 + line + 6;
    // A title is cut to the plot area's side; the last x label reaches beyond
    // the plot area by half its width.
    const int xLabel = labelWidth(QString::asprintf("%g", x_.axis->max()));
    int width = left + labelWidth(x_.axis->titleText()) + 2 * line + xLabel / 2 + m.right();
    int height = m.top() + labelWidth(y_.axis->titleText()) + 2 * line + bottom;
    if (legendShown_) {
        // As a row on top when the graph is wide enough, else as a column.
        height += line + 10;
        width += widestLegendEntry() + line;
        const auto named = std::count_if(plots_.begin(), plots_.end(), [](const Plot& p) { return !p.name.isEmpty(); });
        height = std::max(height, m.top() + m.bottom() + int(named) * (line + 6) + 10);
    }
    return QSize(width, height).expandedTo(QSize(120, 90));
}

QSize PageGraph::sizeHint() const
{
    return neededSize();
}

void PageGraph::updateMinimum()
{
    setMinimumSize(neededSize());
}

}  // namespace ui
