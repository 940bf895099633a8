/*
 * Draws the fleet view as an A4 PDF in memory and writes it atomically. FleetPdf gives each model
 * group a summary page (ModelPage), with three strip graphs, a table of median and MAD, and an
 * outlier list that continues onto more pages. QualityPages then follows with pass rates, Cpk and
 * a control chart per channel. StripGraph fixes its x range in its constructor, draws one row per
 * channel, and keeps every mark it draws as an obstacle. PlaceFleetLabels can then set each
 * outlier's bench name where it covers nothing. An empty view still gives one page saying that no
 * upload matches.
 */
#include "report/fleet_pdf.h"

#include "core/printable_text.h"
#include "records/journal.h"
#include "records/number_text.h"
#include "report/report_graph.h"
#include "report/report_page.h"
#include "storage/safe_write.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <limits>
#include <optional>

namespace korvalix {

namespace {

// Scales a MAD to a standard deviation for normally distributed values. It is the same 1.4826 the
// outlier explanation on the page prints.
constexpr double kMadToSigma = 1.4826;
// Text from the records (a bench, a firmware string off the line, a time
// edited by hand) with its controls escaped, as the terminal shows it.
QString Shown(const std::string& text)
{
    return QString::fromStdString(EscapedForDisplay(text));
}

QString Short(double v)
{
    // Shows four significant digits, so 0.123456 becomes 0.1235. NaN or infinity shows as a dash.
    return std::isfinite(v) ? QString::number(v, 'g', 4) : QStringLiteral("-");
}

QString Counted(qsizetype n, const char* one, const char* many)
{
    // Example: Counted(1, "sensor", "sensors") gives "1 sensor", and a count of 0 gives "0
    // sensors".
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

// One figure of every channel: a row per channel, every upload a mark at its
// value, the median a bar, the band where robust z stays at or below 3.5
// shaded; outliers filled and named by their bench.
class StripGraph {
public:
    StripGraph(QPainter& painter, const QRectF& area, double mm, const FleetModel& model, FleetFigure figure)
        : p_(painter), outer_(area), mm_(mm), model_(model), figure_(static_cast<int>(figure))
    {
        // Leaves 14 mm on the left for the channel names, 7 mm above for the title, and 9 mm below
        // for the tick labels and the unit.
        plot_ = area.adjusted(14 * mm_, 7 * mm_, -2 * mm_, -9 * mm_);
        double low = std::numeric_limits<double>::infinity(), high = -low;
        for (const FleetChannel& c : model_.channels) {
            // values.front() and values.back() are taken as the smallest and largest value, so
            // each channel's values are relied on to be in ascending order.
            const auto& values = c.values[figure_];
            if (values.empty())
                continue;
            low = std::min(low, values.front());
            high = std::max(high, values.back());
            // The shaded band widens the range too, so a band wider than the marks is not cut off.
            // A non-finite band is left out.
            const double band = Band(c);
            if (std::isfinite(band))
                low = std::min(low, c.spread[figure_].median - band),
                high = std::max(high, c.spread[figure_].median + band);
        }
        // Without any value the axis falls back to 0..1.
        if (!std::isfinite(low) || !std::isfinite(high))
            low = 0, high = 1;
        // A range of a single value, such as every upload at 5.0, is widened by 1 on each side to
        // 4..6 before padding.
        if (high - low < 1e-9 * std::max(1.0, std::abs(high)))
            low -= 1, high += 1;
        // A mark at the edge stays whole.
        const double pad = (high - low) * 0.03;
        // Example: 0..10 becomes -0.3..10.3, and RoundTicks then chooses the axis ends and step
        // from this range.
        low -= pad, high += pad;
        const AxisTicks ticks = RoundTicks(low, high, 6);
        x0_ = ticks.first;
        x1_ = ticks.last;
        step_ = ticks.step;
    }

    void draw(const QString& title, const QString& unit)
    {
        p_.save();
        QFont font = p_.font();
        font.setPointSizeF(9);
        font.setBold(true);
        p_.setFont(font);
        p_.setPen(Qt::black);
        p_.drawText(QRectF(outer_.left(), outer_.top(), outer_.width(), 6 * mm_), Qt::AlignLeft | Qt::AlignVCenter,
                    title);
        font.setBold(false);
        font.setPointSizeF(7);
        p_.setFont(font);
        const QPen grid(QColor(0xC8, 0xC8, 0xC8), 0.15 * mm_, Qt::DotLine);
        const QPen axis(Qt::black, 0.25 * mm_);
        // A tolerance of a millionth of a step keeps the last tick when floating-point rounding
        // puts it just past x1_.
        for (int i = 0; x0_ + i * step_ <= x1_ + step_ * 1e-6; ++i) {
            const double x = X(x0_ + i * step_);
            p_.setPen(grid);
            p_.drawLine(QPointF(x, plot_.top()), QPointF(x, plot_.bottom()));
            p_.setPen(axis);
            p_.drawText(QRectF(x - 8 * mm_, plot_.bottom() + 0.8 * mm_, 16 * mm_, 3.5 * mm_), Qt::AlignCenter,
                        QString::number(x0_ + i * step_, 'g', 6));
        }
        p_.drawText(QRectF(plot_.left(), plot_.bottom() + 4.5 * mm_, plot_.width(), 4 * mm_), Qt::AlignCenter, unit);
        // At least one row, so an empty model does not divide by zero.
        const int rows = std::max<int>(1, int(model_.channels.size()));
        const double rowHeight = plot_.height() / rows;
        for (const FleetChannel& c : model_.channels) {
            // Rows are placed by channel number, not by position in the list, so CH0 is the top
            // row.
            const double y = plot_.top() + (c.channel + 0.5) * rowHeight;
            p_.setPen(Qt::black);
            p_.drawText(QRectF(outer_.left(), y - 2 * mm_, 12 * mm_, 4 * mm_), Qt::AlignRight | Qt::AlignVCenter,
                        QStringLiteral("CH%1").arg(c.channel));
            channel(c, y, rowHeight);
        }
        // Labels are placed only once every row is drawn, so they can avoid the marks of all
        // channels, not just those drawn before them.
        nameOutliers();
        p_.setPen(axis);
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(plot_);
        p_.restore();
    }

private:
    double Band(const FleetChannel& c) const
    {
        // The half-width of the shaded band is kFleetOutlierZ × 1.4826 × MAD. The MAD is raised to
        // at least the figure's resolution, so a channel of identical values still gets a band.
        return kFleetOutlierZ * kMadToSigma *
               std::max(c.spread[figure_].mad, FleetResolution(static_cast<FleetFigure>(figure_)));
    }
    // Maps a value linearly onto the plot width: x0_ falls on the left edge and x1_ on the right.
    double X(double v) const { return plot_.left() + (v - x0_) / (x1_ - x0_) * plot_.width(); }

    void channel(const FleetChannel& c, double y, double rowHeight)
    {
        const RobustSpread& s = c.spread[figure_];
        if (s.count == 0)
            return;
        const ChannelStyle style = StyleOfChannel(c.channel);
        p_.save();
        p_.setClipRect(plot_);
        const double band = Band(c);
        p_.fillRect(QRectF(QPointF(X(s.median - band), y - rowHeight * 0.42),
                           QPointF(X(s.median + band), y + rowHeight * 0.42)),
                    QColor(0xE4, 0xE4, 0xE4));
        p_.setPen(QPen(style.colour, 0.5 * mm_));
        p_.drawLine(QPointF(X(s.median), y - rowHeight * 0.42), QPointF(X(s.median), y + rowHeight * 0.42));
        // The median bar is an obstacle, so no label is placed over it.
        obstacles_.push_back(QRectF(X(s.median) - 0.35 * mm_, y - rowHeight * 0.42, 0.7 * mm_, rowHeight * 0.84));
        // Every upload, spread over the row so that equal values stay countable.
        p_.setPen(QPen(style.colour, 0.2 * mm_));
        const auto& values = c.values[figure_];
        for (std::size_t i = 0; i < values.size(); ++i) {
            // i % 7 − 3 runs from −3 to 3, which moves marks up to 0.3 of a row up or down. Upload
            // 3 sits on the centre line, and upload 7 starts the pattern again at the top.
            const double dy = (static_cast<int>(i % 7) - 3) * rowHeight * 0.1;
            DrawMarker(p_, QPointF(X(values[i]), y + dy), style.marker, 0.6 * mm_);
            obstacles_.push_back(Around(QPointF(X(values[i]), y + dy), 0.75 * mm_));
        }
        p_.restore();
        // Outliers on top, filled; named by their bench once every mark is down.
        for (const FleetOutlier& o : model_.outliers) {
            if (o.channel != c.channel || static_cast<int>(o.figure) != figure_)
                continue;
            // The clip was removed by restore, so the outlier dot is clamped to the plot edge to
            // stay visible on the frame.
            const QPointF at(std::clamp(X(o.value), plot_.left(), plot_.right()), y);
            p_.setPen(QPen(Qt::black, 0.3 * mm_));
            p_.setBrush(style.colour);
            p_.drawEllipse(at, 1.0 * mm_, 1.0 * mm_);
            p_.setBrush(Qt::NoBrush);
            obstacles_.push_back(Around(at, 1.15 * mm_));
            // labels_ and the rectangles PlaceFleetLabels returns share one index, which is how
            // nameOutliers finds each text.
            labels_.push_back({at, Shown(o.bench)});
        }
    }

    static QRectF Around(const QPointF& at, double radius)
    {
        return QRectF(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius);
    }

    void nameOutliers()
    {
        p_.save();
        QFont font = p_.font();
        font.setPointSizeF(6);
        p_.setFont(font);
        const QFontMetricsF metrics(font, p_.device());
        std::vector<FleetLabel> wanted;
        for (const auto& [at, text] : labels_)
            wanted.push_back({at, QSizeF(metrics.horizontalAdvance(text) + 0.4 * mm_, metrics.height())});
        const std::vector<QRectF> placed = PlaceFleetLabels(wanted, obstacles_, plot_, 0.6 * mm_);
        p_.setPen(Qt::black);
        for (std::size_t i = 0; i < placed.size(); ++i)
            if (!placed[i].isEmpty())
                p_.drawText(placed[i], Qt::AlignCenter | Qt::TextDontClip, labels_[i].second);
        p_.restore();
    }

    // Filled by each channel() call and read by nameOutliers. Each StripGraph here is drawn once.
    std::vector<QRectF> obstacles_;
    std::vector<std::pair<QPointF, QString>> labels_;
    // p_ and model_ are references, so the painter and the model must outlive the graph.
    QPainter& p_;
    QRectF outer_, plot_;
    double mm_;
    const FleetModel& model_;
    int figure_;
    double x0_ = 0, x1_ = 1, step_ = 0.1;
};

QString SetPointShown(int temperature)
{
    // A negative temperature means no set point was recorded for the group.
    return temperature < 0 ? QStringLiteral("no set point") : QStringLiteral("set point %1 °C").arg(temperature);
}

QString FilterText(const FleetFilter& f)
{
    QStringList parts;
    if (!f.since.empty())
        parts << QStringLiteral("since %1").arg(QString::fromStdString(f.since));
    if (f.model != 0)
        parts << QStringLiteral("model %1").arg(f.model);
    if (!f.bench.empty())
        parts << QStringLiteral("bench %1").arg(Shown(f.bench));
    // Example: since "2024-05" and model 3 give "since 2024-05, model 3". With no filter set the
    // text reads "none (every record)".
    return parts.isEmpty() ? QStringLiteral("none (every record)") : parts.join(QStringLiteral(", "));
}

void ModelPage(QPainter& painter, QPdfWriter& pdf, const FleetModel& m, const FleetView& view, const FleetPdfInput& in)
{
    Page page(painter);
    page.heading(QStringLiteral("Korvalix fleet view: model %1 %2, %3")
                     .arg(m.code)
                     .arg(QString::fromStdString(std::string(SensorModelName(static_cast<SensorModelCode>(m.code)))))
                     .arg(SetPointShown(m.temperature)),
                 15);
    page.skip(1);
    page.field(QStringLiteral("Records from"), QString::fromStdString(in.source));
    page.field(QStringLiteral("Filter"), FilterText(in.filter));
    page.field(QStringLiteral("Date and time (UTC)"), QString::fromStdString(in.createdAt) + QStringLiteral("  (") +
                                                          QString::fromStdString(in.program) + QStringLiteral(")"));
    QString uploads = Counted(m.uploads, "successful upload", "successful uploads") + QStringLiteral(" of ") +
                      Counted(m.sensors, "sensor", "sensors");
    if (m.interrupted > 0)
        uploads += QStringLiteral("; %1 interrupted, counted apart").arg(m.interrupted);
    if (m.running > 0)
        uploads += QStringLiteral("; %1 running now, counted apart").arg(m.running);
    uploads += QStringLiteral(" (") + Counted(view.records, "record", "records") + QStringLiteral(" read)");
    page.field(QStringLiteral("Uploads"), uploads);
    page.field(
        QStringLiteral("Outliers"),
        QStringLiteral("robust z = |value - median| / (1.4826 x MAD) above 3.5, the MAD at least the resolution\n"
                       "(0.01 percentage points of drift, 1 count of set-point value)\n"
                       "shaded: where z stays at or below 3.5; bar: the median"));
    page.skip(2);

    // Example: 2 channels give 48 mm, 1 channel is raised to 36 mm, and 4 or more channels are
    // capped at 60 mm.
    const double graphHeight = std::clamp(24.0 + 12.0 * double(m.channels.size()), 36.0, 60.0);
    const struct {
        FleetFigure figure;
        const char* title;
        const char* unit;
    } graphs[] = {
        {FleetFigure::DriftBefore, "Drift before compensation", "% of the set-point value"},
        {FleetFigure::DriftAfter, "Drift after compensation", "% of the set-point value"},
        {FleetFigure::SetPointValue, "Set-point value", "signal"},
    };
    for (const auto& g : graphs) {
        StripGraph graph(painter, page.band(graphHeight), page.mm(), m, g.figure);
        graph.draw(QString::fromLatin1(g.title), QString::fromLatin1(g.unit));
        page.skip(graphHeight + 2);
    }

    page.heading(QStringLiteral("Median and MAD per channel (count of uploads with the figure)"), 10);
    const std::vector<double> columns{0, 16, 70, 124};
    page.row({QStringLiteral("channel"), QStringLiteral("drift before (%)"), QStringLiteral("drift after (%)"),
              QStringLiteral("set-point value")},
             columns, 7.5, true);
    for (const FleetChannel& c : m.channels) {
        QStringList cells{QStringLiteral("CH%1").arg(c.channel)};
        for (const RobustSpread& s : c.spread)
            cells << (s.count ? QStringLiteral("%1 / %2  (%3)").arg(Short(s.median), Short(s.mad)).arg(s.count)
                              : QStringLiteral("-"));
        page.row(cells, columns, 7);
    }
    page.skip(3);

    const QString title = QStringLiteral("Outliers of model %1, %2").arg(m.code).arg(SetPointShown(m.temperature));
    page.heading(QStringLiteral("Outliers (%1)").arg(m.outliers.size()), 10);
    if (m.outliers.empty()) {
        page.text(QStringLiteral("No upload lies far off the others."), 7.5);
        return;
    }
    const std::vector<double> outlierColumns{0, 36, 58, 92, 106, 128, 146, 164};
    const QStringList header{QStringLiteral("time (UTC)"), QStringLiteral("bench"),  QStringLiteral("firmware"),
                             QStringLiteral("channel"),    QStringLiteral("figure"), QStringLiteral("value"),
                             QStringLiteral("median"),     QStringLiteral("z")};
    page.row(header, outlierColumns, 7, true);
    // Every outlier, continued on further pages.
    std::optional<Page> more;
    // at points at the first page and then at each continuation page. Each emplace replaces the
    // previous continuation page, while more keeps the current one alive until the function
    // returns.
    Page* at = &page;
    std::size_t listed = 0;
    for (const FleetOutlier& o : m.outliers) {
        // A new page starts once fewer than 6 mm are left above the bottom margin for the next
        // row.
        if (at->y() > kPageHeight - kMargin - 6) {
            pdf.newPage();
            more.emplace(painter);
            at = &*more;
            at->heading(
                QStringLiteral("%1, continued (from %2 of %3)").arg(title).arg(listed + 1).arg(m.outliers.size()), 10);
            at->row(header, outlierColumns, 7, true);
        }
        at->row({Shown(o.time), Shown(o.bench), Shown(o.firmware), QStringLiteral("CH%1").arg(o.channel),
                 QString::fromLatin1(FleetFigureText(o.figure)), Short(o.value), Short(o.median), Short(o.z)},
                outlierColumns, 6.5);
        ++listed;
    }
}

// The individuals chart of one channel's drift after: every upload in time
// order, the centre line and the 3-sigma limits; rule-1 points filled red,
// rule-4 points ringed.
void DrawControlChart(QPainter& p, const QRectF& area, double mm, const FleetControl& c, double limit)
{
    p.save();
    QFont font = p.font();
    font.setPointSizeF(7);
    p.setFont(font);
    const QRectF plot = area.adjusted(16 * mm, 5 * mm, -22 * mm, -6 * mm);
    // The control limits are centre ± 3 sigma. A non-finite sigma leaves both limits out, and the
    // range then starts from the centre alone.
    const double upper = c.centre + 3 * c.sigma, lower = c.centre - 3 * c.sigma;
    double low = std::isfinite(lower) ? lower : c.centre, high = std::isfinite(upper) ? upper : c.centre;
    for (const FleetControlPoint& pt : c.points)
        low = std::min(low, pt.value), high = std::max(high, pt.value);
    // The limit can only raise the top of the range. It is drawn as an upper limit.
    if (std::isfinite(limit))
        high = std::max(high, limit);
    // Flat data is widened by ±0.01, so Y never divides by zero.
    if (high - low < 1e-9)
        low -= 0.01, high += 0.01;
    const AxisTicks ticks = RoundTicks(low, high, 4);
    const std::size_t n = c.points.size();
    const auto X = [&](std::size_t i) {
        // A single point sits in the middle. n points are spread evenly from the left edge to the
        // right edge.
        return plot.left() + (n > 1 ? double(i) / double(n - 1) : 0.5) * plot.width();
    };
    const auto Y = [&](double v) {
        return plot.bottom() - (v - ticks.first) / (ticks.last - ticks.first) * plot.height();
    };
    p.setPen(Qt::black);
    p.drawText(QRectF(area.left(), area.top(), area.width(), 4.5 * mm), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("CH%1: drift after (%), uploads oldest first").arg(c.channel));
    for (double v = ticks.first; v <= ticks.last + ticks.step * 1e-6; v += ticks.step) {
        p.setPen(QPen(QColor(0xC8, 0xC8, 0xC8), 0.15 * mm, Qt::DotLine));
        p.drawLine(QPointF(plot.left(), Y(v)), QPointF(plot.right(), Y(v)));
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), Y(v) - 2 * mm, 14 * mm, 4 * mm), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v, 'g', 4));
    }
    const auto line = [&](double v, const QColor& colour, Qt::PenStyle style, const QString& name) {
        if (!std::isfinite(v))
            return;
        p.setPen(QPen(colour, 0.3 * mm, style));
        p.drawLine(QPointF(plot.left(), Y(v)), QPointF(plot.right(), Y(v)));
        p.drawText(QRectF(plot.right() + 1 * mm, Y(v) - 2 * mm, 21 * mm, 4 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                   name + QStringLiteral(" ") + Short(v));
    };
    line(c.centre, Qt::black, Qt::SolidLine, QStringLiteral("centre"));
    line(upper, QColor(0xB0, 0x30, 0x30), Qt::DashLine, QStringLiteral("+3s"));
    // The −3s line is drawn only when it lies above the bottom tick, inside the plotted range.
    if (lower > ticks.first)
        line(lower, QColor(0xB0, 0x30, 0x30), Qt::DashLine, QStringLiteral("-3s"));
    // The limit line is left out when it lies within 3 % of the axis span from the +3s line, where
    // their labels would overlap.
    if (std::isfinite(limit) && std::abs(limit - upper) > 0.03 * (ticks.last - ticks.first))
        line(limit, QColor(0x20, 0x50, 0xB0), Qt::DashDotLine, QStringLiteral("limit"));
    const ChannelStyle style = StyleOfChannel(c.channel);
    p.setPen(QPen(style.colour, 0.2 * mm));
    for (std::size_t i = 1; i < n; ++i)
        p.drawLine(QPointF(X(i - 1), Y(c.points[i - 1].value)), QPointF(X(i), Y(c.points[i].value)));
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF at(X(i), Y(c.points[i].value));
        p.setPen(QPen(Qt::black, 0.2 * mm));
        p.setBrush(c.points[i].rule1 ? QBrush(QColor(0xD0, 0x20, 0x20)) : QBrush(Qt::white));
        p.drawEllipse(at, 0.7 * mm, 0.7 * mm);
        if (c.points[i].rule4) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(0xD0, 0x80, 0x00), 0.3 * mm));
            p.drawEllipse(at, 1.4 * mm, 1.4 * mm);
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 0.25 * mm));
    p.drawRect(plot);
    p.restore();
}

