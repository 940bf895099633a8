#pragma once
// Everything a compensation report shows, built from the job by one function
// for both programs (ReportInputOf), with the last upload of that very job
// found in the journal (FindLastUpload).

#include "analysis/compensation.h"
#include "analysis/job.h"
#include "analysis/curves.h"
#include "analysis/measurement_table.h"
#include "core/sensor_models.h"
#include "records/journal.h"

#include <array>
#include <optional>
#include <string>

namespace korvalix {

struct ReportUpload {
    std::string time;     // UTC, ISO 8601
    std::string outcome;  // "SUCCESS", "FAILURE", "NOTHING_SENT"
    std::string reason;
};

struct ReportInput {
    std::string program;    // "korvalix 5.9.0"
    std::string createdAt;  // UTC, ISO 8601; filled when empty
    std::string firmware;   // empty: no sensor identified
    SensorModelCode model = 0;
    std::string source;  // "data_file", "equation_file" or "panel"
    RecordedFile sourceFile;
    int channels = 0;
    std::optional<FitDegrees> degrees;
    std::string weighting;                 // "rows" or "even" with a data file; empty: none
    std::optional<RecordedAdvice> advice;  // with a data file, as the journal carries it

    // The measured rows (a data file's), or nullptr: drawn per whole degree.
    const MeasurementTable* table = nullptr;
    ChannelLayout layout;
    bool measuredRange = false;
    int temperatureMin = 0, temperatureMax = 0;

    FitCoefficients coefficients{};
    TlCurves tl{};
    std::uint16_t setPointTemperature = 0;
    SetPointValues setPointValues{};
    CfTables cf{};
    int cfEntries = 80;  // entries the sensor receives

    std::optional<std::array<ChannelDrift, kMaxChannels>> drift;
    std::optional<std::array<int, kMaxChannels>> suspectEntries;
    std::optional<ReportUpload> lastUpload;
};

// The newest journal record of the same job: the same file (source and
// SHA-256: the job's hash filled by HashSourceFile), set point, degrees and CF
// tables. Firmware: the sensor that record names.
struct LastUpload {
    ReportUpload upload;
    std::string firmware;
};
std::optional<LastUpload> FindLastUpload(const std::string& journalPath, const Job& job);

// The report of a job with current tables: source and file, model, measured
// rows and range (with rows in use), degrees, weighting and advice (a fit), coefficients, TL
// curves, set point, tables, drift and suspect counts. `program` and
// `firmware` come from the caller, the last upload from FindLastUpload.
ReportInput ReportInputOf(const Job& job, std::string program, std::string firmware,
                          std::optional<ReportUpload> lastUpload);

}  // namespace korvalix
