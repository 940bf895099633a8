/*
 * Draws a two-page A4 compensation report from a ReportInput into an in-memory PDF and can write
 * it to a file atomically. ReportPdf copies the input, clamps the channel and CF-entry counts so
 * every per-channel loop stays inside the fixed arrays, and fills a missing time. It then moves a
 * Page cursor down page one (header fields, verdict table and large result, the sign-off at the
 * foot, four graphs in the height left) and down page two (coefficient, check and CF-entry
 * tables). Only page two can log its text rectangles. The helpers turn numbers and optional fields
 * into text and gather measured or compensated rows per whole degree for the graphs.
 */
#include "report/report_pdf.h"

#include "analysis/residual_drift.h"
#include "records/number_text.h"
#include "report/report_graph.h"
#include "report/report_page.h"
#include "storage/safe_write.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace korvalix {

namespace {

// Per whole degree: the spread and the mean of a channel's rows. Degrees
// outside the graph's 0..100 are not drawn, so a fixed array holds them all.
constexpr int kDegrees = 101;
// Per-degree accumulator. low starts at +infinity and high at -infinity, so the first add sets
// both to that value. A count of 0 marks a degree with no row, and DrawSpreads skips it, so sum /
// count is never divided by zero.
struct DegreeSpread {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    double sum = 0.0;
    int count = 0;

    void add(double v)
    {
        low = std::min(low, v);
        high = std::max(high, v);
        sum += v;
        ++count;
    }
};

// Full-precision text from AppendNumber, used for coefficients and limits. Non-finite values are
// turned into words before AppendNumber sees them.
QString Number(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("not finite");
    std::string text;
    AppendNumber(text, value);
    return QString::fromStdString(text);
}

// A figure for reading: three significant digits, in plain decimals
// ("11.5", "0.0612", "1230"); the page-2 coefficients keep every digit.
QString ReadableNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("not finite");
    // Zero is handled first because log10(0) is minus infinity, which would give no usable
    // exponent.
    if (value == 0.0)
        return QStringLiteral("0");
    const auto exponent = [](double v) { return int(std::floor(std::log10(std::fabs(v)))); };
    // The scale keeps three significant digits. For 0.06123 the exponent is floor(log10 0.06123) =
    // -2 and the scale is 1e-4, so it rounds to 0.0612 with max(0, 2 + 2) = 4 decimals. For 1234
    // the exponent is 3 and the scale is 10, so it rounds to 1230 with 0 decimals.
    const double scale = std::pow(10.0, exponent(value) - 2);
    const double rounded = std::round(value / scale) * scale;  // 9.996 becomes 10.0, one digit more to the left
    // The exponent is taken again from the rounded value. For 9.996 the rounded 10.0 has exponent
    // 1, so there is 1 decimal ("10.0"). The exponent 0 of the input would have given "10.00", one
    // digit too many.
    const int decimals = std::max(0, 2 - exponent(rounded));
    return QString::number(rounded, 'f', decimals);
}

QString ReadableDrift(double percent)
{
    return ReadableNumber(percent) + QStringLiteral(" %");
}

QString Channels(int n)
{
    return n == 1 ? QStringLiteral("1 channel") : QStringLiteral("%1 channels").arg(n);
}

// Only the file's name is shown here; Header prints the full path on its own line. Any source
// other than the two file kinds, including an empty one, reads as the panel.
QString SourceText(const ReportInput& in)
{
    const QString name = QFileInfo(QString::fromStdString(in.sourceFile.path)).fileName();
    if (in.source == "data_file")
        return QStringLiteral("fit of the data file %1").arg(name);
    if (in.source == "equation_file")
        return QStringLiteral("equation file %1").arg(name);
    return QStringLiteral("coefficient fields of the panel (no file)");
}

// An empty string is replaced by the given placeholder text.
QString OrNot(const std::string& text, const char* none)
{
    return text.empty() ? QString::fromUtf8(none) : QString::fromStdString(text);
}

