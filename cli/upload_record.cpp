#include "cli/upload_record.h"

#include "cli/cli_error.h"
#include "cli/exit_status.h"
#include "core/program_files.h"
#include "records/file_hash.h"
#include "records/record_id.h"

#include <cstdio>

namespace korvalix::cli {

std::string JournalPath(const CommandLine& line, bool forAppending)
{
    if (line.isSet(line.opt().journal))
        return line.value(line.opt().journal);
    const ProgramPlaces places = ProgramPlacesOf(RunningProgramFolder());
    // A folder that cannot be made shows up as a journal that cannot be written.
    if (forAppending && !places.besideProgram)
        CreateFolders(places.journalFolder);
    return places.journalFile();
}

std::string BenchName(const CommandLine& line)
{
    if (!line.isSet(line.opt().bench))
        return DefaultBenchName();
    const std::string name = line.value(line.opt().bench);
    if (!IsBenchName(name))
        line.usage("--bench \"" + name + "\" is not a bench name (1 to 64 characters, no control characters).");
    return name;
}

void UploadJournal::start(std::string path, const std::string& link)
{
    path_ = std::move(path);
    std::string why;
    if (CheckJournalWritable(path_, &why) != 0)
        throw CliError(kExitCantCreate, "the journal \"" + path_ + "\" cannot be written: " + why +
                                            "; nothing was sent (name another with --journal).");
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

void UploadJournal::begin()
{
    JournalRecord started = record_;
    started.id = NewRecordId();
    FinishUploadRecord(started, UploadResult::Started, {}, 0);
    std::string why;
    if (AppendJournalRecord(path_, started, &why) != 0)
        throw CliError(kExitCantCreate,
                       "the journal \"" + path_ + "\" cannot be written: " + why + "; nothing was sent.");
    startedId_ = started.id;
}

void UploadJournal::finish(UploadResult result, const std::string& reason, int tablesWritten)
{
    if (!started_ || written_)
        return;
    written_ = true;
    FinishUploadRecord(record_, result, reason, tablesWritten);
    record_.started = startedId_;
    std::string why;
    if (AppendJournalRecord(path_, record_, &why) != 0)
        std::fprintf(stderr, "korvalix-cli: warning: the journal %s could not be written: %s.\n", path_.c_str(),
                     why.c_str());
}

}  // namespace korvalix::cli
