#pragma once
// The process-wide working state. One object owns all of it for the whole
// run; every callback reaches it through app(). Arrays are allocated once.

#include "analysis/curves.h"
#include "analysis/fit.h"
#include "analysis/measurement_table.h"
#include "analysis/residual_drift.h"
#include "core/sensor_models.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class Panel;
}

namespace korvalix {

class SensorLink;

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

    // The program's own directory, no trailing separator; the user's home when
    // that directory cannot be written (an installed copy). File dialogs start here.
    std::string projectDir;
    // PanelSettings.cfg beside the program, or in $XDG_CONFIG_HOME/korvalix.
    std::string settingsPath;
    std::string dataFilePath;      // remembered data-file path (at most 259 bytes)
    std::string equationFilePath;  // remembered equation-file path (at most 259 bytes)
    // Remembered for this run only (the settings file's format stays as it is):
    // the last report and the last export, whose folders the dialogs start in.
    std::string reportPath;
    std::string exportPath;

    SensorModelCode modelCode = 0;
    ChannelLayout layout;

    // 32 x 32767 in both forms, allocated once. Shared with the graphs that
    // show its rows (they keep views, not copies): delete those plots before
    // the table is read into again.
    std::shared_ptr<MeasurementTable> table;
    FitCoefficients fit{};
    TlCurves tl{};
    CfTables cf{};

    // What the tables of the TL curves and the set-point temperature shown
    // would do to the loaded rows: the drift table and the compensated pages.
    Compensation checked;
    ResidualDrift drift;
    using CompensatedRows = std::array<std::array<double, kTableRows>, kMaxChannels>;
    std::shared_ptr<CompensatedRows> compensated;  // allocated once and shared, like the table

    std::unique_ptr<SensorLink> link;

    // Where the coefficient fields were last filled from, for the journal and
    // the report: a data file's fit, an equation file, or the panel itself
    // (reset, or nothing loaded yet). The path is the file's at that moment.
    enum class CoefficientSource { Panel, DataFile, EquationFile };
    CoefficientSource coefficientSource = CoefficientSource::Panel;
    std::string coefficientFile;

    // The last upload of this run as the journal recorded it (empty: none yet).
    struct LastUpload {
        std::string time;     // UTC, ISO 8601
        std::string outcome;  // "SUCCESS", "FAILURE", "NOTHING_SENT"
        std::string reason;
    } lastUpload;

    // The upload in progress: closing the panel asks first.
    struct UploadProgress {
        bool running = false;
        int written = 0;  // tables the sensor accepted
        int total = 0;
    } upload;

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
