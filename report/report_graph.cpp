/*
 * Draws one report graph with a QPainter. The constructor fixes the outer area and an inner plot
 * rectangle in millimetre units. setRange fixes the data window, with y widened to round ticks,
 * and at() maps data coordinates into the plot rectangle for every drawing call. drawFrame paints
 * the title, grid, tick labels and axis captions; curve, spread, horizontalLine and shadeX draw
 * data clamped or clipped to the frame; legend writes entries in a row along the bottom of the
 * area. Each member drawing method saves and restores the painter, so pens, fonts and clips do not
 * leak between calls.
 */
#include "report/report_graph.h"

#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace korvalix {

// Channels below 0 or above 5 take the first or last style, so any int yields a style. Each style
// pairs a colour with a dash pattern and a marker, so channels stay apart without colour.
ChannelStyle StyleOfChannel(int channel)
{
    // Darker than the screen colours: green and grey must survive a printer.
    static const std::array<ChannelStyle, 6> kStyles{{
        {QColor(0xC0, 0x00, 0x00), Qt::SolidLine, 0},
        {QColor(0x00, 0x80, 0x00), Qt::DashLine, 1},
        {QColor(0x00, 0x00, 0xC0), Qt::DotLine, 2},
        {QColor(0x00, 0x00, 0x00), Qt::DashDotLine, 3},
        {QColor(0x80, 0x40, 0x00), Qt::DashDotDotLine, 4},
        {QColor(0x60, 0x00, 0x80), Qt::SolidLine, 5},
    }};
    return kStyles[static_cast<std::size_t>(std::clamp(channel, 0, 5))];
}

ReportGraph::ReportGraph(QPainter& painter, const QRectF& area, double unit, const QString& title,
                         const QString& yLabel)
    : p_(painter), outer_(area), mm_(unit), title_(title), yLabel_(yLabel)
{
    // Margins in millimetres: 16 on the left for y tick labels, 7 on top for the title, 2 on the
    // right, and 13 below for the x tick labels, the x caption and the legend row.
    plot_ = area.adjusted(16 * mm_, 7 * mm_, -2 * mm_, -13 * mm_);
}

