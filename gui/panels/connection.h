#pragma once
// Main-panel and interface-panel side of the connection: reads the settings
// from the interface panel, opens the link and identifies the sensor.

#include "gui/panels/link_controller.h"
#include "gui/panels/main_window.h"
#include "gui/panels/workbench.h"

#include <QString>

#include <cstddef>
#include <string>

namespace korvalix {

// Connects the link's failure display and wait cursor to the panels, and the
// COM port selector to the devices coming and going.
// The displays keep the owners: the window outlives the controller.
void InstallLinkDisplays(const MainWindow& window, LinkController& linkControl);
// The COM port selector offers the serial ports that exist now, each by
// number, device, /dev/serial/by-id name and description, and `alsoOffer`,
// the port shown and the stored one whether they exist or not.
void FillComPortSelector(const MainWindow& window, const LinkController& linkControl, int alsoOffer = 0);
// Reads the five interface-panel settings into the link's ConnectionSettings.
void ReadConnectionControls(const MainWindow& window, SensorLink& link);

// At start-up: the first connection attempt when a sensor is set up
// (storage/accepted_link.h); otherwise no attempt, and a note on the main
// panel says what works without a sensor and how to start the simulator.
void ConnectAtStart(const MainWindow& window, LinkController& linkControl, Workbench& bench);
// One connection attempt with the settings on the interface panel.
void TryToConnect(const MainWindow& window, LinkController& linkControl, Workbench& bench);
// The firmware-string request and the identification of the sensor; 1 or -1.
int CheckComLine(const MainWindow& window, LinkController& linkControl, Workbench& bench);
// The failure display: "TIMEOUT" in both status texts, interface panel shown.
void SetTimeout(const MainWindow& window, const LinkController& linkControl);
// Empties the interface panel's link error text.
void ClearLinkError(const MainWindow& window);
// The status text of both panels.
void SetStatusTexts(const MainWindow& window, const QString& text);

}  // namespace korvalix
