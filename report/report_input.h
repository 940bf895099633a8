#pragma once
// Everything a compensation report shows, gathered by the caller (the GUI
// from its panels, the command-line tool from its job).

#include "analysis/compensation.h"
#include "analysis/curves.h"
#include "analysis/measurement_table.h"
#include "core/sensor_models.h"
#include "records/journal.h"

#include <array>
#include <optional>
#include <string>

namespace korvalix {

struct ReportUpload {
    std::string time;     // UTC, ISO 8601
    std::string outcome;  // "SUCCESS", "FAILURE", "NOTHING_SENT"
    std::string reason;
};

struct ReportInput {
    std::string program;    // "korvalix 5.9.0"
    std::string createdAt;  // UTC, ISO 8601; filled when empty
    std::string firmware;   // empty: no sensor identified
    SensorModelCode model = 0;
    std::string source;  // "data_file", "equation_file" or "panel"
    RecordedFile sourceFile;
    int channels = 0;
    std::optional<FitDegrees> degrees;

    // The measured rows (a data file's), or nullptr: drawn per whole degree.
    const MeasurementTable* table = nullptr;
    ChannelLayout layout;
    bool measuredRange = false;
    int temperatureMin = 0, temperatureMax = 0;

    FitCoefficients coefficients{};
    TlCurves tl{};
    std::uint16_t setPointTemperature = 0;
    SetPointValues setPointValues{};
    CfTables cf{};
    int cfEntries = 80;  // entries the sensor receives

    std::optional<std::array<ChannelDrift, kMaxChannels>> drift;
    std::optional<std::array<int, kMaxChannels>> suspectEntries;
    std::optional<ReportUpload> lastUpload;
};

}  // namespace korvalix
