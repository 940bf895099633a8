// The main panel's own callback and the callbacks that exist only so that
// every name in the resource file resolves.

#include "gui/panels/controls.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "gui/panels/connection.h"
#include "link/sensor_link.h"
#include "gui/panels/upload_button.h"
#include "gui/panels/settings_panel.h"
#include "gui/program/startup.h"

namespace korvalix {

KORVALIX_CALLBACK(CBF_MAINP)(const ui::EventInfo& e)
{
    auto& s = app();
    if (e.event == ui::Event::Close) {
        // An upload stopped halfway leaves the sensor with mixed tables.
        if (!ConfirmCloseDuringUpload(s.linkControl))
            return 0;
        // The link settings stored are the accepted ones, whatever the
        // interface panel shows now.
        const std::string failure = StorePanelSettings(s.window, s.places, s.linkControl, s.workbench.job());
        if (!failure.empty() &&
            !ui::confirmPopup(QStringLiteral("ATTENTION!"), QString::fromStdString(failure + " \nClose anyway?")))
            return 0;
        RecordStartAtClose(s.places, s.linkControl, s.workbench.job());
        s.window.quitRequested = true;
        // A wait for the sensor may be running underneath: end it, so that the
        // program closes at once instead of finishing an upload or a connect.
        s.linkControl.link->shutdown();
        ui::quitUserInterface(0);
    } else if (e.event == ui::Event::RightDoubleClick) {
        s.window.mainPanel->setSize(548, 790);
        s.window.mainPanel->centre();
    }
    return 0;
}

KORVALIX_CALLBACK(CBF_DispStatus)(const ui::EventInfo&)
{
    return 0;
}
KORVALIX_CALLBACK(CBF_TabData)(const ui::EventInfo&)
{
    return 0;
}
KORVALIX_CALLBACK(CBF_TabCalCurve)(const ui::EventInfo&)
{
    return 0;
}

}  // namespace korvalix
