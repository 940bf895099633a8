// The measurement road through the real panels: data file, plots, fit, TL
// curves, set point and CF tables, and the graph clicks.

#include "app_fixture.h"

#include "gui/panels/graph_pages.h"

#include <QTextStream>

#include <sys/stat.h>

using namespace korvalix;
using namespace korvalix::test;

namespace {

// A model-200 sensor file: channels 1000 + 2T, 2000 - T, 1500 + T^2 / 10 over T = 10..(10 + rows - 1).
QString WriteModel200File(const QString& path, int rows)
{
    // Opening with WriteOnly truncates the file, so a path can be written again with fewer rows.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QTextStream out(&f);
    // The header lines end in CR LF and the data rows in LF alone, so each load here reads both
    // endings; the DATE line names three channels, seven unused X columns, TEMP and STATE.
    out << "Temperature run, bench 3\r\nSENSOR LUMAVEX3\r\nDATE TIME CH0 CH1 CH2 X3 X4 X5 X6 X7 X8 X9 TEMP STATE\r\n";
    for (int r = 0; r < rows; ++r) {
        // For rows = 40, T runs from 10 to 49; the next-to-last row, T = 48, is the set point the
        // first test expects.
        const int t = 10 + r;
        // At T = 10 the channels read 1020, 1990 and 1510. T * T / 10 is integer division, so
        // channel 2 is only roughly quadratic: T = 11 gives 1512, not 1512.1. The seconds are not
        // zero-padded.
        out << "2026-03-14 09:31:" << r % 60 << " " << 1000 + 2 * t << " " << 2000 - t << " " << 1500 + t * t / 10
            << " 0 0 0 0 0 0 0 " << t << " OK\n";
    }
    // The path is returned so that a call site can write and load in one expression.
    return path;
}

}  // namespace

// Each test starts with the application running, the interface panel hidden and model 200
// selected, whose three channels the coefficient checks use.
class Measurement : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        start();
        iface().hide();
        selectModel(200);
    }
    void load(const QString& path)
    {
        // The dialog answer is queued before the button fires, because the button asks for a file
        // while it is handling the commit.
        popups.fileAnswers.push_back({1, path});
        main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    }
};

TEST_F(Measurement, LoadPlotsFitsAndDrawsByThePlotScheme)
{
    const QString file = WriteModel200File(dir.filePath("run.dat"), 40);
    // Starting on page 2 shows that the load itself moves TAB_DATA to page 6, the page with every
    // channel.
    main().setActiveTabPage(ctl::TAB_DATA, 2);
    load(file);
    ASSERT_EQ(app().workbench.table().RowCount, 40);
    EXPECT_EQ(app().places.dataFilePath, file.toStdString());
    EXPECT_EQ(main().activeTabPage(ctl::TAB_DATA), 6);
    // The dialog was asked for data files in the folder of the remembered path.
    ASSERT_EQ(popups.fileRequests.size(), 1u);
    EXPECT_EQ(popups.fileRequests[0].title, "Data File");
    EXPECT_EQ(popups.fileRequests[0].filter, "*.dat");

    // On each channel page the measured trace comes first, with one point per row starting at T =
    // 10, and the black fitted overlay second, with 100 points whatever the row count.
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(dataGraph(c).plotCount(), 2);
        const ui::PlotInfo trace = dataGraph(c).plot(0);
        EXPECT_EQ(trace.style, ui::PlotStyle::Trace);
        EXPECT_EQ(trace.colour, ChannelColours[c]);
        ASSERT_EQ(trace.points.size(), 40u);
        EXPECT_EQ(trace.points[0].x(), 10);
        const ui::PlotInfo overlay = dataGraph(c).plot(1);
        EXPECT_EQ(overlay.style, ui::PlotStyle::Overlay);
        EXPECT_EQ(overlay.colour, 0x000000u);
        EXPECT_EQ(overlay.points.size(), 100u);
    }
    // Channels 3 to 5 are not used by model 200, so their data pages stay empty.
    for (int c = 3; c < 6; ++c)
        EXPECT_EQ(dataGraph(c).plotCount(), 0);
    ASSERT_EQ(dataGraph(6).plotCount(), 6);  // three traces, then three overlays
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(dataGraph(6).plot(c).colour, ChannelColours[c]);
        EXPECT_EQ(dataGraph(6).plot(3 + c).colour, OverlayColour);
        EXPECT_EQ(dataGraph(6).plot(3 + c).style, ui::PlotStyle::Overlay);
    }
    // The TL pages of unused channels still get one plot each, and the combined page gets only the
    // three used ones.
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(tlGraph(c).plotCount(), 1);
    EXPECT_EQ(tlGraph(6).plotCount(), 3);
    // The CF pages stay empty until Calculate CF runs.
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(cfGraph(c).plotCount(), 0);

    // Exact polynomials come back from the fit at the default degree 4.
    EXPECT_NEAR(main().doubleValue(ctl::coeff(0, 0)), 1000.0, 1e-6);
    // A degree-4 fit of an exact line gives back its coefficients: 1000 + 2T yields a0 = 1000 and
    // a1 = 2.
    EXPECT_NEAR(main().doubleValue(ctl::coeff(1, 0)), 2.0, 1e-8);
    EXPECT_NEAR(main().doubleValue(ctl::coeff(0, 1)), 2000.0, 1e-6);
    EXPECT_NEAR(main().doubleValue(ctl::coeff(1, 1)), -1.0, 1e-8);
    for (int k = 3; k < 6; ++k)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(main().doubleValue(ctl::coeff(j, k)), 0.0);
    // Set point proposed from the next-to-last row: T = 10 + 38.
    EXPECT_EQ(main().intValue(ctl::SETPOINT_TEMP), 48);

    // A second load leaves nothing of the first.
    const QString shorter = WriteModel200File(dir.filePath("short.dat"), 5);
    // The plot count stays at 2 rather than 4, which shows that the old plots are removed before
    // the five new rows are drawn.
    load(shorter);
    EXPECT_EQ(app().workbench.table().RowCount, 5);
    EXPECT_EQ(dataGraph(0).plotCount(), 2);
    EXPECT_EQ(dataGraph(0).plot(0).points.size(), 5u);
    EXPECT_EQ(dataGraph(6).plotCount(), 6);
}

