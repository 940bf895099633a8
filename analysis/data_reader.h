#pragma once
// Reader of monitoring data files: a free header ending at the "DATE" caption
// line, then rows of white-space separated tokens whose layout comes from the
// ChannelLayout.

#include <string>
#include <string_view>

#include "analysis/measurement_table.h"
#include "app/core/sensor_models.h"

namespace korvalix {

struct DataFileResult {
    enum class Status { Loaded, OpenFailed, NoDateLine, BadToken } status;
    // Popup text for NoDateLine and BadToken; empty otherwise.
    std::string message;
};

inline constexpr std::string_view kNoDateLineMessage = "Can not find string DATE. \nCheck data file and try again!";

// Reads a data file into `table`. Sets RowCount 0 first. The caller has already
// applied the selected model's sensor-file layout to `layout`; the reader applies
// ApplyMonitoringVariant(code, layout) for each header line naming the monitoring
// program. Only BadToken and NoDateLine carry a message; on any status other than
// Loaded, RowCount is 0.
DataFileResult ReadDataFile(const std::string& path, SensorModelCode code, ChannelLayout& layout,
                            MeasurementTable& table);

// The same on text already in memory; ReadDataFile reads the file and calls this.
DataFileResult ReadDataText(std::string_view text, SensorModelCode code, ChannelLayout& layout,
                            MeasurementTable& table);

}  // namespace korvalix