// Absent degrees mean the coefficients were taken as given. One degree is listed per channel up to
// in.channels, which ReportPdf has clamped. A weighting other than "even" or "rows", including
// empty, reads "not known".
QString FitText(const ReportInput& in)
{
    if (!in.degrees)
        return QStringLiteral("no fit (coefficients as given)");
    QStringList degrees;
    for (int k = 0; k < in.channels; ++k)
        degrees << QStringLiteral("CH%1 %2").arg(k).arg((*in.degrees)[k]);
    const QString weighting = in.weighting == "even"   ? QStringLiteral("even over temperature")
                              : in.weighting == "rows" ? QStringLiteral("every row alike")
                                                       : QStringLiteral("not known");
    return QStringLiteral("degrees %1; weighting %2").arg(degrees.join(QStringLiteral(", ")), weighting);
}

// There are three outcomes. No verdict gives "not judged". A verdict with no limits, or with
// limits where none is set, gives "none for model N". Otherwise each limit that is set is joined
// with semicolons, in a fixed order.
QString LimitsText(const ReportInput& in)
{
    if (!in.verdict)
        return QStringLiteral("not judged");
    if (!in.verdict->limits || !in.verdict->limits->any())
        return QStringLiteral("none for model %1").arg(in.model);
    const ModelLimits& l = *in.verdict->limits;
    QStringList parts;
    if (l.driftAfterMax)
        parts << QStringLiteral("drift after at most %1 %").arg(Number(*l.driftAfterMax));
    if (l.driftBeforeMax)
        parts << QStringLiteral("drift before at most %1 %").arg(Number(*l.driftBeforeMax));
    if (l.rmsMax)
        parts << QStringLiteral("RMS residual at most %1").arg(Number(*l.rmsMax));
    if (l.suspectMax)
        parts << QStringLiteral("suspect CF entries at most %1").arg(*l.suspectMax);
    return parts.join(QStringLiteral("; "));
}

// A channel's result among the verdict's lines: PASS when each of its
// figures with a limit is within it, FAIL when one is not, "-" without limits.
QString ChannelResult(const ReportInput& in, int channel)
{
    // Without a verdict, or with a NoLimits verdict, every channel shows "-". A channel that has
    // no verdict line also shows "-".
    if (!in.verdict || in.verdict->result == VerdictResult::NoLimits)
        return QStringLiteral("-");
    // pass starts true and is ANDed with each of the channel's lines. A channel with one passing
    // and one failing line therefore ends FAIL.
    bool any = false, pass = true;
    for (const VerdictLine& line : in.verdict->lines)
        if (line.channel == channel) {
            any = true;
            pass = pass && line.pass;
        }
    return !any ? QStringLiteral("-") : pass ? QStringLiteral("PASS") : QStringLiteral("FAIL");
}

// The drift of each channel as found and as left, its limit and result, and
// the verdict in large letters.
void VerdictBlock(Page& page, const ReportInput& in)
{
    page.skip(1);
    // The same limit text goes into every channel's row. It is "-" when there is no verdict, no
    // limits, or no drift-after limit.
    const QString afterLimit = in.verdict && in.verdict->limits && in.verdict->limits->driftAfterMax
                                   ? Number(*in.verdict->limits->driftAfterMax) + QStringLiteral(" %")
                                   : QStringLiteral("-");
    std::vector<QStringList> rows{{QStringLiteral("channel"), QStringLiteral("set-point value"),
                                   QStringLiteral("drift before (as found)"), QStringLiteral("drift after (as left)"),
                                   QStringLiteral("drift after limit"), QStringLiteral("result")}};
    for (int k = 0; k < in.channels; ++k)
        rows.push_back({QStringLiteral("CH%1").arg(k), QString::number(in.setPointValues[k]),
                        in.drift ? ReadableDrift((*in.drift)[k].before) : QStringLiteral("not computed"),
                        in.drift ? ReadableDrift((*in.drift)[k].after) : QStringLiteral("not computed"), afterLimit,
                        ChannelResult(in, k)});
    // Both sizes start at 8 points. fitColumns may shrink them together by 0.94 steps until the
    // table fits the page width, and the shrunk sizes are what the rows are drawn with. The rows
    // are drawn whole because the columns hold every cell.
    double header = 8, body = 8;
    const std::vector<double> columns = page.fitColumns(rows, header, body);
    for (std::size_t r = 0; r < rows.size(); ++r)
        page.row(rows[r], columns, r == 0 ? header : body, r == 0, true);
    page.skip(1.5);
    const QString result =
        in.verdict ? QString::fromUtf8(VerdictResultName(in.verdict->result)) : QStringLiteral("NOT JUDGED");
    // The result is drawn as a 26-point heading: the verdict's name, or NOT JUDGED when there is
    // no verdict.
    page.heading(result, 26);
}

