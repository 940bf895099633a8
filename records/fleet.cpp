/*
 * Turns journal records, given as JSON objects, into fleet statistics per model and set-point
 * temperature, and into one unit's history. FleetCollector::add filters each record, drops
 * repeated ids and files successful uploads under their (model, temperature) group while open_
 * tracks uploads not yet finished. view() derives robust spreads, outliers, pass counts, control
 * charts and capability from whatever has been added so far. UnitHistory keeps the records of one
 * serial ordered by (time, id), bounded by kMaxUnitHistory.
 */
#include "records/fleet.h"

#include "records/journal_reader.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace korvalix {

namespace {

// NaN marks a figure that is missing; every test for it uses std::isnan.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// MAD x 1.4826 estimates the standard deviation of normally spread values.
constexpr double kMadToSigma = 1.4826;

// Sorts `v` in place; it must not be empty. {3,1,2,4} sorts to 1,2,3,4 and gives (2+3)/2 = 2.5.
double Median(std::vector<double>& v)
{
    const std::size_t n = v.size();
    std::sort(v.begin(), v.end());
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Number(const QJsonValue& v)
{
    // Only a finite JSON number counts; a string, null or missing key gives NaN.
    return v.isDouble() && std::isfinite(v.toDouble()) ? v.toDouble() : kNone;
}

// The model code of a record, or 0 when it names none.
int ModelCode(const QJsonObject& record)
{
    const QJsonValue code = record.value(QLatin1String("model")).toObject().value(QLatin1String("code"));
    // QJsonValue::toInt returns the default for a number that is not whole, so 520.5 also gives 0.
    return code.isDouble() ? code.toInt(0) : 0;
}

// The set-point temperature of a record, or -1 when it names none.
int SetPointTemperature(const QJsonObject& record)
{
    const QJsonValue t = record.value(QLatin1String("setpoint")).toObject().value(QLatin1String("temperature"));
    return t.isDouble() ? t.toInt(-1) : -1;
}

// An upload record: kind "upload", or no kind (written before there were others).
bool IsUploadRecord(const QJsonObject& record)
{
    const QJsonValue kind = record.value(QLatin1String("kind"));
    // A missing or null kind counts as upload; a kind that is not a string reads as empty text and
    // does not.
    return kind.isUndefined() || kind.isNull() || kind.toString() == QLatin1String("upload");
}

std::string Text(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString().toStdString();
}

}  // namespace

const char* FleetFigureName(FleetFigure figure)
{
    switch (figure) {
        case FleetFigure::DriftBefore:
            return "drift_before";
        case FleetFigure::DriftAfter:
            return "drift_after";
        case FleetFigure::SetPointValue:
            break;
    }
    return "setpoint_value";
}

const char* FleetFigureText(FleetFigure figure)
{
    switch (figure) {
        case FleetFigure::DriftBefore:
            return "drift before";
        case FleetFigure::DriftAfter:
            return "drift after";
        case FleetFigure::SetPointValue:
            break;
    }
    return "set-point value";
}

// Takes the values by copy since Median sorts them. {1,2,10}: median 2, deviations 1,0,8 sort to
// 0,1,8, so the MAD is 1.
RobustSpread RobustSpreadOf(std::vector<double> values)
{
    RobustSpread out;
    out.count = static_cast<int>(values.size());
    if (values.empty())
        return out;
    out.median = Median(values);
    for (double& v : values)
        v = std::abs(v - out.median);
    out.mad = Median(values);
    return out;
}

double RobustZ(double value, const RobustSpread& spread, double resolution)
{
    const double deviation = std::abs(value - spread.median);
    // A value on the median scores 0 even when MAD and resolution are both 0.
    if (deviation == 0.0)
        return 0.0;
    // The MAD is floored at the resolution so a tight group does not turn tiny deviations into
    // outliers. Median 2, MAD 1, value 10: 8 / 1.4826 ≈ 5.4.
    return deviation / (kMadToSigma * std::max(spread.mad, resolution));
}

bool FleetCollector::add(const std::string& id, const QJsonObject& record)
{
    // Filters run in this order: kind, since, model, bench; a duplicate id is only counted once a
    // record has passed them all.
    if (!IsUploadRecord(record) || !MatchesFilter(record, {filter_.since, {}}))
        return false;
    const int model = ModelCode(record);
    if (filter_.model != 0 && model != filter_.model)
        return false;
    if (!filter_.bench.empty() && Text(record, "bench") != filter_.bench)
        return false;
    if (!ids_.insert(id).second) {
        ++duplicates_;
        return false;
    }
    ++records_;

    // An upload given up to keep the bookkeeping bounded has long ended.
    open_.add(record, 0, [this](const OpenUpload& dropped) {
        ++models_[{dropped.model, dropped.setPointTemperature}].interrupted;
    });
    const std::pair<int, int> group{model, SetPointTemperature(record)};
    const std::string outcome = Text(record, "outcome");
    if (outcome == "STARTED")
        return true;
    if (outcome == "INTERRUPTED") {
        ++models_[group].interrupted;
        return true;
    }
    if (outcome != "SUCCESS")
        return true;

    Model& m = models_[group];
    Upload u;
    u.id = id;
    u.time = Text(record, "time");
    u.bench = Text(record, "bench");
    u.firmware = Text(record, "firmware");
    const QJsonArray drift = record.value(QLatin1String("drift")).toArray();
    const QJsonArray values =
        record.value(QLatin1String("setpoint")).toObject().value(QLatin1String("values")).toArray();
    // The longer of the two arrays sets the channel count, capped at kMaxChannels; QJsonArray::at
    // past the end of the shorter gives an undefined value, which Number turns into NaN.
    u.channels = static_cast<int>(std::min<qsizetype>(std::max(drift.size(), values.size()), kMaxChannels));
    for (int k = 0; k < u.channels; ++k) {
        const QJsonObject d = drift.at(k).toObject();
        u.figures[k] = {Number(d.value(QLatin1String("before_percent"))),
                        Number(d.value(QLatin1String("after_percent"))), Number(values.at(k))};
    }
    const QJsonObject verdict = record.value(QLatin1String("verdict")).toObject();
    u.verdict = verdict.value(QLatin1String("result")).toString().toStdString();
    u.driftAfterLimit =
        Number(verdict.value(QLatin1String("limits")).toObject().value(QLatin1String("drift_after_max")));
    // A sensor is its firmware string and the temperature run it was compensated from.
    std::string hash;
    // The data file's hash is preferred; the equation file's is used only when the first is empty,
    // and neither leaves the hash empty.
    for (const char* key : {"data_file", "equation_file"}) {
        hash = record.value(QLatin1String(key)).toObject().value(QLatin1String("sha256")).toString().toStdString();
        if (!hash.empty())
            break;
    }
    m.sensors.emplace(u.firmware, hash);
    m.uploads.push_back(std::move(u));
    return true;
}

bool UnitHistory::add(const std::string& id, const QJsonObject& record)
{
    if (Text(record, "unit_serial") != serial_ || !MatchesFilter(record, {filter_.since, {}}))
        return false;
    const int model = ModelCode(record);
    if ((filter_.model != 0 && model != filter_.model) ||
        (!filter_.bench.empty() && Text(record, "bench") != filter_.bench) || ids_.count(id))
        return false;
    UnitRecord r;
    r.id = id;
    r.time = Text(record, "time");
    r.kind = IsUploadRecord(record) ? std::string("upload") : Text(record, "kind");
    r.bench = Text(record, "bench");
    r.operatorName = Text(record, "operator");
    r.outcome = Text(record, "outcome");
    r.verdict =
        record.value(QLatin1String("verdict")).toObject().value(QLatin1String("result")).toString().toStdString();
    r.upload = Text(record, "upload");
    r.model = model;
    r.temperature = SetPointTemperature(record);
    r.worstDriftAfter = kNone;
    // The worst is the highest after_percent over the channels; NaN when no channel has a finite
    // one.
    for (const QJsonValue& d : record.value(QLatin1String("drift")).toArray()) {
        const double v = Number(d.toObject().value(QLatin1String("after_percent")));
        if (!std::isnan(v) && (std::isnan(r.worstDriftAfter) || v > r.worstDriftAfter))
            r.worstDriftAfter = v;
    }
    ids_.insert(id);
    byTime_.emplace(std::pair{r.time, id}, std::move(r));
    // Past kMaxUnitHistory the earliest (time, id) is dropped, which may be the record just added;
    // its id leaves ids_, so the same record could be accepted again later.
    if (byTime_.size() > kMaxUnitHistory) {
        ids_.erase(byTime_.begin()->second.id);
        byTime_.erase(byTime_.begin());
        ++leftOut_;
    }
    return true;
}

std::vector<UnitRecord> UnitHistory::records() const
{
    std::vector<UnitRecord> out;
    out.reserve(byTime_.size());
    for (const auto& [key, r] : byTime_)
        out.push_back(r);
    return out;
}

double FleetPassCount::rate() const
{
    // NO LIMITS and not judged are left out: 3 PASS and 1 FAIL give 0.75; no PASS or FAIL gives
    // NaN.
    return pass + fail > 0 ? double(pass) / (pass + fail) : kNone;
}

void FlagControlPoints(std::vector<FleetControlPoint>& points, double centre, double sigma)
{
    int run = 0, side = 0;
    for (FleetControlPoint& p : points) {
        // Rule 1: a point more than three sigma from the centre. With sigma NaN no comparison
        // holds and nothing is flagged.
        p.rule1 = std::abs(p.value - centre) > 3 * sigma;
        const int now = p.value > centre ? 1 : p.value < centre ? -1 : 0;
        // The run counts consecutive points on one side of the centre; a point on the centre
        // resets it to 0, and the eighth point in a row and each after it meet rule 4.
        run = now != 0 && now == side ? run + 1 : (now != 0 ? 1 : 0);
        side = now;
        p.rule4 = run >= 8;
    }
}

namespace {

// d2 for moving ranges of two: the average moving range / 1.128 estimates sigma.
constexpr double kMovingRangeD2 = 1.128;

void CountVerdict(std::vector<FleetPassCount>& counts, const std::string& key, const std::string& verdict)
{
    // counts stays sorted by key, a new key being inserted where lower_bound finds its place, so
    // the search stays valid; a verdict matching none of the three, empty included, counts as not
    // judged.
    auto at = std::lower_bound(counts.begin(), counts.end(), key,
                               [](const FleetPassCount& c, const std::string& k) { return c.key < k; });
    if (at == counts.end() || at->key != key)
        at = counts.insert(at, FleetPassCount{key});
    if (verdict == "PASS")
        ++at->pass;
    else if (verdict == "FAIL")
        ++at->fail;
    else if (verdict == "NO LIMITS")
        ++at->noLimits;
    else
        ++at->notJudged;
}

}  // namespace

FleetView FleetCollector::view() const
{
    FleetView view;
    view.records = records_;
    view.duplicates = duplicates_;
    // By group: interrupted, running.
    std::map<std::pair<int, int>, std::pair<int, int>> unfinished;
    open_.forEachOpen([&](const OpenUpload& upload) {
        auto& [interrupted, running] = unfinished[{upload.model, upload.setPointTemperature}];
        ++(upload.running() ? running : interrupted);
    });

    // Groups come from both maps, so a group seen only through unfinished uploads is still shown,
    // with an empty Model.
    std::set<std::pair<int, int>> groups;
    for (const auto& [group, m] : models_)
        groups.insert(group);
    for (const auto& [group, n] : unfinished)
        groups.insert(group);

    for (const auto& group : groups) {
        const int code = group.first;
        FleetModel out;
        out.code = code;
        out.temperature = group.second;
        const auto found = models_.find(group);
        const Model empty;
        const Model& m = found != models_.end() ? found->second : empty;
        out.uploads = static_cast<int>(m.uploads.size());
        const auto open = unfinished.find(group);
        // Interrupted adds the outcomes filed as INTERRUPTED or dropped to the open uploads no
        // longer running.
        out.interrupted = m.interrupted + (open != unfinished.end() ? open->second.first : 0);
        out.running = open != unfinished.end() ? open->second.second : 0;
        out.sensors = static_cast<int>(m.sensors.size());
        int channels = 0;
        for (const Upload& u : m.uploads)
            channels = std::max(channels, u.channels);
        for (int k = 0; k < channels; ++k) {
            FleetChannel c;
            c.channel = k;
            for (int f = 0; f < kFleetFigures; ++f) {
                for (const Upload& u : m.uploads)
                    if (k < u.channels && !std::isnan(u.figures[k][f]))
                        c.values[f].push_back(u.figures[k][f]);
                std::sort(c.values[f].begin(), c.values[f].end());
                c.spread[f] = RobustSpreadOf(c.values[f]);
            }
            out.channels.push_back(std::move(c));
        }
        for (const Upload& u : m.uploads)
            for (int k = 0; k < u.channels; ++k)
                for (int f = 0; f < kFleetFigures; ++f) {
                    const double v = u.figures[k][f];
                    if (std::isnan(v))
                        continue;
                    const RobustSpread& s = out.channels[k].spread[f];
                    const auto figure = static_cast<FleetFigure>(f);
                    const double z = RobustZ(v, s, FleetResolution(figure));
                    if (z > kFleetOutlierZ)
                        out.outliers.push_back(
                            {u.id, u.time, u.bench, u.firmware, code, group.second, k, figure, v, s.median, z});
                }
        // Outliers are ordered by time, then id, channel and figure, whatever the order records
        // were added in.
        std::sort(out.outliers.begin(), out.outliers.end(), [](const FleetOutlier& a, const FleetOutlier& b) {
            return std::tie(a.time, a.id, a.channel, a.figure) < std::tie(b.time, b.id, b.channel, b.figure);
        });

        // Over time: the uploads oldest first.
        std::vector<const Upload*> byTime;
        byTime.reserve(m.uploads.size());
        for (const Upload& u : m.uploads)
            byTime.push_back(&u);
        std::sort(byTime.begin(), byTime.end(),
                  [](const Upload* a, const Upload* b) { return std::tie(a->time, a->id) < std::tie(b->time, b->id); });
        out.driftAfterLimit = kNone;
        for (const Upload* u : byTime) {
            CountVerdict(out.passByBench, u->bench, u->verdict);
            CountVerdict(out.passByDay, u->time.substr(0, 10), u->verdict);
            if (!std::isnan(u->driftAfterLimit))
                out.driftAfterLimit = u->driftAfterLimit;
        }
        constexpr int kAfter = static_cast<int>(FleetFigure::DriftAfter);
        for (int k = 0; k < channels; ++k) {
            FleetControl chart;
            chart.channel = k;
            double sum = 0.0, ranges = 0.0;
            for (const Upload* u : byTime) {
                // An upload without this channel or without a drift after is skipped, and the
                // moving range is taken between consecutive kept points.
                const double v = k < u->channels ? u->figures[k][kAfter] : kNone;
                if (std::isnan(v))
                    continue;
                if (!chart.points.empty())
                    ranges += std::abs(v - chart.points.back().value);
                chart.points.push_back({u->id, u->time, u->bench, v});
                sum += v;
            }
            const std::size_t n = chart.points.size();
            // A channel with no drift after gets no chart and no capability, so control and
            // capability need not hold every channel; chart.channel says which it is.
            if (n == 0)
                continue;
            chart.centre = sum / double(n);
            // The moving range is taken as at least the resolution, as the MAD is.
            const double averageRange = n > 1 ? ranges / double(n - 1) : kNone;
            chart.sigma = std::max(averageRange, FleetResolution(FleetFigure::DriftAfter)) / kMovingRangeD2;
            if (n > 1)
                FlagControlPoints(chart.points, chart.centre, chart.sigma);
            else
                chart.sigma = kNone;
            if (!std::isnan(out.driftAfterLimit)) {
                FleetCapability c{k, int(n), out.driftAfterLimit, chart.centre, chart.sigma, kNone};
                if (n > 1)
                    c.cpk = (c.limit - c.mean) / (3 * c.sigma);
                out.capability.push_back(c);
            }
            out.control.push_back(std::move(chart));
        }
        view.models.push_back(std::move(out));
    }
    return view;
}

}  // namespace korvalix
