// korvalix-cli equation: the equation file the GUI saves after a load.

#include "cli/cli_error.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/reports.h"
#include "storage/equation_file.h"
#include "storage/safe_write.h"

namespace korvalix::cli {

int RunEquation(const QStringList& arguments)
{
    using O = CommonOptions;
    // The equation command takes only these options; --csv or --db here is an unknown option and a
    // usage failure.
    const CommandLine line("equation", arguments, {&O::model, &O::degrees, &O::weighting, &O::output, &O::json});
    if (line.helpAsked())
        return PrintCommandHelp("equation");
    line.expectPositional(1, "DATAFILE");
    // -o is required because the equation file is written to that path, while standard output
    // carries only the --json document.
    line.require(line.opt().output);
    const SensorModelCode model = line.model();
    FitRequest request;
    request.degrees = line.degrees();
    request.weighting = line.weighting();
    const std::string path = line.value(line.opt().output);

    Job job;
    const TablePtr table = NewTable();
    // The coefficients written at the next step come from this load into job, and the fitted table
    // is kept in table.
    LoadDataJob(line.positional()[0], model, request, *table, job);
    InputFiles inputs;
    // The data file is handed to WriteOutput as the input of the equation file it writes.
    inputs.add(line.positional()[0]);
    WriteOutput(path, EquationFileText(job.coefficients), &inputs);
    if (line.isSet(line.opt().json)) {
        JsonWriter json = BeginDocument("equation");
        WriteSourceJson(json, job);
        json.key("equation_file").value(path);
        WriteChannelsJson(json, job, false);
        WriteWarningsJson(json, job);
        WriteOutput({}, json.endObject().text());
    } else {
        // Without --json the equation file is the result, so only the warnings are printed.
        PrintWarnings(job);
    }
    return kExitOk;
}

}  // namespace korvalix::cli
