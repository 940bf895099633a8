#pragma once
// The sensor model a data file's free header names, for a file read while no
// sensor has answered: the sensor's own data carry its firmware string
// ("Firmware: LUMAVEX3 V3.12"), the monitoring program names the sensor it
// watched.

#include "core/sensor_models.h"

#include <string>
#include <string_view>

namespace korvalix {

// The header ends with the line holding "DATE"; at most 30 lines are looked
// at, each in its first 255 characters.
inline constexpr int kHeaderLinesSearched = 30;

// The model named by the first header line that names one (firmware markers,
// as a sensor's firmware string is read); 0 when none does.
SensorModelCode SensorModelNamedInHeader(std::string_view text);

// The same for the start of the file at `path` (a regular file; at most
// 64 KB of it is read). 0 when it cannot be read.
SensorModelCode SensorModelNamedInDataFile(const std::string& path);

}  // namespace korvalix
