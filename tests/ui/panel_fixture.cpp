/*
 * Provides shared helpers for the UI tests. They locate the resource file beside the test
 * executable, list the control paths each panel must contain, and resolve such a path to a widget.
 * They also load both panels fresh for every PanelTest. Setup clears the shared call log before
 * loading, and it passes each required list so that a missing control stops the test with the
 * loader's own error text. Teardown destroys both panels and removes any popup handler, so a
 * handler installed by one test cannot answer popups in the next.
 */
#include "tests/ui/panel_fixture.h"

#include <QCoreApplication>
#include <QTest>

namespace uitest {

QString resourceFile()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/KorvalixV59.uir");
}

// Lists 89 paths: 19 fixed controls, 7 per channel for 6 channels, then the 14 graph pages of each
// tab.
QStringList mainPanelControls()
{
    QStringList names{ctl::SENSOR_SELECT,       ctl::SETPOINT_TEMP, ctl::BTN_CALC_CURVES, ctl::BTN_CALC_CF,
                      ctl::BTN_LOAD_DATA,       ctl::BTN_SAVE_EQU,  ctl::BTN_LOAD_EQU,    ctl::BTN_RESET_COEFF,
                      ctl::BTN_UPLOAD,          ctl::UPLOAD_LED,    ctl::UPLOAD_RESULT,   ctl::UPLOAD_PROGRESS,
                      ctl::UPLOAD_PROGRESS_BAR, ctl::BTN_INTERFACE, ctl::STATUS_TEXT,     ctl::COMPORT_DISPLAY,
                      ctl::SERVER_DISPLAY,      ctl::TAB_DATA,      ctl::TAB_CF};
    for (int k = 0; k < 6; ++k) {
        for (int j = 0; j < 5; ++j)
            names << ctl::coeff(j, k);
        names << ctl::setPointValue(k);
        names << QStringLiteral("TAB_DATA#%1/POTENCY").arg(k);
    }
    for (int i = 0; i < 14; ++i)
        names << QStringLiteral("TAB_DATA#%1/GRAPH").arg(i);
    for (int i = 0; i < 14; ++i)
        names << QStringLiteral("TAB_CF#%1/GRAPH").arg(i);
    return names;
}

QStringList interfacePanelControls()
{
    return {ctl::PROTOCOL, ctl::COMPORT,     ctl::BAUDRATE,   ctl::SERVER_ADDRESS, ctl::PORT_NUMBER,
            ctl::BTN_TEST, ctl::STATUS_TEXT, ctl::BTN_ACCEPT, ctl::ERROR_TEXT};
}

// A path without a slash is looked up by object name anywhere under the panel. For
// "TAB_DATA#3/POTENCY", the page part "TAB_DATA#3" splits at '#' into tabPage("TAB_DATA", 3), and
// "POTENCY" is then searched only inside that page's widget; a missing page gives null.
QWidget* widgetOf(ui::Panel& panel, const QString& path)
{
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return panel.widget()->findChild<QWidget*>(path);
    const QString page = path.left(slash);
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    ui::Panel* p = panel.tabPage(page.left(hash), page.mid(hash + 1).toInt());
    return p ? p->widget()->findChild<QWidget*>(path.mid(slash + 1)) : nullptr;
}

void showActive(ui::Panel& panel)
{
    panel.display();
    EXPECT_TRUE(QTest::qWaitForWindowActive(panel.widget()));
}

// The log is cleared first, so calls() holds only what this test's actions caused.
void PanelTest::SetUp()
{
    calls().clear();
    ui::LoadResult m = ui::loadPanel(resourceFile(), ctl::MAINPANEL, mainPanelControls());
    ui::LoadResult i = ui::loadPanel(resourceFile(), ctl::INTERFACEPANEL, interfacePanelControls());
    ASSERT_TRUE(m.panel) << m.error.toStdString();
    ASSERT_TRUE(i.panel) << i.error.toStdString();
    main_ = std::move(m.panel);
    iface_ = std::move(i.panel);
}

void PanelTest::TearDown()
{
    main_.reset();
    iface_.reset();
    // Removes any handler a test installed, so later popups fall back to the real dialogs.
    ui::setPopupHandler(nullptr);
}

}  // namespace uitest