// The line an auditor signs, at the foot of the page.
void SignOff(Page& page)
{
    // The sign-off is drawn at a fixed place, not at the cursor, and the cursor does not move.
    // ReportPdf's graph budget leaves room for it.
    page.font(9, false);
    // foot is the bottom margin less one line, so the line's bottom sits on the bottom margin.
    // With a 14 mm margin it ends 283 mm down the page.
    const double foot = kPageHeight - kMargin - page.lineHeight();
    page.draw(QRectF(kMargin * page.mm(), foot * page.mm(), page.width(), page.lineHeight() * page.mm()),
              Qt::AlignLeft | Qt::AlignTop,
              QStringLiteral("Checked by ______________________________    Date ______________"));
}

// The fields are drawn in this order, and each one moves the cursor down by its wrapped height.
// The verdict block then starts wherever the last field ends.
void Header(Page& page, const ReportInput& in)
{
    page.heading(QStringLiteral("Korvalix compensation report"), 15);
    page.skip(1);
    page.field(QStringLiteral("Unit serial number"), OrNot(in.unitSerial, "(not given)"));
    page.field(QStringLiteral("Sensor model"),
               QStringLiteral("%1 %2, %3")
                   .arg(in.model)
                   .arg(QString::fromStdString(std::string(SensorModelName(in.model))), Channels(in.channels)));
    page.field(QStringLiteral("Firmware string"), OrNot(in.firmware, "(no sensor identified)"));
    page.field(QStringLiteral("Bench"), OrNot(in.bench, "(not known)"));
    page.field(QStringLiteral("Operator"), OrNot(in.operatorName, "(not known)"));
    page.field(QStringLiteral("Date and time (UTC)"), QString::fromStdString(in.createdAt) + QStringLiteral("  (") +
                                                          QString::fromStdString(in.program) + QStringLiteral(")"));
    page.field(QStringLiteral("Coefficients from"), SourceText(in));
    // The File and SHA-256 lines appear only when there is a path. An empty hash with a path is
    // reported as a file that cannot be read now.
    if (!in.sourceFile.path.empty()) {
        page.field(QStringLiteral("File"), QString::fromStdString(in.sourceFile.path));
        page.field(QStringLiteral("SHA-256"), in.sourceFile.sha256.empty()
                                                  ? QStringLiteral("(the file cannot be read now)")
                                                  : QString::fromStdString(in.sourceFile.sha256));
    }
    // The row count reads 0 when there is no table, even if a measured range is set.
    page.field(QStringLiteral("Measured range"), in.measuredRange ? QStringLiteral("%1 to %2 °C (%3 rows)")
                                                                        .arg(in.temperatureMin)
                                                                        .arg(in.temperatureMax)
                                                                        .arg(in.table ? in.table->RowCount : 0)
                                                                  : QStringLiteral("no measured data"));
    QStringList values;
    for (int k = 0; k < in.channels; ++k)
        values << QStringLiteral("CH%1 %2").arg(k).arg(in.setPointValues[k]);
    page.field(QStringLiteral("Set point"),
               QStringLiteral("%1 °C; values %2").arg(in.setPointTemperature).arg(values.join(QStringLiteral(", "))));
    page.field(QStringLiteral("Degrees and weighting"), FitText(in));
    page.field(QStringLiteral("Acceptance limits"), LimitsText(in));
    QString upload = QStringLiteral("none recorded");
    if (in.lastUpload) {
        upload = QString::fromStdString(in.lastUpload->outcome) + QStringLiteral(" at ") +
                 QString::fromStdString(in.lastUpload->time);
        if (!in.lastUpload->reason.empty())
            upload += QStringLiteral(" (") + QString::fromStdString(in.lastUpload->reason) + QStringLiteral(")");
    }
    page.field(QStringLiteral("Last upload"), upload);
}

// x[i] = i, so point i of a per-degree array is plotted at i °C.
std::array<double, kCurvePoints> Axis()
{
    std::array<double, kCurvePoints> x{};
    for (int i = 0; i < kCurvePoints; ++i)
        x[i] = i;
    return x;
}

