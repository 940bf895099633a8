#pragma once
// Content of the settings file "PanelSettings.cfg": what the start-up readers
// restore and what the store writes. The GUI glue moves these values between
// the structs and the panels' controls.

#include "core/link_state.h"
#include "core/status.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalix {

struct PanelGeometry {
    int zoomState = 0, left = 10, top = 40, width = 790, height = 548;

    friend bool operator==(const PanelGeometry&, const PanelGeometry&) = default;
};

// What LoadPanelSettings restores. Only the two paths are meaningful when
// `accepted` is false; the geometry only when `geometryPresent` is true.
struct PanelSettingsLoad {
    // What ReadWholeFile gave (storage/file_read.h): 0 when the file is absent,
    // kReadOpenFailed only for one that is there but cannot be opened.
    int readResult = 0;
    bool accepted = false;                       // file exists and FILE TYPE is exactly "Panel Settings"
    bool geometryPresent = false;                // "MAINPANEL FULLSCREEN" was read
    bool maximised = false;                      // its value was 2; position and size were then not read
    PanelGeometry geometry;                      // defaults stand in for absent keys
    std::string dataFilePath, equationFilePath;  // the project folder when absent
    std::vector<std::string> addresses;          // history in file order, at most kHistoryLength
    std::array<int, 6> potency{4, 4, 4, 4, 4, 4};
};

PanelSettingsLoad ReadPanelSettings(const std::string& settingsPath, const std::string& projectDir);

// Defaults when there is no file or a foreign one.
ConnectionSettings ReadConnectionSettings(const std::string& settingsPath);

struct PanelSettingsStore {
    PanelGeometry geometry;
    std::string dataFilePath, equationFilePath;
    std::vector<std::string> addresses;  // most recent first; only the first kHistoryLength are kept
    ConnectionSettings connection;
    std::array<int, 6> potency{4, 4, 4, 4, 4, 4};
};

std::string PanelSettingsText(const PanelSettingsStore& store);
// The old file stays whole when the write fails (CannotWrite, with why).
Status WritePanelSettings(const std::string& settingsPath, const PanelSettingsStore& store);

}  // namespace korvalix
