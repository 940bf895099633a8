// The degree advice on the data pages and the weighting of the fit, through
// the real panels: what the pages show is the job's advice of that moment,
// after every change of data, degrees or weighting; the weighting lives in
// recent.ini, never in the settings file.

#include "app_fixture.h"

#include "gui/panels/main_menu.h"
#include "gui/panels/recent_files.h"
#include "tests/analysis/temperature_runs.h"

#include <QAction>
#include <QSettings>
#include <QWidget>

#include <cmath>
#include <string>

using namespace korvalix;
using namespace korvalix::test;

namespace {

// The rows of a data file of model 100 (one channel), temperature and signal per row.
std::string DataFileText(const std::vector<std::pair<int, int>>& rows)
{
    std::string text = "Temperature run, bench 3\r\nDATE TIME CH0 TEMP STATE\r\n";
    for (const auto& [t, y] : rows)
        text += "2026-03-14 09:31:00 " + std::to_string(y) + " " + std::to_string(t) + " OK\r\n";
    return text;
}

// 38..46 °C, three noisy rows each, a straight drift: degree 4 follows the noise
// and swings on both sides (the core's own test of this run tells so).
std::string NarrowNoisyRun()
{
    korvalix::testing::Noise random(12);
    std::vector<std::pair<int, int>> rows;
    for (int t = 38; t <= 46; ++t)
        for (int r = 0; r < 3; ++r)
            rows.push_back({t, static_cast<int>(std::round(1500 + 2.5 * t + random(12.0)))});
    return DataFileText(rows);
}

// A parabola over 10..70 °C, one row per temperature, and a dwell of twenty
// rows at 70 °C 50 counts off it: even weighting gives 70 °C the weight of any
// other temperature.
std::string DwellRun()
{
    std::vector<std::pair<int, int>> rows;
    for (int t = 10; t <= 70; t += 2)
        rows.push_back({t, 2000 + t * (t - 80) / 4});
    for (int r = 0; r < 20; ++r)
        rows.push_back({70, 2000 + 70 * (70 - 80) / 4 + 50});
    return DataFileText(rows);
}

class AdviceGui : public AppTest {
protected:
    QString write(const QString& name, const std::string& text)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
        return f.fileName();
    }
    void load(const QString& path)
    {
        popups.fileAnswers.push_back({1, path});
        main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    }
    void setDegree(int channel, int degree)
    {
        app().window.dataPages[channel]->setInt(ctl::POTENCY, degree);
        app().window.dataPages[channel]->fire(ctl::POTENCY, ui::Event::Commit);
    }
    QAction* weightingEntry() { return main().widget()->findChild<QAction*>(QString::fromLatin1(kMenuEvenWeighting)); }
    ui::Panel& page(int k) { return *app().window.dataPages[k]; }
    QByteArray settingsBytes() const
    {
        QFile f(dir.filePath(kSettingsFile));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString recentWeighting() const
    {
        return QSettings(dir.filePath(kRecentFileName), QSettings::IniFormat).value("Fit/Weighting").toString();
    }
    // The coefficients of channel 0 the job would have with this file, degrees and weighting.
    FitCoefficients referenceFit(const QString& path, const FitDegrees& degrees, FitWeighting weighting)
    {
        Job job;
        job.table = reference.get();
        SetWeighting(job, weighting);
        EXPECT_TRUE(LoadDataFile(job, path.toStdString(), 100, degrees).done());
        return job.coefficients;
    }
    TablePtr reference = NewTable();
};

TEST_F(AdviceGui, AdviceAndWarningsFollowDataDegreesAndWeighting)
{
    start();
    selectModel(100);
    EXPECT_EQ(page(0).text(ctl::DEGREE_ADVICE), QString());
    EXPECT_FALSE(page(0).isCtrlVisible(ctl::SWING_WARNING));
    EXPECT_EQ(page(0).text(ctl::COVERAGE), QString());

    load(write("narrow.dat", NarrowNoisyRun()));
    const Job& job = app().workbench.job();
    ASSERT_TRUE(job.advised);
    const DegreeAdvice& a = job.advice.channels[0];
    ASSERT_TRUE(a.swings[4] && a.swingsBelow[4] && a.swingsAbove[4]);
    ASSERT_LE(a.recommended, 1);
    EXPECT_EQ(page(0).text(ctl::DEGREE_ADVICE), QStringLiteral("advice %1").arg(a.recommended));
    const QString tip = page(0).toolTip(ctl::DEGREE_ADVICE);
    for (int d = 0; d < kFitDegreeCount; ++d)
        EXPECT_TRUE(tip.contains(QStringLiteral("degree %1: %2").arg(d).arg(a.cvRms[d], 0, 'f', 3))) << d;
    EXPECT_TRUE(tip.contains(
        QStringLiteral("degree %1: %2  \u2190 advice").arg(a.recommended).arg(a.cvRms[a.recommended], 0, 'f', 3)));
    // The file's degree 4 swings on both sides of 38..46 °C, which leaves 38 + 33 degrees uncovered.
    EXPECT_TRUE(page(0).isCtrlVisible(ctl::SWING_WARNING));
    EXPECT_EQ(page(0).text(ctl::SWING_WARNING),
              QStringLiteral("degree 4 swings below 38 \u00B0C and above 46 \u00B0C"));
    EXPECT_EQ(page(0).text(ctl::COVERAGE), QStringLiteral("no data for 71 of 0..79 \u00B0C"));
    // Channels the model does not have show nothing.
    EXPECT_EQ(page(1).text(ctl::DEGREE_ADVICE), QString());
    EXPECT_FALSE(page(1).isCtrlVisible(ctl::SWING_WARNING));

    // The warning follows the chosen degree; the advice stays.
    setDegree(0, 1);
    EXPECT_FALSE(page(0).isCtrlVisible(ctl::SWING_WARNING));
    EXPECT_EQ(page(0).text(ctl::SWING_WARNING), QString());
    EXPECT_EQ(page(0).text(ctl::DEGREE_ADVICE), QStringLiteral("advice %1").arg(a.recommended));
    setDegree(0, 4);
    EXPECT_TRUE(page(0).isCtrlVisible(ctl::SWING_WARNING));

    // Uneven rows: the weighting entry refits and re-advises; recent.ini keeps
    // it, the settings file never hears of it.
    const QString dwell = write("dwell.dat", DwellRun());
    load(dwell);
    const FitDegrees degrees{4, 4, 4, 4, 4, 4};
    const FitCoefficients byRows = referenceFit(dwell, degrees, FitWeighting::Rows);
    const FitCoefficients even = referenceFit(dwell, degrees, FitWeighting::Even);
    ASSERT_NE(byRows[0], even[0]);
    EXPECT_EQ(job.coefficients[0], byRows[0]);
    EXPECT_EQ(page(0).text(ctl::COVERAGE), QStringLiteral("no data for 19 of 0..79 \u00B0C"));
    const QString rowsTip = page(0).toolTip(ctl::DEGREE_ADVICE);
    const QByteArray settings = settingsBytes();
    ASSERT_NE(weightingEntry(), nullptr);
    EXPECT_TRUE(weightingEntry()->isCheckable());
    EXPECT_FALSE(weightingEntry()->isChecked());
    weightingEntry()->trigger();
    EXPECT_TRUE(weightingEntry()->isChecked());
    EXPECT_EQ(job.weighting, FitWeighting::Even);
    EXPECT_EQ(job.advice.weighting, FitWeighting::Even);
    EXPECT_EQ(job.coefficients[0], even[0]);
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(main().doubleValue(ctl::coeff(j, 0)), even[0][j]) << j;
    EXPECT_NE(page(0).toolTip(ctl::DEGREE_ADVICE), rowsTip);
    EXPECT_TRUE(page(0).toolTip(ctl::DEGREE_ADVICE).contains("even weighting over temperature"));
    EXPECT_EQ(recentWeighting(), "even");
    EXPECT_EQ(settingsBytes(), settings);

    // Off again: today's ordinary least squares, bit for bit.
    weightingEntry()->trigger();
    EXPECT_EQ(job.coefficients[0], byRows[0]);
    EXPECT_EQ(page(0).toolTip(ctl::DEGREE_ADVICE), rowsTip);
    EXPECT_EQ(recentWeighting(), "rows");

    // A file that is no data file takes the advice and the warnings away.
    load(write("bad.dat", "Run\r\nDATE TIME CH0 TEMP STATE\r\n2026-03-14 12x4 20 OK\r\n"));
    EXPECT_EQ(page(0).text(ctl::DEGREE_ADVICE), QString());
    EXPECT_EQ(page(0).text(ctl::COVERAGE), QString());
    EXPECT_FALSE(page(0).isCtrlVisible(ctl::SWING_WARNING));
}

TEST_F(AdviceGui, EvenWeightingIsKeptInRecentIniAndOffByDefault)
{
    start();
    ASSERT_NE(weightingEntry(), nullptr);
    EXPECT_FALSE(weightingEntry()->isChecked());
    EXPECT_EQ(app().workbench.job().weighting, FitWeighting::Rows);
    // While data cannot be loaded (a wait for the sensor) the weighting stays.
    main().setDimmed(ctl::BTN_LOAD_DATA, true);
    EXPECT_FALSE(weightingEntry()->isEnabled());
    weightingEntry()->trigger();
    EXPECT_FALSE(weightingEntry()->isChecked());
    EXPECT_EQ(app().workbench.job().weighting, FitWeighting::Rows);
    main().setDimmed(ctl::BTN_LOAD_DATA, false);
    weightingEntry()->trigger();
    EXPECT_EQ(app().workbench.job().weighting, FitWeighting::Even);
    ShutdownApplication();
    started = false;
    EXPECT_FALSE(settingsBytes().contains("eighting"));

    // The next start fits the first file evenly.
    ResetAppState();
    start();
    EXPECT_TRUE(weightingEntry()->isChecked());
    selectModel(100);
    const QString dwell = write("dwell.dat", DwellRun());
    load(dwell);
    EXPECT_EQ(app().workbench.job().coefficients[0],
              referenceFit(dwell, app().workbench.job().degrees, FitWeighting::Even)[0]);

    // Anything but "even" in the file is the default.
    for (const char* stored : {"EVEN", "1", "true", ""}) {
        SCOPED_TRACE(stored);
        ShutdownApplication();
        started = false;
        QSettings(dir.filePath(kRecentFileName), QSettings::IniFormat).setValue("Fit/Weighting", stored);
        ResetAppState();
        start();
        EXPECT_FALSE(weightingEntry()->isChecked());
        EXPECT_EQ(app().workbench.job().weighting, FitWeighting::Rows);
    }
}

}  // namespace
