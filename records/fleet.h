#pragma once
// The fleet view: the successful uploads of many benches side by side, per
// sensor model and channel the median and the spread (MAD) of the drift
// before and after compensation and of the set-point value, and the uploads
// that lie far off the others (robust z above 3.5). Records come from
// journal files or from the plant database; each is taken once by its id.

#include "core/sensor_models.h"
#include "records/open_uploads.h"

#include <QJsonObject>

#include <array>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korvalix {

enum class FleetFigure { DriftBefore, DriftAfter, SetPointValue };
inline constexpr int kFleetFigures = 3;
inline constexpr double kFleetOutlierZ = 3.5;

const char* FleetFigureName(FleetFigure figure);  // "drift_before", "drift_after", "setpoint_value"
const char* FleetFigureText(FleetFigure figure);  // "drift before", "drift after", "set-point value"

struct RobustSpread {
    int count = 0;
    double median = 0.0;
    double mad = 0.0;  // median of the absolute deviations from the median
};

RobustSpread RobustSpreadOf(std::vector<double> values);

// |value - median| / (1.4826 x MAD): 0 at the median, infinite for any other
// value when the MAD is 0.
double RobustZ(double value, const RobustSpread& spread);

struct FleetFilter {
    std::string since;  // as the journal's --since
    int model = 0;      // 0: any
    std::string bench;
};

struct FleetOutlier {
    std::string id, time, bench, firmware;
    int model = 0;
    int channel = 0;
    FleetFigure figure = FleetFigure::DriftBefore;
    double value = 0.0, median = 0.0, z = 0.0;
};

struct FleetChannel {
    int channel = 0;
    std::array<RobustSpread, kFleetFigures> spread{};
    std::array<std::vector<double>, kFleetFigures> values;  // every upload's value, ascending
};

struct FleetModel {
    int code = 0;
    int uploads = 0;      // successful uploads
    int interrupted = 0;  // INTERRUPTED outcomes and STARTED records without an outcome
    int running = 0;      // STARTED records without an outcome whose upload still runs
    int sensors = 0;      // distinct firmware string and data-file hash among the uploads
    std::vector<FleetChannel> channels;
    std::vector<FleetOutlier> outliers;  // by time, id, channel, figure
};

struct FleetView {
    int records = 0;                 // records taken (after the filter, each id once)
    int duplicates = 0;              // records left out because their id was taken already
    std::vector<FleetModel> models;  // by model code
};

class FleetCollector {
public:
    explicit FleetCollector(FleetFilter filter) : filter_(std::move(filter)) {}

    // One record under the id it is stored by. False when the filter leaves
    // it out or a record of the same id was taken already.
    bool add(const std::string& id, const QJsonObject& record);

    FleetView view() const;

private:
    struct Upload {
        std::string id, time, bench, firmware;
        int channels = 0;
        // Per channel and figure; NaN where the record has none.
        std::array<std::array<double, kFleetFigures>, kMaxChannels> figures{};
    };
    struct Model {
        std::vector<Upload> uploads;
        std::set<std::pair<std::string, std::string>> sensors;
        int interrupted = 0;
    };

    FleetFilter filter_;
    std::unordered_set<std::string> ids_;
    OpenUploads open_;  // STARTED records no outcome has named yet
    std::unordered_map<int, Model> models_;
    int records_ = 0, duplicates_ = 0;
};

}  // namespace korvalix
