/*
 * Builds a Job for one compensation run. FitDataFile checks the file, applies the model's channel
 * layout, reads rows into a table the caller supplies, records the measured range, optionally
 * computes degree advice, fits the coefficients and residuals, and warns about all-zero fits.
 * LoadEquationFile takes the coefficients from an equation file instead. CompensateJob then works
 * on either kind of job: it resolves the set point, computes compensation and drift, and adds
 * warnings. Failures are thrown as CliError, with kExitNoInput for unreadable input and
 * kExitDataError for bad content.
 */
#include "cli/job.h"

#include "analysis/data_reader.h"
#include "cli/cli_error.h"
#include "storage/equation_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalix::cli {

namespace {

// A missing or unreadable input is its own exit status, told before any reading.
void CheckReadable(const std::string& path)
{
    // stat runs first so that a missing path reports its own errno text.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw CliError(kExitNoInput, path + ": " + std::strerror(errno) + ".");
    // stat succeeds on a folder, so it has to be refused separately before access() is asked about
    // read permission.
    if (S_ISDIR(info.st_mode))
        throw CliError(kExitNoInput, path + ": is a folder, not a file.");
    if (::access(path.c_str(), R_OK) != 0)
        throw CliError(kExitNoInput, path + ": " + std::strerror(errno) + ".");
}

// The reader's popup text on one line, without the advice meant for the GUI.
std::string OneSentence(std::string text)
{
    // Everything from " \n" onward is the GUI advice and is dropped, so "Bad header. \nOpen it
    // in..." becomes "Bad header."; any newlines that remain become spaces.
    const std::size_t hint = text.find(" \n");
    if (hint != std::string::npos)
        text.resize(hint);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

void Summarise(const MeasurementTable& table, Job& job)
{
    job.rows = table.RowCount;
    const MeasuredRange range = MeasuredRangeOf(table, job.layout);
    // CompensateJob later checks the used set point against these bounds.
    job.temperatureMin = range.lowest;
    job.temperatureMax = range.highest;
    job.rowsOutsideTable = range.rowsOutsideTable;
}

void WarnAboutSuspectEntries(Job& job)
{
    const SuspectEntries& suspect = job.drift.suspect;
    for (int k = 0; k < job.channels(); ++k) {
        if (suspect.count[k] == 0)
            continue;
        // The copy holds only channel k's cause, so the description covers that one channel.
        SuspectEntries one;
        one.cause[k] = suspect.cause[k];
        std::string where = DescribeSuspectEntries(one, 3);
        // Joins a multi-line description into one warning line, so "a\nb" becomes "a; b"; the
        // search resumes at the inserted ';'.
        for (std::size_t at = where.find('\n'); at != std::string::npos; at = where.find('\n', at))
            where.replace(at, 1, "; ");
        job.warnings.push_back("channel " + std::to_string(k) + ": " + std::to_string(suspect.count[k]) +
                               " suspect CF entries (" + where + ")");
    }
}

void WarnAboutFailedFits(Job& job)
{
    for (int k = 0; k < job.channels(); ++k) {
        const Coefficients& a = job.coefficients[k];
        // All-zero coefficients are taken as the sign that the fit failed.
        if (std::all_of(a.begin(), a.end(), [](double v) { return v == 0.0; }))
            job.warnings.push_back("channel " + std::to_string(k) + ": no fit at degree " +
                                   std::to_string(job.degrees[k]) +
                                   " (fewer distinct temperatures than the degree + 1, or a value that is not finite)");
    }
}

}  // namespace

void TableDeleter::operator()(MeasurementTable* table) const
{
    // The object was built with placement new in aligned_alloc memory, so it is destroyed
    // explicitly and then released with free, not delete.
    table->~MeasurementTable();
    std::free(table);
}

TablePtr NewTable()
{
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded up: 5
    // MiB becomes 6 MiB, which is three 2 MiB pages.
    const std::size_t size = (sizeof(MeasurementTable) + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, size);
    if (!memory)
        throw std::bad_alloc();
    (void)::madvise(memory, size, MADV_HUGEPAGE);  // advice only: ordinary pages without it
    // No parentheses, so the table is default-initialised rather than zeroed.
    return TablePtr(new (memory) MeasurementTable);
}

bool IsKnownModel(SensorModelCode code)
{
    return std::any_of(kSensorModels.begin(), kSensorModels.end(), [code](const auto& m) { return m.code == code; });
}

std::string ModelName(SensorModelCode code)
{
    return std::string(SensorModelName(code));
}

void FitDataFile(const std::string& path, SensorModelCode model, const FitDegrees& degrees, MeasurementTable& table,
                 Job& job)
{
    // Default weighting (Rows), no advice.
    FitRequest request;
    request.degrees = degrees;
    FitDataFile(path, model, request, table, job);
}

void FitDataFile(const std::string& path, SensorModelCode model, const FitRequest& request, MeasurementTable& table,
                 Job& job)
{
    job.source = path;
    job.fromData = true;
    job.model = model;
    job.degrees = request.degrees;
    job.weighting = request.weighting;
    CheckReadable(path);
    ApplySensorModel(model, job.layout);
    const DataFileResult result = ReadDataFile(path, model, job.layout, table);
    // Reading can still fail to open the file after CheckReadable passed; that is also treated as
    // missing input.
    if (result.status == DataFileResult::Status::OpenFailed)
        throw CliError(kExitNoInput, path + ": cannot be read.");
    if (result.status != DataFileResult::Status::Loaded)
        throw CliError(kExitDataError,
                       path + ": " + (result.message.empty() ? "not a data file." : OneSentence(result.message)));
    Summarise(table, job);
    std::unique_ptr<TemperatureGroups> groups;
    // Temperature groups are allocated only when advice or a weighting other than Rows needs them;
    // otherwise the simpler FitAtDegrees overload runs.
    if (request.advise || request.advisedDegrees || request.weighting != FitWeighting::Rows)
        groups = std::make_unique<TemperatureGroups>();
    if (request.advise || request.advisedDegrees) {
        AdviseDegrees(table, job.layout, request.weighting, *groups, job.advice);
        job.advised = true;
        if (request.advisedDegrees)
            job.degrees = AdvisedDegrees(job.advice, job.channels());
    }
    if (groups)
        FitAtDegrees(table, job.layout, job.degrees, request.weighting, *groups, job.coefficients);
    else
        FitAtDegrees(table, job.layout, job.degrees, job.coefficients);
    FitResiduals(table, job.layout, job.coefficients, job.residuals);
    WarnAboutFailedFits(job);
}

void LoadEquationFile(const std::string& path, SensorModelCode model, Job& job)
{
    job.source = path;
    job.fromData = false;
    job.model = model;
    CheckReadable(path);
    ApplySensorModel(model, job.layout);
    const EquationLoad loaded = ReadEquationFile(path);
    if (!loaded.fileTypeMatches)
        throw CliError(kExitDataError, path + ": not an equation file (its FILE TYPE is not \"Equation File\").");
    // fromData stays false, so rows and the temperature range keep their defaults, and
    // CompensateJob skips the range warning and the table.
    job.coefficients = loaded.coefficients;
}

void CompensateJob(const SetPointRequest& request, const MeasurementTable* table, Job& job)
{
    unsigned requested = request.temperature;
    if (request.automatic) {
        bool proposed = false;
        // Without a table, proposed stays false and the throw below names --equation as the way to
        // give the temperature.
        if (table)
            requested = ProposedSetPointTemperature(*table, job.layout, proposed);
        if (!proposed)
            throw CliError(kExitDataError,
                           table
                               ? job.source + ": --setpoint auto needs at least 3 data rows."
                               : "--setpoint auto needs a data file; give the set-point temperature with --equation.");
    }
    job.automaticSetPoint = request.automatic;
    job.requestedSetPoint = requested;
    Compensate(job.coefficients, requested, job.channels(), job.compensation);
    // Drift reads the table only for data jobs, even when a table is passed.
    ComputeResidualDrift(job.fromData ? table : nullptr, job.layout, job.coefficients, job.compensation, job.drift);
    job.compensated = true;
    const unsigned used = job.compensation.setPoint.temperature;
    // Compensate may store a temperature other than the one requested; the warning reports the
    // requested value.
    if (used != requested)
        job.warnings.push_back("set point " + std::to_string(requested) + " is above 99 and was taken as 99");
    // For example, a set point of 25 with a measured range of 30..70 is warned about.
    if (job.fromData && (int(used) < job.temperatureMin || int(used) > job.temperatureMax))
        job.warnings.push_back("set point " + std::to_string(used) + " lies outside the measured range " +
                               std::to_string(job.temperatureMin) + ".." + std::to_string(job.temperatureMax));
    WarnAboutSuspectEntries(job);
}

}  // namespace korvalix::cli
