#pragma once
// What the program knows about the sensor beside the settings file, kept in a
// small file of its own ("link.ini"), so that "PanelSettings.cfg" keeps its
// format: the link the interface panel's Accept stored last, the model used
// last, and whether the settings file is the one the close of a start without
// a sensor set up wrote.
//
// Every settings file names the sensor to connect to at start (an older
// version's, one written by hand or by a deployment tool, one whose address
// was edited), except the one case the quiet first start is made for: there
// is no settings file at all, or it is still, byte for byte, the file that
// the close of a start without a sensor set up wrote.

#include "core/link_state.h"
#include "core/sensor_models.h"
#include "core/status.h"

#include <string>

namespace korvalix {

inline constexpr const char* kAcceptedLinkFile = "link.ini";

// link.ini in the folder of `settingsPath`.
std::string AcceptedLinkPath(const std::string& settingsPath);

// Records `accepted` as the link the user set up; the settings file no longer
// counts as written without a sensor. Not done: CannotWrite, with why.
Status WriteAcceptedLink(const std::string& settingsPath, const ConnectionSettings& accepted);

// After the close has stored the settings file: with `quietStart` (no sensor
// was set up on this start) the file as it now stands is marked as written
// without a sensor, otherwise any such mark is dropped; `lastModel` is kept
// as the model used last unless it is 0. Not done: CannotWrite, as above.
Status RecordSettingsStoredAtClose(const std::string& settingsPath, bool quietStart, SensorModelCode lastModel);

// False only when there is no settings file, or when it is the very file a
// close without a sensor set up wrote (same size, same bytes); true for every
// other settings file.
bool SensorSetUp(const std::string& settingsPath);

// The model recorded at the last close; 0 when none was.
SensorModelCode LastModelUsed(const std::string& settingsPath);

}  // namespace korvalix
