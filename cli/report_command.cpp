// korvalix-cli report: the compensation report PDF of a data or equation
// file, drawn by the same code as the GUI's, without a display.

#include "cli/cli_error.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/upload_record.h"
#include "records/file_hash.h"
#include "records/journal_reader.h"
#include "report/report_pdf.h"

#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace korvalix::cli {

namespace {

// The last upload of exactly these bytes (the same SHA-256) in the journal:
// the sensor it went into and how it ended.
void FindLastUpload(const std::string& journal, const std::string& sha256, ReportInput& in)
{
    struct stat info {};
    if (sha256.empty() || ::stat(journal.c_str(), &info) != 0)
        return;
    ReadJournal(
        journal, {},
        [&](const JournalEntry& entry) {
            const QJsonObject& o = entry.record;
            const QString hash = QString::fromStdString(sha256);
            const bool same =
                o.value(QLatin1String("data_file")).toObject().value(QLatin1String("sha256")).toString() == hash ||
                o.value(QLatin1String("equation_file")).toObject().value(QLatin1String("sha256")).toString() == hash;
            if (!same)
                return;
            in.firmware = o.value(QLatin1String("firmware")).toString().toStdString();
            in.lastUpload = ReportUpload{o.value(QLatin1String("time")).toString().toStdString(),
                                         o.value(QLatin1String("outcome")).toString().toStdString(),
                                         o.value(QLatin1String("reason")).toString().toStdString()};
        },
        {});
}

}  // namespace

int RunReport(const QStringList& arguments)
{
    using O = CommonOptions;
    const CommandLine line(
        "report", arguments,
        {&O::equation, &O::model, &O::setPoint, &O::degrees, &O::weighting, &O::output, &O::firmware, &O::journal});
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
        LoadEquationFile(line.value(line.opt().equation), model, job);
        CompensateJob(setPoint, nullptr, job);
    } else {
        table = NewTable();
        FitRequest request;
        request.degrees = line.degrees();
        request.weighting = line.weighting();
        FitDataFile(line.positional()[0], model, request, *table, job);
        CompensateJob(setPoint, table.get(), job);
    }

    ReportInput in;
    in.program = ProgramWithVersion("korvalix-cli");
    in.model = job.model;
    in.source = job.fromData ? "data_file" : "equation_file";
    in.sourceFile = {job.source, FileSha256(job.source)};
    in.channels = job.channels();
    if (job.fromData) {
        in.degrees = job.degrees;
        in.table = table.get();
        in.measuredRange = true;
        in.temperatureMin = job.temperatureMin;
        in.temperatureMax = job.temperatureMax;
    }
    in.layout = job.layout;
    in.coefficients = job.coefficients;
    in.tl = job.compensation.tl;
    in.setPointTemperature = job.compensation.setPoint.temperature;
    in.setPointValues = job.compensation.setPoint.values;
    in.cf = job.compensation.cf;
    in.cfEntries = job.layout.CfSendCount;
    DriftFigures figures = DriftFiguresOf(job.drift, job.fromData);
    in.drift = figures.drift;
    in.suspectEntries = figures.suspectEntries;
    FindLastUpload(JournalPath(line), in.sourceFile.sha256, in);
    if (line.isSet(line.opt().firmware))
        in.firmware = line.value(line.opt().firmware);

    for (const std::string& warning : job.warnings)
        std::fprintf(stderr, "korvalix-cli: warning: %s: %s\n", job.source.c_str(), warning.c_str());
    std::string reason;
    if (WriteReportPdf(output, in, &reason) != 0)
        throw CliError(kExitCantCreate, output + ": cannot be written (" + reason + ").");
    return kExitOk;
}

}  // namespace korvalix::cli
