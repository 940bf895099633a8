#pragma once
// One upload of a job's CF tables into a sensor, the same run for both
// programs: the decision, the upload lock, the STARTED record, the parameter
// and table requests, the outcome in the journal's words and its record. The
// program supplies only what it shows and asks (UploadRunHooks) and presents
// the result in its own way.

#include "analysis/job.h"
#include "link/upload.h"
#include "records/journal.h"
#include "session/upload_records.h"

#include <optional>
#include <string>

namespace korvalix {

class SensorLink;
class UploadLock;

// What the program shows, asks and knows while a run goes on.
class UploadRunHooks {
public:
    virtual ~UploadRunHooks() = default;
    // Suspect entries, or a drift raised by typed-in coefficients: true sends
    // the tables all the same. No is the default.
    virtual bool confirm(const UploadDecision&) { return false; }
    // The verdict against the acceptance limits is FAIL: true sends the
    // tables all the same (the record keeps the verdict). No is the default.
    virtual bool acceptFail(const Verdict&) { return false; }
    // The frames go out now: `total` tables, after the parameter requests.
    virtual void sending(int /*total*/) {}
    // The sensor accepted one more table: `acknowledged` of the total so far,
    // and the progress sum the sending sequence reports.
    virtual void tableAccepted(int /*acknowledged*/, double /*progress*/) {}
    // The sequence has ended, whatever its outcome.
    virtual void sent() {}
    // The signal that ended the exchange in progress ("SIGTERM"); empty: none.
    virtual std::string interruptedBy() const { return {}; }
};

// Where a run stopped.
enum class UploadStage {
    Refused,             // the decision refuses: nothing may be sent (decision says why)
    NotConfirmed,        // suspect entries or a raised drift, not confirmed
    NoUnitSerial,        // the bench requires a unit serial number and the job has none
    VerdictNotAccepted,  // the verdict is FAIL and sending anyway was not asked for (verdict)
    SensorBusy,          // another process uploads to this sensor (lockHolder)
    LockNotTaken,        // no lock file could be had (lockError)
    JournalNotWritable,  // the STARTED record could not be stored (journalProblem): nothing sent
    Sent,                // the sending sequence ran: outcome and result say how it ended
};

struct UploadRunResult {
    UploadStage stage = UploadStage::Refused;
    UploadDecision decision;
    std::optional<Verdict> verdict;  // the record's, once the tables were computed
    UploadOutcome outcome = UploadOutcome::NoSensorModel;
    UploadResult result = UploadResult::NothingSent;
    std::string reason;  // the journal's words for the outcome; empty on success
    int total = 0;       // the tables of the job
    UploadTableCounts tables;
    std::string interruptedBy;  // the signal that ended it ("SIGTERM"); empty: none
    std::string lockHolder, lockError;
    std::string journalProblem;  // JournalNotWritable: why
    // The outcome record could not be stored: why (the journal then lists the
    // upload as interrupted). Empty when it was.
    std::string recordLost;
    bool recorded() const { return recordLost.empty(); }
};

struct UploadRunOptions {
    bool force = false;          // suspect entries are sent without a question
    int maxSuspectLines = 8;     // in the decision's question
    bool acceptFail = false;     // a FAIL verdict is sent without a question
    bool requireSerial = false;  // plant.ini [QUALITY] REQUIRE SERIAL: no upload without a unit serial
};

// Takes the upload lock of `key` for the program of `records` unless it is
// held already. Empty when held, else the journal's reason (the sensor is
// busy, or the lock cannot be taken).
std::string TakeUploadLock(UploadLock& lock, const std::string& key, const std::string& program);

// Decides with the job as it is now (DecideUpload; a unit serial number
// when the bench requires one; the verdict against the acceptance limits of
// the records' context, a FAIL sent only when accepted), takes the upload lock
// keyed by the link unless `lock` is held already (a serial line is locked
// before it is opened), writes the STARTED record, sends the layout and the
// tables, and records the outcome. The job is read before the first wait
// only: the panels may change it while the sensor answers. Every attempt
// leaves its outcome record in `records`.
UploadRunResult RunUpload(SensorLink& link, const Job& job, UploadLock& lock, UploadRecords& records,
                          UploadRunHooks& hooks, const UploadRunOptions& options = {});

}  // namespace korvalix
