#pragma once
// The graph on a tab page: plots accumulate until deleteAllPlots; each axis is
// either fixed to a range or follows the plotted data.
//
// Initial axis settings and titles come from dynamic properties set in the
// resource file: xTitle, yTitle, xMin, xMax, yMin, yMax, xAutoscale, yAutoscale.

#include "gui/platform/ui.h"

#include <QtCharts/QChartView>

#include <vector>

class QGraphicsSimpleTextItem;
class QLineSeries;
class QValueAxis;

namespace ui {

class PageGraph final : public QChartView, public Graph {
    Q_OBJECT
public:
    explicit PageGraph(QWidget* parent = nullptr);
    ~PageGraph() override;

    void plotXY(std::span<const std::int32_t> x, std::span<const std::int32_t> y, PlotStyle, Rgb) override;
    void plotXY(std::span<const std::uint16_t> x, std::span<const double> y, PlotStyle, Rgb) override;
    void plotXY(std::span<const std::uint16_t> x, std::span<const std::uint16_t> y, PlotStyle, Rgb) override;
    void plotXY(std::span<const std::int32_t> x, std::span<const double> y, PlotStyle, Rgb) override;
    void deleteAllPlots() override;
    void setMarkedRange(const MarkedRange& range) override;
    MarkedRange markedRange() const override { return marked_; }
    void setXScaling(bool autoscale, double min, double max) override;
    void setYScaling(bool autoscale, double min, double max) override;
    void setPlotName(int index, const QString& name) override;
    void setMarkX(double x, const QString& caption) override;
    double markX() const override { return markX_; }

    int plotCount() const override;
    PlotInfo plot(int index) const override;
    AxisScaling xScaling() const override { return x_.scaling; }
    AxisScaling yScaling() const override { return y_.scaling; }

    // What the axes show now (after autoscaling), for tests and the preview.
    QPointF xRange() const;
    QPointF yRange() const;
    QString xTitle() const;
    QString yTitle() const;
    // The points the chart draws for plot `index` (a plot hands over fewer
    // points than it holds where they would fall on the same strokes).
    QList<QPointF> drawnPoints(int index) const;
    // The legend entries shown, and the pen plot `index` is drawn with.
    QStringList legendEntries() const;
    QPen plotPen(int index) const;
    // The hover read-out: temperature and value under the pointer; empty
    // while the pointer is not over the plot area.
    QString readout() const;

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void drawMarkedRange(QPainter* painter);   // shading outside the measured range
    void drawSetPointMark(QPainter* painter);  // the set-point line and its caption

private:
    struct Plot {
        PlotStyle style;
        Rgb colour;
        std::vector<QPointF> points;
        QLineSeries* series;
        QString name;
        // Extent of the finite points; empty when there are none.
        bool hasExtent = false;
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
    };
    struct Axis {
        QValueAxis* axis = nullptr;
        AxisScaling scaling;
        int targetTicks = 6;
    };

    template <class X, class Y>
    void addPlot(std::span<const X> x, std::span<const Y> y, PlotStyle style, Rgb colour);
    void setScaling(Axis& a, bool autoscale, double min, double max);
    void fit(Axis& a, bool horizontal);
    static void showRange(Axis& a, double lo, double hi);
    void fitTicksToSize();
    void applyResourceProperty(const QByteArray& name);
    void setResourceLimit(Axis& a, bool isMin, double v);
    void applyFonts();
    // Background, texts and lines from the palette (a dark one included).
    void applyPalette();
    bool darkBackground() const;
    // A plot's colour as drawn on the palette's background.
    QColor shownColour(Rgb rgb) const;
    // The legend goes on top while its entries fit in one row, else on the right.
    void placeLegend();
    // Room for whole axis titles, tick labels and legend entries: a graph is
    // never laid out so small that the chart would cut them. Set as the
    // widget's minimum, as the chart view sets its own.
    QSize neededSize() const;
    void updateMinimum();
    QFont labelsFont() const;
    int legendEntryWidth(const QString& name) const;
    int legendRowWidth() const;
    int widestLegendEntry() const;

    void showReadout(const QPointF& viewPos);

    Axis x_, y_;
    std::vector<Plot> plots_;
    QGraphicsSimpleTextItem* readout_ = nullptr;  // owned by the scene
    bool legendShown_ = false;
    double markX_;
    QString markCaption_;
    MarkedRange marked_;
};

}  // namespace ui
