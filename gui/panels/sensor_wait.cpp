#include "gui/panels/sensor_wait.h"

#include "gui/panels/controls.h"
#include "gui/platform/ui.h"
#include "core/sensor_models.h"

#include <optional>
#include <vector>

namespace korvalix {

namespace {

struct Control {
    bool onMain;
    QString name;
};

// Sensor model, data, equation, coefficients reset and calculations, set
// point and potencies change the tables an upload sends or the model a
// connect selects; the interface settings change the connection in use.
std::vector<Control> WaitDimmedControls()
{
    std::vector<Control> list{{true, ctl::SENSOR_SELECT},   {true, ctl::BTN_LOAD_DATA},   {true, ctl::BTN_LOAD_EQU},
                              {true, ctl::BTN_SAVE_EQU},    {true, ctl::BTN_RESET_COEFF}, {true, ctl::BTN_CALC_CURVES},
                              {true, ctl::BTN_CALC_CF},     {true, ctl::SETPOINT_TEMP},   {true, ctl::BTN_UPLOAD},
                              {false, ctl::PROTOCOL},       {false, ctl::COMPORT},        {false, ctl::BAUDRATE},
                              {false, ctl::SERVER_ADDRESS}, {false, ctl::PORT_NUMBER},    {false, ctl::BTN_TEST},
                              {false, ctl::BTN_ACCEPT}};
    for (int k = 0; k < kMaxChannels; ++k)
        list.push_back({true, QStringLiteral("%1#%2/%3").arg(ctl::TAB_DATA).arg(k).arg(ctl::POTENCY)});
    return list;
}

ui::Panel* PanelOf(const MainWindow& window, bool onMain)
{
    return onMain ? window.mainPanel : window.interfacePanel;
}

}  // namespace

SensorWaitScope::SensorWaitScope(const MainWindow& window, LinkController& linkControl)
    : window_(window), linkControl_(linkControl)
{
    auto& s = linkControl_.sensorWait;
    if (s.depth++ > 0)
        return;
    s.controls.clear();
    s.statusBeforeBusy.reset();
    if (!window_.mainPanel || !window_.interfacePanel)
        return;
    for (const Control& c : WaitDimmedControls()) {
        ui::Panel* panel = PanelOf(window_, c.onMain);
        s.controls.push_back({c.onMain, c.name, panel->isDimmed(c.name)});
        panel->setDimmed(c.name, true);
    }
    // Dimmed once for the whole wait, and everything that led to it drawn now:
    // between the frames of an upload only its progress and result repaint.
    ui::drawPendingChanges();
}

SensorWaitScope::~SensorWaitScope()
{
    auto& s = linkControl_.sensorWait;
    if (--s.depth > 0)
        return;
    // The panels are gone when the program was closed during the wait.
    if (!window_.mainPanel || !window_.interfacePanel)
        return;
    for (const auto& c : s.controls)
        PanelOf(window_, c.onMain)->setDimmed(c.name, c.dimmedBefore);
    s.controls.clear();
    if (s.statusBeforeBusy && window_.mainPanel->text(ctl::STATUS_TEXT) == QLatin1String(kLinkBusyText)) {
        window_.mainPanel->setText(ctl::STATUS_TEXT, *s.statusBeforeBusy);
        window_.interfacePanel->setText(ctl::STATUS_TEXT, *s.statusBeforeBusy);
    }
    s.statusBeforeBusy.reset();
}

void SayLinkBusy(const MainWindow& a, LinkController& linkControl)
{
    if (!a.mainPanel || !a.interfacePanel)
        return;
    auto& s = linkControl.sensorWait;
    const QString shown = a.mainPanel->text(ctl::STATUS_TEXT);
    if (s.depth > 0 && shown != QLatin1String(kLinkBusyText))
        s.statusBeforeBusy = shown;
    a.mainPanel->setText(ctl::STATUS_TEXT, QLatin1String(kLinkBusyText));
    a.interfacePanel->setText(ctl::STATUS_TEXT, QLatin1String(kLinkBusyText));
}

}  // namespace korvalix
