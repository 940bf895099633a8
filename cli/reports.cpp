/*
 * Turns a computed Job into the command-line tool's plain-text reports (advice, fit, CF tables)
 * and into pieces of its JSON documents. Each text builder starts with the shared summary and ends
 * with the job's warnings. Each JSON writer adds keys to an object that BeginDocument opened; the
 * caller closes it with endObject before taking the text. Values that only a data-file job has
 * (rows, column numbers, degrees, residuals, drift before and after) are written only when
 * job.fromData() is true.
 */
#include "cli/reports.h"

#include "cli/number_text.h"
#include "records/table_export.h"

#include <cmath>

namespace korvalix::cli {

namespace {

void AppendSummary(std::string& out, const Job& job)
{
    out += "file: " + job.sourceFile().path + "\n";
    out += "model: " + std::to_string(job.model) + " " + ModelName(job.model) + "\n";
    if (job.fromData()) {
        out += "rows: " + std::to_string(job.rows) + "\n";
        out += "temperature: " + std::to_string(job.range.lowest) + " to " + std::to_string(job.range.highest) +
               " (column " + std::to_string(job.layout.TempColumn) + ")\n";
        // The out-of-table line appears only when at least one row fell outside; the weighting
        // line appears only for even weighting.
        if (job.range.rowsOutsideTable > 0)
            out += "rows outside the CF table (0..79): " + std::to_string(job.range.rowsOutsideTable) + "\n";
        if (job.weighting == FitWeighting::Even)
            out += "weighting: even (each temperature weighs the same, whatever its rows)\n";
    }
    out += "channels: " + std::to_string(job.channels());
    if (job.fromData()) {
        out += " (columns";
        for (int k = 0; k < job.channels(); ++k)
            out += (k ? ", " : " ") + std::to_string(job.layout.ChannelColumn[k]);
        out += ")";
    }
    out += "\n";
}

// Gives the names used in the JSON suspect entries; None, and any value not listed, reads as
// "none".
const char* CauseName(SuspectCause cause)
{
    switch (cause) {
        case SuspectCause::NotFinite:
            return "not_finite";
        case SuspectCause::Negative:
            return "negative";
        case SuspectCause::Wrapped:
            return "wrapped";
        case SuspectCause::TlNotAboveZero:
            return "tl_not_above_zero";
        case SuspectCause::ZeroFactor:
            return "zero_factor";
        case SuspectCause::None:
            break;
    }
    return "none";
}

// Equation jobs have no measured drift, so only the suspect count is printed for them.
void AppendDrift(std::string& out, const Job& job, int k)
{
    const ChannelDrift& d = job.drift.channels[k];
    if (job.fromData()) {
        out += "  drift before = ";
        AppendNumber(out, d.before);
        out += " %, after = ";
        AppendNumber(out, d.after);
        out += " % of the set-point value\n";
    }
    out += "  suspect CF entries: " + std::to_string(job.drift.suspect.count[k]) + "\n";
}

void AppendWarnings(std::string& out, const Job& job)
{
    for (const std::string& warning : job.warnings)
        out += "warning: " + warning + "\n";
}

// All five coefficients a0 to a4 are printed whatever the channel's fitted degree.
void AppendCoefficients(std::string& out, const Job& job, int k)
{
    for (int j = 0; j < 5; ++j) {
        out += "  a" + std::to_string(j) + " = ";
        AppendNumber(out, job.coefficients[k][j]);
        out += "\n";
    }
}

}  // namespace

std::string AdviceText(const Job& job)
{
    std::string out;
    AppendSummary(out, job);
    const RunAdvice& advice = job.advice;
    const Coverage& coverage = advice.coverage;
    out += std::string("weighting: ") + WeightingName(job.weighting) + "\n";
    out += "temperatures: " + std::to_string(advice.groups) + " distinct values\n";
    // The coverage line is printed only when advice.coverage.any is set; it counts the degrees 0
    // to 79 lying outside the measured range.
    if (coverage.any) {
        out +=
            "coverage: " + std::to_string(coverage.outside()) + " of the degrees 0..79 lie outside the measured range ";
        AppendNumber(out, coverage.lowest);
        out += "..";
        AppendNumber(out, coverage.highest);
        out += " (" + std::to_string(coverage.below) + " below, " + std::to_string(coverage.above) + " above)\n";
    }
    for (int k = 0; k < job.channels(); ++k) {
        const DegreeAdvice& a = advice.channels[k];
        // kNoDegree stands for a single temperature, where no degree can be advised.
        out +=
            "channel " + std::to_string(k) + ": advised degree " +
            (a.recommended == kNoDegree ? std::string("none (one temperature only)") : std::to_string(a.recommended)) +
            "\n";
        for (int d = 0; d < kFitDegreeCount; ++d) {
            out += "  degree " + std::to_string(d) + ": cv rms ";
            // A NaN cross-validation RMS marks a degree that had too few temperatures to be
            // tested.
            if (std::isnan(a.cvRms[d]))
                out += "none (too few temperatures)";
            else
                AppendNumber(out, a.cvRms[d]);
            // Builds, for example, ", swings below 5 and above 60" when the curve swings on both
            // sides of the measured range.
            if (a.swings[d]) {
                out += ", swings";
                if (a.swingsBelow[d]) {
                    out += " below ";
                    AppendNumber(out, coverage.lowest);
                }
                if (a.swingsBelow[d] && a.swingsAbove[d])
                    out += " and";
                if (a.swingsAbove[d]) {
                    out += " above ";
                    AppendNumber(out, coverage.highest);
                }
            }
            out += "\n";
        }
    }
    AppendWarnings(out, job);
    return out;
}

std::string FitText(const Job& job)
{
    std::string out;
    AppendSummary(out, job);
    for (int k = 0; k < job.channels(); ++k) {
        out += "channel " + std::to_string(k) + ": degree " + std::to_string(job.degrees[k]) + "\n";
        AppendCoefficients(out, job, k);
        out += "  rms residual = ";
        AppendNumber(out, job.residuals[k].rms);
        out += "\n  max residual = ";
        AppendNumber(out, job.residuals[k].max);
        out += "\n";
    }
    AppendWarnings(out, job);
    return out;
}

std::string CfText(const Job& job)
{
    std::string out;
    AppendSummary(out, job);
    const SetPoint& setPoint = job.compensation.setPoint;
    out += "set point: " + std::to_string(setPoint.temperature) + "\n";
    for (int k = 0; k < job.channels(); ++k) {
        out += "channel " + std::to_string(k) + ": set-point value " + std::to_string(setPoint.values[k]) +
               "\n  CF (degrees 0..99, ten a line):\n";
        // Each line prints ten entries, i to i+9, so the table is read in full groups of ten.
        for (int i = 0; i < kCurvePoints; i += 10) {
            out += "  ";
            for (int j = i; j < i + 10; ++j)
                out += " " + std::to_string(job.compensation.cf[k][j]);
            out += "\n";
        }
        AppendDrift(out, job, k);
    }
    AppendWarnings(out, job);
    return out;
}

// The CSV form is delegated to CfTablesCsv, which the journal's table export also provides.
std::string CfCsv(const Job& job)
{
    return CfTablesCsv(job.compensation.cf, job.channels());
}

// The returned writer has its top-level object still open; RunReport, for instance, adds its keys
// and calls endObject before text(). The schema reads "korvalix-cli/" plus the command, such as
// "korvalix-cli/report".
JsonWriter BeginDocument(const char* command)
{
    JsonWriter json;
    json.beginObject();
    json.key("schema").value(std::string("korvalix-cli/") + command);
    json.key("version").value(kSchemaVersion);
    return json;
}

void WriteSourceJson(JsonWriter& json, const Job& job)
{
    // The key's name itself tells readers whether the job came from a data file or an equation
    // file.
    json.key(job.fromData() ? "data_file" : "equation_file").value(job.sourceFile().path);
    json.key("model").beginObject();
    json.key("code").value(job.model);
    json.key("name").value(ModelName(job.model));
    json.endObject();
    if (job.fromData()) {
        json.key("table").beginObject();
        json.key("rows").value(job.rows);
        json.key("temperature_min").value(job.range.lowest);
        json.key("temperature_max").value(job.range.highest);
        json.key("temperature_column").value(job.layout.TempColumn);
        json.key("rows_outside_cf_table").value(job.range.rowsOutsideTable);
        json.endObject();
        json.key("weighting").value(WeightingName(job.weighting));
    }
}

void WriteAdviceJson(JsonWriter& json, const Job& job)
{
    const RunAdvice& advice = job.advice;
    json.key("temperatures").value(advice.groups);
    // Coverage is written as null, not 0, when there is no coverage, so that "nothing outside"
    // stays distinct from "unknown".
    json.key("coverage");
    if (advice.coverage.any)
        json.value(advice.coverage.outside());
    else
        json.null();
    json.key("channels").beginArray();
    for (int k = 0; k < job.channels(); ++k) {
        const DegreeAdvice& a = advice.channels[k];
        json.beginObject();
        json.key("channel").value(k);
        json.key("column").value(job.layout.ChannelColumn[k]);
        json.key("cv_rms").beginArray();
        // Every degree's cross-validation RMS is written, including NaN entries for degrees that
        // could not be tested.
        for (double v : a.cvRms)
            json.value(v);
        json.endArray();
        json.key("recommended_degree");
        if (a.recommended == kNoDegree)
            json.null();
        else
            json.value(a.recommended);
        json.key("swings").beginArray();
        for (bool swings : a.swings)
            json.value(swings);
        json.endArray();
        json.endObject();
    }
    json.endArray();
}

// Only entries that have a cause are listed, each with its index as the degree; suspect_count is
// written separately from the job's own count.
void WriteDriftJson(JsonWriter& json, const Job& job, int k)
{
    if (job.fromData()) {
        json.key("drift_before").value(job.drift.channels[k].before);
        json.key("drift_after").value(job.drift.channels[k].after);
    }
    json.key("suspect_count").value(job.drift.suspect.count[k]);
    json.key("suspect_entries").beginArray();
    // The scan covers kUploadedEntries, the entries sent to the sensor, rather than the whole CF
    // curve.
    for (int i = 0; i < kUploadedEntries; ++i) {
        const SuspectCause cause = job.drift.suspect.cause[k][i];
        if (cause == SuspectCause::None)
            continue;
        json.beginObject();
        json.key("degree").value(i);
        json.key("cause").value(CauseName(cause));
        json.endObject();
    }
    json.endArray();
}

// With withCf set, each channel also gets its set-point value and its full CF array; drift is
// added only while job.tablesCurrent holds.
void WriteChannelsJson(JsonWriter& json, const Job& job, bool withCf)
{
    json.key("channels").beginArray();
    for (int k = 0; k < job.channels(); ++k) {
        json.beginObject();
        json.key("channel").value(k);
        if (job.fromData()) {
            json.key("column").value(job.layout.ChannelColumn[k]);
            json.key("degree").value(job.degrees[k]);
        }
        json.key("coefficients").beginArray();
        for (double a : job.coefficients[k])
            json.value(a);
        json.endArray();
        if (job.fromData()) {
            json.key("rms_residual").value(job.residuals[k].rms);
            json.key("max_residual").value(job.residuals[k].max);
        }
        if (withCf) {
            json.key("setpoint_value").value(job.compensation.setPoint.values[k]);
            json.key("cf").beginArray();
            for (std::uint16_t entry : job.compensation.cf[k])
                json.value(entry);
            json.endArray();
        }
        // Drift and suspect entries are written only when the job's tables are current, so stale
        // values are never reported.
        if (job.tablesCurrent)
            WriteDriftJson(json, job, k);
        json.endObject();
    }
    json.endArray();
}

// "requested" and "temperature" are both written, so a reader can see the temperature asked for
// beside the one actually used.
void WriteSetPointJson(JsonWriter& json, const Job& job)
{
    json.key("setpoint").beginObject();
    json.key("automatic").value(job.setPointRequest.automatic);
    json.key("requested").value(job.requestedSetPoint);
    json.key("temperature").value(job.compensation.setPoint.temperature);
    json.endObject();
}

void WriteWarningsJson(JsonWriter& json, const Job& job)
{
    // The warnings array is always present, and empty when the job has no warnings.
    json.key("warnings").beginArray();
    for (const std::string& warning : job.warnings)
        json.value(warning);
    json.endArray();
}

}  // namespace korvalix::cli
