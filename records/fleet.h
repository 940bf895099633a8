#pragma once
// The fleet view: the successful uploads of many benches side by side, per
// group of sensor model and set-point temperature (uploads compensated at
// different set points are never compared) and per channel the median and
// the spread (MAD) of the drift before and after compensation and of the
// set-point value, and the uploads that lie far off the others (robust z
// above 3.5). Only upload records count (a verification run is no upload).
// Records come from journal files or from the plant database; each is taken
// once by its id.

#include "core/sensor_models.h"
#include "records/open_uploads.h"

#include <QJsonObject>

#include <array>
#include <map>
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

// The smallest step a figure is recorded in that still means something: 0.01
// percentage points for the drift, 1 count for the set-point value.
inline double FleetResolution(FleetFigure figure)
{
    return figure == FleetFigure::SetPointValue ? 1.0 : 0.01;
}

// |value - median| / (1.4826 x MAD), 0 at the median. The MAD is taken as at
// least `resolution`, so that in a group of equal values one that differs
// gets a finite z that grows with its distance.
double RobustZ(double value, const RobustSpread& spread, double resolution);

struct FleetFilter {
    std::string since;  // as the journal's --since
    int model = 0;      // 0: any
    std::string bench;
};

struct FleetOutlier {
    std::string id, time, bench, firmware;
    int model = 0;
    int temperature = -1;  // the group's set-point temperature
    int channel = 0;
    FleetFigure figure = FleetFigure::DriftBefore;
    double value = 0.0, median = 0.0, z = 0.0;
};

struct FleetChannel {
    int channel = 0;
    std::array<RobustSpread, kFleetFigures> spread{};
    std::array<std::vector<double>, kFleetFigures> values;  // every upload's value, ascending
};

// Verdicts of the uploads of one bench or one day. The pass rate is PASS of
// PASS and FAIL; NO LIMITS and records without a verdict are counted apart.
struct FleetPassCount {
    std::string key;  // the bench, or the day (UTC, 2026-03-09)
    int pass = 0, fail = 0, noLimits = 0, notJudged = 0;
    double rate() const;  // NaN without PASS or FAIL
};

// Cpk of one channel's drift after against DRIFT AFTER MAX, one-sided:
// (limit - mean) / (3 sigma), sigma from the average moving range / 1.128
// (as the control chart). NaN where it cannot be told (fewer than 2 uploads).
struct FleetCapability {
    int channel = 0;
    int count = 0;
    double limit = 0.0, mean = 0.0, sigma = 0.0, cpk = 0.0;
};

// One upload on the individuals chart of drift after, oldest first.
struct FleetControlPoint {
    std::string id, time, bench;
    double value = 0.0;
    bool rule1 = false;  // beyond 3 sigma from the centre
    bool rule4 = false;  // the eighth or later in a row on one side of the centre
};

struct FleetControl {
    int channel = 0;
    double centre = 0.0, sigma = 0.0;  // the mean; the average moving range / 1.128
    std::vector<FleetControlPoint> points;
};

// The rule-1 and rule-4 flags of values in time order around `centre` and `sigma`.
void FlagControlPoints(std::vector<FleetControlPoint>& points, double centre, double sigma);

// One group: a sensor model at one set-point temperature.
struct FleetModel {
    int code = 0;
    int temperature = -1;  // set-point temperature in degrees; -1: the records name none
    int uploads = 0;       // successful uploads
    int interrupted = 0;   // INTERRUPTED outcomes and STARTED records without an outcome
    int running = 0;       // STARTED records without an outcome whose upload still runs
    int sensors = 0;       // distinct firmware string and data-file hash among the uploads
    std::vector<FleetChannel> channels;
    std::vector<FleetOutlier> outliers;                  // by time, id, channel, figure
    std::vector<FleetPassCount> passByBench, passByDay;  // by bench, by day
    // The latest DRIFT AFTER MAX the uploads' verdicts carry; NaN: none does.
    double driftAfterLimit = 0.0;
    std::vector<FleetCapability> capability;  // per channel; empty without a limit
    std::vector<FleetControl> control;        // per channel
};

struct FleetView {
    int records = 0;                 // records taken (after the filter, each id once)
    int duplicates = 0;              // records left out because their id was taken already
    std::vector<FleetModel> models;  // by model code, then set-point temperature
};

// One record of a unit's history: an upload attempt or a verification run.
struct UnitRecord {
    std::string id, time, kind, bench, operatorName, outcome, verdict;
    std::string upload;  // a verification's upload id; empty: none
    int model = 0;
    int temperature = -1;          // set-point temperature; -1: none
    double worstDriftAfter = 0.0;  // the largest drift after of its channels (measured, for a verification); NaN: none
};

inline constexpr std::size_t kMaxUnitHistory = 10000;

// Every record of one unit serial, uploads and verifications, oldest first.
// Memory stays bounded: beyond kMaxUnitHistory records the oldest are left
// out (and counted).
class UnitHistory {
public:
    UnitHistory(std::string serial, FleetFilter filter) : serial_(std::move(serial)), filter_(std::move(filter)) {}

    // False when the record names another unit, the filter leaves it out, or
    // a record of the same id was taken already.
    bool add(const std::string& id, const QJsonObject& record);

    std::vector<UnitRecord> records() const;  // by time, then id
    std::size_t leftOut() const { return leftOut_; }

private:
    std::string serial_;
    FleetFilter filter_;
    std::map<std::pair<std::string, std::string>, UnitRecord> byTime_;
    std::unordered_set<std::string> ids_;
    std::size_t leftOut_ = 0;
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
        std::string verdict;           // "PASS", "FAIL", "NO LIMITS"; empty: none
        double driftAfterLimit = 0.0;  // NaN: the verdict carries none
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
    OpenUploads open_;                             // STARTED records no outcome has named yet
    std::map<std::pair<int, int>, Model> models_;  // by model code and set-point temperature
    int records_ = 0, duplicates_ = 0;
};

}  // namespace korvalix