TEST_F(Measurement, CancelledDialogAndBadFilesLeaveEverythingAsItWas)
{
    const QString file = WriteModel200File(dir.filePath("run.dat"), 20);
    load(file);
    const double a1 = main().doubleValue(ctl::coeff(1, 0));

    // Answer 0 with an empty path is a cancelled dialog; the path, rows and plots stay as they
    // were.
    popups.fileAnswers.push_back({0, QString()});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    EXPECT_EQ(app().places.dataFilePath, file.toStdString());
    EXPECT_EQ(app().workbench.table().RowCount, 20);
    EXPECT_EQ(dataGraph(0).plotCount(), 2);

    QFile noDate(dir.filePath("nodate.dat"));
    noDate.open(QIODevice::WriteOnly);
    // With DATE on the 32nd line the loader reports it as missing, so its search stops before that
    // line.
    for (int i = 0; i < 31; ++i)
        noDate.write("header line\r\n");
    noDate.write("DATE TIME CH0\r\n");
    noDate.close();
    popups.shown.clear();
    load(noDate.fileName());
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_EQ(popups.messages()[0].title, "ATTENTION!");
    EXPECT_EQ(popups.messages()[0].text, "Can not find string DATE. \nCheck data file and try again!");
    // A load that fails empties the table and the plots, unlike a cancelled dialog.
    EXPECT_EQ(app().workbench.table().RowCount, 0);
    EXPECT_EQ(dataGraph(0).plotCount(), 0);

    QFile bad(dir.filePath("bad.dat"));
    bad.open(QIODevice::WriteOnly);
    // The second data row has "3x" in a channel column, and the message has to quote that token.
    bad.write(
        "DATE\r\n2026-01-01 10:00 1 2 3 4 5 6 7 8 9 10 25 OK\r\n2026-01-01 10:01 1 2 3x 4 5 6 7 8 9 10 26 OK\r\n");
    bad.close();
    // The coefficient is set back to a1 so that the check below shows this failed load leaves it
    // alone.
    enter(main(), ctl::coeff(1, 0), a1);
    popups.shown.clear();
    load(bad.fileName());
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_EQ(popups.messages()[0].title, "ATTENTION!");
    EXPECT_TRUE(popups.messages()[0].text.contains("3x")) << popups.messages()[0].text.toStdString();
    EXPECT_EQ(main().doubleValue(ctl::coeff(1, 0)), a1);
    // The coefficient is kept, but the data and TL plots are cleared.
    EXPECT_EQ(dataGraph(0).plotCount(), 0);
    EXPECT_EQ(tlGraph(0).plotCount(), 0);
}

