#pragma once
// The journal of one upload attempt, the same for both programs: the record
// of the job as it goes out, a STARTED record before the first table frame,
// and one outcome record, whatever ends the attempt. The bench it is recorded
// under follows one policy for both programs.

#include "analysis/job.h"
#include "records/job_record.h"
#include "records/journal.h"

#include <functional>
#include <string>

namespace korvalix {

// The bench an upload is recorded under: `given` (the command line's
// --bench) when not empty, else $KORVALIX_BENCH, else BENCH of the plant.ini
// beside `settingsPath`, else the host name.
std::string UploadBenchName(const std::string& given, const std::string& settingsPath);

class UploadRecords {
public:
    // `context`: the program, the link, the firmware once known, the bench.
    UploadRecords(std::string journalPath, UploadContext context);

    const std::string& path() const { return path_; }
    const UploadContext& context() const { return context_; }
    // Until the job is taken: what the records will say of the program,
    // sensor, bench, operator and limits.
    UploadContext& context() { return context_; }

    // Why the journal cannot take a record now; empty when it can. Nothing
    // is written. With `makeFolder` its folder is made when missing (the
    // program's own journal), and mkdir's reason is the one told.
    std::string problem() const;
    bool makeFolder = false;

    // The record of the job as it stands now (UploadRecordOf): take it
    // before any wait, the job may change while the sensor answers.
    // `tablesComputed` false for an attempt refused before the tables were made.
    void takeJob(const Job& job, bool tablesComputed = true);
    // The record as filled so far, for what a program knows before the job
    // (the file it names, the sensor that answered).
    JournalRecord& record() { return record_; }
    // The sensor that answered; its model stands in for a job without one.
    void sensor(const std::string& firmware, SensorModelCode model);

    // The STARTED record, with the whole job, which the outcome record then
    // names. Empty when stored, else why not: nothing may be sent then.
    // `lockKey`: the upload lock held, named with this process so that a
    // reader can tell the upload runs.
    std::string begin(const std::string& lockKey);
    // The outcome record, once: the tables the sensor acknowledged and those
    // whose frame went onto the line. Empty when stored (or stored already),
    // else why not in words.
    std::string finish(UploadResult result, const std::string& reason, int tablesWritten, int tablesSent = 0);
    bool finished() const { return finished_; }

    // Called after each record this journal stored (the GUI offers it to the
    // plant database).
    std::function<void()> afterRecord;

private:
    std::string append(JournalRecord record);

    std::string path_;
    UploadContext context_;
    JournalRecord record_;
    std::string startedId_;
    bool finished_ = false;
};

}  // namespace korvalix
