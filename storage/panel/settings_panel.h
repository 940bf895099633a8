#pragma once
// Moves the settings file's values to and from the panels.

namespace korvalix {

// Geometry, remembered paths, address history and potencies; before the main panel is shown.
void LoadPanelSettings();
// The connection settings, put on the interface panel.
void GetConnectionSettingsFromFile();
// Writes the whole file anew from the panels and the link's connection
// settings (read them from the interface panel first).
void StorePanelSettings();

}  // namespace korvalix
