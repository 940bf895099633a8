// korvalix-cli batch: many data files, several at a time; one bad file is
// reported and skipped, the others complete.

#include "cli/batch_summary.h"
#include "cli/cli_error.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/reports.h"
#include "storage/equation_file.h"
#include "storage/safe_write.h"

#include <atomic>
#include <charconv>
#include <filesystem>
#include <set>
#include <thread>

namespace korvalix::cli {

namespace {

// Filled once in RunBatch and only read by the workers, which share it by const reference.
struct BatchSettings {
    SensorModelCode model = 0;
    FitRequest fit;
    SetPointRequest setPoint;
    std::string out;
    InputFiles inputs;  // every file of the batch: no output replaces one
};

// Joins the output folder with stem and suffix: out "res", stem "unit7", suffix ".equ" gives
// "res/unit7.equ".
std::string OutputPath(const BatchSettings& settings, const std::string& stem, const char* suffix)
{
    return (std::filesystem::path(settings.out) / (stem + suffix)).string();
}

// Leaves every CliError or std::exception in item.error with done false, so the other files of the
// batch go on; item.job.table is cleared on each path because the worker reuses that table for its
// next file.
void RunOne(const BatchSettings& settings, MeasurementTable& table, BatchItem& item)
{
    try {
        if (!item.error.empty())
            return;  // refused before the start (a clashing output name)
        LoadDataJob(item.input, settings.model, settings.fit, table, item.job);
        CompensateJob(settings.setPoint, item.job);
        // The table goes on to the worker's next file; the job keeps its figures.
        item.job.table = nullptr;
        // Output failures are marked as such and rethrown with the input file named first, then
        // caught by the outer handler like any other failure.
        try {
            WriteOutput(OutputPath(settings, item.stem, ".equ"), EquationFileText(item.job.coefficients),
                        &settings.inputs);
            WriteOutput(OutputPath(settings, item.stem, "_cf.csv"), CfCsv(item.job), &settings.inputs);
        } catch (const CliError& e) {
            // The message names the output; the file it belongs to comes first.
            item.outputFailed = true;
            throw CliError(e.status(), item.input + ": " + e.what());
        }
        item.done = true;
    } catch (const CliError& e) {
        item.job.table = nullptr;
        item.error = e.what();
    } catch (const std::exception& e) {
        item.job.table = nullptr;
        item.error = item.input + ": internal error: " + e.what();
    }
}

// Each worker owns one table and takes the next file until none is left.
void RunAll(const BatchSettings& settings, std::vector<BatchItem>& items, unsigned jobs)
{
    // Each next++ hands out a distinct index, so each item is run by exactly one thread and needs
    // no lock of its own.
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        const auto table = NewTable();
        for (std::size_t i = next++; i < items.size(); i = next++)
            RunOne(settings, *table, items[i]);
    };
    std::vector<std::thread> threads;
    // jobs - 1 extra threads, and the calling thread is the last worker: with jobs = 1 no thread
    // is started.
    for (unsigned j = 1; j < jobs; ++j)
        threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads)
        t.join();
}

// hardware_concurrency may report 0, hence the floor of 1; from_chars must consume the whole text,
// so "4x", "0" and "300" are all refused.
unsigned JobCount(const CommandLine& line)
{
    if (!line.isSet(line.opt().jobs))
        return std::max(1u, std::thread::hardware_concurrency());
    const std::string text = line.value(line.opt().jobs);
    unsigned jobs = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || jobs < 1 || jobs > 256)
        line.usage("--jobs \"" + text + "\" is not a number of jobs 1..256.");
    return jobs;
}

// Done items carry their output names and full detail; failed ones only their error. summary_error
// is null when the summary was written.
void WriteJson(const BatchSettings& settings, const std::vector<BatchItem>& items, std::size_t failed,
               const std::string& summaryError)
{
    JsonWriter json = BeginDocument("batch");
    json.key("out").value(settings.out);
    json.key("summary_file").value(OutputPath(settings, "summary", ".csv"));
    json.key("files").beginArray();
    for (const BatchItem& item : items) {
        json.beginObject();
        json.key("file").value(item.input);
        json.key("unit_serial").value(item.unitSerial);
        json.key("status").value(item.done ? "done" : "failed");
        if (item.done) {
            json.key("equation_file").value(OutputPath(settings, item.stem, ".equ"));
            json.key("cf_file").value(OutputPath(settings, item.stem, "_cf.csv"));
            WriteSourceJson(json, item.job);
            WriteSetPointJson(json, item.job);
            WriteChannelsJson(json, item.job, false);
            WriteWarningsJson(json, item.job);
            json.key("advice").beginObject();
            WriteAdviceJson(json, item.job);
            json.endObject();
        } else {
            json.key("error").value(item.error);
        }
        json.endObject();
    }
    json.endArray();
    json.key("done").value(items.size() - failed);
    json.key("failed").value(failed);
    json.key("summary_error");
    if (summaryError.empty())
        json.null();
    else
        json.value(summaryError);
    WriteOutput({}, json.endObject().text());
}

}  // namespace

