#pragma once
// Moves the settings file's values to and from the panels.

#include <string>

namespace korvalix {

// Geometry, remembered paths, address history and potencies; before the main panel is shown.
void LoadPanelSettings();
// Once the main panel is shown, its frame is known: the restored geometry is
// checked once more against the screen (LoadPanelSettings had to estimate the frame).
void KeepMainPanelOnScreen();
// The connection settings, put on the interface panel.
void GetConnectionSettingsFromFile();
// Writes the whole file anew from the panels and the link's connection
// settings (read them from the interface panel first). A file that was there
// at start but not read is replaced only after a question (default No: it
// stays as it is). Returns empty on success or when the user kept the file,
// else the text for a popup naming the file and the reason.
std::string StorePanelSettings();

}  // namespace korvalix