// Shades 0 to the lowest measured degree and the highest to 100. Nothing is shaded without a
// measured range.
void MarkRange(ReportGraph& graph, const ReportInput& in)
{
    if (!in.measuredRange)
        return;
    graph.shadeX(0, in.temperatureMin, QStringLiteral("not measured"));
    graph.shadeX(in.temperatureMax, 100, QStringLiteral("not measured"));
}

using DegreeSpreads = std::array<DegreeSpread, kDegrees>;

// One channel's row values (values[r] for row r) gathered per whole degree;
// rows without a finite value or outside the graph are left out, and low/high
// widen to every value taken.
void CollectSpreads(const ReportInput& in, const double* values, DegreeSpreads& spread, double& low, double& high)
{
    // This needs in.table to be non-null, and callers only call it when rows exist. A row whose
    // whole-degree temperature is below 0 or above 100, or whose value is not finite, is skipped.
    // low and high are shared by the caller across channels, so all channels get one y scale.
    const MeasurementTable& t = *in.table;
    for (int r = 0; r < t.RowCount; ++r) {
        const int degree = t.Int[in.layout.TempColumn][r];
        const double v = values[r];
        if (degree < 0 || degree >= kDegrees || !std::isfinite(v))
            continue;
        spread[degree].add(v);
        low = std::min(low, v);
        high = std::max(high, v);
    }
}

// Each degree with at least one row gets a bar from low to high and a mark at the mean sum /
// count.
void DrawSpreads(ReportGraph& graph, const DegreeSpreads& spread, int channel)
{
    for (int degree = 0; degree < kDegrees; ++degree) {
        const DegreeSpread& d = spread[degree];
        if (d.count > 0)
            graph.spread(degree, d.low, d.high, d.sum / d.count, channel);
    }
}

// Page one's first graph. rows is false when there is no table or the table is empty; then only
// the fitted curves set the y range.
void DataGraph(QPainter& painter, Page& page, const ReportInput& in, double height)
{
    ReportGraph graph(
        painter, page.band(height), page.mm(),
        QStringLiteral("Measured data and fits (per °C: bar from lowest to highest row, mark at the mean)"),
        QStringLiteral("signal"));
    std::array<DegreeSpreads, kMaxChannels> spread{};
    double low = std::numeric_limits<double>::infinity(), high = -low;
    const bool rows = in.table && in.table->RowCount > 0;
    if (rows)
        for (int k = 0; k < in.channels; ++k)
            CollectSpreads(in, in.table->Real[in.layout.ChannelColumn[k]].data(), spread[k], low, high);
    // The curve is drawn only over the measured range, clamped into 0..kCurvePoints - 1. With a
    // range of 15 to 62 °C, points 15..62 are drawn. Without a measured range, the whole curve is
    // drawn.
    const int from = in.measuredRange ? std::clamp(in.temperatureMin, 0, kCurvePoints - 1) : 0;
    const int to = in.measuredRange ? std::clamp(in.temperatureMax, 0, kCurvePoints - 1) : kCurvePoints - 1;
    // Only the drawn stretch of each curve widens the y range, so values outside the measured
    // range do not stretch the axis.
    for (int k = 0; k < in.channels; ++k)
        for (int i = from; i <= to; ++i)
            if (std::isfinite(in.tl[k][i]))
                low = std::min(low, in.tl[k][i]), high = std::max(high, in.tl[k][i]);
    graph.setRange(0, 100, low, high);
    MarkRange(graph, in);
    graph.drawFrame();
    const auto x = Axis();
    for (int k = 0; k < in.channels; ++k) {
        if (rows)
            DrawSpreads(graph, spread[k], k);
        // The x axis and the curve are cut to the same subspan of to - from + 1 points, starting
        // at from.
        graph.curve(std::span<const double>(x).subspan(from, to - from + 1),
                    std::span<const double>(in.tl[k]).subspan(from, to - from + 1), k);
        QString label = QStringLiteral("CH%1").arg(k);
        // The fitted degree is added to the legend only when the coefficients were fitted.
        if (in.degrees)
            label += QStringLiteral(", degree %1").arg((*in.degrees)[k]);
        graph.legend(k, label, k, rows);
    }
    page.skip(height + 2);
}

