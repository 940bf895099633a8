#include "cli/upload_record.h"

#include "cli/cli_error.h"
#include "cli/exit_status.h"
#include "core/program_files.h"
#include "records/file_hash.h"
#include "records/open_uploads.h"
#include "records/plant_settings.h"
#include "records/record_id.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korvalix::cli {

std::string JournalPath(const CommandLine& line, bool forAppending, std::string* folderProblem)
{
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
        return BenchNameFrom(PlantSettingsPathBeside(ProgramPlacesOf(RunningProgramFolder()).settingsFile()));
    const std::string name = line.value(line.opt().bench);
    if (!IsBenchName(name))
        line.usage("--bench \"" + name + "\" is not a bench name (1 to 64 characters, no control characters).");
    return name;
}

void UploadJournal::start(std::string path, const std::string& link, const std::string& folderProblem)
{
    path_ = std::move(path);
    std::string why;
    if (CheckJournalWritable(path_, &why) != 0) {
        if (!folderProblem.empty())
            why = folderProblem;
        throw CliError(kExitCantCreate, "the journal \"" + path_ + "\" cannot be written: " + why +
                                            "; nothing was sent (name another with --journal).");
    }
    started_ = true;
    context_.program = ProgramWithVersion("korvalix-cli");
    context_.link = link;
    record_.program = context_.program;
    record_.link = context_.link;
}

void UploadJournal::source(const std::string& path, bool fromEquation)
{
    record_.source = fromEquation ? "equation_file" : "data_file";
    (fromEquation ? record_.equationFile : record_.dataFile) = RecordedFile{path, FileSha256(path)};
}

void UploadJournal::job(const Job& job)
{
    record_ = UploadRecordOf(job, context_);
}

void UploadJournal::sensor(const std::string& firmware, SensorModelCode model)
{
    context_.firmware = firmware;
    record_.firmware = firmware;
    if (record_.model == 0)
        record_.model = model;
}

void UploadJournal::begin(const std::string& lockKey)
{
    JournalRecord started = record_;
    started.id = NewRecordId();
    FinishUploadRecord(started, UploadResult::Started, {}, 0);
    NameUploadHolder(started, lockKey);
    std::string why;
    if (AppendJournalRecord(path_, started, &why) != 0)
        throw CliError(kExitCantCreate,
                       "the journal \"" + path_ + "\" cannot be written: " + why + "; nothing was sent.");
    startedId_ = started.id;
}

std::string UploadJournal::finish(UploadResult result, const std::string& reason, int tablesWritten, int tablesSent)
{
    if (!started_ || written_)
        return {};
    written_ = true;
    FinishUploadRecord(record_, result, reason, tablesWritten, tablesSent);
    record_.started = startedId_;
    std::string why;
    if (AppendJournalRecord(path_, record_, &why) != 0)
        return "the journal \"" + path_ + "\" could not be written: " + why;
    return {};
}

void UploadJournal::failed(const std::string& reason)
{
    const std::string lost = finish(UploadResult::NothingSent, reason, 0);
    if (!lost.empty())
        std::fprintf(stderr, "korvalix-cli: the record of this attempt was not stored: %s.\n", lost.c_str());
}

}  // namespace korvalix::cli
