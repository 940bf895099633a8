// The keyboard through the real panels: the Tab order, the menu's commands
// for every button, and a shortcut pressed while a value is being typed.

#include "app_fixture.h"

#include <QAction>
#include <QApplication>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace korvalix;
using namespace korvalix::test;

namespace {

// The focused control as the tests name controls: "TAB#page/NAME" on a tab
// page, the tab control for its row of tabs, the spin box for its editor.
QString FocusName()
{
    QWidget* w = QApplication::focusWidget();
    while (w && (w->objectName().isEmpty() || w->objectName().startsWith("qt_")))
        w = w->parentWidget();
    if (!w)
        return "(none)";
    QString name = w->objectName();
    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(up))
            if (auto* tab = qobject_cast<QTabWidget*>(stack->parentWidget())) {
                const int page = stack->indexOf(w->parentWidget() == stack ? w : [&] {
                    QWidget* p = w;
                    while (p->parentWidget() != stack)
                        p = p->parentWidget();
                    return p;
                }());
                return QStringLiteral("%1#%2/%3").arg(tab->objectName()).arg(page).arg(name);
            }
    return name;
}

}  // namespace

class Keyboard : public AppTest {
protected:
    void activate()
    {
        main().widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main().widget()));
    }
};

// Tab goes through the main panel in reading order: the buttons on top, the
// data page shown, the CF page shown, the set point, Calculate CF, Upload
// (never from the set point straight to Upload), the coefficients of the
// model's channels only, the sensor model, the unit's serial number;
// read-only fields and the tab rows' scroll arrows take no Tab stop.
TEST_F(Keyboard, TabFollowsTheReadingOrder)
{
    start();
    iface().hide();
    selectModel(200);
    main().setActiveTabPage(ctl::TAB_DATA, 0);
    activate();
    main().widget()->findChild<QWidget*>(ctl::BTN_LOAD_DATA)->setFocus(Qt::TabFocusReason);
    QStringList order{FocusName()};
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (FocusName() == order.front())
            break;
        order << FocusName();
    }
    QStringList expected{"BTN_LOAD_DATA",      "BTN_CALC_CURVES", "BTN_SAVE_EQU",   "BTN_LOAD_EQU",
                         "BTN_RESET_COEFF",    "BTN_INTERFACE",   "TAB_DATA",       "TAB_DATA#0/GRAPH",
                         "TAB_DATA#0/POTENCY", "TAB_CF",          "TAB_CF#6/GRAPH", "SETPOINT_TEMP",
                         "BTN_CALC_CF",        "BTN_UPLOAD"};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 5; ++j)
            expected << ctl::coeff(j, k);
    expected << "SENSOR_SELECT"
             << "UNIT_SERIAL";
    EXPECT_EQ(order.join("\n").toStdString(), expected.join("\n").toStdString());

    // Another model: its channels' fields and no others.
    selectModel(100);
    EXPECT_TRUE(main().isTabStop(ctl::coeff(4, 0)));
    EXPECT_FALSE(main().isTabStop(ctl::coeff(0, 1)));

    for (auto* bar : main().widget()->findChildren<QTabBar*>())
        for (auto* arrow : bar->findChildren<QToolButton*>())
            EXPECT_EQ(arrow->focusPolicy(), Qt::NoFocus);
}

// Every button of the main panel has its command in a menu, dimmed with it.
TEST_F(Keyboard, EveryButtonIsInAMenu)
{
    start();
    const struct {
        QString button;
        QString entry;
    } pairs[] = {
        {ctl::BTN_LOAD_DATA, "MENU_LOAD_DATA"}, {ctl::BTN_CALC_CURVES, "MENU_CALC_CURVES"},
        {ctl::BTN_CALC_CF, "MENU_CALC_CF"},     {ctl::BTN_SAVE_EQU, "MENU_SAVE_EQU"},
        {ctl::BTN_LOAD_EQU, "MENU_LOAD_EQU"},   {ctl::BTN_RESET_COEFF, "MENU_RESET_COEFF"},
        {ctl::BTN_INTERFACE, "MENU_INTERFACE"}, {ctl::BTN_UPLOAD, "MENU_UPLOAD"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.entry.toStdString());
        auto* action = main().widget()->findChild<QAction*>(p.entry);
        ASSERT_NE(action, nullptr);
        main().setDimmed(p.button, true);
        EXPECT_FALSE(action->isEnabled());
        main().setDimmed(p.button, false);
        EXPECT_TRUE(action->isEnabled());
    }
    // The interface panel's buttons too.
    for (const char* entry : {"MENU_TEST_CONNECTION", "MENU_ACCEPT"})
        EXPECT_NE(main().widget()->findChild<QAction*>(entry), nullptr) << entry;

    // The calculate entries run their buttons' commands.
    selectModel(200);
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);  // every channel the constant 1000
    ASSERT_EQ(app().workbench.job().compensation.tl[0][50], 1000.0);
    enter(main(), ctl::coeff(0, 0), 500.0);
    main().widget()->findChild<QAction*>("MENU_CALC_CURVES")->trigger();
    EXPECT_EQ(app().workbench.job().compensation.tl[0][50], 500.0);
    EXPECT_EQ(tlGraph(0).plotCount(), 1);
    enter(main(), ctl::SETPOINT_TEMP, 35);
    main().widget()->findChild<QAction*>("MENU_CALC_CF")->trigger();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(app().workbench.job().compensation.cf[k][35], 1024) << k;
}

// Ctrl+U pressed while a set point is being typed takes the typed value first
// (the field is not erased) and uploads the tables for it.
TEST_F(Keyboard, UploadShortcutTakesTheTypedSetPointFirst)
{
    startWithSimulator({"--firmware", "LUMAVEX3 V1.07"});
    popups.fileAnswers.push_back({1, QStringLiteral(KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat")});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    ASSERT_GT(app().workbench.table().RowCount, 0);
    // The tables for 40 °C, computed by the button.
    enter(main(), ctl::SETPOINT_TEMP, 40);
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    const CfTables for40 = app().workbench.job().compensation.cf;
    enter(main(), ctl::SETPOINT_TEMP, 35);
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    ASSERT_NE(app().workbench.job().compensation.cf, for40);
    activate();
    QWidget* field = main().widget()->findChild<QWidget*>(ctl::SETPOINT_TEMP);
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "40");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(main().intValue(ctl::SETPOINT_TEMP), 40);
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    EXPECT_TRUE(app().workbench.job().compensation.cf == for40) << "the tables sent are not those of 40 \u00b0C";
    EXPECT_EQ(sim.received().size(), 5);  // identification, parameter request, three tables
    EXPECT_EQ(app().window.tlPages[0]->graph(ctl::GRAPH)->markX(), 40.0) << "the field's own commit ran";
}

// The same tests on an X11 display (a virtual one), where a line edit takes
// Ctrl+U for erasing its line unless the menu's shortcut comes first.
TEST(KeyboardProcess, UnderX11)
{
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "xvfb-run missing: tools/setup.sh installs it";
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(xvfb, {"-a", QCoreApplication::applicationFilePath(), "--gtest_filter=Keyboard.*"});
    ASSERT_TRUE(child.waitForFinished(180000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ]") && !out.contains("FAILED")) << out.toStdString();
}
