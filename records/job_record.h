#pragma once
// The journal record of an upload, built from the job and the upload's
// outcome by one function for both programs, the benchmarks and the tests.

#include "analysis/job.h"
#include "records/acceptance.h"
#include "records/journal.h"

#include <functional>
#include <optional>
#include <string>

namespace korvalix {

// The SHA-256 of the file the job's coefficients came from (data or equation
// file), as its bytes are now; empty when it cannot be read. Nothing for a
// job whose source is the panel. Both programs call it right after a load (a
// reload hashes again), so that the record and the report name the bytes the
// job was read from, not what the file holds at the upload.
void HashSourceFile(Job& job);
// The same, hashing on a second processor while `meanwhile` runs on the
// caller's thread (the GUI goes on with the load's set point and drawing);
// the hash is in the job when it returns. `meanwhile` may change the job, but
// not its source or that file's path.
void HashSourceFile(Job& job, const std::function<void()>& meanwhile);

// The advice of a data file's job, the swing taken at the degree each channel
// was fitted at; none for an equation file or the panel.
std::optional<RecordedAdvice> RecordedAdviceOf(const Job& job);

struct UploadContext {
    std::string program;       // "korvalix 5.9.0" (ProgramWithVersion)
    std::string firmware;      // the sensor's firmware string; empty when none was identified
    std::string link;          // LinkDescription (link/com_ports.h)
    std::string bench;         // the bench's name; empty: AppendJournalRecord's default
    std::string operatorName;  // who runs it (OperatorName); empty: not known
    // The acceptance limits the record is judged against; none for its model: NO LIMITS.
    AcceptanceLimits limits;
};

// Who runs the program: `given` when not empty, else the login name
// ($LOGNAME, $USER, else the account of this process); empty when none is known.
std::string OperatorName(const std::string& given = {});

// The record of an upload of `job` as it stands now, before anything is sent:
// program, sensor and link, source and its file (hash filled by
// HashSourceFile), degrees (a fit), coefficients, set point and tables (when
// current and `tablesComputed`: a press refused before it took the panel has
// none), drift (with rows in use) and suspect counts. The outcome is
// NOTHING_SENT until FinishUploadRecord; take it at the press, the panels may
// change the job while the upload waits.
JournalRecord UploadRecordOf(const Job& job, const UploadContext& context, bool tablesComputed = true);

// The upload's outcome: how it ended, why (empty on success), the tables the
// sensor accepted and those whose frame went onto the line (never fewer than
// those accepted).
void FinishUploadRecord(JournalRecord& record, UploadResult result, std::string reason, int tablesWritten,
                        int tablesSent = 0);

}  // namespace korvalix
