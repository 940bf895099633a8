#pragma once
// Whether a sensor has been set up: the link settings that the interface
// panel's Accept stored last, kept in a small file of their own ("link.ini")
// beside the settings file, so that "PanelSettings.cfg" keeps its format.
//
// A sensor counts as set up only when the settings file exists and names
// exactly the link of the last Accept. A settings file written without an
// Accept (the store at close of a first start, an older version's file, a
// file edited by hand) names no sensor set up by the user.

#include "core/link_state.h"

#include <string>

namespace korvalix {

inline constexpr const char* kAcceptedLinkFile = "link.ini";

// link.ini in the folder of `settingsPath`.
std::string AcceptedLinkPath(const std::string& settingsPath);

// Records `accepted` as the link the user set up. 0 or negative; `reason`,
// when given, then says why.
int WriteAcceptedLink(const std::string& settingsPath, const ConnectionSettings& accepted,
                      std::string* reason = nullptr);

// True when the settings file and link.ini both exist and name the same link.
bool SensorSetUp(const std::string& settingsPath);

}  // namespace korvalix
