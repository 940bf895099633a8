#pragma once
// The process-wide working state. One object owns all of it for the whole
// run; every callback reaches it through app(). Arrays are allocated once.

#include "analysis/measurement_table.h"
#include "core/link_state.h"
#include "core/sensor_models.h"
#include "gui/panels/recent_files.h"
#include "gui/panels/workbench.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Panel;
}

namespace korvalix {

class SensorLink;
class ComPortWatcher;

struct AppState {
    AppState();
    ~AppState();

    // Panels and the 28 tab pages (index 6 of each group is its all-channels page).
    std::unique_ptr<ui::Panel> mainPanelOwner, interfacePanelOwner;
    ui::Panel* mainPanel = nullptr;
    ui::Panel* interfacePanel = nullptr;
    std::array<ui::Panel*, 7> dataPages{};
    std::array<ui::Panel*, 7> tlPages{};
    std::array<ui::Panel*, 7> cfPages{};
    std::array<ui::Panel*, 7> compPages{};  // pages 7..13 of the CF tab control

    std::array<std::uint16_t, 100> TemperatureAxis{};

    // The program's own directory, no trailing separator, when run from its
    // build folder; the user's home once installed. File dialogs start here.
    std::string projectDir;
    // PanelSettings.cfg beside the program, or in $XDG_CONFIG_HOME/korvalix
    // (recent.ini beside it); core/program_files.h decides.
    std::string settingsPath;
    // Why the settings file found at start was not read (too large, no regular
    // file, unreadable); empty when it was read, was absent or has since been replaced.
    std::string settingsFileNotRead;
    // journal.jsonl beside the program, or in $XDG_DATA_HOME/korvalix.
    std::string journalPath;
    std::string dataFilePath;      // remembered data-file path (at most 259 bytes)
    std::string equationFilePath;  // remembered equation-file path (at most 259 bytes)
    // Remembered for this run only (the settings file's format stays as it is):
    // the last report and the last export, whose folders the dialogs start in.
    std::string reportPath;
    std::string exportPath;

    // 32 x 32767 in both forms, allocated once: the job's rows. Shared with the
    // graphs that show them (they keep views, not copies): delete those plots
    // before the table is read into again.
    std::shared_ptr<MeasurementTable> table;

    // The one compensation job and which page groups show it: every page, the
    // coefficient fields, the set-point values, the drift table and the
    // warnings are drawn from it (gui/panels/job_view.h), and Upload, Save
    // report and the exports take it. It changes only through the workbench.
    Workbench workbench{table.get()};
    const Job& job = workbench.job();
    using CompensatedRows = std::array<std::array<double, kTableRows>, kMaxChannels>;
    std::shared_ptr<CompensatedRows> compensated;  // allocated once and shared, like the table

    std::unique_ptr<SensorLink> link;
    // The link settings as stored: read from the settings file at start-up,
    // replaced only by the interface panel's Accept. What the panel shows
    // otherwise is tried, never stored.
    ConnectionSettings acceptedConnection;
    // The stored settings name a link the user set up (storage/accepted_link.h).
    bool sensorSetUp = false;
    // Serial devices coming and going refresh the COM port selector.
    std::unique_ptr<ComPortWatcher> portWatcher;

    // The upload in progress: closing the panel asks first.
    struct UploadProgress {
        bool running = false;
        int written = 0;  // tables the sensor accepted
        int total = 0;
    } upload;

    // A wait for the sensor in progress (gui/panels/sensor_wait.h): how deep
    // its scopes nest, whether each control it dims was dimmed before, and the
    // status text a "LINK BUSY" replaced.
    struct SensorWait {
        struct Control {
            bool onMain = true;
            QString name;
            bool dimmedBefore = false;
        };
        int depth = 0;
        std::vector<Control> controls;
        std::optional<QString> statusBeforeBusy;
    } sensorWait;

    // The recent data files and last folders as recent.ini holds them, read
    // at start-up and written on every change (gui/panels/main_menu.h).
    RecentPlaces recent;

    // Set when the main panel was closed, possibly while a callback still waits;
    // the event loop is then not (re)entered.
    bool quitRequested = false;
};

AppState& app();

// Replaces the state with a fresh one (tests start each case from here).
void ResetAppState();

// Frees the state; called before the application object goes, so that the
// link's sockets never outlive the event dispatcher.
void ReleaseAppState();

}  // namespace korvalix
