#include "cli/cli_job.h"

#include "analysis/data_reader.h"
#include "cli/cli_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalix::cli {

namespace {

// A missing or unreadable input is its own exit status, told before any reading.
void CheckReadable(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw CliError(kExitNoInput, path + ": " + std::strerror(errno) + ".");
    if (S_ISDIR(info.st_mode))
        throw CliError(kExitNoInput, path + ": is a folder, not a file.");
    if (::access(path.c_str(), R_OK) != 0)
        throw CliError(kExitNoInput, path + ": " + std::strerror(errno) + ".");
}

// The reader's popup text on one line, without the advice meant for the GUI;
// a file without a DATE line is said in a technician's words.
std::string OneSentence(std::string text)
{
    if (text == kNoDateLineMessage)
        return std::string(kNoDateLineSentence);
    const std::size_t hint = text.find(" \n");
    if (hint != std::string::npos)
        text.resize(hint);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}  // namespace

bool IsKnownModel(SensorModelCode code)
{
    return std::any_of(kSensorModels.begin(), kSensorModels.end(), [code](const auto& m) { return m.code == code; });
}

std::string ModelName(SensorModelCode code)
{
    return std::string(SensorModelName(code));
}

void LoadDataJob(const std::string& path, SensorModelCode model, const FitDegrees& degrees, MeasurementTable& table,
                 Job& job)
{
    CheckReadable(path);
    job.table = &table;
    const JobResult result = LoadDataFile(job, path, model, degrees);
    if (result.status == JobStatus::OpenFailed)
        throw CliError(kExitNoInput, path + ": cannot be read.");
    if (!result.done())
        throw CliError(kExitDataError,
                       path + ": " + (result.text.empty() ? "not a data file." : OneSentence(result.text)));
}

void LoadDataJob(const std::string& path, SensorModelCode model, const FitRequest& request, MeasurementTable& table,
                 Job& job)
{
    SetWeighting(job, request.weighting);  // before the load: the file is fitted and advised once
    LoadDataJob(path, model, request.degrees, table, job);
    if (request.advisedDegrees)
        UseAdvisedDegrees(job);
}

void LoadEquationJob(const std::string& path, SensorModelCode model, Job& job)
{
    CheckReadable(path);
    SetModel(job, model);
    // A script never guesses: a file of another type is refused, not asked about.
    const JobResult result = LoadEquationFile(job, path, false);
    if (result.status == JobStatus::NotEquationFile || result.status == JobStatus::NotRegularFile)
        throw CliError(kExitDataError, path + ": not an equation file (its FILE TYPE is not \"Equation File\").");
    if (result.status == JobStatus::UnreadableNumbers)
        throw CliError(kExitDataError, result.text);  // names the file, section, key and text
    if (!result.done())
        throw CliError(kExitDataError, path + ": " + OneSentence(result.text));
}

void CompensateJob(const SetPointRequest& request, Job& job)
{
    if (SetSetPoint(job, request).done())
        return;
    throw CliError(kExitDataError,
                   job.fromData()
                       ? job.dataFile.path + ": --setpoint auto needs at least 3 data rows."
                       : "--setpoint auto needs a data file; give the set-point temperature with --equation.");
}

void PrintWarnings(const Job& job)
{
    for (const std::string& warning : job.warnings)
        std::fprintf(stderr, "korvalix-cli: warning: %s: %s\n", job.sourceFile().path.c_str(), warning.c_str());
}

}  // namespace korvalix::cli
