#pragma once
// plant.ini beside the settings file: the plant database a bench pushes its
// journal to and the bench's name.
//
//   [DATABASE]
//   URI = "host=db1 dbname=plant user=bench"
//   BENCH = "line-3 bench 2"
//   TIMEOUT = 15        (optional)
//
//   [QUALITY]
//   REQUIRE SERIAL = 1  (optional: an upload without a unit serial number is refused)
//
// The URI may hold a password, so the file is made readable by its owner only.

#include "core/status.h"

#include <string>

namespace korvalix {

inline constexpr const char* kPlantSettingsFile = "plant.ini";

struct PlantSettings {
    bool found = false;  // the file was there and read
    std::string uri;     // empty: no database, nothing is pushed
    std::string bench;   // empty: the host name (BenchNameFrom)
    // TIMEOUT: seconds a push may wait for the database (1..3600); else the default.
    int timeoutSeconds = 0;
    bool requireSerial = false;  // [QUALITY] REQUIRE SERIAL = 1
};

// "/x/PanelSettings.cfg" -> "/x/plant.ini".
std::string PlantSettingsPathBeside(const std::string& settingsPath);

PlantSettings ReadPlantSettings(const std::string& path);

// The bench this machine's records name when the command line gives none:
// $KORVALIX_BENCH, else BENCH of the plant.ini at `plantSettingsPath`, else
// the host name (DefaultBenchName). Read anew at every call: an edited
// plant.ini counts from the next record on.
std::string BenchNameFrom(const std::string& plantSettingsPath);

// Makes the file with an empty URI and explanations, readable and writable by
// its owner only; an existing file is left alone. 0 on success (or when it
// exists); not done: CannotWrite, with why.
Status CreatePlantSettings(const std::string& path);

}  // namespace korvalix
