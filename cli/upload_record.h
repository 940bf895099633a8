#pragma once
// The upload journal from the command-line side: where it is, and the record
// of one upload attempt, filled as the command learns each part and written
// once, before the outcome is printed.

#include <string>

#include "cli/cli_job.h"
#include "cli/command_line.h"
#include "records/acceptance.h"
#include "records/job_record.h"
#include "session/upload_records.h"

#include <optional>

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

// --unit SERIAL checked (a usage error when it is no serial number); empty when not given.
std::string UnitSerial(const CommandLine& line);

// --limits FILE, else limits.ini beside the settings file (none there: no
// limits). A file that cannot be read or holds a limit that is no number ends
// the command (66 or 65) with the reason, and `consequence` ("nothing was sent").
AcceptanceLimits Limits(const CommandLine& line, const std::string& consequence = "nothing was sent");

// --operator NAME checked (a usage error when it is no name), else the login name.
std::string Operator(const CommandLine& line);

// The journal of one `upload` command (session/upload_records.h), from the
// command line's first check on: every attempt past it leaves one outcome
// record, a refused or failed one included.
class UploadJournal {
public:
    // From here on every outcome is recorded, under `bench`. A journal that
    // cannot be written ends the command here (73): no upload goes
    // unrecorded. `folderProblem`: why the journal's folder could not be
    // made, which is then the reason given.
    // `context`: the link, the bench, the operator and the limits (the
    // program is filled in here).
    void start(std::string path, UploadContext context, const std::string& folderProblem = {});
    // The file of the job before it is loaded, so that an attempt refused
    // before then still names it and its hash.
    void source(const std::string& path, bool fromEquation);
    // The job as it will be sent (its file hashed at load: HashSourceFile).
    void job(const Job& job);
    void sensor(const std::string& firmware, SensorModelCode model);
    // The records the upload run writes into (start first).
    UploadRecords& records() { return *records_; }
    // Appends the outcome record, once; empty when it is stored (or was
    // already), else why not in words.
    std::string finish(UploadResult result, const std::string& reason, int tablesWritten, int tablesSent = 0);
    // For a command that ends with an error before or without sending; a
    // record that cannot be stored is told on standard error (the command's
    // own failure stands).
    void failed(const std::string& reason);

private:
    std::optional<UploadRecords> records_;
};

}  // namespace korvalix::cli
