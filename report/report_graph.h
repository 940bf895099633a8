#pragma once
// One graph of the report: a frame with axes, ticks and labels, into which
// curves and per-degree data are drawn in data coordinates. Channel styles
// differ in colour, line style and marker, so a black-and-white print keeps
// them apart.

#include <QPainter>
#include <QRectF>
#include <QString>

#include <span>

namespace korvalix {

struct ChannelStyle {
    QColor colour;
    Qt::PenStyle line;
    int marker;  // 0 circle, 1 square, 2 triangle, 3 cross, 4 diamond, 5 plus
};

ChannelStyle StyleOfChannel(int channel);

// Axis ticks: a step of 1, 2 or 5 times a power of ten that gives about
// `intervals` intervals over [low, high], and the range widened to whole steps.
struct AxisTicks {
    double first, last, step;
};
AxisTicks RoundTicks(double low, double high, int intervals);

// A channel's marker (ChannelStyle::marker) centred at `c`, with the painter's pen.
void DrawMarker(QPainter& painter, const QPointF& c, int kind, double radius);

class ReportGraph {
public:
    // `area` in device units; `unit` is one millimetre in device units.
    ReportGraph(QPainter& painter, const QRectF& area, double unit, const QString& title, const QString& yLabel);

    // Data range; y gets a round step and margins.
    void setRange(double xMin, double xMax, double yMin, double yMax);
    void drawFrame();
    // Shades x from `from` to `to` (data units) with a label.
    void shadeX(double from, double to, const QString& label);
    void curve(std::span<const double> x, std::span<const double> y, int channel);
    // A vertical bar from low to high at x and a marker at mean.
    void spread(double x, double low, double high, double mean, int channel);
    void horizontalLine(double y, int channel);
    // Legend entries in the top right corner, one per call, with the channel style.
    void legend(int index, const QString& text, int channel, bool withMarker);

private:
    QPointF at(double x, double y) const;
    void marker(const QPointF& p, int kind);

    QPainter& p_;
    QRectF outer_, plot_;
    double mm_;
    QString title_, yLabel_;
    double x0_ = 0, x1_ = 100, y0_ = 0, y1_ = 1, yStep_ = 0.1;
};

}  // namespace korvalix
