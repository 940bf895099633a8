#pragma once
// Moves the settings file's values to and from the panels.

namespace korvalix {

// Geometry, remembered paths, address history and potencies; before the main panel is shown.
void LoadPanelSettings();
// The connection settings, put on the interface panel.
void GetConnectionSettingsFromFile();
// Writes the whole file anew from the panels.
void StorePanelSettings();

}  // namespace korvalix
