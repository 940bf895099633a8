// The windows on the screen at hand and the graphs' texts and colours. The
// ScreenFit tests run on the test process's own screen; ScreenFitProcess runs
// them again at scale factor 2 on two screens of 1280x1024 side by side,
// where the main window's default size does not fit.

#include "app_fixture.h"

#include <QApplication>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace korvalix;
using namespace korvalix::test;

namespace {

const QString kSixChannels = QStringLiteral(KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat");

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

}  // namespace

class ScreenFit : public AppTest {
protected:
    QScreen* lastScreen() const { return QGuiApplication::screens().back(); }
};

// A geometry stored on a larger screen, on the last screen: the main window
// and the interface panel open on that screen, inside its available area; at
// its minimum size the main window still shows every button's whole caption.
TEST_F(ScreenFit, WindowsOpenInsideTheScreenOfTheMainWindow)
{
    const QRect area = lastScreen()->availableGeometry();
    PanelSettingsStore settings = tcpSettings("127.0.0.1", ClosedLoopbackPort());
    settings.geometry = {0, area.x() + 40, area.y() + 40, 1476, 1092};
    writeSettings(settings);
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

    main().setSize(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(window->size(), window->minimumSize());
    EXPECT_GE(window->minimumWidth(), 120);
    EXPECT_TRUE(CutButtons(window).isEmpty()) << CutButtons(window).join(", ").toStdString();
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
