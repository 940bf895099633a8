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
#include "records/file_hash.h"
#include "records/job_record.h"
#include "records/journal_reader.h"
#include "report/report_input.h"
#include "report/report_pdf.h"
#include "storage/safe_write.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace korvalix::cli {

namespace {

// The record `id` of the journal; none, or a journal that cannot be read, ends the command.
QJsonObject JournalRecordWithId(const std::string& journal, const std::string& id)
{
    // Each matching entry overwrites `found`, so the last record in the journal with that id is
    // the one returned.
    std::optional<QJsonObject> found;
    const JournalReadResult read =
        ReadJournal(journal, {},
                    [&](const JournalEntry& e) {
                        if (e.record.value(QLatin1String("id")).toString().toStdString() == id)
                            found = e.record;
                    },
                    {});
    // A journal that cannot be opened counts as missing input; a readable journal without the id
    // is a data error instead.
    if (!read.opened)
        throw CliError(kExitNoInput, "the journal \"" + journal + "\" cannot be read: " + read.error + ".");
    if (!found)
        throw CliError(kExitDataError, "the journal \"" + journal + "\" holds no record \"" + Printable(id) + "\".");
    return *found;
}

// report --record ID: the report of a journal record, made again from its
// file, its model, set point, degrees and weighting, naming its unit,
// bench, operator and sensor. A file whose bytes are no longer those the
// record names is refused: the report would not be that of the record.
int ReportOfRecord(const CommandLine& line)
{
    // No positional argument is accepted here, because the data or equation file comes from the
    // record.
    line.expectPositional(0, "no DATAFILE (the record names its file)");
    // The record says all of these; given as well, one would be ignored.
    for (const QCommandLineOption* o :
         {&line.opt().equation, &line.opt().model, &line.opt().setPoint, &line.opt().degrees, &line.opt().weighting,
          &line.opt().firmware, &line.opt().unit, &line.opt().operatorName, &line.opt().bench, &line.opt().json})
        line.refuseTogether(line.opt().record, *o);
    line.require(line.opt().output);
    const std::string id = line.value(line.opt().record);
    const std::string output = line.value(line.opt().output);
    // The same journal path is used twice: to find the record, and later as an input that the PDF
    // must not replace.
    const std::string journal = JournalPath(line);
    const QJsonObject r = JournalRecordWithId(journal, id);
    const auto text = [&](const char* key) { return r.value(QLatin1String(key)).toString().toStdString(); };
    const std::string source = text("source");
    // Only records made from a file can be drawn again; any other source stops the command before
    // any file is read.
    if (source != "data_file" && source != "equation_file")
        throw CliError(kExitDataError, "record \"" + Printable(id) +
                                           "\" names no data or equation file (its coefficients were typed on the "
                                           "panel); no report was written.");
    // The file's details sit under a key named after the source itself, "data_file" or
    // "equation_file", holding its path and SHA-256.
    const QJsonObject file = r.value(QLatin1String(source.c_str())).toObject();
    const std::string path = file.value(QLatin1String("path")).toString().toStdString();
    const std::string recorded = file.value(QLatin1String("sha256")).toString().toStdString();
    // An empty hash means the file could not be read. A record without a sha256 never matches a
    // readable file, and the message then says "none".
    const std::string now = FileSha256(path);
    if (now.empty())
        throw CliError(kExitNoInput,
                       path + ": the file of record \"" + Printable(id) + "\" cannot be read; no report was written.");
    if (now != recorded)
        throw CliError(kExitDataError, path + ": its bytes no longer match record \"" + Printable(id) +
                                           "\" (SHA-256 recorded " + (recorded.empty() ? "none" : recorded) + ", now " +
                                           now + "); no report was written.");
    // An empty set-point object marks a record refused before its tables existed, so nothing could
    // be drawn from it.
    const QJsonObject setPoint = r.value(QLatin1String("setpoint")).toObject();
    if (setPoint.isEmpty())
        throw CliError(kExitDataError, "record \"" + Printable(id) +
                                           "\" holds no set point (refused before its tables were computed); no "
                                           "report was written.");
    // The model code is read as an integer from the record's model object; a missing code reads as
    // 0.
    const auto model =
        static_cast<SensorModelCode>(r.value(QLatin1String("model")).toObject().value(QLatin1String("code")).toInt());

    Job job;
    TablePtr table;
    // An equation file needs no table. A data file fills a table created here, which stays alive
    // alongside `job` until the function returns.
    if (source == "equation_file") {
        LoadEquationJob(path, model, job);
    } else {
        table = NewTable();
        FitRequest request;
        const QJsonArray degrees = r.value(QLatin1String("degrees")).toArray();
        // Only the first kMaxChannels recorded degrees are used, and an entry that is not an
        // integer becomes 4. Channels with no entry keep FitRequest's default.
        for (int k = 0; k < degrees.size() && k < kMaxChannels; ++k)
            request.degrees[k] = degrees[k].toInt(4);
        // Any recorded weighting other than "even", including a missing one, falls back to row
        // weighting.
        request.weighting = text("weighting") == "even" ? FitWeighting::Even : FitWeighting::Rows;
        LoadDataJob(path, model, request, *table, job);
    }
    // The recorded set-point temperature is passed through as unsigned with the first field false,
    // and the compensation tables are computed from it.
    CompensateJob(SetPointRequest{false, unsigned(setPoint.value(QLatin1String("temperature")).toInt())}, job);
    HashSourceFile(job);
    (void)SetUnitSerial(job, text("unit_serial"));  // empty or as checked when recorded

    UploadContext context;
    context.program = ProgramWithVersion("korvalix-cli");
    context.firmware = text("firmware");
    context.bench = text("bench");
    context.operatorName = text("operator");
    // --limits is not among the options refused with --record, so the limits still come from the
    // command line.
    context.limits = Limits(line, "no report was written");
    // The last upload is rebuilt entirely from this record: its time, outcome, reason, firmware
    // and id, not from a fresh journal search.
    const LastUpload last{ReportUpload{text("time"), text("outcome"), text("reason")}, context.firmware, id};
    const ReportInput in = ReportInputOf(job, context, last);

    // The source file and the journal are both inputs, so CheckOutputTarget refuses an output path
    // naming either one before the PDF is drawn.
    InputFiles inputs;
    inputs.add(path);
    inputs.add(journal);
    CheckOutputTarget(output, &inputs);
    if (const Status written = WriteReportPdf(output, in); !written)
        throw CliError(ExitStatusFor(written.failure()), output + ": cannot be written (" + written.reason() + ").");
    return kExitOk;
}

}  // namespace

