#include "gui/panels/job_view.h"

#include "gui/panels/controls.h"
#include "gui/panels/graph_pages.h"
#include "gui/panels/main_menu.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "records/acceptance.h"
#include "records/job_record.h"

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

const QString kVerdictTip = QStringLiteral(
    "The verdict of the figures above against the acceptance limits (limits.ini beside the settings file)");

// Under the drift table, the verdict the upload would record now: the job
// judged against limits.ini beside the settings file, read afresh at each
// drawing of the figures (a small file), so that an edit of the limits shows
// at the next change. Nothing without current tables: there is nothing to
// judge yet.
void WriteVerdict(ui::Panel& main, const Job& job, const Places& places)
{
    QString word, tip = kVerdictTip;
    bool fail = false;
    if (job.tablesCurrent && !places.settingsPath.empty()) {
        UploadContext context;
        const std::string path = LimitsPathBeside(places.settingsPath);
        if (const Status read = ReadAcceptanceLimits(path, context.limits); !read.ok()) {
            word = QStringLiteral("BAD LIMITS");
            tip = QStringLiteral("The acceptance limits %1.\nNo table is sent until the limits file is corrected.")
                      .arg(QString::fromStdString(read.reason()));
            fail = true;
        } else {
            const Verdict verdict = JudgeRecord(UploadRecordOf(job, context), context.limits);
            word = QString::fromLatin1(VerdictResultName(verdict.result));
            const QString file = QString::fromStdString(path);
            switch (verdict.result) {
                case VerdictResult::Pass:
                    tip = QStringLiteral("Within the acceptance limits of model %1 in %2").arg(job.model).arg(file);
                    break;
                case VerdictResult::Fail:
                    tip = QStringLiteral("Outside the acceptance limits of model %1 in %2:\n%3")
                              .arg(job.model)
                              .arg(file)
                              .arg(QString::fromStdString(VerdictFailureLines(verdict)));
                    fail = true;
                    break;
                case VerdictResult::NoLimits:
                    tip = QStringLiteral("No acceptance limits for model %1 in %2").arg(job.model).arg(file);
                    break;
            }
        }
    }
    main.setText(ctl::VERDICT, fail ? QString() : word);
    main.setToolTip(ctl::VERDICT, tip);
    main.setText(ctl::VERDICT_FAIL, fail ? word : QString());
    main.setToolTip(ctl::VERDICT_FAIL, tip);
    // One of the two shows, so that nothing reports a FAIL that is not there.
    main.setCtrlVisible(ctl::VERDICT, !fail);
    main.setCtrlVisible(ctl::VERDICT_FAIL, fail);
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
// as 99), the model, the unit's serial number and the weighting. None of these controls is read back:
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
    if (const QString serial = QString::fromStdString(job.unitSerial); main.text(ctl::UNIT_SERIAL) != serial)
        main.setText(ctl::UNIT_SERIAL, serial);
    main.setMenuChecked(QString::fromLatin1(kMenuEvenWeighting), job.weighting == FitWeighting::Even);
}

void WriteFigures(const MainWindow& window, const Places& places, const Job& job, const MeasurementTable* rows)
{
    ui::Panel& main = *window.mainPanel;
    for (int k = 0; k < kMaxChannels; ++k)
        for (int j = 0; j < 5; ++j)
            main.setDouble(ctl::coeff(j, k), job.coefficients[k][j]);
    for (int k = 0; k < kMaxChannels; ++k)
        main.setInt(ctl::setPointValue(k), job.compensation.setPoint.values[k]);
    WriteJobSettings(window, job);
    WriteDriftTable(main, job, rows != nullptr);
    WriteVerdict(main, job, places);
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

// Bound to the unit serial field's commit (Return, as a barcode reader ends
// a scan, or leaving the field). A refused serial is said with its reason;
// the field shows the job's again.
int OnUnitSerialCommit(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit || !app().window.mainPanel)
        return 0;
    const QString typed = app().window.mainPanel->text(ctl::UNIT_SERIAL);
    if (const Status taken = app().workbench.setUnitSerial(typed.toStdString()); !taken.ok())
        ui::messagePopup(QStringLiteral("ATTENTION!"),
                         QStringLiteral("The unit serial number was not taken: %1.\nType or scan it again!")
                             .arg(QString::fromStdString(taken.reason())));
    return 0;
}

// Draws the parts from the job.
void DrawJob(const MainWindow& s, const Places& places, Workbench& bench, unsigned parts)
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
        WriteFigures(s, places, job, rows);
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

void AttachJobView(const MainWindow& window, const Places& places, Workbench& bench)
{
    for (int k = 0; k < kMaxChannels; ++k)
        for (int j = 0; j < 5; ++j)
            window.mainPanel->bindCommit(ctl::coeff(j, k), &OnCoefficientCommit);
    window.mainPanel->bindCommit(ctl::UNIT_SERIAL, &OnUnitSerialCommit);
    DrawJob(window, places, bench, kViewFigures);
    // All three live as long as the program's state: the workbench goes first.
    QObject::connect(&bench, &Workbench::changed, &bench,
                     [&window, &places, &bench](unsigned parts) { DrawJob(window, places, bench, parts); });
    QObject::connect(&bench, &Workbench::rowsAboutToBeRead, &bench, [&window] { ForgetRows(window); });
}

}  // namespace korvalix
