#pragma once
// Everything a compensation report shows, built from the job by one function
// for both programs (ReportInputOf), with the last upload of that very job
// found in the journal (FindLastUpload).

#include "analysis/compensation.h"
#include "analysis/job.h"
#include "analysis/curves.h"
#include "analysis/measurement_table.h"
#include "core/sensor_models.h"
#include "records/job_record.h"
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
    std::string unitSerial;    // empty: not given
    std::string bench;         // the bench it was made on; empty: not known
    std::string operatorName;  // empty: not known
    // The journal record it reports (the last upload of this very job, or
    // the record asked for); empty: none. Written into the PDF's title.
    std::string recordId;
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
    // The job judged against its model's acceptance limits, as an upload now
    // would record it; none: not judged (the page says so).
    std::optional<Verdict> verdict;
};

// The newest journal record of the same job: the same file (source and
// SHA-256: the job's hash filled by HashSourceFile), set point, degrees and CF
// tables. Firmware: the sensor that record names.
struct LastUpload {
    ReportUpload upload;
    std::string firmware;
    std::string id;  // the record's id
};
std::optional<LastUpload> FindLastUpload(const std::string& journalPath, const Job& job);

// The report of a job with current tables: source and file, model, measured
// rows and range (with rows in use), degrees, weighting and advice (a fit), coefficients, TL
// curves, set point, tables, drift and suspect counts. `program` and
// `firmware` come from the caller, the last upload from FindLastUpload.
ReportInput ReportInputOf(const Job& job, std::string program, std::string firmware,
                          std::optional<ReportUpload> lastUpload);

// The same, and what makes it a certificate: the unit's serial (the job's),
// the bench, the operator and the verdict against `context.limits`, judged
// on the record an upload of the job would write now (UploadRecordOf), and
// the last upload's record id. Program and firmware: the context's.
ReportInput ReportInputOf(const Job& job, const UploadContext& context, const std::optional<LastUpload>& last);

}  // namespace korvalix
