/*
 * Reads per-model acceptance limits from an ini file and judges a journal record against them.
 * ReadAcceptanceLimits fills one entry per kSensorModels model, JudgeRecord looks up the record's
 * model through AcceptanceLimits::of and makes one VerdictLine per limited figure and channel, and
 * VerdictFailureLines turns the failing lines into text. Limits left at their defaults judge every
 * record NO LIMITS.
 */
#include "records/acceptance.h"

#include "records/journal.h"
#include "storage/file_read.h"
#include "storage/ini.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

namespace korvalix {

namespace {

constexpr const char* kDriftAfter = "DRIFT AFTER MAX";
constexpr const char* kDriftBefore = "DRIFT BEFORE MAX";
constexpr const char* kRms = "RMS MAX";
constexpr const char* kSuspect = "SUSPECT MAX";

// The failure quotes the value as the file holds it, so the operator sees the exact text that was
// refused.
Status Malformed(const std::string& path, const std::string& section, const char* key, const std::string& value)
{
    return Status::Failed(Failure::BadData, "\"" + path + "\": [" + section + "] " + key + " = \"" + value +
                                                "\" is no limit (a number of 0 or more)");
}

// kFound with `out` set, kMissing, or a failure for a value that is no limit.
Status ReadLimit(const ini::IniFile& file, const std::string& path, const std::string& section, const char* key,
                 std::optional<double>& out)
{
    // The raw text is read first only to tell an absent key, which is no failure and leaves `out`
    // untouched, from a present one, and to quote it if it proves no limit.
    std::string text;
    if (file.getString(section, key, text, 64) != ini::kFound)
        return Status::Done();
    double value = 0.0;
    // Text that is no number, NaN, an infinity or a negative value fails: "-1" gives Malformed
    // quoting "-1".
    if (file.getDouble(section, key, value) != ini::kFound || !std::isfinite(value) || value < 0.0)
        return Malformed(path, section, key, text);
    out = value;
    return Status::Done();
}

}  // namespace

// Code 0 never has limits, and a model whose section sets no key counts as having none, so both
// judge as NO LIMITS.
std::optional<ModelLimits> AcceptanceLimits::of(SensorModelCode model) const
{
    for (const ModelLimits& limits : models)
        if (limits.model == model && model != 0 && limits.any())
            return limits;
    return std::nullopt;
}

std::string LimitsPathBeside(const std::string& settingsPath)
{
    // Everything up to and including the last slash is kept: "/etc/k/settings.ini" gives
    // "/etc/k/limits.ini"; a path with no slash gives the bare "limits.ini".
    const std::size_t slash = settingsPath.rfind('/');
    return (slash == std::string::npos ? std::string() : settingsPath.substr(0, slash + 1)) + "limits.ini";
}

Status ReadAcceptanceLimits(const std::string& path, AcceptanceLimits& limits)
{
    limits = {};
    struct stat info {};
    // Only a file that does not exist means no limits; any other stat failure falls through to the
    // read, which reports it.
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT)
        return Status::Done();
    ini::IniFile file;
    const int read = file.readFromFile(path);
    if (read != 0)
        return Status::Failed(Failure::NoInput, "\"" + path + "\" cannot be read" +
                                                    (read == kReadTooLarge     ? std::string(": it is too large")
                                                     : read == kReadNotRegular ? std::string(": it is no regular file")
                                                                               : std::string()));
    // Limits are gathered in a local copy and moved into the cleared `limits` only after every
    // section passed, so a bad key in the last model discards the earlier ones too.
    AcceptanceLimits taken;
    taken.path = path;
    for (std::size_t i = 0; i < kSensorModels.size(); ++i) {
        ModelLimits& model = taken.models[i];
        model.model = kSensorModels[i].code;
        const std::string section = "MODEL " + std::to_string(model.model);
        std::optional<double> suspect;
        for (const auto& [key, out] :
             {std::pair{kDriftAfter, &model.driftAfterMax}, std::pair{kDriftBefore, &model.driftBeforeMax},
              std::pair{kRms, &model.rmsMax}, std::pair{kSuspect, &suspect}})
            if (Status status = ReadLimit(file, path, section, key, *out); !status)
                return status;
        if (suspect) {
            // A suspect limit must be whole and at most a million before the cast: 2.5 is refused
            // and quoted as std::to_string renders it, "2.500000".
            if (*suspect != std::floor(*suspect) || *suspect > 1e6)
                return Malformed(path, section, kSuspect, std::to_string(*suspect));
            model.suspectMax = static_cast<int>(*suspect);
        }
    }
    limits = std::move(taken);
    return Status::Done();
}

