// korvalix-cli advise: which fit degree each channel's data support, and
// where a curve would swing outside the measured range.

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/reports.h"

namespace korvalix::cli {

int RunAdvise(const QStringList& arguments)
{
    using O = CommonOptions;
    const CommandLine line("advise", arguments, {&O::model, &O::weighting, &O::json});
    if (line.helpAsked())
        return PrintCommandHelp("advise");
    line.expectPositional(1, "DATAFILE");
    FitRequest request;
    const SensorModelCode model = line.model();
    request.weighting = line.weighting();
    request.advisedDegrees = true;  // fits that always exist: no warning about a degree nobody asked for

    Job job;
    const TablePtr table = NewTable();
    LoadDataJob(line.positional()[0], model, request, *table, job);
    if (line.isSet(line.opt().json)) {
        JsonWriter json = BeginDocument("advise");
        WriteSourceJson(json, job);
        WriteAdviceJson(json, job);
        WriteWarningsJson(json, job);
        WriteOutput({}, json.endObject().text());
    } else {
        WriteOutput({}, AdviceText(job));
    }
    return kExitOk;
}

}  // namespace korvalix::cli
