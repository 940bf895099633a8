// Window geometry, the busy cursor, the event loop and the callback macro.

#include "tests/ui/panel_fixture.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace uitest {

// The macro as the application uses it, at namespace scope.
KORVALIX_CALLBACK(CBF_WindowTestProbe)(const ui::EventInfo& e)
{
    return e.event == ui::Event::Commit ? 7 : 0;
}

namespace {

using UiWindowTest = PanelTest;

TEST_F(UiWindowTest, SizeAndPositionAreThoseOfTheClientArea)
{
    main_->display();
    main_->setSize(548, 790);
    main_->setPos(40, 10);
    QApplication::processEvents();
    EXPECT_EQ(main_->width(), 790);
    EXPECT_EQ(main_->height(), 548);
    EXPECT_EQ(main_->left(), 10);
    EXPECT_EQ(main_->top(), 40);
    // The layout does not force the window to grow beyond the default size.
    EXPECT_LE(main_->widget()->minimumSizeHint().width(), 790);
    EXPECT_LE(main_->widget()->minimumSizeHint().height(), 548);
    EXPECT_EQ(main_->widget()->size(), QSize(790, 548));
}

TEST_F(UiWindowTest, ZoomStateAndCentring)
{
    EXPECT_EQ(main_->zoomState(), 0);
    main_->setZoomState(2);
    EXPECT_EQ(main_->zoomState(), 2);
    main_->display();
    QApplication::processEvents();
    EXPECT_EQ(main_->zoomState(), 2);

    // Sizing a maximised window brings it back to normal first.
    main_->setSize(548, 790);
    EXPECT_EQ(main_->zoomState(), 0);
    main_->centre();
    QApplication::processEvents();
    const QRect avail = main_->widget()->screen()->availableGeometry();
    const QRect frame = main_->widget()->frameGeometry();
    EXPECT_LE(std::abs(frame.center().x() - avail.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - avail.center().y()), 1);
}

TEST_F(UiWindowTest, TitleDisplayAndHide)
{
    main_->setTitle("KORVALIX V5.9.0");
    EXPECT_EQ(main_->title(), "KORVALIX V5.9.0");
    EXPECT_FALSE(iface_->isDisplayed());
    iface_->display();
    EXPECT_TRUE(iface_->isDisplayed());
    iface_->hide();
    EXPECT_FALSE(iface_->isDisplayed());
}

TEST(UiEventLoopTest, QuitEndsTheLoopWithItsCode)
{
    QTimer::singleShot(0, [] { ui::quitUserInterface(3); });
    EXPECT_EQ(ui::runUserInterface(), 3);
}

TEST(UiEventLoopTest, QuitBeforeTheLoopEndsItAtOnceAndSparesOtherLoops)
{
    ui::quitUserInterface(5);
    // A local loop (a wait for the sensor) still runs until it is ended.
    QEventLoop wait;
    QTimer::singleShot(0, &wait, [&wait] { wait.exit(1); });
    EXPECT_EQ(wait.exec(), 1);
    EXPECT_EQ(ui::runUserInterface(), 5);
    // The request is used up.
    QTimer::singleShot(0, [] { ui::quitUserInterface(6); });
    EXPECT_EQ(ui::runUserInterface(), 6);
}

TEST(UiEventLoopTest, WaitCursorDoesNotNest)
{
    ui::setWaitCursor(true);
    ui::setWaitCursor(true);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    ui::setWaitCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ui::setWaitCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(UiCallbackRegistryTest, MacroRegistersAndLaterAddReplaces)
{
    ui::CallbackRegistry& r = ui::CallbackRegistry::instance();
    ASSERT_EQ(r.find("CBF_WindowTestProbe"), &CBF_WindowTestProbe);
    EXPECT_EQ(r.find("CBF_WindowTestProbe")(ui::EventInfo{nullptr, "X", ui::Event::Commit}), 7);
    EXPECT_EQ(r.find("CBF_NoSuchCallback"), nullptr);
    EXPECT_TRUE(r.names().contains("CBF_MAINP"));

    auto other = [](const ui::EventInfo&) { return 9; };
    const qsizetype before = r.names().size();
    r.add("CBF_WindowTestProbe", other);
    EXPECT_EQ(r.names().size(), before);
    EXPECT_EQ(r.find("CBF_WindowTestProbe")(ui::EventInfo{}), 9);
    r.add("CBF_WindowTestProbe", &CBF_WindowTestProbe);
}

}  // namespace
}  // namespace uitest
