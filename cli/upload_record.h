#pragma once
// The upload journal from the command-line side: where it is, and the record
// of one upload attempt, filled as the command learns each part and written
// once, before the outcome is printed.

#include <string>

#include "cli/cli_job.h"
#include "cli/command_line.h"
#include "records/job_record.h"

namespace korvalix::cli {

// --journal FILE, or the journal the GUI appends to (core/program_files.h:
// beside a program run from its build folder, else in $XDG_DATA_HOME/korvalix).
// `forAppending` makes the default journal's folder when it is missing.
std::string JournalPath(const CommandLine& line, bool forAppending = false);

// --bench NAME, else $KORVALIX_BENCH, else the host name.
std::string BenchName(const CommandLine& line);

class UploadJournal {
public:
    // From here on every outcome is recorded. A journal that cannot be
    // written ends the command here (73): no upload goes unrecorded.
    void start(std::string path, const std::string& link);
    // The file of the job before it is loaded, so that an attempt refused
    // before then still names it and its hash.
    void source(const std::string& path, bool fromEquation);
    // The job as it will be sent (its file hashed: HashSourceFile).
    void job(const Job& job);
    void bench(const std::string& name) { context_.bench = record_.bench = name; }
    void sensor(const std::string& firmware, SensorModelCode model);
    // The STARTED record, with the whole job, before the first table frame;
    // the outcome record names it. Throws (73) when it cannot be written:
    // nothing is sent then.
    void begin();
    // Appends the outcome record, once; a journal that cannot be written is
    // told on standard error (the upload's own outcome stands).
    void finish(UploadResult result, const std::string& reason, int tablesWritten);
    // For a command that ends with an error before or without sending.
    void failed(const std::string& reason) { finish(UploadResult::NothingSent, reason, 0); }

private:
    bool started_ = false, written_ = false;
    std::string startedId_;
    std::string path_;
    UploadContext context_;
    JournalRecord record_;
};

}  // namespace korvalix::cli