// Files that are no data files say so and leave the fitted coefficients as they
// were: nothing blocks on a FIFO, nothing is zeroed by a file without rows.
TEST_F(Measurement, FilesThatAreNoDataFilesChangeNothing)
{
    const QString file = WriteModel200File(dir.filePath("run.dat"), 20);
    load(file);
    const double a1 = main().doubleValue(ctl::coeff(1, 0));
    // A nonzero a1 makes it visible if a failed load zeroed the coefficient.
    ASSERT_NE(a1, 0.0);

    const QString fifo = dir.filePath("fifo.dat");
    // No writer ever opens this FIFO, so a loader that tried to read it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QFile noRows(dir.filePath("norows.dat"));
    noRows.open(QIODevice::WriteOnly);
    // The DATE line is followed only by an empty line, so the file has a header and no rows.
    noRows.write("Temperature run\r\nDATE TIME CH0\r\n\r\n");
    noRows.close();
    struct Case {
        QString path;
        QString message;
    } cases[] = {
        {fifo, "\"" + fifo + "\" is a FIFO, not a regular file. \nChoose a data file and try again!"},
        {dir.path(), "\"" + dir.path() + "\" is a folder, not a regular file. \nChoose a data file and try again!"},
        {noRows.fileName(), "No data rows found after the line with DATE. \nCheck data file and try again!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        popups.shown.clear();
        load(c.path);
        ASSERT_EQ(popups.messages().size(), 1u);
        EXPECT_EQ(popups.messages()[0].title, "ATTENTION!");
        EXPECT_EQ(popups.messages()[0].text, c.message);
        EXPECT_EQ(app().workbench.table().RowCount, 0);
        EXPECT_EQ(main().doubleValue(ctl::coeff(1, 0)), a1);
        EXPECT_EQ(dataGraph(0).plotCount(), 0);
        EXPECT_EQ(tlGraph(0).plotCount(), 0);
    }
}

TEST_F(Measurement, RunEndingBelowZeroProposesZero)
{
    QFile f(dir.filePath("cold.dat"));
    f.open(QIODevice::WriteOnly);
    f.write("DATE\r\n");
    // The run falls from 5 to -6. The next-to-last row is -5, and below zero the proposed set
    // point becomes 0, replacing the 42 entered first.
    for (int t : {5, 0, -3, -5, -6})
        f.write(QByteArray("2026-03-14 09:31:00 1000 2000 1500 0 0 0 0 0 0 0 ") + QByteArray::number(t) + " OK\r\n");
    f.close();
    enter(main(), ctl::SETPOINT_TEMP, 42);
    load(f.fileName());
    ASSERT_EQ(app().workbench.table().RowCount, 5);
    EXPECT_EQ(main().intValue(ctl::SETPOINT_TEMP), 0);
}

TEST_F(Measurement, PotencyCommitRefitsEveryChannelAndEmptiesTheCfPages)
{
    load(WriteModel200File(dir.filePath("run.dat"), 30));
    // CF is computed first so that the test can see the potency commit empty the CF pages.
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    ASSERT_EQ(cfGraph(0).plotCount(), 1);

    enter(*app().window.dataPages[2], ctl::POTENCY, 0);
    enter(*app().window.dataPages[0], ctl::POTENCY, 1);
    EXPECT_NEAR(main().doubleValue(ctl::coeff(1, 0)), 2.0, 1e-9);
    EXPECT_EQ(main().doubleValue(ctl::coeff(2, 0)), 0.0);  // above the degree: 0
    EXPECT_EQ(main().doubleValue(ctl::coeff(1, 2)), 0.0);  // degree 0: only a0
    EXPECT_NE(main().doubleValue(ctl::coeff(0, 2)), 0.0);
    EXPECT_NEAR(main().doubleValue(ctl::coeff(1, 1)), -1.0, 1e-8);  // channel 1 refitted at its own degree
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(cfGraph(c).plotCount(), 0);
    EXPECT_EQ(dataGraph(0).plotCount(), 2);
}

TEST_F(Measurement, CurvesSetPointAndCfFromTheFields)
{
    // The worked example, typed by hand: one channel, set point 25.
    selectModel(100);
    // All thirty fields are zeroed so that nothing left from the fit reaches the hand-typed curve.
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 5; ++j)
            enter(main(), ctl::coeff(j, k), 0.0);
    enter(main(), ctl::coeff(0, 0), 1000.5);
    enter(main(), ctl::coeff(1, 0), -1.25);
    enter(main(), ctl::coeff(2, 0), 0.01);
    enter(main(), ctl::SETPOINT_TEMP, 25);
    main().fire(ctl::BTN_CALC_CURVES, ui::Event::Commit);
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    // At 25 the curve is 1000.5 − 31.25 + 6.25 = 975.5, and the field shows 975.
    EXPECT_EQ(main().intValue(ctl::setPointValue(0)), 975);
    const std::vector<std::pair<int, int>> expected{{0, 997}, {10, 1009}, {25, 1023}, {60, 1038}, {99, 1024}};
    for (auto [i, cf] : expected)
        EXPECT_EQ(app().workbench.job().compensation.cf[0][i], cf) << i;
    ASSERT_EQ(cfGraph(0).plotCount(), 1);
    EXPECT_EQ(cfGraph(0).plot(0).points[25].y(), 1023);
    EXPECT_EQ(cfGraph(6).plotCount(), 1);
    for (int c = 1; c < 6; ++c)
        EXPECT_EQ(cfGraph(c).plotCount(), 1);  // every channel page is drawn

    // A field changed without its commit reaches nothing: CF is the job's.
    main().setDouble(ctl::coeff(0, 0), 5000.0);
    // setDouble without a Commit event never reaches the job, so cf[0][25] stays 1023.
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    EXPECT_EQ(app().workbench.job().compensation.cf[0][25], 1023);

    // 150 becomes 99 in the field.
    main().setInt(ctl::SETPOINT_TEMP, 150);
    // 150 is clamped to 99. There the curve is 1000.5 − 123.75 + 98.01 = 974.76, and the field
    // shows 974.
    main().fire(ctl::SETPOINT_TEMP, ui::Event::Commit);
    EXPECT_EQ(main().intValue(ctl::SETPOINT_TEMP), 99);
    EXPECT_EQ(main().intValue(ctl::setPointValue(0)), 974);
}