// Example: low 0, high 23 and 5 intervals give raw 4.6, power 1, fraction 4.6 and step 5, so ticks
// run 0 to 25. For 0.12 to 0.97, raw 0.17 gives power 0.1, fraction 1.7 and step 0.2, so ticks run
// 0 to 1. Needs high above low so the logarithm is finite; setRange ensures this.
AxisTicks RoundTicks(double low, double high, int intervals)
{
    const double raw = (high - low) / intervals;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / power;
    const double step = (fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10) * power;
    return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

void ReportGraph::setRange(double xMin, double xMax, double yMin, double yMax)
{
    // The x range is used as given, with no rounding; drawFrame steps the x grid by 10 from xMin.
    x0_ = xMin;
    x1_ = xMax;
    if (!std::isfinite(yMin) || !std::isfinite(yMax) || yMin > yMax)
        yMin = 0, yMax = 1;
    // A range flat to within a billionth of its size is opened by one unit each way. All values at
    // 20 become 19 to 21, which gives step 0.5 and ticks 19 to 21.
    if (yMax - yMin < 1e-9 * std::max(1.0, std::abs(yMax)))
        yMin -= 1, yMax += 1;
    const AxisTicks ticks = RoundTicks(yMin, yMax, 5);
    y0_ = ticks.first;
    y1_ = ticks.last;
    yStep_ = ticks.step;
}

// Linear map: x grows rightward from the plot's left edge, and y grows upward from its bottom
// because device y points down. Values outside the window land outside the plot rectangle.
QPointF ReportGraph::at(double x, double y) const
{
    const double fx = (x - x0_) / (x1_ - x0_), fy = (y - y0_) / (y1_ - y0_);
    return {plot_.left() + fx * plot_.width(), plot_.bottom() - fy * plot_.height()};
}

void ReportGraph::drawFrame()
{
    p_.save();
    QFont font = p_.font();
    font.setPointSizeF(9);
    font.setBold(true);
    p_.setFont(font);
    p_.setPen(Qt::black);
    p_.drawText(QRectF(outer_.left(), outer_.top(), outer_.width(), 6 * mm_), Qt::AlignLeft | Qt::AlignVCenter, title_);
    font.setBold(false);
    font.setPointSizeF(7);
    p_.setFont(font);

    QPen grid(QColor(0xC8, 0xC8, 0xC8), 0.15 * mm_, Qt::DotLine);
    QPen axis(Qt::black, 0.25 * mm_);
    // One grid line and label every 10 x units from x0_. The slack keeps the line at x1_ despite
    // rounding; -20 to 80 gives 11 lines.
    for (double x = x0_; x <= x1_ + 1e-9; x += 10) {
        const QPointF bottom = at(x, y0_);
        p_.setPen(grid);
        p_.drawLine(bottom, at(x, y1_));
        p_.setPen(axis);
        p_.drawText(QRectF(bottom.x() - 6 * mm_, bottom.y() + 0.8 * mm_, 12 * mm_, 3.5 * mm_), Qt::AlignCenter,
                    QString::number(x, 'g', 6));
    }
    // Each tick is computed as a multiple of yStep_ rather than by repeated addition, so error
    // does not build up. The relative slack keeps the top tick at y1_.
    for (int i = 0; y0_ + i * yStep_ <= y1_ + yStep_ * 1e-6; ++i) {
        const double y = y0_ + i * yStep_;
        const QPointF left = at(x0_, y);
        p_.setPen(grid);
        p_.drawLine(left, at(x1_, y));
        p_.setPen(axis);
        p_.drawText(QRectF(outer_.left(), left.y() - 2 * mm_, 15 * mm_, 4 * mm_), Qt::AlignRight | Qt::AlignVCenter,
                    QString::number(y, 'g', 6));
    }
    p_.setPen(axis);
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(plot_);
    p_.drawText(QRectF(plot_.left(), plot_.bottom() + 4.5 * mm_, plot_.width(), 4 * mm_), Qt::AlignCenter,
                QStringLiteral("temperature (°C)"));
    // Right-aligned in the title strip, ending near the plot's right edge.
    p_.drawText(QRectF(outer_.left() + 17 * mm_, outer_.top(), plot_.width(), 6 * mm_),
                Qt::AlignRight | Qt::AlignVCenter, yLabel_);
    p_.restore();
}

void ReportGraph::shadeX(double from, double to, const QString& label)
{
    // Clamping keeps the band inside the plot; a band wholly outside the window clamps to zero
    // width and is skipped.
    from = std::clamp(from, x0_, x1_);
    to = std::clamp(to, x0_, x1_);
    if (to <= from)
        return;
    p_.save();
    const QRectF band(at(from, y1_), at(to, y0_));
    p_.fillRect(band, QBrush(QColor(0xB0, 0xB0, 0xB0), Qt::BDiagPattern));
    QFont font = p_.font();
    font.setPointSizeF(6.5);
    p_.setFont(font);
    p_.setPen(QColor(0x50, 0x50, 0x50));
    p_.drawText(band.adjusted(0.5 * mm_, 0.5 * mm_, -0.5 * mm_, 0), Qt::AlignHCenter | Qt::AlignTop, label);
    p_.restore();
}

void ReportGraph::curve(std::span<const double> x, std::span<const double> y, int channel)
{
    const ChannelStyle style = StyleOfChannel(channel);
    QPainterPath path;
    bool open = false;
    // A non-finite y breaks the path, so the next finite point starts with moveTo instead of
    // bridging the gap. Entries beyond the shorter span are ignored.
    for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
        if (!std::isfinite(y[i])) {
            open = false;
            continue;
        }
        // Points far outside the frame are cut off at it, so a wild curve
        // cannot blow up the page.
        const double yc = std::clamp(y[i], y0_ - (y1_ - y0_), y1_ + (y1_ - y0_));
        if (open)
            path.lineTo(at(x[i], yc));
        else
            path.moveTo(at(x[i], yc));
        open = true;
    }
    p_.save();
    // The clip hides whatever the clamp let through beyond the frame, keeping the margins and
    // labels clear.
    p_.setClipRect(plot_);
    p_.setPen(QPen(style.colour, 0.35 * mm_, style.line, Qt::FlatCap, Qt::RoundJoin));
    p_.setBrush(Qt::NoBrush);
    p_.drawPath(path);
    p_.restore();
}