// Unlike DataGraph, every finite TL point from 0 to kCurvePoints - 1 sets the range and is drawn,
// whether measured or not.
void TlGraph(QPainter& painter, Page& page, const ReportInput& in, double height)
{
    ReportGraph graph(painter, page.band(height), page.mm(),
                      QStringLiteral("TL curves (thin dashes: each channel's set-point value)"), QStringLiteral("TL"));
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (int k = 0; k < in.channels; ++k)
        for (const double v : in.tl[k])
            if (std::isfinite(v))
                low = std::min(low, v), high = std::max(high, v);
    graph.setRange(0, 100, low, high);
    MarkRange(graph, in);
    graph.drawFrame();
    const auto x = Axis();
    for (int k = 0; k < in.channels; ++k) {
        graph.curve(x, in.tl[k], k);
        graph.horizontalLine(in.setPointValues[k], k);
        graph.legend(k, QStringLiteral("CH%1").arg(k), k, false);
    }
    page.skip(height + 2);
}

// Each channel's table is copied into a double array shaped like the x axis for graph.curve.
void CfGraph(QPainter& painter, Page& page, const ReportInput& in, double height)
{
    ReportGraph graph(painter, page.band(height), page.mm(), QStringLiteral("CF tables"),
                      QStringLiteral("CF (1024 = 1.0)"));
    double low = std::numeric_limits<double>::infinity(), high = -low;
    std::array<std::array<double, kCurvePoints>, kMaxChannels> cf{};
    for (int k = 0; k < in.channels; ++k)
        for (int i = 0; i < kCurvePoints; ++i) {
            cf[k][i] = in.cf[k][i];
            if (i < in.cfEntries)
                low = std::min(low, cf[k][i]), high = std::max(high, cf[k][i]);
        }
    graph.setRange(0, 100, low, high);
    graph.shadeX(in.cfEntries, 100, QStringLiteral("not sent"));
    graph.drawFrame();
    const auto x = Axis();
    for (int k = 0; k < in.channels; ++k) {
        graph.curve(x, cf[k], k);
        graph.legend(k, QStringLiteral("CH%1").arg(k), k, false);
    }
    page.skip(height + 2);
}

// What the tables do to the measured rows, as the sensor applies them: the
// compensated signal per degree against each channel's set-point value.
void CompensatedGraph(QPainter& painter, Page& page, const ReportInput& in, double height)
{
    // Page one's last graph. It draws per-degree bars of the compensated rows and no curve.
    ReportGraph graph(
        painter, page.band(height), page.mm(),
        QStringLiteral("Compensated data (per °C: bar and mean of the rows; thin dashes: set-point value)"),
        QStringLiteral("signal"));
    std::array<DegreeSpreads, kMaxChannels> spread{};
    double low = std::numeric_limits<double>::infinity(), high = -low;
    const bool rows = in.table && in.table->RowCount > 0;
    if (rows) {
        const MeasurementTable& t = *in.table;
        // One buffer of one value per row, refilled for each channel by CompensatedSignal from
        // that channel's CF table, then gathered per degree like the raw rows.
        std::vector<double> compensated(static_cast<std::size_t>(t.RowCount));
        for (int k = 0; k < in.channels; ++k) {
            CompensatedSignal(t, in.layout, k, in.cf[k], compensated.data());
            CollectSpreads(in, compensated.data(), spread[k], low, high);
        }
    }
    // Every channel's set-point value widens the range, so its dashed line stays inside the frame
    // even when there are no rows.
    for (int k = 0; k < in.channels; ++k)
        low = std::min<double>(low, in.setPointValues[k]), high = std::max<double>(high, in.setPointValues[k]);
    graph.setRange(0, 100, low, high);
    // Rows at and above the table's end have no compensated value; where the
    // measured range ends there anyway, one label says it.
    if (!in.measuredRange || in.temperatureMax < in.cfEntries)
        graph.shadeX(in.cfEntries, 100, QStringLiteral("not sent"));
    MarkRange(graph, in);
    graph.drawFrame();
    for (int k = 0; k < in.channels; ++k) {
        DrawSpreads(graph, spread[k], k);
        graph.horizontalLine(in.setPointValues[k], k);
        graph.legend(k, QStringLiteral("CH%1").arg(k), k, rows);
    }
    page.skip(height + 2);
}