QString Rate(const FleetPassCount& c)
{
    // A NaN rate shows as "-". Example: 9 PASS and 1 FAIL give "90.0 %  (9 PASS, 1 FAIL)".
    QString text = std::isnan(c.rate()) ? QStringLiteral("-") : QString::number(c.rate() * 100, 'f', 1) + " %";
    text += QStringLiteral("  (%1 PASS, %2 FAIL").arg(c.pass).arg(c.fail);
    if (c.noLimits > 0)
        text += QStringLiteral("; %1 NO LIMITS apart").arg(c.noLimits);
    if (c.notJudged > 0)
        text += QStringLiteral("; %1 without a verdict apart").arg(c.notJudged);
    return text + QStringLiteral(")");
}

// The group's quality page(s): pass rate per bench and per day, Cpk, and the
// control chart of drift after per channel.
void QualityPages(QPainter& painter, QPdfWriter& pdf, const FleetModel& m)
{
    // A group with no successful upload gets no quality pages.
    if (m.uploads == 0)
        return;
    pdf.newPage();
    // The optional lets newPageIfBelow put a fresh Page in place at each page break, while every
    // later line keeps using the same page variable.
    std::optional<Page> page(std::in_place, painter);
    const QString group = QStringLiteral("model %1, %2").arg(m.code).arg(SetPointShown(m.temperature));
    page->heading(QStringLiteral("Pass rate, Cpk and control chart of drift after: ") + group, 12);
    page->skip(1);
    // Starts a new page, with the heading marked continued, when the next block of the given
    // millimetres would pass the bottom margin.
    const auto newPageIfBelow = [&](double needed) {
        if (page->y() + needed > kPageHeight - kMargin) {
            pdf.newPage();
            page.emplace(painter);
            page->heading(QStringLiteral("Pass rate, Cpk and control chart of drift after: ") + group +
                              QStringLiteral(", continued"),
                          12);
        }
    };
    const std::vector<double> columns{0, 50};
    for (const auto& [title, counts] : {std::pair{"Pass rate per bench (PASS of PASS and FAIL)", &m.passByBench},
                                        std::pair{"Pass rate per day (UTC)", &m.passByDay}}) {
        newPageIfBelow(12);
        page->heading(QString::fromLatin1(title), 9);
        for (const FleetPassCount& c : *counts) {
            newPageIfBelow(4);
            page->row({Shown(c.key), Rate(c)}, columns, 7);
        }
        page->skip(2);
    }
    newPageIfBelow(12);
    page->heading(
        QStringLiteral("Cpk of drift after: (limit - mean) / (3 sigma), sigma = average moving range / 1.128"), 9);
    if (m.capability.empty())
        page->text(QStringLiteral("No upload's verdict carries DRIFT AFTER MAX: no Cpk."), 7);
    for (const FleetCapability& c : m.capability) {
        newPageIfBelow(4);
        page->row(
            {QStringLiteral("CH%1").arg(c.channel), QStringLiteral("Cpk %1  (limit %2 %, mean %3, sigma %4, %5)")
                                                        .arg(Short(c.cpk), Short(c.limit), Short(c.mean),
                                                             Short(c.sigma), Counted(c.count, "upload", "uploads"))},
            {0, 16}, 7);
    }
    page->skip(2);
    newPageIfBelow(12);
    page->heading(QStringLiteral("Control chart of drift after (individuals): filled red beyond 3 sigma, ringed the "
                                 "eighth or later in a row on one side of the centre"),
                  8);
    for (const FleetControl& c : m.control) {
        // Each chart takes 50 mm plus a 2 mm gap, and a chart that would not fit whole starts a
        // new page.
        newPageIfBelow(52);
        DrawControlChart(painter, page->band(50), page->mm(), c, m.driftAfterLimit);
        page->skip(52);
    }
}

}  // namespace

