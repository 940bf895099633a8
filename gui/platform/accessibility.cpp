/*
 * Gives screen readers words for graphs and value labels. installGraphDescriptions registers
 * GraphFactory once, so Qt receives a GraphAccessible for each PageGraph whose class name matches
 * exactly. Its description comes from DescribeGraph, which joins the axis titles, one DescribePlot
 * summary per plot, and the mark and shaded range. describeValue sets a flagged label's
 * description from its name, text and unit, and must be called again whenever that text changes.
 */
#include "gui/platform/accessibility.h"

#include "gui/platform/page_graph.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Four significant digits, so 23.456 reads as "23.46".
QString Number(double v)
{
    return QString::number(v, 'g', 4);
}

QString StyleWord(PlotStyle style)
{
    switch (style) {
        case PlotStyle::Trace:
            return QStringLiteral("solid");
        case PlotStyle::Overlay:
            return QStringLiteral("dashed");
        case PlotStyle::Faint:
            return QStringLiteral("faint");
        case PlotStyle::Reference:
            return QStringLiteral("reference line");
    }
    // A value outside the four named styles gives an empty word.
    return {};
}

// One plot in words: its name and look, how many points, and where they lie.
QString DescribePlot(const PlotInfo& plot, const QString& xUnit)
{
    // A plot without a legend entry is named by its look.
    const QString name = plot.name.isEmpty()
                             ? (plot.style == PlotStyle::Reference ? StyleWord(plot.style)
                                                                   : StyleWord(plot.style) + QStringLiteral(" trace"))
                             : QStringLiteral("%1 (%2)").arg(plot.name, StyleWord(plot.style));
    // Infinite starting bounds let the first finite point set all four. Points with a NaN or
    // infinite coordinate are neither counted nor bounded.
    double xLo = INFINITY, xHi = -INFINITY, yLo = INFINITY, yHi = -INFINITY;
    qsizetype finite = 0;
    for (const QPointF& p : plot.points) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            continue;
        ++finite;
        xLo = std::min(xLo, p.x());
        xHi = std::max(xHi, p.x());
        yLo = std::min(yLo, p.y());
        yHi = std::max(yHi, p.y());
    }
    // A plot whose points are all non-finite is described like an empty one.
    if (finite == 0)
        return QStringLiteral("%1, no points").arg(name);
    // A flat reference line reads as a single level, e.g. an unnamed one at y 25 gives "reference
    // line at 25".
    if (plot.style == PlotStyle::Reference && yLo == yHi)
        return QStringLiteral("%1 at %2").arg(name, Number(yLo));
    return QStringLiteral("%1, %2 points, %3 to %4%5, values %6 to %7")
        .arg(name)
        .arg(finite)
        .arg(Number(xLo), Number(xHi), xUnit, Number(yLo), Number(yHi));
}

QString DescribeGraph(PageGraph& graph)
{
    const QString xTitle = graph.property("xTitle").toString();
    const QString yTitle = graph.property("yTitle").toString();
    // "Temperature (°C)" gives " °C" after the x figures.
    QString xUnit;
    // A title without a closing parenthesis at its end leaves the unit empty, so figures print
    // bare.
    if (const qsizetype open = xTitle.lastIndexOf(QLatin1Char('(')); open >= 0 && xTitle.endsWith(QLatin1Char(')')))
        xUnit = QLatin1Char(' ') + xTitle.mid(open + 1, xTitle.size() - open - 2);

    QStringList parts;
    parts << QStringLiteral("%1 across, %2 up")
                 .arg(xTitle.isEmpty() ? QStringLiteral("x") : xTitle, yTitle.isEmpty() ? QStringLiteral("y") : yTitle);
    const int count = graph.plotCount();
    if (count == 0)
        parts << QStringLiteral("nothing plotted");
    for (int i = 0; i < count; ++i)
        parts << DescribePlot(graph.plot(i), xUnit);
    // A NaN mark position means no mark is drawn, so nothing is said of it.
    if (const double mark = graph.markX(); !std::isnan(mark))
        parts << QStringLiteral("mark at %1%2").arg(Number(mark), xUnit);
    if (const MarkedRange range = graph.markedRange(); range.shown)
        parts << QStringLiteral("shaded outside %1 to %2%3").arg(Number(range.lo), Number(range.hi), xUnit);
    return parts.join(QStringLiteral("; ")) + QLatin1Char('.');
}

// The graph's description is made when it is asked for, from what it shows
// then: nothing is kept up to date while plots change.
class GraphAccessible final : public QAccessibleWidget {
public:
    explicit GraphAccessible(PageGraph* graph) : QAccessibleWidget(graph, QAccessible::Chart) {}

    QString text(QAccessible::Text t) const override
    {
        // The description is rebuilt on every request. All other texts come from the base class.
        if (t == QAccessible::Description)
            return DescribeGraph(*static_cast<PageGraph*>(widget()));
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* GraphFactory(const QString& className, QObject* object)
{
    // Only an exact PageGraph class name matches, so a subclass gets no description from this
    // factory.
    if (auto* graph = qobject_cast<PageGraph*>(object);
        graph && className == QLatin1String(PageGraph::staticMetaObject.className()))
        return new GraphAccessible(graph);
    return nullptr;
}

}  // namespace

void installGraphDescriptions()
{
    // The static initialiser runs once, so repeated calls never register the factory twice.
    static const bool installed = (QAccessible::installFactory(&GraphFactory), true);
    (void)installed;
}

void describeValue(QLabel* label)
{
    // Labels without the valueLabel property are left as they are.
    if (!label->property("valueLabel").toBool())
        return;
    const QString value = label->text().trimmed();
    // A blank value clears the description, so no earlier value is read out.
    if (value.isEmpty()) {
        label->setAccessibleDescription(QString());
        return;
    }
    const QString unit = label->property("valueUnit").toString();
    // A label named "Set point" showing "25" with unit "°C" reads "Set point: 25 °C".
    label->setAccessibleDescription(label->accessibleName() + QStringLiteral(": ") + value +
                                    (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit));
}

}  // namespace ui
