#pragma once
// The verification of a compensated unit: its second temperature run,
// measured and judged, recorded as a journal record of kind "verification"
// that names the unit's latest successful upload. Both programs make it here.

#include "analysis/job.h"
#include "records/job_record.h"
#include "records/journal.h"

#include <string>

namespace korvalix {

struct LatestUpload {
    std::string id;     // empty: the journal holds no successful upload of the unit
    int setPoint = -1;  // its set-point temperature; -1: none recorded
};

// The latest successful upload of `unitSerial` in the journal at `path`.
LatestUpload LatestUploadOf(const std::string& path, const std::string& unitSerial);

// The set point a verification is measured at: `given` when set, else that
// of the unit's latest upload, else the run's own proposal (automatic).
SetPointRequest VerificationSetPoint(const std::optional<SetPointRequest>& given, const LatestUpload& upload);

// The record of a verification run loaded and compensated in `job` (its unit
// serial set): per channel the drift as left (the per-degree mean of the
// unit's compensated signal, peak to peak, in percent of the value at the set
// point) as `after_percent`, judged against the limits of `context` on that
// figure alone; outcome VERIFIED, no tables.
JournalRecord VerificationRecordOf(const Job& job, const UploadContext& context, const LatestUpload& upload);

}  // namespace korvalix
