#include "cli/upload_record.h"

#include "core/program_files.h"
#include "records/file_hash.h"
#include "records/record_id.h"

#include <cstdio>
#include <unistd.h>

namespace korvalix::cli {

namespace {

std::string ProgramFolder()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    const std::string exe(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

}  // namespace

std::string JournalPath(const CommandLine& line)
{
    if (line.isSet(line.opt().journal))
        return line.value(line.opt().journal);
    const ProgramPlaces places = ChooseProgramPlaces(ProgramFolder(), UserFoldersFromEnvironment(), IsWritableFolder);
    if (!places.besideProgram)
        CreateFolders(places.settingsFolder);
    return JournalPathBeside(places.settingsFolder + "/" + kSettingsFile);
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
