// korvalix-cli cf: set-point values and CF tables, as text, CSV or JSON.

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/reports.h"
#include "storage/safe_write.h"

namespace korvalix::cli {

int RunCf(const QStringList& arguments)
{
    using O = CommonOptions;
    const CommandLine line(
        "cf", arguments,
        {&O::equation, &O::model, &O::setPoint, &O::degrees, &O::weighting, &O::csv, &O::output, &O::json});
    if (line.helpAsked())
        return PrintCommandHelp("cf");
    // With --equation no DATAFILE is expected; without it, exactly one.
    const bool fromEquation = line.isSet(line.opt().equation);
    line.expectPositional(fromEquation ? 0 : 1, "DATAFILE (or --equation FILE)");
    if (fromEquation && line.isSet(line.opt().degrees))
        line.usage("--degrees applies to a data file, not to --equation.");
    line.refuseWeightingWithEquation();
    line.refuseTogether(line.opt().csv, line.opt().json);
    const SensorModelCode model = line.model();
    FitRequest request;
    request.degrees = line.degrees();
    request.weighting = line.weighting();
    const SetPointRequest setPoint = line.setPoint();

    Job job;
    // Only a data file needs a table; on the equation path it stays null and is never used.
    const TablePtr table = fromEquation ? nullptr : NewTable();
    if (fromEquation)
        LoadEquationJob(line.value(line.opt().equation), model, job);
    else
        LoadDataJob(line.positional()[0], model, request, *table, job);
    // Run after either load, since the set point and CF tables need coefficients; auto also needs
    // the data rows.
    CompensateJob(setPoint, job);
    // The text on standard output holds the warnings; CSV, JSON or a file
    // leave a script's reader without them, so standard error has them too.
    if (line.isSet(line.opt().csv) || line.isSet(line.opt().json) || line.isSet(line.opt().output))
        PrintWarnings(job);

    std::string text;
    if (line.isSet(line.opt().csv)) {
        text = CfCsv(job);
    } else if (line.isSet(line.opt().json)) {
        JsonWriter json = BeginDocument("cf");
        WriteSourceJson(json, job);
        WriteSetPointJson(json, job);
        WriteChannelsJson(json, job, true);
        WriteWarningsJson(json, job);
        text = json.endObject().text();
    } else {
        text = CfText(job);
    }
    // The source file is registered so that the output cannot replace the file the figures came
    // from.
    InputFiles inputs;
    inputs.add(job.sourceFile().path);
    // The value is empty when -o is not given, and the text goes to standard output; the
    // constructor refuses -o with an empty name.
    WriteOutput(line.value(line.opt().output), text, &inputs);
    return kExitOk;
}

}  // namespace korvalix::cli
