// The residual drift through the real panels: the drift table, the
// compensated pages, the measured range on every page and the warning beside
// the set-point field, on a data file whose drift is an exact polynomial.

#include "app_fixture.h"

#include "gui/panels/graph_pages.h"

#include <QAccessible>
#include <QTextStream>
#include <QWidget>

#include <cmath>

using namespace korvalix;
using namespace korvalix::test;

namespace {

// Model 100: drift 2000 + T (T - 80) / 4 at the even degrees 10..70, three
// rows each; a whole number at every row. Lowest 1600 at 40 °C, highest 1825
// at 10 and 70 °C.
int Signal(int t)
{
    return 2000 + t * (t - 80) / 4;
}

QString WriteRun(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QTextStream out(&f);
    out << "Temperature run, bench 3\r\nDATE TIME CH0 TEMP STATE\r\n";
    for (int t = 10; t <= 70; t += 2)
        for (int r = 0; r < 3; ++r)
            out << "2026-03-14 09:31:0" << r << " " << Signal(t) << " " << t << " OK\r\n";
    return path;
}

}  // namespace

class ResidualDriftGui : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        start();
        iface().hide();
        selectModel(100);
    }
    void load(const QString& path)
    {
        popups.fileAnswers.push_back({1, path});
        main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    }
    void setPoint(int t)
    {
        main().setInt(ctl::SETPOINT_TEMP, t);
        main().fire(ctl::SETPOINT_TEMP, ui::Event::Commit);
    }
    ui::Graph& compGraph(int page) { return *app().window.compPages[page]->graph(ctl::GRAPH); }
};

