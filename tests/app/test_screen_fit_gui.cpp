// The windows on the screen at hand and the graphs' texts and colours. The
// ScreenFit tests run on the test process's own screen; ScreenFitProcess runs
// them again at scale factor 2 on two screens of 1280x1024 side by side,
// where the main window's default size does not fit.

#include "app_fixture.h"
#include "gui/panels/graph_pages.h"
#include "gui/platform/page_graph.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <map>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

using namespace korvalix;
using namespace korvalix::test;

namespace {

const QString kThreeChannels = QStringLiteral(KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat");

QString Describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Push buttons of `window` narrower than their text needs.
QStringList CutButtons(QWidget* window)
{
    QStringList cut;
    for (const QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isVisibleTo(window) && b->width() < b->sizeHint().width())
            cut << QStringLiteral("%1 (%2 < %3)").arg(b->objectName()).arg(b->width()).arg(b->sizeHint().width());
    return cut;
}

// The texts a graph shows: titles, legend entries and tick labels.
QStringList ShownTexts(QWidget* graph)
{
    QStringList out;
    auto* view = qobject_cast<QGraphicsView*>(graph);
    if (!view)
        return out;
    for (const QGraphicsItem* item : view->scene()->items())
        if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item); text && text->isVisible())
            out << text->toPlainText();
    return out;
}

}  // namespace

class ScreenFit : public AppTest {
protected:
    QScreen* lastScreen() const { return QGuiApplication::screens().back(); }
};

// A geometry stored on a larger screen, on the last screen: the main window
// and the interface panel open on that screen, inside its available area, and
// the panel follows the main window to another screen; at its minimum size
// the main window still shows every button's whole caption.
TEST_F(ScreenFit, WindowsOpenInsideTheScreenOfTheMainWindow)
{
    const QRect area = lastScreen()->availableGeometry();
    PanelSettingsStore settings = tcpSettings("127.0.0.1", ClosedLoopbackPort());
    settings.geometry = {0, area.x() + 40, area.y() + 40, 1476, 1092};
    writeSettings(settings);
    sensorSetUp = false;  // with the note on what to do without a sensor: text that wraps
    start();
    QWidget* window = main().widget();
    QApplication::processEvents();
    EXPECT_EQ(window->screen(), lastScreen());
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << Describe(window->frameGeometry()).toStdString() << " in " << Describe(area).toStdString();

    iface().hide();
    iface().display();
    QApplication::processEvents();
    QWidget* panel = iface().widget();
    EXPECT_EQ(panel->screen(), lastScreen());
    EXPECT_TRUE(area.contains(panel->frameGeometry()))
        << Describe(panel->frameGeometry()).toStdString() << " in " << Describe(area).toStdString();
    EXPECT_TRUE(CutButtons(panel).isEmpty()) << CutButtons(panel).join(", ").toStdString();

    // Once the main window has gone to another screen, the panel opens there.
    const QRect firstArea = QGuiApplication::screens().front()->availableGeometry();
    iface().hide();
    main().setPos(firstArea.y() + 30, firstArea.x() + 10);
    QApplication::processEvents();
    iface().display();
    QApplication::processEvents();
    ASSERT_EQ(window->screen(), QGuiApplication::screens().front());
    EXPECT_EQ(panel->screen(), window->screen());
    EXPECT_TRUE(window->screen()->availableGeometry().contains(panel->frameGeometry()))
        << Describe(panel->frameGeometry()).toStdString();

    main().setSize(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(window->size(), window->minimumSize());
    EXPECT_GE(window->minimumWidth(), 120);
    EXPECT_TRUE(CutButtons(window).isEmpty()) << CutButtons(window).join(", ").toStdString();
    // The default size a right double click restores is cut to the screen.
    main().fire(QString(), ui::Event::RightDoubleClick);
    QApplication::processEvents();
    EXPECT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry()))
        << Describe(window->frameGeometry()).toStdString();
    main().setSize(1, 1);
    QApplication::processEvents();

    // Where the screen has room for the whole content, nothing scrolls at the minimum.
    const auto* scrolled = window->findChild<QAbstractScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(scrolled, nullptr);
    if (window->frameGeometry().width() < area.width() && window->frameGeometry().height() < area.height()) {
        EXPECT_FALSE(scrolled->verticalScrollBar()->isVisible());
        EXPECT_FALSE(scrolled->horizontalScrollBar()->isVisible());
    }
}

