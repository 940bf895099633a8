#pragma once
// Main-panel and interface-panel side of the connection: reads the settings
// from the interface panel, opens the link and identifies the sensor.

#include <QString>

#include <cstddef>
#include <string>

namespace korvalix {

// Connects the link's failure display and wait cursor to the panels, and the
// COM port selector to the devices coming and going.
void InstallLinkDisplays();
// The COM port selector offers the serial ports that exist now, each by
// number, device, /dev/serial/by-id name and description, and `alsoOffer`,
// the port shown and the stored one whether they exist or not.
void FillComPortSelector(int alsoOffer = 0);
// Reads the five interface-panel settings into the link's ConnectionSettings.
void ReadConnectionControls();

// At start-up: the first connection attempt when a sensor is set up
// (storage/accepted_link.h); otherwise no attempt, and a note on the main
// panel says what works without a sensor and how to start the simulator.
void ConnectAtStart();
// One connection attempt with the settings on the interface panel.
void TryToConnect();
// The firmware-string request and the identification of the sensor; 1 or -1.
int CheckComLine();
// The failure display: "TIMEOUT" in both status texts, interface panel shown.
void SetTimeout();
// Empties the interface panel's link error text.
void ClearLinkError();
// The status text of both panels.
void SetStatusTexts(const QString& text);

}  // namespace korvalix
