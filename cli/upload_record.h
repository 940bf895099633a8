#pragma once
// The upload journal from the command-line side: where it is, and the record
// of one upload attempt, filled as the command learns each part and written
// once, before the outcome is printed.

#include <string>

#include "cli/command_line.h"
#include "cli/job.h"
#include "records/journal.h"

namespace korvalix::cli {

// --journal FILE, or the journal the GUI appends to (core/program_files.h:
// beside a program run from its build folder, else in $XDG_DATA_HOME/korvalix).
// `forAppending` makes the default journal's folder when it is missing.
std::string JournalPath(const CommandLine& line, bool forAppending = false);

// Source, file and its SHA-256, degrees, coefficients, set point and tables of a job.
void RecordJob(const Job& job, JournalRecord& record);

class UploadJournal {
public:
    // From here on every outcome is recorded.
    void start(std::string path, const std::string& link);
    void job(const Job& job) { RecordJob(job, record_); }
    void sensor(const std::string& firmware, SensorModelCode model);
    // Appends the record, once; a journal that cannot be written is told on
    // standard error (the upload's own outcome stands).
    void finish(UploadResult result, const std::string& reason, int tablesWritten);
    // For a command that ends with an error before or without sending.
    void failed(const std::string& reason) { finish(UploadResult::NothingSent, reason, 0); }

private:
    bool started_ = false, written_ = false;
    std::string path_;
    JournalRecord record_;
};

}  // namespace korvalix::cli