// A table: the header row bold, then the body, in columns that fit them.
void Table(Page& page, const std::vector<QStringList>& rows, double headerPoints, double bodyPoints)
{
    const std::vector<double> columns = page.fitColumns(rows, headerPoints, bodyPoints);
    for (std::size_t r = 0; r < rows.size(); ++r)
        page.row(rows[r], columns, r == 0 ? headerPoints : bodyPoints, r == 0, true);
}

// Page two's three tables. Each one moves the cursor down, so their order sets the layout.
void Tables(Page& page, const ReportInput& in)
{
    page.heading(QStringLiteral("Coefficients (a0 constant; shortest exact decimal)"));
    std::vector<QStringList> coefficients{{QStringLiteral("channel"), QStringLiteral("degree"), QStringLiteral("a0"),
                                           QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"),
                                           QStringLiteral("a4")}};
    for (int k = 0; k < in.channels; ++k) {
        QStringList cells{QStringLiteral("CH%1").arg(k),
                          in.degrees ? QString::number((*in.degrees)[k]) : QStringLiteral("-")};
        // Every stored coefficient of the channel is printed with Number's full digits, whatever
        // the fitted degree.
        for (const double a : in.coefficients[k])
            cells << Number(a);
        coefficients.push_back(cells);
    }
    Table(page, coefficients, 7.5, 7);
    page.skip(3);

    page.heading(QStringLiteral("Set point, drift and table checks"));
    std::vector<QStringList> checks{{QStringLiteral("channel"), QStringLiteral("set-point value"),
                                     QStringLiteral("drift before"), QStringLiteral("drift after"),
                                     QStringLiteral("suspect entries")}};
    // A data file's fit adds its degree advice: the advised degree, the CV RMS
    // of degrees 0..4 and whether the degree used swings outside the data.
    if (in.advice)
        checks[0] << QStringLiteral("advised degree") << QStringLiteral("CV RMS, degrees 0..4")
                  << QStringLiteral("swings");
    for (int k = 0; k < in.channels; ++k) {
        const QString notComputed = QStringLiteral("not computed");
        checks.push_back({QStringLiteral("CH%1").arg(k), QString::number(in.setPointValues[k]),
                          in.drift ? ReadableDrift((*in.drift)[k].before) : notComputed,
                          in.drift ? ReadableDrift((*in.drift)[k].after) : notComputed,
                          in.suspectEntries ? QString::number((*in.suspectEntries)[k]) : notComputed});
        if (in.advice) {
            const int advised = in.advice->recommended[k];
            QStringList cv;
            // There is one CV RMS per degree, shown to three significant digits. A non-finite
            // value shows as "-".
            for (const double v : in.advice->cvRms[k])
                cv << (std::isfinite(v) ? QString::number(v, 'g', 3) : QStringLiteral("-"));
            // kNoDegree prints as "none".
            checks.back() << (advised == kNoDegree ? QStringLiteral("none") : QString::number(advised))
                          << cv.join(QLatin1Char(' '))
                          << (in.advice->swings[k] ? QStringLiteral("yes") : QStringLiteral("no"));
        }
    }
    Table(page, checks, 7.5, 7);
    if (!in.weighting.empty()) {
        QString fit =
            in.weighting == "even"
                ? QStringLiteral("Fit: even weighting over temperature (each row 1 / rows at its temperature).")
                : QStringLiteral("Fit: ordinary least squares (every row weighs the same).");
        // The cross-validation sentence is added only when there is advice and its coverage is not
        // negative.
        if (in.advice && in.advice->coverage >= 0)
            fit += QStringLiteral(
                       " Degree advice by cross-validation, each temperature left out in turn; "
                       "%1 of the degrees 0..79 lie outside the measured range.")
                       .arg(in.advice->coverage);
        page.text(fit, 7);
    }
    page.text(QStringLiteral("Set-point temperature %1 °C. Drift: peak-to-peak of the per-degree mean signal over "
                             "the measured range, in percent of the set-point value.")
                  .arg(in.setPointTemperature),
              7);
    page.skip(3);

    page.heading(QStringLiteral("CF entries the sensor receives (degrees 0..%1, ten a line)").arg(in.cfEntries - 1));
    // One set of columns for every channel's rows.
    std::vector<std::vector<QStringList>> entries(std::size_t(in.channels));
    std::vector<QStringList> all;
    for (int k = 0; k < in.channels; ++k)
        for (int i = 0; i < in.cfEntries; i += 10) {
            QStringList cells{QString::number(i)};
            for (int j = i; j < std::min(i + 10, in.cfEntries); ++j)
                cells << QString::number(in.cf[k][j]);
            entries[std::size_t(k)].push_back(cells);
            all.push_back(cells);
        }
    // With no header row, the header size passed in is never used; only the body size may shrink.
    double unused = 6.5, points = 6.5;
    const std::vector<double> columns = page.fitColumns(all, unused, points, false);
    for (int k = 0; k < in.channels; ++k) {
        page.text(QStringLiteral("CH%1").arg(k), 7.5, true);
        for (const QStringList& cells : entries[std::size_t(k)])
            page.row(cells, columns, points, false, true);
        page.skip(1);
    }
}

}  // namespace

