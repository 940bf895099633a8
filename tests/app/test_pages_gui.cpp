// Graph pages a user can read (legend, line styles, set-point mark, greyed
// channel pages) and the messages that say what happened and what to check.

#include "app_fixture.h"

#include <QAccessible>
#include <QGraphicsView>
#include <QWidget>

#include "link/sensor_link.h"

#include <QRegularExpression>
#include <QTcpServer>

#include <map>

#include <pty.h>
#include <unistd.h>

using namespace korvalix;
using namespace korvalix::test;

namespace {

// The same three-channel example file that the menu tests load.
const QString kExampleData = QStringLiteral(KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat");

class PagesTest : public AppTest {
protected:
    // Queues the dialog's answer and presses the load button, so the file loads exactly as if the
    // user had chosen it.
    void load(const QString& path)
    {
        popups.fileAnswers.push_back({1, path});
        main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    }
    QStringList names(ui::Graph& g)
    {
        QStringList out;
        for (int i = 0; i < g.plotCount(); ++i)
            if (!g.plot(i).name.isEmpty())
                out << g.plot(i).name;
        return out;
    }
};

TEST_F(PagesTest, EveryPageNamesItsPlotsAndTheFitIsDrawnApartFromTheData)
{
    start();
    selectModel(200);
    load(kExampleData);
    ASSERT_GT(app().workbench.table().RowCount, 0);
    // A single channel's page shows its data as a trace and its fit as an overlay, drawn in a
    // different style.
    EXPECT_EQ(names(dataGraph(1)), (QStringList{"CH1 data", "CH1 fit"}));
    EXPECT_EQ(dataGraph(1).plot(0).style, ui::PlotStyle::Trace);
    EXPECT_EQ(dataGraph(1).plot(1).style, ui::PlotStyle::Overlay);
    EXPECT_EQ(names(dataGraph(6)), (QStringList{"CH0 data", "CH1 data", "CH2 data", "fit"}));
    EXPECT_EQ(names(tlGraph(2)), QStringList{"CH2 TL curve"});
    // The all-channels pages (6) name one data plot per channel; the data page adds a single
    // shared fit.
    EXPECT_EQ(names(tlGraph(6)), (QStringList{"CH0", "CH1", "CH2"}));

    enter(main(), ctl::SETPOINT_TEMP, 35);
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    EXPECT_EQ(names(cfGraph(0)), QStringList{"CH0 CF"});
    for (int page = 0; page < 7; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(tlGraph(page).markX(), 35.0);
        EXPECT_EQ(cfGraph(page).markX(), 35.0);
        // Only the TL and CF graphs mark the set-point; every data graph's mark stays NaN.
        EXPECT_TRUE(std::isnan(dataGraph(page).markX()));
    }
    main().setInt(ctl::SETPOINT_TEMP, 41);
    // Committing a new set-point moves the mark to 41 without pressing Calculate again.
    main().fire(ctl::SETPOINT_TEMP, ui::Event::Commit);
    EXPECT_EQ(cfGraph(6).markX(), 41.0);
}

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject {
public:
    // Paint count per watched widget, set to zero when watching starts.
    std::map<QObject*, int> paints;
    void watch(QWidget* w)
    {
        paints[w] = 0;
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints[watched];
        // Returns false, so every paint still reaches the widget and the filter only counts.
        return false;
    }
};

// A file loaded again draws each graph in front once: its new points are
// drawn with it, and the chart's notice of them draws nothing more.
TEST_F(PagesTest, ALoadDrawsEachGraphInFrontOnce)
{
    start();
    // The interface panel is hidden and the CF tab shows its all-channels page, so the two watched
    // graphs are the ones in front.
    iface().hide();
    selectModel(200);
    main().widget()->resize(1280, 800);
    main().setActiveTabPage(ctl::TAB_CF, ctl::kFirstCompPage + ctl::kAllChannelsPage);
    load(kExampleData);
    ASSERT_GT(app().workbench.table().RowCount, 0);
    // The first load's drawing is flushed before counting starts, so only the second load's paints
    // are counted.
    ui::drawPendingChanges();
    PaintCounter counter;
    // Paint events of a graphics view reach its viewport, so the viewport is what gets watched.
    QWidget* data =
        dynamic_cast<QGraphicsView*>(app().window.dataPages[ctl::kAllChannelsPage]->graph(ctl::GRAPH))->viewport();
    QWidget* comp =
        dynamic_cast<QGraphicsView*>(app().window.compPages[ctl::kAllChannelsPage]->graph(ctl::GRAPH))->viewport();
    counter.watch(data);
    counter.watch(comp);
    load(kExampleData);
    ui::drawPendingChanges();
    // Exactly one paint each: the new points and the chart's notice of them share a single redraw.
    EXPECT_EQ(counter.paints[data], 1);
    EXPECT_EQ(counter.paints[comp], 1);
}

TEST_F(PagesTest, PagesOfChannelsTheModelLacksAreGreyedAndKeepTheirPlaces)
{
    start();
    const struct {
        int model;
        int channels;
    } cases[] = {{200, 3}, {100, 1}, {800, 2}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        // Each case starts from model 200 with data page 2 and CF page 0 in front, so the switch
        // can grey a page that is on show.
        selectModel(200);
        main().setActiveTabPage(ctl::TAB_DATA, 2);
        main().setActiveTabPage(ctl::TAB_CF, 0);
        selectModel(c.model);
        for (int k = 0; k < 6; ++k) {
            // Pages 0 to 5 and 7 to 12 are the per-channel pages of the two groups; a page is
            // enabled only if its channel exists, e.g. model 800 with 2 channels enables pages 0,
            // 1, 7 and 8.
            EXPECT_EQ(main().isTabPageEnabled(ctl::TAB_DATA, k), k < c.channels) << k;
            EXPECT_EQ(main().isTabPageEnabled(ctl::TAB_DATA, 7 + k), k < c.channels) << k;
            EXPECT_EQ(main().isTabPageEnabled(ctl::TAB_CF, k), k < c.channels) << k;
            EXPECT_EQ(main().isTabPageEnabled(ctl::TAB_CF, 7 + k), k < c.channels) << k;
        }
        // Pages 6 and 13, the groups' all-channels pages, stay enabled for every model, even one
        // with no channels.
        for (const auto& [tab, all] : {std::pair{ctl::TAB_DATA, 6}, std::pair{ctl::TAB_DATA, 13},
                                       std::pair{ctl::TAB_CF, 6}, std::pair{ctl::TAB_CF, 13}})
            EXPECT_TRUE(main().isTabPageEnabled(tab, all));
        // A page that went grey gives way to its group's all-channels page.
        EXPECT_EQ(main().activeTabPage(ctl::TAB_DATA), c.channels > 2 ? 2 : 6);
        // With model 800, data page 2 greys out and falls back to page 6 while CF page 0 stays;
        // with model 0 both fall back to 6.
        EXPECT_EQ(main().activeTabPage(ctl::TAB_CF), c.channels > 0 ? 0 : 6);
        // A greyed page keeps its place: tab position 3 still holds the same page object.
        EXPECT_EQ(app().window.dataPages[3], main().tabPage(ctl::TAB_DATA, 3));
    }
}

TEST_F(PagesTest, ADataRowOfAnotherModelNamesTheModelAndItsColumns)
{
    start();
    selectModel(100);
    load(kExampleData);
    // Loading three-channel data under model 100 gives exactly one warning.
    ASSERT_EQ(popups.messages().size(), 1u);
    const PopupRecord popup = popups.messages()[0];
    EXPECT_EQ(popup.title, "ATTENTION!");
    EXPECT_TRUE(popup.text.contains("model 100 (LUMAVEX1)")) << popup.text.toStdString();
    EXPECT_TRUE(popup.text.contains("CH0 in number")) << popup.text.toStdString();
    EXPECT_TRUE(popup.text.contains("select that model")) << popup.text.toStdString();
}

TEST_F(PagesTest, UploadSummaryCountsTheTablesAndGivesTheTime)
{
    startWithSimulator({"--firmware", "LUMAVEX3 V1.07"});
    load(kExampleData);
    enter(main(), ctl::SETPOINT_TEMP, 35);
    main().fire(ctl::BTN_UPLOAD, ui::Event::Commit);
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    // The summary reads "3 of 3 tables" and then the time as two-digit hours, minutes and seconds.
    EXPECT_TRUE(
        QRegularExpression("^3 of 3 tables, \\d\\d:\\d\\d:\\d\\d$").match(main().text(ctl::UPLOAD_SUMMARY)).hasMatch())
        << main().text(ctl::UPLOAD_SUMMARY).toStdString();
    // Assistive technology hears the summary, not only the label's name.
    QWidget* summary = main().widget()->findChild<QWidget*>(ctl::UPLOAD_SUMMARY);
    ASSERT_NE(summary, nullptr);
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(summary);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->text(QAccessible::Name), "upload summary");
    // The description joins the accessible name to the summary's current text.
    EXPECT_EQ(heard->text(QAccessible::Description), "upload summary: " + main().text(ctl::UPLOAD_SUMMARY));
}

// An open port on which nothing answers: the words say so and what to check.
TEST_F(PagesTest, ASilentSensorBehindAnOpenPortIsNamedAsSuch)
{
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const QString device = QString::fromLatin1(name);
    ASSERT_TRUE(device.startsWith("/dev/pts/"));
    // The number after "/dev/pts/" (nine characters).
    const int pts = device.mid(9).toInt();
    // Numbers above 99 are skipped, as the message says; both pty ends are closed before skipping.
    if (pts > 99) {
        ::close(master);
        ::close(slave);
        GTEST_SKIP() << "pseudo-terminal " << name << " has no COM number";
    }
    // The port number is 300 plus the pts number: pts 4 gives COMPORT = 304.
    writeSettings(
        "[GENERAL INFO]\r\nFILE TYPE = \"Panel Settings\"\r\n\r\n"
        "[COMMUNICATION SETTINGS]\r\nCOMPROTOCOL = 0\r\nCOMPORT = " +
        std::to_string(300 + pts) + "\r\nBAUDRATE = 4\r\nIP ADRESS = \"\"\r\nPORT NUMBER = \"10001\"\r\n\r\n");
    app().linkControl.link->setReplyTimeLimit(0.3);  // a silent sensor: no need to wait the full 3 s
    start();
    EXPECT_EQ(iface().text(ctl::ERROR_TEXT),
              "The sensor did not answer within 0.3 s: check cable, baud rate and sensor power.");
    // The sentence shown differs from the link's raw LastErrorText.
    EXPECT_NE(iface().text(ctl::ERROR_TEXT).toStdString(), app().linkControl.link->connection().LastErrorText);
    // The application is shut down while both pty ends are still open, and the fixture is marked
    // as not started.
    ShutdownApplication();
    started = false;
    ::close(master);
    ::close(slave);
}

TEST_F(PagesTest, ConnectFailuresReadAsSentencesAndGoWithTheProtocol)
{
    start();  // a closed loopback port: the connect is refused
    const QString text = iface().text(ctl::ERROR_TEXT);
    // The link keeps its raw error name, while the panel shows a sentence in its place.
    EXPECT_EQ(app().linkControl.link->connection().LastErrorText, "FailedToConnect");
    EXPECT_TRUE(text.startsWith("The server refused the connection.")) << text.toStdString();
    EXPECT_FALSE(text.contains("FailedToConnect")) << text.toStdString();

    iface().setInt(ctl::PROTOCOL, 0);
    iface().fire(ctl::PROTOCOL, ui::Event::Commit);
    // Switching the protocol to 0 clears the shown error.
    EXPECT_TRUE(iface().text(ctl::ERROR_TEXT).isEmpty());
}

// A server that accepts the connection but never answers (an adapter whose
// sensor is off).
TEST_F(PagesTest, AnAdapterWithoutItsSensorIsNamedAsSuch)
{
    QTcpServer server;
    // Port 0 lets the system pick a free port, which is then written into the settings.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    writeSettings(tcpSettings("127.0.0.1", server.serverPort()));
    // The time limit is set before start(), so the connection made at start-up already waits only
    // 0.3 s.
    app().linkControl.link->setReplyTimeLimit(0.3);
    start();
    const QString text = iface().text(ctl::ERROR_TEXT);
    EXPECT_TRUE(text.startsWith("The sensor did not answer within 0.3 s")) << text.toStdString();
    EXPECT_TRUE(text.contains("sensor power")) << text.toStdString();
}

}  // namespace