std::vector<QRectF> PlaceFleetLabels(const std::vector<FleetLabel>& labels, const std::vector<QRectF>& obstacles,
                                     const QRectF& bounds, double gap)
{
    std::vector<QRectF> placed;
    placed.reserve(labels.size());
    // A candidate must lie inside bounds and overlap no mark and no label already placed, so
    // labels earlier in the list get the first choice of places.
    const auto free = [&](const QRectF& r) {
        if (!bounds.contains(r))
            return false;
        for (const QRectF& o : obstacles)
            if (r.intersects(o))
                return false;
        for (const QRectF& p : placed)
            if (r.intersects(p))
                return false;
        return true;
    };
    for (const FleetLabel& label : labels) {
        const double w = label.size.width(), h = label.size.height();
        QRectF chosen;
        // Beside the mark first, then stepping out vertically by half a label.
        for (int step = 0; step < 12 && chosen.isEmpty(); ++step) {
            const double dy = step * h * 0.5;
            for (const double top : {label.anchor.y() - h - gap - dy, label.anchor.y() - h / 2 - dy,
                                     label.anchor.y() + gap + dy, label.anchor.y() - h / 2 + dy}) {
                for (const double left : {label.anchor.x() + gap, label.anchor.x() - gap - w}) {
                    const QRectF r(left, top, w, h);
                    if (free(r)) {
                        chosen = r;
                        break;
                    }
                }
                if (!chosen.isEmpty())
                    break;
            }
        }
        // All 96 candidates taken, an empty rectangle is stored, so placed stays as long as
        // labels.
        placed.push_back(chosen);
    }
    return placed;
}

