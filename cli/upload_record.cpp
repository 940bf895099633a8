#include "cli/upload_record.h"

#include "core/program_files.h"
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
    return JournalPathBeside(SettingsPathOf(places));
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
    started_ = true;
    path_ = std::move(path);
    context_.program = ProgramWithVersion("korvalix-cli");
    context_.link = link;
    record_.program = context_.program;
    record_.link = context_.link;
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

void UploadJournal::finish(UploadResult result, const std::string& reason, int tablesWritten)
{
    if (!started_ || written_)
        return;
    written_ = true;
    FinishUploadRecord(record_, result, reason, tablesWritten);
    std::string why;
    if (AppendJournalRecord(path_, record_, &why) != 0)
        std::fprintf(stderr, "korvalix-cli: warning: the journal %s could not be written: %s.\n", path_.c_str(),
                     why.c_str());
}

}  // namespace korvalix::cli
