#include "cli/upload_record.h"

#include "core/program_files.h"
#include "records/file_hash.h"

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

void RecordJob(const Job& job, JournalRecord& record)
{
    record.model = job.model;
    record.channels = job.channels();
    record.tablesTotal = job.channels();
    const RecordedFile file{job.source, FileSha256(job.source)};
    record.source = job.fromData ? "data_file" : "equation_file";
    (job.fromData ? record.dataFile : record.equationFile) = file;
    if (job.fromData)
        record.degrees = job.degrees;
    record.coefficients = job.coefficients;
    record.tablesComputed = job.compensated;
    record.setPointTemperature = job.compensation.setPoint.temperature;
    record.setPointValues = job.compensation.setPoint.values;
    record.cf = job.compensation.cf;
    record.cfEntries = job.layout.CfSendCount;
    if (job.compensated) {
        DriftFigures figures = DriftFiguresOf(job.drift, job.fromData);
        record.drift = figures.drift;
        record.suspectEntries = figures.suspectEntries;
    }
}

void UploadJournal::start(std::string path, const std::string& link)
{
    started_ = true;
    path_ = std::move(path);
    record_.program = ProgramWithVersion("korvalix-cli");
    record_.link = link;
}

void UploadJournal::sensor(const std::string& firmware, SensorModelCode model)
{
    record_.firmware = firmware;
    if (record_.model == 0)
        record_.model = model;
}

void UploadJournal::finish(UploadResult result, const std::string& reason, int tablesWritten)
{
    if (!started_ || written_)
        return;
    written_ = true;
    record_.result = result;
    record_.reason = reason;
    record_.tablesWritten = tablesWritten;
    std::string why;
    if (AppendJournalRecord(path_, record_, &why) != 0)
        std::fprintf(stderr, "korvalix-cli: warning: the journal %s could not be written: %s.\n", path_.c_str(),
                     why.c_str());
}

}  // namespace korvalix::cli
