#pragma once
// Acceptance limits and the verdict of an upload. A plant keeps its limits
// per sensor model in limits.ini beside the settings file:
//
//   [MODEL 520]
//   DRIFT AFTER MAX = 0.5     percent of the set-point value, peak to peak
//   DRIFT BEFORE MAX = 12     optional: the sensor as found
//   RMS MAX = 8               optional: the fit's RMS residual, signal units
//   SUSPECT MAX = 0           optional: suspect CF entries per table
//
// An upload is judged on the figures its record already holds (the drift
// after compensation is that of the integer tables sent), channel by
// channel: PASS when every figure with a limit is within it, FAIL when one
// is not or cannot be told, NO LIMITS without limits for its model.

#include "core/sensor_models.h"
#include "core/status.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace korvalix {

struct JournalRecord;

struct ModelLimits {
    SensorModelCode model = 0;
    std::optional<double> driftAfterMax;
    std::optional<double> driftBeforeMax;
    std::optional<double> rmsMax;
    std::optional<int> suspectMax;
    bool any() const { return driftAfterMax || driftBeforeMax || rmsMax || suspectMax; }
};

struct AcceptanceLimits {
    std::string path;  // the file they came from; empty: none
    std::array<ModelLimits, kSensorModels.size()> models{};

    // The limits of `model`; nothing when the file names none for it.
    std::optional<ModelLimits> of(SensorModelCode model) const;
};

// limits.ini beside the settings file.
std::string LimitsPathBeside(const std::string& settingsPath);

// Reads the limits of every known model from `path`. A missing file is no
// limits (done, nothing set); a file that cannot be read, or a limit that is
// no number or is negative, fails with the section, the key and the value
// named: a plant's limits are never half taken.
Status ReadAcceptanceLimits(const std::string& path, AcceptanceLimits& limits);

enum class VerdictResult { Pass, Fail, NoLimits };

// "PASS", "FAIL", "NO LIMITS"
const char* VerdictResultName(VerdictResult result);

// One figure of one channel against its limit.
struct VerdictLine {
    int channel = 0;
    const char* figure = "";      // "drift_after", "drift_before", "rms", "suspect"
    std::optional<double> value;  // none: it cannot be told (no rows, no tables)
    double limit = 0.0;
    bool pass = false;
};

struct Verdict {
    VerdictResult result = VerdictResult::NoLimits;
    std::optional<ModelLimits> limits;
    std::vector<VerdictLine> lines;  // by channel, then figure in the order above
};

// The record's verdict against `limits` (its model's). A verification
// record (kind "verification") is judged on its drift after alone: the
// drift the run measured.
Verdict JudgeRecord(const JournalRecord& record, const AcceptanceLimits& limits);

// A figure for reading: three significant digits ("0.612", "12.3", "80"),
// "not known" when it is not finite; ReadablePercent adds " %".
std::string ReadableFigure(double value);
std::string ReadablePercent(double value);

// The figures that fail, one per line, at most `maxLines` (then "... and N
// more"): "CH1 drift after 0.612 % (limit 0.5 %)".
std::string VerdictFailureLines(const Verdict& verdict, int maxLines = 8);

}  // namespace korvalix
