#include "gui/panels/job_view.h"

#include "gui/panels/controls.h"
#include "gui/panels/graph_pages.h"
#include "gui/panels/main_menu.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace korvalix {

namespace {

QString Figure(double value, int decimals)
{
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("\u2013");
}

// Two decimals for small percentages, where "after" lives; one above 10 %.
QString Percent(double value)
{
    return Figure(value, std::isfinite(value) && std::abs(value) >= 10.0 ? 1 : 2);
}

// Beside the set point: a set point outside the data, and each set-point
// value the tables cannot be made from ("CH0 set-point value 66000 outside
// 1…65535"); empty when neither.
void WriteSetPointWarning(ui::Panel& main, const Job& job)
{
    QStringList parts, tips;
    if (job.setPointOutsideData) {
        parts << QStringLiteral("set point outside the data");
        tips << QStringLiteral("The set-point temperature lies outside the measured range");
    }
    bool unfit = false;
    for (int k = 0; k < std::min<int>(job.channels(), kMaxChannels); ++k)
        if (job.tablesCurrent && job.setPointValueUnfit[k]) {
            parts << QStringLiteral("CH%1 set-point value %2 outside 1\u202665535")
                         .arg(k)
                         .arg(QString::number(job.unnarrowedSetPointValues[k], 'g', 15));
            unfit = true;
        }
    if (unfit)
        tips << QStringLiteral(
            "A set-point value outside 1..65535 does not fit the sensor's 16 bits: the CF tables made from it do "
            "not compensate, and they are not uploaded");
    main.setText(ctl::SETPOINT_WARNING, parts.join(QStringLiteral("; ")));
    if (!tips.isEmpty())
        main.setToolTip(ctl::SETPOINT_WARNING, tips.join(QStringLiteral("\n")));
    // Hidden while there is none, so that nothing reports a warning as showing.
    main.setCtrlVisible(ctl::SETPOINT_WARNING, !parts.isEmpty());
}

void WriteDriftTable(ui::Panel& main, const Job& job, bool withRows)
{
    const int n = std::min<int>(job.channels(), kMaxChannels);
    for (int k = 0; k < kMaxChannels; ++k) {
        const ChannelDrift& d = job.drift.channels[k];
        const bool shown = k < n;
        // Without current tables there is nothing to tell: a dash, as without rows.
        const double before = job.tablesCurrent ? d.before : NAN;
        const double after = job.tablesCurrent ? d.after : NAN;
        const double rms = job.tablesCurrent ? d.rmsResidual : NAN;
        main.setText(ctl::driftBefore(k), shown ? Percent(before) : QString());
        main.setText(ctl::driftAfter(k), shown ? Percent(after) : QString());
        main.setText(ctl::rmsResidual(k), shown ? Figure(rms, 2) : QString());
        const int suspect = job.tablesCurrent ? job.drift.suspect.count[k] : 0;
        main.setText(ctl::suspectEntries(k), shown && suspect > 0 ? QString::number(suspect) : QString());
    }
    const MeasuredRange& range = job.range;
    main.setText(ctl::MEASURED_RANGE,
                 withRows && range.any ? QStringLiteral("data %1\u2026%2 \u00B0C").arg(range.lowest).arg(range.highest)
                                       : QString());
    WriteSetPointWarning(main, job);
}

QString Degrees(double t)
{
    return QString::number(t, 'g', 6) + QStringLiteral(" \u00B0C");
}

// "degree 4 swings below 21 °C", "... above 60 °C", "... below 21 °C and above 60 °C".
QString SwingText(const DegreeAdvice& a, int degree, const Coverage& c)
{
    QString where;
    if (a.swingsBelow[degree])
        where = QStringLiteral("below ") + Degrees(c.lowest);
    if (a.swingsAbove[degree])
        where += (where.isEmpty() ? QStringLiteral("above ") : QStringLiteral(" and above ")) + Degrees(c.highest);
    return QStringLiteral("degree %1 swings %2").arg(degree).arg(where);
}

QString CoverageText(const Coverage& c)
{
    if (!c.any)
        return {};
    if (c.outside() == 0)
        return QStringLiteral("data cover 0..79 \u00B0C");
    return QStringLiteral("no data for %1 of 0..79 \u00B0C").arg(c.outside());
}

// The five cross-validation figures, the recommended degree marked.
QString AdviceToolTip(const DegreeAdvice& a, FitWeighting weighting)
{
    QString tip = QStringLiteral("Cross-validation RMS (each temperature left out in turn, %1):")
                      .arg(weighting == FitWeighting::Even ? QStringLiteral("even weighting over temperature")
                                                           : QStringLiteral("every row weighs the same"));
    for (int d = 0; d < kFitDegreeCount; ++d) {
        tip += QStringLiteral("\ndegree %1: %2").arg(d).arg(Figure(a.cvRms[d], 3));
        if (d == a.recommended)
            tip += QStringLiteral("  \u2190 advice");
    }
    if (a.recommended == kNoDegree)
        tip += QStringLiteral("\nNo advice: the data hold one temperature only.");
    return tip;
}

const QString kNoAdviceTip = QStringLiteral("The degree the data support, once a data file is loaded");

// Beside each degree control the recommended degree, and on its page the
// coverage and a warning while the chosen degree swings outside the data.
void WriteAdvice(const MainWindow& s, const Job& job, const MeasurementTable* rows)
{
    const bool shown = rows && job.advised;
    const int n = std::min<int>(job.channels(), kMaxChannels);
    for (int k = 0; k < kMaxChannels; ++k) {
        ui::Panel& page = *s.dataPages[k];
        const bool channel = shown && k < n;
        const DegreeAdvice& a = job.advice.channels[k];
        const int degree = job.degrees[k];
        const bool swings = channel && degree >= 0 && degree < kFitDegreeCount && a.swings[degree];
        page.setText(ctl::DEGREE_ADVICE, !channel                     ? QString()
                                         : a.recommended == kNoDegree ? QStringLiteral("no advice")
                                                                      : QStringLiteral("advice %1").arg(a.recommended));
        page.setToolTip(ctl::DEGREE_ADVICE, channel ? AdviceToolTip(a, job.advice.weighting) : kNoAdviceTip);
        page.setText(ctl::COVERAGE, channel ? CoverageText(job.advice.coverage) : QString());
        page.setText(ctl::SWING_WARNING, swings ? SwingText(a, degree, job.advice.coverage) : QString());
        // Hidden while there is none, so that nothing reports a warning as showing.
        page.setCtrlVisible(ctl::SWING_WARNING, swings);
    }
}

// What the job was told to use: the degrees, the set point (150 reads back
// as 99), the model and the weighting. None of these controls is read back:
// their commits go into the job and the job draws them.
void WriteJobSettings(const MainWindow& s, const Job& job)
{
    ui::Panel& main = *s.mainPanel;
    for (int k = 0; k < kMaxChannels; ++k)
        if (ui::Panel* page = s.dataPages[k]; page && page->intValue(ctl::POTENCY) != job.degrees[k])
            page->setInt(ctl::POTENCY, job.degrees[k]);
    if (job.tablesCurrent) {
        const int used = static_cast<int>(job.compensation.setPoint.temperature);
        if (main.intValue(ctl::SETPOINT_TEMP) != used)
            main.setInt(ctl::SETPOINT_TEMP, used);
    }
    if (main.intValue(ctl::SENSOR_SELECT) != static_cast<int>(job.model))
        main.setInt(ctl::SENSOR_SELECT, job.model);
    main.setMenuChecked(QString::fromLatin1(kMenuEvenWeighting), job.weighting == FitWeighting::Even);
}

void WriteFigures(const MainWindow& window, const Job& job, const MeasurementTable* rows)
{
    ui::Panel& main = *window.mainPanel;
    for (int k = 0; k < kMaxChannels; ++k)
        for (int j = 0; j < 5; ++j)
            main.setDouble(ctl::coeff(j, k), job.coefficients[k][j]);
    for (int k = 0; k < kMaxChannels; ++k)
        main.setInt(ctl::setPointValue(k), job.compensation.setPoint.values[k]);
    WriteJobSettings(window, job);
    WriteDriftTable(main, job, rows != nullptr);
    WriteAdvice(window, job, rows);
    MarkSetPoint(window, job);
    MarkMeasuredRange(window, rows ? job.range : MeasuredRange{});
}

void ComputeCompensatedRows(Workbench& bench, const MeasurementTable& rows)
{
    const Job& job = bench.job();
    auto& out = bench.compensatedRows();
    for (int k = 0; k < std::min<int>(job.channels(), kMaxChannels); ++k)
        CompensatedSignal(rows, job.layout, k, job.compensation.cf[k], out[k].data());
}

// "COEFF_A<j>_CH<k>": power j, channel k; false for any other name.
bool CoefficientOf(const QString& control, int& power, int& channel)
{
    for (int k = 0; k < kMaxChannels; ++k)
        for (int j = 0; j < 5; ++j)
            if (control == ctl::coeff(j, k)) {
                power = j;
                channel = k;
                return true;
            }
    return false;
}

void CommitCoefficient(const MainWindow& window, Workbench& bench, const QString& control)
{
    int power = 0, channel = 0;
    if (!window.mainPanel || !CoefficientOf(control, power, channel))
        return;
    FitCoefficients coefficients = bench.job().coefficients;
    coefficients[channel][power] = window.mainPanel->doubleValue(control);
    bench.setCoefficients(coefficients);
}

// Bound to every coefficient field's commit.
int OnCoefficientCommit(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit)
        CommitCoefficient(app().window, app().workbench, e.control);
    return 0;
}

