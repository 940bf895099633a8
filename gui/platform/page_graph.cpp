#include "gui/platform/page_graph.h"

#include <QDynamicPropertyChangeEvent>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QMouseEvent>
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

namespace ui {

namespace {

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

// Appends what a polyline through `pts` shows on the screen. A run of points
// at the same x draws one vertical stroke from its lowest to its highest
// point, so the first, lowest, highest and last point of the run stand for
// all of it: a data file holds whole degrees, and thousands of rows share one.
void appendDrawn(QList<QPointF>& out, const std::vector<QPointF>& pts)
{
    std::size_t start = 0;
    while (start < pts.size()) {
        const double x = pts[start].x();
        std::size_t end = start, lo = start, hi = start;
        while (end + 1 < pts.size() && pts[end + 1].x() == x) {
            ++end;
            if (pts[end].y() < pts[lo].y())
                lo = end;
            if (pts[end].y() > pts[hi].y())
                hi = end;
        }
        out.push_back(pts[start]);
        const std::size_t a = std::min(lo, hi), b = std::max(lo, hi);
        if (a != start && a != end)
            out.push_back(pts[a]);
        if (b != start && b != end && b != a)
            out.push_back(pts[b]);
        if (end != start)
            out.push_back(pts[end]);
        start = end + 1;
    }
}

}  // namespace

PageGraph::PageGraph(QWidget* parent) : QChartView(parent), markX_(std::numeric_limits<double>::quiet_NaN())
{
    auto* c = new QChart;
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
    setChart(c);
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
void PageGraph::addPlot(std::span<const X> x, std::span<const Y> y, PlotStyle style, Rgb colour)
{
    const std::size_t n = std::min(x.size(), y.size());
    Plot p{style, colour, {}, nullptr, {}};
    p.points.reserve(n);
    std::vector<QPointF> finite;
    finite.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF pt(static_cast<double>(x[i]), static_cast<double>(y[i]));
        p.points.push_back(pt);
        // Qt Charts cannot draw a point that is not finite; it is kept for
        // inspection and left out of the line.
        if (!std::isfinite(pt.x()) || !std::isfinite(pt.y()))
            continue;
        finite.push_back(pt);
        if (!p.hasExtent) {
            p.minX = p.maxX = pt.x();
            p.minY = p.maxY = pt.y();
            p.hasExtent = true;
        } else {
            p.minX = std::min(p.minX, pt.x());
            p.maxX = std::max(p.maxX, pt.x());
            p.minY = std::min(p.minY, pt.y());
            p.maxY = std::max(p.maxY, pt.y());
        }
    }
    QList<QPointF> drawn;
    drawn.reserve(static_cast<qsizetype>(finite.size()));
    appendDrawn(drawn, finite);

    auto* series = new QLineSeries;
    series->setPen(penFor(style, shownColour(colour)));
    chart()->addSeries(series);
    for (QLegendMarker* marker : chart()->legend()->markers(series))
        marker->setVisible(false);
    series->attachAxis(x_.axis);
    series->attachAxis(y_.axis);
    // Filled in one go once it is on its axes: the chart maps the points once,
    // where appending point by point would redraw for every point.
    series->replace(drawn);
    p.series = series;
    plots_.push_back(std::move(p));

    if (x_.scaling.autoscale)
        fit(x_, true);
    if (y_.scaling.autoscale)
        fit(y_, false);
}

void PageGraph::plotXY(std::span<const std::int32_t> x, std::span<const std::int32_t> y, PlotStyle s, Rgb c)
{
    addPlot(x, y, s, c);
}

void PageGraph::plotXY(std::span<const std::uint16_t> x, std::span<const double> y, PlotStyle s, Rgb c)
{
    addPlot(x, y, s, c);
}

void PageGraph::plotXY(std::span<const std::uint16_t> x, std::span<const std::uint16_t> y, PlotStyle s, Rgb c)
{
    addPlot(x, y, s, c);
}

void PageGraph::plotXY(std::span<const std::int32_t> x, std::span<const double> y, PlotStyle s, Rgb c)
{
    addPlot(x, y, s, c);
}

void PageGraph::setMarkedRange(const MarkedRange& range)
{
    marked_ = range;
    viewport()->update();
}

void PageGraph::deleteAllPlots()
{
    chart()->removeAllSeries();
    plots_.clear();
    legendShown_ = false;
    chart()->legend()->hide();
    placeLegend();
    updateMinimum();
}

void PageGraph::setPlotName(int index, const QString& name)
{
    if (index < 0 || index >= plotCount())
        return;
    Plot& p = plots_[static_cast<std::size_t>(index)];
    p.name = name;
    p.series->setName(name);
    for (QLegendMarker* marker : chart()->legend()->markers(p.series))
        marker->setVisible(!name.isEmpty());
    if (!name.isEmpty()) {
        legendShown_ = true;
        chart()->legend()->show();
    }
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
    return plots_[static_cast<std::size_t>(index)].series->pen();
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
    return {p.style, p.colour, p.points, p.name};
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
    if (autoscale) {
        a.scaling.autoscale = true;
        fit(a, &a == &x_);
        return;
    }
    a.scaling = {false, min, max};
    if (min < max && std::isfinite(min) && std::isfinite(max)) {
        showRange(a, min, max);
        updateMinimum();  // the tick labels' width
    }
}

void PageGraph::fit(Axis& a, bool horizontal)
{
    bool any = false;
    double lo = 0, hi = 0;
    for (const Plot& p : plots_) {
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
    updateMinimum();  // the tick labels' width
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
    return {x_.axis->min(), x_.axis->max()};
}
QPointF PageGraph::yRange() const
{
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

QList<QPointF> PageGraph::drawnPoints(int index) const
{
    if (index < 0 || index >= plotCount())
        return {};
    return plots_[static_cast<std::size_t>(index)].series->points();
}

void PageGraph::resizeEvent(QResizeEvent* e)
{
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
        p.series->setPen(penFor(p.style, shownColour(p.colour)));
    viewport()->update();
}

void PageGraph::applyFonts()
{
    // The chart lives in its own scene and does not inherit the widget font.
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

int PageGraph::legendEntryWidth(const QString& name) const
{
    // Marker, gaps and text, with room to spare for the style's padding.
    const QFontMetrics fm(labelsFont());
    return fm.horizontalAdvance(name) + 2 * fm.height() + 8;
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
    const QFontMetrics fm(labelsFont());
    const QMargins m = chart()->margins();
    const int line = fm.height();
    // The widest tick label the y axis may show, from its range.
    int yLabels = 0;
    for (double v : {y_.axis->min(), y_.axis->max(), (y_.axis->min() + y_.axis->max()) / 2})
        yLabels = std::max(yLabels, fm.horizontalAdvance(QString::asprintf("%g", v)));
    const int left = m.left() + line + 6 + yLabels + 8;
    const int bottom = m.bottom() + line + 6 + line + 6;
    // A title is cut to the plot area's side; the last x label reaches beyond
    // the plot area by half its width.
    const int xLabel = fm.horizontalAdvance(QString::asprintf("%g", x_.axis->max()));
    int width = left + fm.horizontalAdvance(x_.axis->titleText()) + 2 * line + xLabel / 2 + m.right();
    int height = m.top() + fm.horizontalAdvance(y_.axis->titleText()) + 2 * line + bottom;
    if (legendShown_) {
        // As a row on top when the graph is wide enough, else as a column.
        height += line + 10;
        width += widestLegendEntry() + line;
        const auto named = std::count_if(plots_.begin(), plots_.end(), [](const Plot& p) { return !p.name.isEmpty(); });
        height = std::max(height, m.top() + m.bottom() + int(named) * (line + 6) + 10);
    }
    return QSize(width, height).expandedTo(QSize(120, 90));
}

void PageGraph::updateMinimum()
{
    setMinimumSize(neededSize());
}

}  // namespace ui
