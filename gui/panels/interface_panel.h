#pragma once

#include "gui/panels/link_controller.h"
#include "gui/panels/main_window.h"
#include "gui/platform/ui.h"

namespace korvalix {

// Shows the controls that belong to the protocol on the protocol selector.
void InitConnectPanel(ui::Panel& interfacePanel);

// The interface panel closed without Accept: its controls and the link's
// settings go back to the stored ones; a link the last attempt opened with
// other settings is closed.
void RestoreAcceptedConnection(const MainWindow& window, LinkController& linkControl);

}  // namespace korvalix