QByteArray FleetPdf(const FleetView& view, const FleetPdfInput& given)
{
    // Works on a copy, so filling in a missing creation time or program name leaves the caller's
    // input unchanged.
    FleetPdfInput in = given;
    if (in.createdAt.empty())
        in.createdAt = JournalTimeNow();
    if (in.program.empty())
        in.program = ProgramWithVersion("korvalix-cli");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kDpi);
        // With zero writer margins, every position is measured from the edge of the paper.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        pdf.setTitle(QStringLiteral("Fleet view"));
        pdf.setCreator(QString::fromStdString(in.program));
        QPainter painter(&pdf);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = painter.font();
        font.setStyleStrategy(QFont::PreferNoShaping);
        painter.setFont(font);
        if (view.models.empty()) {
            Page page(painter);
            page.heading(QStringLiteral("Korvalix fleet view"), 15);
            page.field(QStringLiteral("Records from"), QString::fromStdString(in.source));
            page.field(QStringLiteral("Filter"), FilterText(in.filter));
            page.text(QStringLiteral("No upload matches."));
        }
        for (std::size_t i = 0; i < view.models.size(); ++i) {
            // Each group after the first starts on a new page. QualityPages opens its own page
            // after the summary.
            if (i > 0)
                pdf.newPage();
            ModelPage(painter, pdf, view.models[i], view, in);
            QualityPages(painter, pdf, view.models[i]);
        }
        painter.end();
    }
    return bytes;
}

Status WriteFleetPdf(const std::string& path, const FleetView& view, const FleetPdfInput& input)
{
    const QByteArray bytes = FleetPdf(view, input);
    // An empty buffer counts as a failed drawing, and no file is written.
    if (bytes.isEmpty())
        return Status::Failed(Failure::CannotWrite, "the PDF could not be drawn");
    return WriteFileAtomically(path, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

}  // namespace korvalix