// Draws the parts from the job.
void DrawJob(const MainWindow& s, Workbench& bench, unsigned parts)
{
    if (!s.mainPanel)
        return;
    const Job& job = bench.job();
    const MeasurementTable* rows = job.rowsInUse();
    if (parts & kViewDataPages) {
        DeletePlotDataGraph(s);
        PlotDataFile(s, bench);
        if (rows && job.tablesCurrent)
            PlotFitOverlay(s, job);
    }
    if (parts & kViewTlPages) {
        DeletePlotTLGraph(s);
        if (bench.curvesShown() && job.tablesCurrent)
            PlotTlCurves(s, job);
    }
    if (parts & kViewCfPages) {
        DeletePlotCFGraph(s);
        if (bench.tablesShown() && job.tablesCurrent)
            PlotCfTables(s, job);
    }
    if (parts & kViewCompPages) {
        DeletePlotCompGraph(s);
        if (rows && job.tablesCurrent) {
            ComputeCompensatedRows(bench, *rows);
            PlotCompensated(s, bench);
        }
    }
    if (parts & kViewFigures)
        WriteFigures(s, job, rows);
}

// The graphs keep views of the table's rows: none may show them while it is read into.
void ForgetRows(const MainWindow& window)
{
    if (!window.mainPanel)
        return;
    DeletePlotDataGraph(window);
    DeletePlotCompGraph(window);
}

}  // namespace

void AttachJobView(const MainWindow& window, Workbench& bench)
{
    for (int k = 0; k < kMaxChannels; ++k)
        for (int j = 0; j < 5; ++j)
            window.mainPanel->bindCommit(ctl::coeff(j, k), &OnCoefficientCommit);
    DrawJob(window, bench, kViewFigures);
    // Both live as long as the program's state: the workbench goes first.
    QObject::connect(&bench, &Workbench::changed, &bench,
                     [&window, &bench](unsigned parts) { DrawJob(window, bench, parts); });
    QObject::connect(&bench, &Workbench::rowsAboutToBeRead, &bench, [&window] { ForgetRows(window); });
}

}  // namespace korvalix
