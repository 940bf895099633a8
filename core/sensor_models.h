#pragma once
// Sensor models and the channel layout they imply. Widget-free: the reader,
// the fit and the upload all take their layout from here.

#include <array>
#include <cstdint>
#include <string_view>

namespace korvalix {

using SensorModelCode = std::int16_t;

inline constexpr int kMaxChannels = 6;
inline constexpr int kMaxParams = 4;

struct ChannelLayout {
    std::uint16_t ChannelCount = 0;
    std::uint16_t ColumnsPerRow = 0;
    std::uint16_t TempColumn = 0;
    std::array<std::uint16_t, kMaxChannels> ChannelColumn{};
    std::uint16_t MonitorFile = 0;
    std::uint16_t MixedRow = 0;
    std::uint16_t CfSendCount = 0;
    std::uint16_t ParamListCount = 0;
    std::array<std::uint16_t, kMaxParams> ParamList{};
    std::array<std::uint16_t, kMaxChannels> TableParamNo{};
    double ProgressStep = 0.0;

    friend bool operator==(const ChannelLayout&, const ChannelLayout&) = default;
};

struct SensorModel {
    SensorModelCode code;
    std::string_view marker;  // text by which the firmware string names the model
    std::string_view label;   // what the sensor model selector shows
};

// The eleven models in table order; the marker search relies on this order.
extern const std::array<SensorModel, 11> kSensorModels;

// Rebuilds `layout` for a data file written from the sensor's own data.
// A code outside the table leaves ChannelCount 0 and the other fields as they were.
void ApplySensorModel(SensorModelCode code, ChannelLayout& layout);

// Changes `layout` for a file written by the monitoring program; runs after
// ApplySensorModel. Idempotent.
void ApplyMonitoringVariant(SensorModelCode code, ChannelLayout& layout);

// Model named by a firmware string: case-sensitive substring search in table
// order, the last marker found wins; 0 when none is found.
SensorModelCode SensorModelFromFirmware(std::string_view firmware);

// The model's name as the selector shows it, without the code ("LUMAVEX3");
// empty for a code outside the table.
std::string_view SensorModelName(SensorModelCode code);

}  // namespace korvalix