int RunBatch(const QStringList& arguments)
{
    using O = CommonOptions;
    // --unit is the one option that may be repeated; every other option with a value given twice
    // is refused.
    const CommandLine line("batch", arguments,
                           {&O::model, &O::setPoint, &O::out, &O::degrees, &O::weighting, &O::jobs, &O::json, &O::unit},
                           {&O::unit});
    if (line.helpAsked())
        return PrintCommandHelp("batch");
    const std::vector<std::string> files = line.positional();
    if (files.empty())
        line.usage("FILES are missing.");
    // --unit once per file, in the order of the files: the unit each run is of.
    const std::vector<std::string> units = line.values(line.opt().unit);
    // Three files with two --unit values are refused before any file is read.
    if (!units.empty() && units.size() != files.size())
        line.usage("--unit is given " + std::to_string(units.size()) + " times for " + std::to_string(files.size()) +
                   " files: give it once per file, in the order of the files.");
    std::vector<std::string> serials;
    for (const std::string& unit : units) {
        // The scratch job serves only to run SetUnitSerial's checks and take the serial as it
        // stores it.
        Job scratch;
        if (const Status taken = SetUnitSerial(scratch, unit); !taken)
            line.usage("--unit \"" + Printable(unit) + "\" is no unit serial number: " + taken.reason() + ".");
        serials.push_back(scratch.unitSerial);
    }
    BatchSettings settings;
    settings.model = line.model();
    // Every file is advised: the summary tells the advised degree and whether
    // the degree used swings. --degrees advised fits each channel at its advice.
    if (line.isSet(line.opt().degrees) && line.value(line.opt().degrees) == "advised")
        settings.fit.advisedDegrees = true;
    else
        settings.fit.degrees = line.degrees();
    settings.fit.weighting = line.weighting();
    settings.setPoint = line.setPoint();
    line.require(line.opt().out);
    settings.out = line.value(line.opt().out);
    // Capped at the file count: two files with --jobs 8 start two workers.
    const unsigned jobs = std::min<std::size_t>(JobCount(line), files.size());

    std::error_code error;
    // The error_code form turns a failure into a CliError with kExitCantCreate; is_directory also
    // catches a path that exists but is a file.
    std::filesystem::create_directories(settings.out, error);
    if (error || !std::filesystem::is_directory(settings.out))
        throw CliError(kExitCantCreate, settings.out + ": the output folder cannot be created (" +
                                            (error ? error.message() : "not a folder") + ").");
    // What a batch killed before its renames left there.
    RemoveLeftoverTemporaries(settings.out);

    std::vector<BatchItem> items(files.size());
    std::set<std::string> stems;
    for (std::size_t i = 0; i < files.size(); ++i) {
        settings.inputs.add(files[i]);
        items[i].input = files[i];
        if (!serials.empty())
            items[i].unitSerial = serials[i];
        items[i].stem = std::filesystem::path(files[i]).stem().string();
        if (!stems.insert(items[i].stem).second)
            items[i].error = files[i] + ": its output name " + items[i].stem +
                             ".equ is already taken by an earlier file of this batch.";
    }
    RunAll(settings, items, jobs);

    // outputFailed is tallied apart from failed because it decides a different exit status.
    std::size_t failed = 0;
    bool outputFailed = false;
    for (const BatchItem& item : items) {
        failed += item.done ? 0 : 1;
        outputFailed = outputFailed || item.outputFailed;
    }
    // A summary that cannot be written (a full disk) still lets every file's
    // outcome be told, below and in the JSON document.
    std::string summaryError;
    // Written only after every worker has joined, so each row sees its item's final state.
    try {
        WriteOutput(OutputPath(settings, "summary", ".csv"), BatchSummaryCsv(items), &settings.inputs);
    } catch (const CliError& e) {
        summaryError = e.what();
    }

    if (line.isSet(line.opt().json)) {
        WriteJson(settings, items, failed, summaryError);
    } else {
        std::string text;
        for (const BatchItem& item : items)
            if (item.done)
                text += "done " + item.input + "\n";
        text += std::to_string(items.size()) + " files: " + std::to_string(items.size() - failed) + " done, " +
                std::to_string(failed) + " failed; " +
                (summaryError.empty() ? "summary in " + OutputPath(settings, "summary", ".csv")
                                      : std::string("no summary")) +
                "\n";
        WriteOutput({}, text);
    }
    for (const BatchItem& item : items)
        if (!item.done)
            std::fprintf(stderr, "korvalix-cli: failed: %s\n", item.error.c_str());
    // Exit order: a lost summary throws, then any unwritten output gives kExitCantCreate, then any
    // failed file gives kExitDataError; one bad data file with the rest done gives kExitDataError.
    if (!summaryError.empty())
        throw CliError(kExitCantCreate, summaryError);
    if (outputFailed)
        return kExitCantCreate;
    return failed == 0 ? kExitOk : kExitDataError;
}

}  // namespace korvalix::cli
