#pragma once
// Moves the settings file's values to and from the panels.

#include "core/link_state.h"
#include "gui/panels/link_controller.h"
#include "gui/panels/main_window.h"
#include "gui/panels/places.h"
#include "gui/panels/workbench.h"
#include "gui/platform/ui.h"

#include <string>

namespace korvalix {

// Geometry, remembered paths, address history and potencies; before the main panel is shown.
void LoadPanelSettings(const MainWindow& window, Places& places, Workbench& bench);
// Once the main panel is shown, its frame is known: the restored geometry is
// checked once more against the screen (LoadPanelSettings had to estimate the frame).
void KeepMainPanelOnScreen(ui::Panel& mainPanel);
// The connection settings of the file: the link uses them, they are the
// accepted ones, and the interface panel shows them.
void GetConnectionSettingsFromFile(const MainWindow& window, const Places& places, LinkController& linkControl);
// The five settings onto the interface panel's controls.
void PutConnectionSettingsOnPanel(ui::Panel& interfacePanel, const ConnectionSettings&);
// Writes the whole file anew from the panels and the accepted connection
// settings. A file that was there at start but not read is replaced only
// after a question (default No: it stays as it is). Returns empty on success
// or when the user kept the file, else the text for a popup naming the file
// and the reason.
std::string StorePanelSettings(const MainWindow& window, Places& places, const LinkController& linkControl,
                               const Job& job);
// The interface panel's Accept: `accepted` becomes the stored link, the
// settings file is written and the link is recorded as set up by the user.
// Empty on success, else the text for a popup.
std::string AcceptConnectionSettings(const MainWindow& window, Places& places, LinkController& linkControl,
                                     const Job& job, const ConnectionSettings& accepted);

}  // namespace korvalix
