// korvalix-cli fit: the table summary and each channel's coefficients.

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/reports.h"

namespace korvalix::cli {

int RunFit(const QStringList& arguments)
{
    using O = CommonOptions;
    // No -o here: fit writes only to standard output, either the text summary or the JSON
    // document.
    const CommandLine line("fit", arguments, {&O::model, &O::degrees, &O::weighting, &O::json});
    if (line.helpAsked())
        return PrintCommandHelp("fit");
    line.expectPositional(1, "DATAFILE");
    const SensorModelCode model = line.model();
    FitRequest request;
    request.degrees = line.degrees();
    request.weighting = line.weighting();

    Job job;
    const TablePtr table = NewTable();
    // Same load as the equation command, so fit and equation agree on one data file's
    // coefficients.
    LoadDataJob(line.positional()[0], model, request, *table, job);
    if (line.isSet(line.opt().json)) {
        JsonWriter json = BeginDocument("fit");
        WriteSourceJson(json, job);
        WriteChannelsJson(json, job, false);
        WriteWarningsJson(json, job);
        // As with every document in these commands, the empty path sends the text to standard
        // output.
        WriteOutput({}, json.endObject().text());
    } else {
        WriteOutput({}, FitText(job));
    }
    return kExitOk;
}

}  // namespace korvalix::cli