void ReportGraph::spread(double x, double low, double high, double mean, int channel)
{
    const ChannelStyle style = StyleOfChannel(channel);
    p_.save();
    p_.setClipRect(plot_);
    p_.setPen(QPen(style.colour, 0.2 * mm_));
    // The bar and marker are clipped to the plot but, unlike curve, not clamped.
    p_.drawLine(at(x, low), at(x, high));
    marker(at(x, mean), style.marker);
    p_.restore();
}

void ReportGraph::horizontalLine(double y, int channel)
{
    const ChannelStyle style = StyleOfChannel(channel);
    p_.save();
    p_.setClipRect(plot_);
    p_.setPen(QPen(style.colour, 0.2 * mm_, Qt::DashLine));
    p_.drawLine(at(x0_, y), at(x1_, y));
    p_.restore();
}

// Kinds 0 to 4 are circle, square, triangle, cross and diamond, each within a 2r square centred on
// c; any other kind is a plus. The brush is cleared and not restored, so the caller's painter
// keeps NoBrush afterwards.
void DrawMarker(QPainter& painter, const QPointF& c, int kind, double r)
{
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
        case 0:
            painter.drawEllipse(c, r, r);
            break;
        case 1:
            painter.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
            break;
        case 2: {
            const QPointF tri[3] = {{c.x(), c.y() - r}, {c.x() - r, c.y() + r}, {c.x() + r, c.y() + r}};
            painter.drawPolygon(tri, 3);
            break;
        }
        case 3:
            painter.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
            painter.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
            break;
        case 4: {
            const QPointF diamond[4] = {{c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}};
            painter.drawPolygon(diamond, 4);
            break;
        }
        default:
            painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
            painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
            break;
    }
}

void ReportGraph::marker(const QPointF& c, int kind)
{
    // The marker radius is 0.6 mm.
    DrawMarker(p_, c, kind, 0.6 * mm_);
}

void ReportGraph::legend(int index, const QString& text, int channel, bool withMarker)
{
    // One row under the graph, clear of the data.
    const ChannelStyle style = StyleOfChannel(channel);
    const double rowHeight = 3.6 * mm_, entryWidth = 30 * mm_;
    // Entries start at the plot's left edge, 30 mm apart, in the bottom 3.6 mm of the area; index
    // 3 starts 90 mm in. Each has an 8 mm line sample, the marker optionally at its middle, and
    // text in a 20 mm box 9.5 mm in.
    const QPointF origin(plot_.left() + index * entryWidth, outer_.bottom() - rowHeight);
    p_.save();
    p_.setPen(QPen(style.colour, 0.35 * mm_, style.line, Qt::FlatCap));
    const double y = origin.y() + rowHeight / 2;
    p_.drawLine(QPointF(origin.x(), y), QPointF(origin.x() + 8 * mm_, y));
    if (withMarker) {
        p_.setPen(QPen(style.colour, 0.2 * mm_));
        marker(QPointF(origin.x() + 4 * mm_, y), style.marker);
    }
    QFont font = p_.font();
    font.setPointSizeF(6.5);
    p_.setFont(font);
    p_.setPen(Qt::black);
    p_.drawText(QRectF(origin.x() + 9.5 * mm_, origin.y(), entryWidth - 10 * mm_, rowHeight),
                Qt::AlignLeft | Qt::AlignVCenter, text);
    p_.restore();
}

}  // namespace korvalix