TEST_F(Measurement, GraphClicksScaleTheirOwnGroupOnly)
{
    auto yOf = [](ui::Graph& g) { return g.yScaling(); };
    // Data: left click autoscales y of all seven data graphs only.
    const ui::AxisScaling tlBefore = yOf(tlGraph(3));
    const ui::AxisScaling cfBefore = yOf(cfGraph(3));
    // The TL and CF scalings are recorded first so that the check below shows a data-page click
    // leaves both groups alone.
    app().window.dataPages[4]->fire(ctl::GRAPH, ui::Event::LeftClick);
    for (int p = 0; p < 7; ++p)
        EXPECT_TRUE(yOf(dataGraph(p)).autoscale) << p;
    EXPECT_EQ(yOf(tlGraph(3)).autoscale, tlBefore.autoscale);
    EXPECT_EQ(yOf(cfGraph(3)).autoscale, cfBefore.autoscale);

    // TL: right click fixes y to 0..4100 and x to 0..100.
    app().window.tlPages[0]->fire(ctl::GRAPH, ui::Event::LeftClick);
    tlGraph(5).setXScaling(false, 20.0, 30.0);
    app().window.tlPages[2]->fire(ctl::GRAPH, ui::Event::RightClick);
    for (int p = 0; p < 7; ++p) {
        EXPECT_FALSE(yOf(tlGraph(p)).autoscale);
        EXPECT_EQ(yOf(tlGraph(p)).max, 4100.0);
        EXPECT_EQ(tlGraph(p).xScaling().min, 0.0);
        EXPECT_EQ(tlGraph(p).xScaling().max, 100.0);
    }
    // CF: left click nothing; right click autoscales y, x to 0..100.
    cfGraph(1).setYScaling(false, 0.0, 2000.0);
    app().window.cfPages[1]->fire(ctl::GRAPH, ui::Event::LeftClick);
    EXPECT_FALSE(yOf(cfGraph(1)).autoscale);
    app().window.cfPages[1]->fire(ctl::GRAPH, ui::Event::RightClick);
    for (int p = 0; p < 7; ++p) {
        EXPECT_TRUE(yOf(cfGraph(p)).autoscale);
        EXPECT_EQ(cfGraph(p).xScaling().max, 100.0);
    }
    // Clearing a group resets x and leaves y as it is.
    dataGraph(0).setXScaling(false, 5.0, 50.0);
    // The y autoscale set by the earlier data click survives the clear; only x goes back to
    // 0..100.
    DeletePlotDataGraph(app().window);
    EXPECT_EQ(dataGraph(0).xScaling().min, 0.0);
    EXPECT_EQ(dataGraph(0).xScaling().max, 100.0);
    EXPECT_TRUE(yOf(dataGraph(0)).autoscale);
}
