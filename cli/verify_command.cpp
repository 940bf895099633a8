// korvalix-cli verify: a compensated unit put through a second temperature
// run; its drift measured, judged against the acceptance limits and recorded
// in the journal as a verification of the unit's latest upload.

#include "cli/cli_error.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/json_writer.h"
#include "cli/output.h"
#include "cli/reports.h"
#include "cli/upload_record.h"
#include "records/acceptance.h"
#include "records/file_hash.h"
#include "records/job_record.h"
#include "records/journal.h"
#include "records/verification.h"
#include "records/record_id.h"

#include <cmath>
#include <cstdio>

namespace korvalix::cli {

namespace {

}  // namespace

// Runs the verify command from start to finish. It reads the options, compensates the run file
// again at the upload's set point, and appends a verification record to the journal before it
// prints anything. It then reports the drift of each channel and the verdict. The command returns
// 1 for a Fail verdict and kExitOk for every other verdict, NoLimits included; a journal that
// cannot be written ends the run through CliError instead.
int RunVerify(const QStringList& arguments)
{
    using O = CommonOptions;
    const CommandLine line("verify", arguments,
                           {&O::model, &O::unit, &O::setPoint, &O::limits, &O::degrees, &O::json, &O::journal,
                            &O::bench, &O::operatorName});
    // The help check runs before the RUNFILE and --unit checks below, so asking for help is
    // answered first.
    if (line.helpAsked())
        return PrintCommandHelp("verify");
    line.expectPositional(1, "RUNFILE");
    line.require(line.opt().unit);
    const std::string path = line.positional()[0];
    const SensorModelCode model = line.model();
    const std::string serial = UnitSerial(line);
    // --unit may be present and still give an empty serial from UnitSerial, so the serial is
    // checked on its own.
    if (serial.empty())
        line.usage("--unit needs the unit's serial number.");
    if (line.isSet(line.opt().operatorName) && !IsBenchName(line.value(line.opt().operatorName)))
        line.usage("--operator \"" + Printable(line.value(line.opt().operatorName)) +
                   "\" is no name (1 to 64 characters, no control characters).");
    FitRequest request;
    request.degrees = line.degrees();
    const AcceptanceLimits limits = Limits(line);
    const std::string journal = JournalPath(line, true);
    // This is the latest upload of this serial in the journal. Its id is empty when the journal
    // holds none; the outputs below report that case instead of failing.
    const LatestUpload upload = LatestUploadOf(journal, serial);

    std::optional<SetPointRequest> given;
    if (line.isSet(line.opt().setPoint))
        given = line.setPoint();
    // The drift as left is measured at the set point of the unit's upload,
    // unless one is given: the same figure the upload's drift after stands for.
    const SetPointRequest setPoint = VerificationSetPoint(given, upload);

    Job job;
    const TablePtr table = NewTable();
    // These steps fill `job` in order: the data is loaded, the source file hashed and the serial
    // set before compensation, and the record below is built from the finished job.
    LoadDataJob(path, model, request, *table, job);
    HashSourceFile(job);
    (void)SetUnitSerial(job, serial);
    CompensateJob(setPoint, job);

    UploadContext context;
    context.program = ProgramWithVersion("korvalix-cli");
    context.bench = BenchName(line);
    context.operatorName =
        OperatorName(line.isSet(line.opt().operatorName) ? line.value(line.opt().operatorName) : std::string());
    context.limits = limits;
    // The record is appended before any output, so a run whose journal cannot be written prints no
    // drift or verdict and exits with the status mapped from the storage failure's kind.
    const JournalRecord record = VerificationRecordOf(job, context, upload);
    if (const Status stored = AppendJournalRecord(journal, record); !stored)
        throw CliError(ExitStatusFor(stored.failure()),
                       "the journal \"" + journal + "\" cannot be written: " + stored.reason() + ".");

    // The verdict and the drift are dereferenced without a check, so VerificationRecordOf must
    // fill both.
    const Verdict& verdict = *record.verdict;
    if (line.isSet(line.opt().json)) {
        JsonWriter json = BeginDocument("verify");
        json.key("unit_serial").value(serial);
        WriteSourceJson(json, job);
        WriteSetPointJson(json, job);
        json.key("upload");
        // With no upload of this unit in the journal, the JSON carries null rather than an empty
        // string.
        if (upload.id.empty())
            json.null();
        else
            json.value(upload.id);
        json.key("channels").beginArray();
        // There is one object per channel, k from 0 to job.channels() - 1, holding the record's
        // drift after compensation.
        for (int k = 0; k < job.channels(); ++k)
            json.beginObject().key("channel").value(k).key("drift_percent").value((*record.drift)[k].after).endObject();
        json.endArray();
        json.key("verdict").value(VerdictResultName(verdict.result));
        json.key("failures").value(VerdictFailureLines(verdict, 64));
        WriteOutput({}, json.endObject().text());
    } else {
        std::string text = "unit " + Printable(serial) + ", model " + std::to_string(model) + ", set point " +
                           std::to_string(job.compensation.setPoint.temperature) + ", " +
                           (upload.id.empty() ? std::string("no upload of this unit in the journal")
                                              : "verifies upload " + upload.id) +
                           "\n";
        for (int k = 0; k < job.channels(); ++k)
            text += "CH" + std::to_string(k) + " drift " + ReadablePercent((*record.drift)[k].after) + "\n";
        text += VerdictResultName(verdict.result);
        if (verdict.result == VerdictResult::Fail) {
            std::string lines = VerdictFailureLines(verdict, 64);
            // The failure lines are joined with "; " so the verdict stays on one line, e.g. "a\nb"
            // becomes "a; b". The search resumes at the replaced position, which now holds ';'.
            for (std::size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at))
                lines.replace(at, 1, "; ");
            text += ": " + lines;
        } else if (verdict.result == VerdictResult::NoLimits) {
            text += " (limits.ini names none for model " + std::to_string(model) + ": measured, not judged)";
        }
        WriteOutput({}, text + "\n");
    }
    // Only Fail gives exit 1.
    return verdict.result == VerdictResult::Fail ? 1 : kExitOk;
}

}  // namespace korvalix::cli
