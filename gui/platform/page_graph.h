#pragma once
// The graph on a tab page: plots accumulate until deleteAllPlots; each axis is
// either fixed to a range or follows the plotted data.
//
// Initial axis settings and titles come from dynamic properties set in the
// resource file: xTitle, yTitle, xMin, xMax, yMin, yMax, xAutoscale, yAutoscale.

#include "gui/platform/ui.h"

#include <QHash>
#include <QtCharts/QChartView>

#include <optional>
#include <vector>

class QGraphicsSimpleTextItem;
class QLineSeries;
class QValueAxis;
class QChart;

namespace ui {

class PageGraph final : public QChartView, public Graph {
    Q_OBJECT
public:
    explicit PageGraph(QWidget* parent = nullptr);
    ~PageGraph() override;

    // What a layout is told the graph would like: the room its titles, tick
    // labels and legend need. The view's own hint is its scene, which follows
    // the size it was given, so every layout pass would hand it back larger.
    QSize sizeHint() const override;

    void plotXY(std::span<const std::int32_t> x, std::span<const std::int32_t> y, PlotStyle, Rgb,
                RowOwner = {}) override;
    void plotXY(std::span<const std::uint16_t> x, std::span<const double> y, PlotStyle, Rgb, RowOwner = {}) override;
    void plotXY(std::span<const std::uint16_t> x, std::span<const std::uint16_t> y, PlotStyle, Rgb,
                RowOwner = {}) override;
    void plotXY(std::span<const std::int32_t> x, std::span<const double> y, PlotStyle, Rgb, RowOwner = {}) override;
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
    // The chart with a series for every plot: Qt Charts hears of plots when
    // the graph is shown, so a graph not on screen may still be behind.
    QChart* chartNow();
    // The points the chart draws for plot `index`, worked out for the plot
    // area as it is now: at most `drawnPointLimit()`, or every finite point of
    // a plot with no more than that.
    QList<QPointF> drawnPoints(int index);
    int drawnPointLimit() const;
    // Pixel columns of the plot area (device pixels) and the one an x value
    // falls into: -1 left of the plot area, pixelColumns() right of it.
    int pixelColumns() const;
    int pixelColumnOf(double x) const;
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
    void showEvent(QShowEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void drawMarkedRange(QPainter* painter);   // shading outside the measured range
    void drawSetPointMark(QPainter* painter);  // the set-point line and its caption

private:
    // Where the x values fall on the screen: the plot area's pixel columns.
    struct Columns {
        double min = 0.0;      // x at the left edge of the plot area
        double perUnit = 0.0;  // columns per unit of x
        double offset = 0.0;   // how far into its first pixel column the plot area starts
        int count = 0;
        int of(double x) const
        {
            const double c = offset + (x - min) * perUnit;
            if (!(c >= 0.0))
                return -1;
            return c >= count ? count : static_cast<int>(c);  // whole columns: truncation is the floor
        }
        bool operator==(const Columns&) const = default;
    };
    struct Plot {
        PlotStyle style = PlotStyle::Trace;
        Rgb colour = 0;
        QString name;
        RowOwner owner;  // keeps x and y alive
        const void* x = nullptr;
        const void* y = nullptr;
        std::size_t size = 0;
        QPointF (*at)(const Plot&, std::size_t) = nullptr;
        void (*draw)(const Plot&, const Columns&, std::size_t limit, QList<QPointF>&) = nullptr;
        QLineSeries* series = nullptr;  // made when the graph is shown
        // The columns the series was last filled for; unset: not filled yet.
        std::optional<Columns> drawnFor;
        // Measured when first needed (measure sets what follows).
        void (*measure)(const Plot&) = nullptr;
        mutable bool measured = false;
        mutable std::size_t finite = 0;  // points Qt Charts can draw
        // Extent of the finite points; empty when there are none.
        mutable bool hasExtent = false;
        mutable double minX = 0, maxX = 0, minY = 0, maxY = 0;
    };
    struct Axis {
        QValueAxis* axis = nullptr;
        AxisScaling scaling;
        int targetTicks = 6;
        // Autoscaled to plots not yet fitted: fitted once for all of them when
        // the graph catches up, is shown or its range is asked for (laying out
        // the labels of an axis costs more than the plot itself).
        bool fitPending = false;
    };

    template <class X, class Y>
    void addPlot(std::span<const X> x, std::span<const Y> y, PlotStyle style, Rgb colour, RowOwner owner);
    template <class X, class Y>
    static void measureRows(const Plot& p);
    template <class X, class Y>
    static QPointF pointAt(const Plot& p, std::size_t i);
    template <class X, class Y>
    static void drawRows(const Plot& p, const Columns& columns, std::size_t limit, QList<QPointF>& out);
    Columns columnsNow() const;
    // Brings the chart's series and legend in step with the plots.
    void syncChart();
    void dropSpareSeries();
    // Fits pending axes and brings the chart in step: posted once for a graph
    // on screen, else when it is shown or drawn.
    void scheduleCatchUp();
    void catchUp();
    // Scene updates reach the viewport again, if a paint held them back.
    void updatesBack();
    // Fills the series of every plot not yet drawn for the plot area as it
    // is; true if any was filled.
    bool fillSeries();
    void setScaling(Axis& a, bool autoscale, double min, double max);
    void applyPendingFits() const;
    void fit(Axis& a) const;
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
    // Width and line height of a text in the labels' font, kept until the font changes.
    int labelWidth(const QString& text) const;
    int labelHeight() const;
    int legendEntryWidth(const QString& name) const;
    int legendRowWidth() const;
    int widestLegendEntry() const;

    void showReadout(const QPointF& viewPos);

    mutable Axis x_, y_;  // mutable: pending fits are applied when a range is read
    std::vector<Plot> plots_;
    QGraphicsSimpleTextItem* readout_ = nullptr;  // owned by the scene
    bool legendShown_ = false;
    bool chartBehind_ = false;  // plots or names the chart has not heard of
    bool catchUpPosted_ = false;
    // Scene updates held back after a paint that drew every new point.
    bool updatesHeld_ = false;
    ViewportUpdateMode updateModeBack_ = MinimalViewportUpdate;
    std::vector<QLineSeries*> spare_;  // series of deleted plots, still in the chart until the next plots are made
    double markX_;
    QString markCaption_;
    MarkedRange marked_;
    mutable QHash<QString, int> labelWidths_;
    mutable int labelHeight_ = -1;
};

}  // namespace ui
