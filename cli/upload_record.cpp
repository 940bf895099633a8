/*
 * Gives the command line its view of the upload journal and the values each record carries: the
 * journal path, the bench name, the unit serial, the operator and the acceptance limits, each
 * checked and reported through line.usage or CliError. UploadJournal wraps one UploadRecords, so
 * start must come first: source, job, sensor and records dereference records_ unchecked. finish
 * and failed return quietly when start never succeeded, so an error before it leaves no record.
 */
#include "cli/upload_record.h"

#include "cli/cli_error.h"
#include "cli/exit_status.h"
#include "core/program_files.h"
#include "records/file_hash.h"
#include "records/plant_settings.h"
#include "records/record_id.h"
#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korvalix::cli {

std::string JournalPath(const CommandLine& line, bool forAppending, std::string* folderProblem)
{
    // An explicit --journal wins outright, with no folder creation or check.
    if (line.isSet(line.opt().journal))
        return line.value(line.opt().journal);
    const ProgramPlaces places = ProgramPlacesOf(RunningProgramFolder());
    // A folder that cannot be made shows up as a journal that cannot be
    // written, with the reason mkdir gave, not the missing file's.
    if (forAppending && !places.besideProgram) {
        const std::string problem = FolderNotMade(places.journalFolder);
        if (!problem.empty() && folderProblem)
            *folderProblem = problem;
    }
    return places.journalFile();
}

std::string BenchName(const CommandLine& line)
{
    if (!line.isSet(line.opt().bench))
        return UploadBenchName({}, ProgramPlacesOf(RunningProgramFolder()).settingsFile());
    const std::string name = line.value(line.opt().bench);
    if (!IsBenchName(name))
        line.usage("--bench \"" + name + "\" is not a bench name (1 to 64 characters, no control characters).");
    return name;
}

std::string UnitSerial(const CommandLine& line)
{
    if (!line.isSet(line.opt().unit))
        return {};
    // Validation uses a scratch Job, so the value returned is what SetUnitSerial stored in
    // scratch.unitSerial, not the raw argument.
    Job scratch;
    const Status taken = SetUnitSerial(scratch, line.value(line.opt().unit));
    if (!taken)
        line.usage("--unit \"" + Printable(line.value(line.opt().unit)) +
                   "\" is no unit serial number: " + taken.reason() + ".");
    return scratch.unitSerial;
}

std::string Operator(const CommandLine& line)
{
    if (!line.isSet(line.opt().operatorName))
        return OperatorName();
    const std::string name = line.value(line.opt().operatorName);
    if (!IsBenchName(name))
        line.usage("--operator \"" + Printable(name) + "\" is no name (1 to 64 characters, no control characters).");
    return OperatorName(name);
}

AcceptanceLimits Limits(const CommandLine& line, const std::string& consequence)
{
    // An explicit --limits file wins; otherwise the limits file beside the settings file is used.
    const std::string path = line.isSet(line.opt().limits)
                                 ? line.value(line.opt().limits)
                                 : LimitsPathBeside(ProgramPlacesOf(RunningProgramFolder()).settingsFile());
    AcceptanceLimits limits;
    if (const Status read = ReadAcceptanceLimits(path, limits); !read)
        throw CliError(ExitStatusFor(read.failure()),
                       "the acceptance limits " + read.reason() + "; " + consequence + ".");
    // An explicitly named file that read back with an empty path is an error. A missing default
    // file just means no limits.
    if (line.isSet(line.opt().limits) && limits.path.empty())
        throw CliError(kExitNoInput, "the acceptance limits \"" + path + "\" do not exist; " + consequence + ".");
    return limits;
}

void UploadJournal::start(std::string path, UploadContext context, const std::string& folderProblem)
{
    context.program = ProgramWithVersion("korvalix-cli");
    UploadRecords records(std::move(path), context);
    // records_ is set only after this check passes. A failed start therefore leaves later finish
    // and failed calls writing nothing, and a folder problem, when known, replaces the generic
    // reason.
    if (std::string why = records.problem(); !why.empty()) {
        if (!folderProblem.empty())
            why = folderProblem;
        throw CliError(kExitCantCreate, "the journal \"" + records.path() + "\" cannot be written: " + why +
                                            "; nothing was sent (name another with --journal).");
    }
    records_.emplace(std::move(records));
}

void UploadJournal::source(const std::string& path, bool fromEquation)
{
    JournalRecord& record = records_->record();
    // The file is hashed now, before the job loads, so an attempt refused earlier still names the
    // file and its hash.
    record.source = fromEquation ? "equation_file" : "data_file";
    (fromEquation ? record.equationFile : record.dataFile) = RecordedFile{path, FileSha256(path)};
}

void UploadJournal::job(const Job& job)
{
    records_->takeJob(job);
}

void UploadJournal::sensor(const std::string& firmware, SensorModelCode model)
{
    records_->sensor(firmware, model);
}

std::string UploadJournal::finish(UploadResult result, const std::string& reason, int tablesWritten, int tablesSent)
{
    if (!records_)
        return {};
    // An empty result means the record was stored; otherwise the reason is wrapped with the
    // journal's path.
    const std::string why = records_->finish(result, reason, tablesWritten, tablesSent);
    return why.empty() ? why : "the journal \"" + records_->path() + "\" could not be written: " + why;
}

void UploadJournal::failed(const std::string& reason)
{
    // Records NothingSent with zero tables. A storage failure is only printed to standard error
    // and not thrown, so the caller's own error stands.
    const std::string lost = finish(UploadResult::NothingSent, reason, 0);
    if (!lost.empty())
        std::fprintf(stderr, "korvalix-cli: the record of this attempt was not stored: %s.\n", lost.c_str());
}

}  // namespace korvalix::cli