// At the main window's minimum size, each graph keeps its axis titles,
// tick labels and legend entries whole.
TEST_F(ScreenFit, GraphsKeepTheirTitlesAndLegendWhole)
{
    start();
    iface().hide();
    selectModel(200);
    popups.fileAnswers.push_back({1, kThreeChannels});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    ASSERT_GT(app().workbench.table().RowCount, 0);
    enter(main(), ctl::SETPOINT_TEMP, 35);
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    main().setSize(1, 1);
    struct Page {
        QString tab;
        int index;
    } pages[] = {{ctl::TAB_DATA, 0}, {ctl::TAB_DATA, 6}, {ctl::TAB_DATA, 13}, {ctl::TAB_CF, 6}, {ctl::TAB_CF, 7}};
    for (const Page& p : pages) {
        SCOPED_TRACE(QStringLiteral("%1 page %2").arg(p.tab).arg(p.index).toStdString());
        main().setActiveTabPage(p.tab, p.index);
        QApplication::processEvents();
        ui::Panel* page = main().tabPage(p.tab, p.index);
        auto* graph = dynamic_cast<QWidget*>(page->graph(ctl::GRAPH));
        ASSERT_NE(graph, nullptr);
        QStringList expected{graph->property("xTitle").toString(), graph->property("yTitle").toString()};
        for (int i = 0; i < page->graph(ctl::GRAPH)->plotCount(); ++i)
            if (const QString name = page->graph(ctl::GRAPH)->plot(i).name; !name.isEmpty())
                expected << name;
        const QStringList shown = ShownTexts(graph);
        // Nor is a tick label cut.
        EXPECT_FALSE(shown.join("|").contains("...")) << shown.join(" | ").toStdString();
        for (const QString& text : expected) {
            EXPECT_TRUE(shown.contains(text)) << text.toStdString() << " not in " << shown.join(" | ").toStdString()
                                              << " at " << graph->width() << "x" << graph->height();
        }
    }
}

// Uploading again, and the same file loaded again, change no widget's place
// or size: a graph's size is no hint for the next layout, or every pass
// would hand it back larger and the window's content would creep until it
// scrolls (and be laid out and drawn whole between the frames of an upload).
TEST_F(ScreenFit, UploadingAndLoadingAgainKeepTheLayout)
{
    startWithSimulator({"--firmware", "LUMAVEX3 V3.12 (simulated sensor)"});
    iface().hide();
    QWidget* window = main().widget();
    window->resize(1280, 800);
    popups.fileAnswers.push_back({1, kThreeChannels});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    ASSERT_GT(app().workbench.table().RowCount, 0);
    enter(main(), ctl::SETPOINT_TEMP, 35);
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    const auto drawn = [&] {
        ui::drawPendingChanges();
        window->grab();
    };
    const auto geometries = [&] {
        std::map<QString, QRect> out;
        for (QWidget* w : window->findChildren<QWidget*>())
            if (w->isVisibleTo(window) && !w->objectName().isEmpty())
                out[w->objectName() + QStringLiteral("@") + w->parentWidget()->objectName()] |=
                    QRect(w->mapTo(window, QPoint(0, 0)), w->size());
        return out;
    };
    main().fire(ctl::BTN_UPLOAD, ui::Event::Commit);
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), QStringLiteral("SUCCESS"));
    drawn();
    const auto first = geometries();
    for (int again = 0; again < 3; ++again) {
        main().fire(ctl::BTN_UPLOAD, ui::Event::Commit);
        drawn();
    }
    popups.fileAnswers.push_back({1, kThreeChannels});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    drawn();
    const auto later = geometries();
    for (const auto& [name, rect] : first) {
        const auto it = later.find(name);
        ASSERT_NE(it, later.end()) << name.toStdString();
        EXPECT_EQ(Describe(it->second).toStdString(), Describe(rect).toStdString()) << name.toStdString();
    }
    for (const auto* bar : window->findChildren<QScrollBar*>())
        EXPECT_FALSE(bar->isVisibleTo(window)) << "a scroll bar at 1280 x 800";
}

