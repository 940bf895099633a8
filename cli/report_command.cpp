// korvalix-cli report: the compensation report PDF of a data or equation
// file, drawn by the same code as the GUI's, without a display.

#include "cli/cli_error.h"
#include "cli/output.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/reports.h"
#include "cli/upload_record.h"
#include "records/job_record.h"
#include "report/report_input.h"
#include "report/report_pdf.h"
#include "storage/safe_write.h"

namespace korvalix::cli {

int RunReport(const QStringList& arguments)
{
    using O = CommonOptions;
    const CommandLine line("report", arguments,
                           {&O::equation, &O::model, &O::setPoint, &O::degrees, &O::weighting, &O::output, &O::firmware,
                            &O::journal, &O::json, &O::unit, &O::operatorName, &O::bench, &O::limits});
    if (line.helpAsked())
        return PrintCommandHelp("report");
    const bool fromEquation = line.isSet(line.opt().equation);
    line.expectPositional(fromEquation ? 0 : 1, "DATAFILE (or --equation FILE)");
    line.require(line.opt().output);
    line.refuseWeightingWithEquation();
    const SensorModelCode model = line.model();
    const SetPointRequest setPoint = line.setPoint();
    const std::string output = line.value(line.opt().output);

    Job job;
    TablePtr table;
    if (fromEquation) {
        LoadEquationJob(line.value(line.opt().equation), model, job);
    } else {
        table = NewTable();
        FitRequest request;
        request.degrees = line.degrees();
        request.weighting = line.weighting();
        LoadDataJob(line.positional()[0], model, request, *table, job);
    }
    const std::string unit = UnitSerial(line);
    UploadContext context;
    context.program = ProgramWithVersion("korvalix-cli");
    context.bench = BenchName(line);
    context.operatorName = Operator(line);
    context.limits = Limits(line, "no report was written");

    CompensateJob(setPoint, job);
    HashSourceFile(job);
    (void)SetUnitSerial(job, unit);  // checked above

    // The sensor and the last upload of this very job, as the journal has them.
    const std::optional<LastUpload> last = FindLastUpload(JournalPath(line), job);
    context.firmware = last ? last->firmware : std::string();
    if (line.isSet(line.opt().firmware))
        context.firmware = line.value(line.opt().firmware);
    const ReportInput in = ReportInputOf(job, context, last);

    PrintWarnings(job);
    InputFiles inputs;
    inputs.add(job.sourceFile().path);
    inputs.add(JournalPath(line));
    CheckOutputTarget(output, &inputs);
    if (const Status written = WriteReportPdf(output, in); !written)
        throw CliError(ExitStatusFor(written.failure()), output + ": cannot be written (" + written.reason() + ").");
    if (line.isSet(line.opt().json)) {
        JsonWriter json = BeginDocument("report");
        WriteSourceJson(json, job);
        WriteSetPointJson(json, job);
        WriteChannelsJson(json, job, true);
        WriteWarningsJson(json, job);
        json.key("report_file").value(output);
        json.key("firmware").value(in.firmware);
        json.key("unit_serial").value(in.unitSerial);
        json.key("operator").value(in.operatorName);
        json.key("verdict").value(in.verdict ? VerdictResultName(in.verdict->result) : "");
        WriteOutput({}, json.endObject().text());
    }
    return kExitOk;
}

}  // namespace korvalix::cli