// NoLimits, and any value outside the enum, reach the return after the switch.
const char* VerdictResultName(VerdictResult result)
{
    switch (result) {
        case VerdictResult::Pass:
            return "PASS";
        case VerdictResult::Fail:
            return "FAIL";
        case VerdictResult::NoLimits:
            break;
    }
    return "NO LIMITS";
}

Verdict JudgeRecord(const JournalRecord& record, const AcceptanceLimits& limits)
{
    Verdict verdict;
    verdict.limits = limits.of(record.model);
    if (!verdict.limits)
        return verdict;
    const ModelLimits& l = *verdict.limits;
    // A figure counts only when it is known and finite; otherwise it is empty and its line fails.
    const auto figure = [](bool known, double value) {
        return known && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    };
    bool pass = true;
    // Clamped so at most kMaxChannels are judged and a negative count judges none; with no channel
    // no line is made and the result is PASS.
    const int channels = std::clamp(record.channels, 0, kMaxChannels);
    for (int k = 0; k < channels; ++k) {
        // Drift figures exist only when the record has drift and its tables were computed.
        const bool drift = record.drift.has_value() && record.tablesComputed;
        const auto judge = [&](const char* name, const std::optional<double>& limit, std::optional<double> value) {
            if (!limit)
                return;
            // A figure equal to its limit passes (0.5 against 0.5); an empty figure fails; a
            // figure without a limit makes no line.
            VerdictLine line{k, name, value, *limit, value.has_value() && *value <= *limit};
            pass = pass && line.pass;
            verdict.lines.push_back(line);
        };
        judge("drift_after", l.driftAfterMax, figure(drift, drift ? (*record.drift)[k].after : 0.0));
        // A verification run is judged on what it measured: the drift as left.
        if (record.kind == "verification")
            continue;
        judge("drift_before", l.driftBeforeMax, figure(drift, drift ? (*record.drift)[k].before : 0.0));
        judge("rms", l.rmsMax, figure(drift, drift ? (*record.drift)[k].rmsResidual : 0.0));
        judge("suspect", l.suspectMax ? std::optional<double>(*l.suspectMax) : std::nullopt,
              record.suspectEntries && record.tablesComputed ? std::optional<double>((*record.suspectEntries)[k])
                                                             : std::nullopt);
    }
    verdict.result = pass ? VerdictResult::Pass : VerdictResult::Fail;
    return verdict;
}

std::string ReadableFigure(double value)
{
    if (!std::isfinite(value))
        return "not known";
    char text[32];
    // With %.3g, 0.6124 gives "0.612", 12.34 gives "12.3" and 12345 gives "1.23e+04".
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

std::string ReadablePercent(double value)
{
    return std::isfinite(value) ? ReadableFigure(value) + " %" : ReadableFigure(value);
}

std::string VerdictFailureLines(const Verdict& verdict, int maxLines)
{
    std::string text;
    int failing = 0;
    for (const VerdictLine& line : verdict.lines) {
        if (line.pass)
            continue;
        // Every failure is counted, but only the first maxLines are written: ten failures with
        // maxLines 8 give eight lines and "... and 2 more".
        if (++failing > maxLines)
            continue;
        const std::string figure = line.figure;
        const bool percent = figure.rfind("drift", 0) == 0;
        const std::string unit = percent ? " %" : "";
        std::string name = figure == "drift_after"    ? "drift after"
                           : figure == "drift_before" ? "drift before"
                           : figure == "rms"          ? "RMS residual"
                                                      : "suspect entries";
        if (!text.empty())
            text += '\n';
        text += "CH" + std::to_string(line.channel) + " " + name + " " +
                (line.value ? ReadableFigure(*line.value) + unit : std::string("not known")) + " (limit " +
                ReadableFigure(line.limit) + unit + ")";
    }
    if (failing > maxLines)
        text += "\n... and " + std::to_string(failing - maxLines) + " more";
    return text;
}

}  // namespace korvalix