// Under a dark palette the graphs go dark with the panels: background and
// texts from the palette, every channel's trace still apart from the others
// and from the background (black would vanish on it).
TEST_F(ScreenFit, GraphsFollowADarkPalette)
{
    const QPalette light = QApplication::palette();
    struct Restore {
        QPalette palette;
        ~Restore() { QApplication::setPalette(palette); }
    } restore{light};
    start();
    ui::Graph& graph = dataGraph(6);
    const std::vector<std::int32_t> x{10, 50, 90};
    for (std::size_t c = 0; c < ChannelColours.size(); ++c) {
        const auto y0 = static_cast<std::int32_t>(100 * c);
        const std::vector<std::int32_t> y{y0, y0 + 50, y0 + 20};
        graph.plotXY(x, y, ui::PlotStyle::Trace, ChannelColours[c]);
    }
    auto* page = dynamic_cast<ui::PageGraph*>(&graph);
    ASSERT_NE(page, nullptr);
    QChart* chart = page->chart();

    QPalette dark = light;
    const QColor base(0x1E, 0x1E, 0x1E), text(0xE8, 0xE8, 0xE8);
    for (auto role : {QPalette::Base, QPalette::Window})
        dark.setColor(role, base);
    for (auto role : {QPalette::Text, QPalette::WindowText})
        dark.setColor(role, text);
    for (const QPalette& palette : {dark, light}) {
        QApplication::setPalette(palette);
        QApplication::processEvents();
        const QColor background = palette.color(QPalette::Base);
        SCOPED_TRACE(background.name().toStdString());
        EXPECT_EQ(chart->backgroundBrush().color(), background);
        const auto axes = chart->axes();
        ASSERT_FALSE(axes.isEmpty());
        for (const QAbstractAxis* axis : axes) {
            EXPECT_GT(std::abs(axis->labelsBrush().color().lightness() - background.lightness()), 120);
            EXPECT_GT(std::abs(axis->titleBrush().color().lightness() - background.lightness()), 120);
        }
        EXPECT_GT(std::abs(chart->legend()->labelColor().lightness() - background.lightness()), 120);
        // The pens the plots are drawn with (the chart gets its series once
        // the page is shown).
        std::vector<QColor> traces;
        for (int i = 0; i < graph.plotCount(); ++i)
            traces.push_back(page->plotPen(i).color());
        ASSERT_EQ(traces.size(), ChannelColours.size());
        for (std::size_t a = 0; a < traces.size(); ++a) {
            EXPECT_GE(std::abs(traces[a].lightness() - background.lightness()), 64) << traces[a].name().toStdString();
            for (std::size_t b = a + 1; b < traces.size(); ++b)
                EXPECT_NE(traces[a].rgb(), traces[b].rgb()) << a << " and " << b;
        }
    }
}

// Runs the tests above at scale factor 2 on two small screens.
TEST(ScreenFitProcess, AtScaleTwoOnTwoSmallScreens)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath("screens.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1280, "height": 1024},
        {"name": "right", "x": 1280, "y": 0, "width": 1280, "height": 1024}]})");
    config.close();
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName());
    env.insert("QT_SCALE_FACTOR", "2");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ScreenFit.*"});
    ASSERT_TRUE(child.waitForFinished(180000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ]") && !out.contains("FAILED")) << out.toStdString();
}