int RunReport(const QStringList& arguments)
{
    using O = CommonOptions;
    // This list is every option report accepts; --record is handled separately and refuses most of
    // the others.
    const CommandLine line("report", arguments,
                           {&O::equation, &O::model, &O::setPoint, &O::degrees, &O::weighting, &O::output, &O::firmware,
                            &O::journal, &O::json, &O::unit, &O::operatorName, &O::bench, &O::limits, &O::record});
    if (line.helpAsked())
        return PrintCommandHelp("report");
    if (line.isSet(line.opt().record))
        return ReportOfRecord(line);
    const bool fromEquation = line.isSet(line.opt().equation);
    // With --equation no positional argument is expected; without it, one DATAFILE is expected.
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
    // The unit serial, bench, operator and limits are read and checked before compensation, so bad
    // options fail before the tables are computed.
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
    // The firmware comes from the journal's last upload of this job when there is one; an explicit
    // --firmware always takes precedence.
    context.firmware = last ? last->firmware : std::string();
    if (line.isSet(line.opt().firmware))
        context.firmware = line.value(line.opt().firmware);
    const ReportInput in = ReportInputOf(job, context, last);

    // Warnings go out before the PDF is written, so they appear even when writing then fails.
    PrintWarnings(job);
    InputFiles inputs;
    inputs.add(job.sourceFile().path);
    inputs.add(JournalPath(line));
    CheckOutputTarget(output, &inputs);
    if (const Status written = WriteReportPdf(output, in); !written)
        throw CliError(ExitStatusFor(written.failure()), output + ": cannot be written (" + written.reason() + ").");
    // The JSON summary goes to standard output only after the PDF has been written. Its verdict is
    // an empty string when the report input holds no verdict.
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
        // An empty path means standard output, so StandardOutputWritten becomes true here.
        WriteOutput({}, json.endObject().text());
    }
    return kExitOk;
}

}  // namespace korvalix::cli