// Draws the whole report into bytes. pageTwoText, when given, receives every non-empty text
// rectangle drawn on page two.
QByteArray ReportPdf(const ReportInput& given, std::vector<QRectF>* pageTwoText)
{
    // A copy, so the clamps and the filled time do not change the caller's input.
    ReportInput in = given;
    // Clamping channels to 0..kMaxChannels keeps every index k into the per-channel arrays in
    // range. Clamping cfEntries to 0..kCurvePoints keeps index j below the table length; a value
    // of 120, for example, becomes kCurvePoints.
    in.channels = std::clamp(in.channels, 0, kMaxChannels);
    in.cfEntries = std::clamp(in.cfEntries, 0, kCurvePoints);
    // An empty creation time is filled from JournalTimeNow.
    if (in.createdAt.empty())
        in.createdAt = JournalTimeNow();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and painter live only inside this block, so they are finished and gone before
        // bytes is returned.
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kDpi);
        // Zero margins, because Page places everything within its own 14 mm kMargin.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        // PDF/A-1b: fonts embedded and the metadata in XMP, for an archive
        // that must open the report in years; the title names the unit and
        // the journal record it reports.
        pdf.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        QString title = QStringLiteral("Korvalix compensation report");
        if (!in.unitSerial.empty())
            title += QStringLiteral(", unit ") + QString::fromStdString(in.unitSerial);
        if (!in.recordId.empty())
            title += QStringLiteral(", record ") + QString::fromStdString(in.recordId);
        pdf.setTitle(title);
        pdf.setCreator(QString::fromStdString(in.program));
        QPainter painter(&pdf);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without shaping there are no ligatures: "fi" stays two letters, so
        // the text can be searched and copied as written.
        // The report's own font, the same on every machine that has it
        // (fonts-dejavu-core): the columns are fitted to it.
        QFont font = painter.font();
        font.setFamily(QStringLiteral("DejaVu Sans"));
        font.setStyleStrategy(QFont::PreferNoShaping);
        painter.setFont(font);

        // The first page's cursor starts at the top margin. This page does not log its text
        // rectangles.
        Page first(painter);
        Header(first, in);
        VerdictBlock(first, in);
        SignOff(first);
        first.skip(1);
        // The graphs share what is left above the sign-off line.
        const double left = kPageHeight - kMargin - 8 - first.y();
        DataGraph(painter, first, in, left * 0.28);
        TlGraph(painter, first, in, left * 0.22);
        CfGraph(painter, first, in, left * 0.22);
        CompensatedGraph(painter, first, in, left * 0.22);

        // The new Page resets the cursor to the top margin on the second sheet. Only this page
        // logs its text into pageTwoText.
        pdf.newPage();
        Page second(painter);
        second.recordInto(pageTwoText);
        second.heading(
            QStringLiteral("Korvalix compensation report, page 2: ") +
                (in.firmware.empty() ? QStringLiteral("(no sensor identified)") : QString::fromStdString(in.firmware)),
            10);
        second.skip(2);
        Tables(second, in);
        painter.end();
    }
    return bytes;
}

Status WriteReportPdf(const std::string& path, const ReportInput& input)
{
    // An empty byte array is taken to mean drawing failed, and nothing is written. Otherwise the
    // bytes go to the path through WriteFileAtomically.
    const QByteArray bytes = ReportPdf(input);
    if (bytes.isEmpty())
        return Status::Failed(Failure::CannotWrite, "the PDF could not be drawn");
    return WriteFileAtomically(path, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

}  // namespace korvalix
