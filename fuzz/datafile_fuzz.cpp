// Arbitrary bytes as a data file, read with the layouts of several models:
// the reader must keep within the table and report consistently, and the fit
// and curves must cope with whatever it read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "analysis/curves.h"
#include "analysis/data_reader.h"
#include "analysis/fit.h"

namespace {

using namespace korvalix;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One table for the run, as in the program: never cleared between inputs.
    static const std::unique_ptr<MeasurementTable> table = std::make_unique<MeasurementTable>();
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Sensor-file layouts of every row format (400 with its real columns); a
    // monitoring header in the input switches each of them to 32 columns.
    for (const SensorModelCode code : {100, 400, 200, 540, 600, 0}) {
        ChannelLayout layout;
        ApplySensorModel(code, layout);
        const DataFileResult result = ReadDataText(text, code, layout, *table);

        require(table->RowCount <= kTableRows);
        switch (result.status) {
            case DataFileResult::Status::Loaded:
                require(result.message.empty());
                break;
            case DataFileResult::Status::NoDateLine:
                // The fixed text, or what the file is instead (empty, UTF-16, ...).
                require(endsWith(result.message, " \nCheck data file and try again!") && table->RowCount == 0);
                break;
            case DataFileResult::Status::NoDataRows:
                require(result.message == kNoDataRowsMessage && table->RowCount == 0);
                break;
            case DataFileResult::Status::BadToken:
                require(endsWith(result.message, " \nCheck data file and try again!") && table->RowCount == 0);
                break;
            case DataFileResult::Status::OpenFailed:
            case DataFileResult::Status::NotRegularFile:
                require(false);
        }
        require(layout.MonitorFile == 0 || layout.ColumnsPerRow == 32 || code == 0);

        FitCoefficients coefficients;
        FitChannels(*table, layout, {4, 3, 2, 1, 0, 4}, coefficients);
        for (const auto& channel : coefficients)
            for (const double c : channel)
                require(std::isfinite(c));

        TlCurves tl;
        CalcTlCurves(coefficients, tl);
        bool proposed = false;
        const std::uint16_t temperature = ProposedSetPointTemperature(*table, layout, proposed);
        SetPointValues setPoint;
        CalcSetPointValues(tl, temperature, setPoint);
        CfTables cf{};
        CalcCfTables(tl, setPoint, layout.ChannelCount, cf);
    }
    return 0;
}