TEST_F(ResidualDriftGui, AnExactPolynomialDriftCompensatesFlatOnTheCompensatedPages)
{
    load(WriteRun(dir.filePath("run.dat")));
    ASSERT_EQ(app().workbench.table().RowCount, 93);
    setPoint(30);
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);

    const double s = 1625.0;  // the drift at 30 °C
    ASSERT_EQ(main().intValue(ctl::setPointValue(0)), s);
    EXPECT_EQ(main().text(ctl::driftBefore(0)), QString::number(225.0 / s * 100.0, 'f', 1));  // "13.8"
    const double after = main().text(ctl::driftAfter(0)).toDouble();
    EXPECT_LT(after, 0.1);
    EXPECT_EQ(main().text(ctl::rmsResidual(0)), "0.00");
    EXPECT_EQ(main().text(ctl::suspectEntries(0)), "");
    EXPECT_EQ(main().text(ctl::MEASURED_RANGE), "data 10\u202670 \u00B0C");
    EXPECT_EQ(main().text(ctl::SETPOINT_WARNING), "");
    for (int k = 1; k < 6; ++k)
        EXPECT_EQ(main().text(ctl::driftBefore(k)), "") << k;

    // Faint measured signal, the set-point value as a line, the compensated signal.
    for (int page : {0, 6}) {
        SCOPED_TRACE(page);
        ASSERT_EQ(compGraph(page).plotCount(), 3);
        EXPECT_EQ(compGraph(page).plot(0).style, ui::PlotStyle::Faint);
        EXPECT_EQ(compGraph(page).plot(0).points.size(), 93u);
        const ui::PlotInfo level = compGraph(page).plot(1);
        EXPECT_EQ(level.style, ui::PlotStyle::Reference);
        for (const QPointF& p : level.points)
            EXPECT_EQ(p.y(), s);
        const ui::PlotInfo compensated = compGraph(page).plot(2);
        EXPECT_EQ(compensated.style, ui::PlotStyle::Trace);
        EXPECT_EQ(compensated.colour, ChannelColours[0]);
        ASSERT_EQ(compensated.points.size(), 93u);
        for (const QPointF& p : compensated.points) {
            EXPECT_LE(p.y(), s + 1e-9) << p.x();
            EXPECT_GT(p.y(), s - Signal(int(p.x())) / 1024.0 - 1e-9) << p.x();
        }
    }
    for (int page = 1; page < 6; ++page)
        EXPECT_EQ(compGraph(page).plotCount(), 0);

    // The measured range on every group's pages.
    const auto marked = [](ui::Graph& g) {
        const ui::MarkedRange r = g.markedRange();
        return std::tuple(r.shown, r.lo, r.hi);
    };
    for (int page = 0; page < 7; ++page) {
        EXPECT_EQ(marked(dataGraph(page)), std::tuple(true, 10.0, 70.0));
        EXPECT_EQ(marked(tlGraph(page)), std::tuple(true, 10.0, 70.0));
        EXPECT_EQ(marked(cfGraph(page)), std::tuple(true, 10.0, 70.0));
        EXPECT_EQ(marked(compGraph(page)), std::tuple(true, 10.0, 70.0));
    }

    // A lower degree leaves drift behind, and the table says so at once.
    app().window.dataPages[0]->setInt(ctl::POTENCY, 1);
    app().window.dataPages[0]->fire(ctl::POTENCY, ui::Event::Commit);
    EXPECT_GT(main().text(ctl::driftAfter(0)).toDouble(), 5.0);
    EXPECT_GT(main().text(ctl::rmsResidual(0)).toDouble(), 10.0);

    // A file that does not read leaves no figure of the one before.
    QFile bad(dir.filePath("bad.dat"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("Run\r\nDATE TIME CH0 TEMP STATE\r\n2026-03-14 09:31:00 12x4 20 OK\r\n");
    bad.close();
    load(bad.fileName());
    EXPECT_EQ(main().text(ctl::MEASURED_RANGE), "");
    EXPECT_EQ(main().text(ctl::driftBefore(0)), "\u2013");
    EXPECT_EQ(compGraph(6).plotCount(), 0);
    EXPECT_FALSE(dataGraph(0).markedRange().shown);
}

TEST_F(ResidualDriftGui, ASetPointOutsideTheMeasuredRangeIsSaidBesideTheFieldAndComputedAsBefore)
{
    load(WriteRun(dir.filePath("run.dat")));
    EXPECT_EQ(main().intValue(ctl::SETPOINT_TEMP), 70);  // proposed: inside
    EXPECT_EQ(main().text(ctl::SETPOINT_WARNING), "");
    for (const int t : {5, 71, 150}) {
        SCOPED_TRACE(t);
        setPoint(t);
        EXPECT_FALSE(main().text(ctl::SETPOINT_WARNING).isEmpty());
        main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
        EXPECT_FALSE(main().text(ctl::SETPOINT_WARNING).isEmpty());
        // The set-point value comes from the curve as always.
        const int clamped = std::min(t, 99);
        EXPECT_EQ(main().intValue(ctl::setPointValue(0)),
                  static_cast<int>(std::trunc(app().workbench.job().compensation.tl[0][clamped])));
    }
    setPoint(10);
    EXPECT_EQ(main().text(ctl::SETPOINT_WARNING), "");
    ASSERT_EQ(popups.shown.size(), 1u);  // the file dialog, and no popup since
    EXPECT_EQ(popups.shown[0].kind, "file");
}

namespace {

QAccessibleInterface* Heard(ui::Panel& panel, const QString& control)
{
    QWidget* w = panel.widget()->findChild<QWidget*>(control);
    return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
}

}  // namespace

// Screen readers hear the values of the drift table, the measured range and the
// warning beside their names; a warning that is not shown is not reported as
// showing; every graph describes what it shows.
TEST_F(ResidualDriftGui, ValuesAndGraphsAreHeardByAssistiveTechnology)
{
    QAccessibleInterface* data = Heard(*app().window.dataPages[0], ctl::GRAPH);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(QAccessible::Name), "data graph channel 0");
    EXPECT_EQ(data->text(QAccessible::Description), "Temperature (\u00b0C) across, Signal up; nothing plotted.");

    load(WriteRun(dir.filePath("run.dat")));
    setPoint(30);
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);

    const struct {
        QString control;
        QString name;
        QString description;
    } values[] = {
        {ctl::driftBefore(0), "drift before channel 0", "drift before channel 0: 13.8 %"},
        {ctl::rmsResidual(0), "RMS residual channel 0", "RMS residual channel 0: 0.00"},
        {ctl::driftBefore(1), "drift before channel 1", ""},  // a channel model 100 lacks
        {ctl::suspectEntries(0), "suspect entries channel 0", ""},
        {ctl::MEASURED_RANGE, "measured range", "measured range: data 10\u202670 \u00B0C"},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.control.toStdString());
        QAccessibleInterface* heard = Heard(main(), v.control);
        ASSERT_NE(heard, nullptr);
        EXPECT_EQ(heard->text(QAccessible::Name), v.name);
        EXPECT_EQ(heard->text(QAccessible::Description), v.description);
    }
    QAccessibleInterface* after = Heard(main(), ctl::driftAfter(0));
    EXPECT_TRUE(after->text(QAccessible::Description).startsWith("drift after channel 0: 0.0"));
    EXPECT_TRUE(after->text(QAccessible::Description).endsWith(" %"));

    QAccessibleInterface* warning = Heard(main(), ctl::SETPOINT_WARNING);
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->state().invisible);
    setPoint(90);
    EXPECT_FALSE(warning->state().invisible);
    EXPECT_EQ(warning->text(QAccessible::Name), "set-point warning");
    EXPECT_EQ(warning->text(QAccessible::Description), "set-point warning: set point outside the data");
    setPoint(30);
    EXPECT_TRUE(warning->state().invisible);

    EXPECT_EQ(data->text(QAccessible::Name), "data graph channel 0");
    const QString shown = data->text(QAccessible::Description);
    EXPECT_TRUE(
        shown.startsWith("Temperature (\u00b0C) across, Signal up; CH0 data (solid), 93 points, 10 to 70 "
                         "\u00b0C, values 1600 to 1825; CH0 fit (dashed), "))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("; shaded outside 10 to 70 \u00b0C.")) << shown.toStdString();
    const QString tl = Heard(*app().window.tlPages[ctl::kAllChannelsPage], ctl::GRAPH)->text(QAccessible::Description);
    EXPECT_TRUE(tl.contains("CH0 (solid), 100 points, 0 to 99 \u00b0C")) << tl.toStdString();
    EXPECT_TRUE(tl.contains("mark at 30 \u00b0C")) << tl.toStdString();
    const QString comp = Heard(*app().window.compPages[0], ctl::GRAPH)->text(QAccessible::Description);
    EXPECT_TRUE(comp.contains("faint trace, 93 points") &&
                comp.contains("; reference line at 1625; solid trace, 93 points"))
        << comp.toStdString();
}
