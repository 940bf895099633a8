/*
 * Holds the model table and turns a model code into a channel layout. ApplySensorModel resets the
 * layout and fills it from a per-code file geometry and first parameter number.
 * ApplyMonitoringVariant then changes the column count and the temperature column for files from
 * the monitoring program. Codes that share a geometry share a case. Firmware strings and selector
 * labels are looked up in the same table.
 */
#include "core/sensor_models.h"

namespace korvalix {

// The order matters for the firmware search. "LUMAVEX3 VOR V" also contains the marker "LUMAVEX3
// V", and 300 wins only because it comes after 200.
const std::array<SensorModel, 11> kSensorModels{{
    {100, "LUMAVEX1 V", "100  LUMAVEX1"},
    {200, "LUMAVEX3 V", "200  LUMAVEX3"},
    {300, "LUMAVEX3 VOR V", "300  LUMAVEX3 VOR"},
    {400, "LUMAVEX3 KEP VOR V", "400  LUMAVEX3 KEP VOR"},
    {500, "LUMAVEX3 TZ V", "500  LUMAVEX3 TZ"},
    {520, "LUMAVEX3 TZU V", "520  LUMAVEX3 TZU"},
    {540, "LUMAVEX3 TZO V", "540  LUMAVEX3 TZO"},
    {600, "LUMAVEX2 V", "600  LUMAVEX2"},
    {700, "LUMAVEX3 RBX V", "700  LUMAVEX3 RBX"},
    {800, "NAVIR V", "800  NAVIR"},
    {900, "OKA V", "900  OKA"},
}};

namespace {

struct SensorFileLayout {
    // The brace initialisers below follow this field order: channels, columns, tempColumn,
    // mixedRow, param, progressStep.
    std::uint16_t channels, columns, tempColumn, mixedRow, param;
    double progressStep;
};

bool lookUp(SensorModelCode code, SensorFileLayout& out)
{
    switch (code) {
        case 100:
            out = {1, 2, 1, 0, 5120, 900.0};
            return true;
        case 200:
        case 300:
        case 500:
        case 520:
        case 700:
            out = {3, 11, 10, 0, 5632, 300.0};
            return true;
        case 400:
            out = {3, 9, 8, 1, 5632, 300.0};
            return true;
        case 540:
            out = {3, 8, 7, 0, 5632, 300.0};
            return true;
        case 600:
        case 800:
        case 900:
            out = {2, 4, 2, 0, 5120, 450.0};
            return true;
        default:
            return false;
    }
}

}  // namespace

void ApplySensorModel(SensorModelCode code, ChannelLayout& layout)
{
    layout.ChannelCount = 0;
    layout.ParamListCount = 0;
    layout.MonitorFile = 0;
    layout.MixedRow = 0;
    // ChannelColumn is reset to 0..5, undoing the columns ApplyMonitoringVariant sets for model
    // 400.
    layout.ChannelColumn = {0, 1, 2, 3, 4, 5};

    SensorFileLayout m{};
    // A code outside the table returns here. ColumnsPerRow, TempColumn, CfSendCount, TableParamNo
    // and ProgressStep keep their old values.
    if (!lookUp(code, m))
        return;
    layout.ChannelCount = m.channels;
    layout.ColumnsPerRow = m.columns;
    layout.TempColumn = m.tempColumn;
    layout.MixedRow = m.mixedRow;
    layout.CfSendCount = 80;
    layout.ParamListCount = 1;
    layout.ParamList[0] = m.param;
    // Each channel's table sits 80 parameter numbers above the previous one.
    for (std::uint16_t k = 0; k < m.channels; ++k)
        layout.TableParamNo[k] = static_cast<std::uint16_t>(m.param + 80 * k);
    layout.ProgressStep = m.progressStep;
}

void ApplyMonitoringVariant(SensorModelCode code, ChannelLayout& layout)
{
    // These two fields are set before the switch, so an unknown code still gets them while the
    // rest of the layout is kept.
    layout.MonitorFile = 1;
    layout.MixedRow = 0;
    std::uint16_t temp = 0;
    switch (code) {
        case 100:
            temp = 4;
            break;
        case 200:
        case 300:
        case 500:
        case 520:
        case 700:
            temp = 10;
            break;
        case 400:
            temp = 22;
            layout.ChannelColumn[0] = 17;
            layout.ChannelColumn[1] = 18;
            layout.ChannelColumn[2] = 19;
            break;
        case 540:
            temp = 7;
            break;
        case 600:
        case 800:
        case 900:
            temp = 2;
            break;
        default:
            return;
    }
    // Every known model's monitoring file has 32 columns per row. Only the temperature column
    // differs, and for model 400 the channel columns as well.
    layout.ColumnsPerRow = 32;
    layout.TempColumn = temp;
}

SensorModelCode SensorModelFromFirmware(std::string_view firmware)
{
    SensorModelCode code = 0;
    for (const auto& model : kSensorModels)
        if (firmware.find(model.marker) != std::string_view::npos)
            code = model.code;
    return code;
}

std::string_view SensorModelName(SensorModelCode code)
{
    for (const SensorModel& model : kSensorModels)
        if (model.code == code) {
            std::string_view label = model.label;
            // The leading code and spaces are stripped, so "300  LUMAVEX3 VOR" becomes "LUMAVEX3
            // VOR"; a label made only of digits and spaces gives an empty name.
            const std::size_t name = label.find_first_not_of("0123456789 ");
            label.remove_prefix(name == std::string_view::npos ? label.size() : name);
            return label;
        }
    return {};
}

}  // namespace korvalix
