/*
 * Builds a batch's summary CSV as one string: a fixed header, then one row per item in the items'
 * order. Header and AppendRow have to stay in step, since each column the header names gets
 * exactly one comma-led field in every row. That field is left empty when the item failed, when
 * the channel lies beyond the job's count, or when a number is not finite. Columns are appended at
 * the end only, so readers of older summaries find the earlier columns where they were.
 */
#include "cli/batch_summary.h"

#include "cli/number_text.h"
#include "records/table_export.h"

#include <cmath>

namespace korvalix::cli {

namespace {

// NaN or infinity leaves the field empty rather than writing a number text a reader could not
// parse.
void AppendNumberField(std::string& out, double value)
{
    out += ',';
    if (std::isfinite(value))
        AppendNumber(out, value);
}

template <typename T>
void AppendWholeField(std::string& out, T value)
{
    out += ',';
    AppendNumber(out, value);
}

std::string Header()
{
    std::string out = "file,status,rows,temperature_min,temperature_max,setpoint_temperature";
    // Eight columns per channel (a0..a4, set-point value, rms and max residual), matching the
    // eight empty fields AppendRow writes for a missing channel.
    for (int k = 0; k < kMaxChannels; ++k) {
        const std::string ch = ",ch" + std::to_string(k) + "_";
        for (int j = 0; j < 5; ++j)
            out += ch + "a" + std::to_string(j);
        out += ch + "setpoint_value" + ch + "rms_residual" + ch + "max_residual";
    }
    // Added later: after the per-channel blocks, before the two free-text columns.
    out += ",rows_outside_cf_table";
    for (int k = 0; k < kMaxChannels; ++k) {
        const std::string ch = ",ch" + std::to_string(k) + "_";
        out += ch + "drift_before" + ch + "drift_after" + ch + "suspect_entries";
    }
    out += ",warnings,error";
    // Added later, after every earlier column: the weighting, and per channel the
    // degree used, the advised degree and whether the degree used swings.
    out += ",weighting";
    for (int k = 0; k < kMaxChannels; ++k) {
        const std::string ch = ",ch" + std::to_string(k) + "_";
        out += ch + "degree" + ch + "advised_degree" + ch + "swings";
    }
    out += ",unit_serial";
    out += '\n';
    return out;
}

void AppendRow(std::string& out, const BatchItem& item)
{
    AppendCsvField(out, item.input, true);
    AppendCsvField(out, item.done ? "done" : "failed");
    const Job& job = item.job;
    if (item.done) {
        AppendWholeField(out, job.rows);
        AppendWholeField(out, job.range.lowest);
        AppendWholeField(out, job.range.highest);
        AppendWholeField(out, job.compensation.setPoint.temperature);
    } else {
        // Four empty fields for rows, the two temperature bounds and the set-point temperature.
        out += ",,,,";
    }
    for (int k = 0; k < kMaxChannels; ++k) {
        if (!item.done || k >= job.channels()) {
            out += ",,,,,,,,";
            continue;
        }
        // One field per coefficient, lining up with the five coefficient columns the header names
        // per channel.
        for (double a : job.coefficients[k])
            AppendNumberField(out, a);
        AppendWholeField(out, job.compensation.setPoint.values[k]);
        AppendNumberField(out, job.residuals[k].rms);
        AppendNumberField(out, job.residuals[k].max);
    }
    if (item.done)
        AppendWholeField(out, job.range.rowsOutsideTable);
    else
        out += ',';
    for (int k = 0; k < kMaxChannels; ++k) {
        if (!item.done || k >= job.channels()) {
            out += ",,,";
            continue;
        }
        AppendNumberField(out, job.drift.channels[k].before);
        AppendNumberField(out, job.drift.channels[k].after);
        AppendWholeField(out, job.drift.suspect.count[k]);
    }
    std::string warnings;
    for (const std::string& warning : job.warnings)
        warnings += (warnings.empty() ? "" : "; ") + warning;
    AppendCsvField(out, warnings);
    AppendCsvField(out, item.error);
    if (item.done)
        AppendCsvField(out, WeightingName(job.weighting));
    else
        out += ',';
    for (int k = 0; k < kMaxChannels; ++k) {
        if (!item.done || k >= job.channels()) {
            out += ",,,";
            continue;
        }
        const int degree = job.degrees[k];
        AppendWholeField(out, degree);
        const DegreeAdvice& advice = job.advice.channels[k];
        // The advised degree stays empty when the job was not advised or has no recommendation;
        // swings is looked up at the degree actually used, not the advised one.
        if (job.advised && advice.recommended != kNoDegree)
            AppendWholeField(out, advice.recommended);
        else
            out += ',';
        if (job.advised)
            AppendWholeField(out, advice.swings[degree] ? 1 : 0);
        else
            out += ',';
    }
    // The last column, left empty when --unit was not given.
    AppendCsvField(out, item.unitSerial);
    out += '\n';
}

}  // namespace

std::string BatchSummaryCsv(const std::vector<BatchItem>& items)
{
    std::string out = Header();
    for (const BatchItem& item : items)
        AppendRow(out, item);
    return out;
}

}  // namespace korvalix::cli
