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
// `forAppending` makes the default journal's folder when it is missing; when
// that fails, `folderProblem` (if given) says why in words.
std::string JournalPath(const CommandLine& line, bool forAppending = false, std::string* folderProblem = nullptr);

// --bench NAME (a usage error when it is no bench name), else the GUI's
// choice: $KORVALIX_BENCH, else BENCH of the plant.ini beside the settings
// file, else the host name (records/plant_settings.h: BenchNameFrom).
std::string BenchName(const CommandLine& line);

class UploadJournal {
public:
    // From here on every outcome is recorded. A journal that cannot be
    // written ends the command here (73): no upload goes unrecorded.
    // `folderProblem`: why the journal's folder could not be made, which is
    // then the reason given.
    void start(std::string path, const std::string& link, const std::string& folderProblem = {});
    // The file of the job before it is loaded, so that an attempt refused
    // before then still names it and its hash.
    void source(const std::string& path, bool fromEquation);
    // The job as it will be sent (its file hashed: HashSourceFile).
    void job(const Job& job);
    void bench(const std::string& name) { context_.bench = record_.bench = name; }
    void sensor(const std::string& firmware, SensorModelCode model);
    // The STARTED record, with the whole job, before the first table frame;
    // the outcome record names it. Throws (73) when it cannot be written:
    // nothing is sent then. `lockKey`: the upload lock held, named with this
    // process on the record so that a reader can tell the upload runs.
    void begin(const std::string& lockKey = {});
    // Appends the outcome record, once: the tables the sensor acknowledged
    // and those whose frame went onto the line. Empty when it is stored (or
    // was already), else why not: the journal then ends in the STARTED
    // record, perhaps followed by a torn line.
    std::string finish(UploadResult result, const std::string& reason, int tablesWritten, int tablesSent = 0);
    // For a command that ends with an error before or without sending; a
    // record that cannot be stored is told on standard error (the command's
    // own failure stands).
    void failed(const std::string& reason);

private:
    bool started_ = false, written_ = false;
    std::string startedId_;
    std::string path_;
    UploadContext context_;
    JournalRecord record_;
};

}  // namespace korvalix::cli
