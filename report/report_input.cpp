/*
 * Builds the inputs of a compensation report from a job. FindLastUpload reads the upload journal
 * and keeps the last record that SameJob accepts. SameJob compares source, source-file hash,
 * set-point temperature, degrees and correction tables with the job. OpenUploads, fed every record
 * in journal order, tells whether a trailing STARTED record belongs to an upload still running.
 * The first ReportInputOf copies the job's figures; the second adds the upload context, the record
 * the upload would write, and the found record's id.
 */
#include "report/report_input.h"

#include "records/job_record.h"
#include "records/journal_reader.h"
#include "records/open_uploads.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <sys/stat.h>

namespace korvalix {

namespace {

// The record's file of its source: data_file or equation_file, or none.
QJsonValue SourceFileOf(const QJsonObject& record)
{
    const QString source = record.value(QLatin1String("source")).toString();
    if (source == QLatin1String("data_file"))
        return record.value(QLatin1String("data_file"));
    if (source == QLatin1String("equation_file"))
        return record.value(QLatin1String("equation_file"));
    // For other sources the value is undefined; its object has no sha256, so SameJob rejects the
    // record whenever a hash is compared.
    return {};
}

bool SameJob(const QJsonObject& r, const Job& job, const QString& sha256)
{
    if (r.value(QLatin1String("source")).toString() != QLatin1String(JobSourceName(job.source)))
        return false;
    // Panel jobs skip the file check; other jobs match only records whose source file carries the
    // same non-empty hash.
    if (job.source != JobSource::Panel) {
        const QJsonValue file = SourceFileOf(r);
        if (sha256.isEmpty() || file.toObject().value(QLatin1String("sha256")).toString() != sha256)
            return false;
    }
    const QJsonObject setPoint = r.value(QLatin1String("setpoint")).toObject();
    // A missing set point rejects the record; a missing or non-integer temperature reads as -1.
    if (setPoint.isEmpty() ||
        setPoint.value(QLatin1String("temperature")).toInt(-1) != int(job.compensation.setPoint.temperature))
        return false;
    // The same clamped count bounds both the degrees check and the cf check.
    const int channels = std::clamp<int>(job.channels(), 0, kMaxChannels);
    const QJsonValue degrees = r.value(QLatin1String("degrees"));
    // Jobs fitted from data must match the degree on every channel, with missing entries read as
    // -1. Other jobs need degrees recorded as JSON null.
    if (job.fromData()) {
        const QJsonArray d = degrees.toArray();
        if (d.size() != channels)
            return false;
        for (int k = 0; k < channels; ++k)
            if (d[k].toInt(-1) != job.degrees[k])
                return false;
    } else if (!degrees.isNull()) {
        return false;
    }
    const QJsonArray cf = r.value(QLatin1String("cf")).toArray();
    // Only the first min(CfSendCount, kCurvePoints) entries count, and each recorded table must
    // have exactly that many.
    const int entries = std::min<int>(job.layout.CfSendCount, kCurvePoints);
    if (cf.size() != channels)
        return false;
    for (int k = 0; k < channels; ++k) {
        const QJsonArray table = cf[k].toArray();
        if (table.size() != entries)
            return false;
        for (int i = 0; i < entries; ++i)
            if (table[i].toInt(-1) != int(job.compensation.cf[k][i]))
                return false;
    }
    return true;
}

}  // namespace

std::optional<LastUpload> FindLastUpload(const std::string& journalPath, const Job& job)
{
    struct stat info {};
    // Without current tables or an existing journal, nothing can match and the result is empty.
    if (!job.tablesCurrent || ::stat(journalPath.c_str(), &info) != 0)
        return std::nullopt;
    const QString sha256 = QString::fromStdString(job.sourceFile().sha256);
    std::optional<LastUpload> last;
    OpenUploads open;
    std::string lastStarted;  // the id of the last record when it is a STARTED one
    ReadJournal(journalPath, {},
                [&](const JournalEntry& entry) {
                    const QJsonObject& o = entry.record;
                    // Every record goes to open before filtering, so starts and outcomes are
                    // tracked for all uploads, not just matching ones.
                    open.add(o, entry.line);
                    if (!SameJob(o, job, sha256))
                        return;
                    std::string outcome = o.value(QLatin1String("outcome")).toString().toStdString();
                    // Any later match that is not STARTED clears lastStarted, so it names a record
                    // only when the last match is a STARTED one.
                    lastStarted = outcome == "STARTED" ? o.value(QLatin1String("id")).toString().toStdString() : "";
                    // Each match overwrites the previous one, so the last matching line in the
                    // journal wins.
                    last = LastUpload{
                        ReportUpload{o.value(QLatin1String("time")).toString().toStdString(), std::move(outcome),
                                     o.value(QLatin1String("reason")).toString().toStdString()},
                        o.value(QLatin1String("firmware")).toString().toStdString(),
                        o.value(QLatin1String("id")).toString().toStdString()};
                },
                {});
    // A STARTED record stands for its upload until the outcome record that
    // follows it; alone, the upload still runs, or its program ended mid-way.
    if (last && last->upload.outcome == "STARTED") {
        const OpenUpload* upload = open.find(lastStarted);
        // A start still open and running counts as running; any other case counts as interrupted
        // without an outcome.
        last->upload.outcome = upload && upload->running() ? kUploadRunning : kInterruptedNoOutcome;
    }
    return last;
}

ReportInput ReportInputOf(const Job& job, std::string program, std::string firmware,
                          std::optional<ReportUpload> lastUpload)
{
    ReportInput in;
    in.program = std::move(program);
    in.firmware = std::move(firmware);
    in.model = job.model;
    in.source = JobSourceName(job.source);
    in.sourceFile = {job.sourceFile().path, job.sourceFile().sha256};
    in.channels = std::clamp<int>(job.channels(), 0, kMaxChannels);
    // Degrees, weighting and advice are set only for jobs fitted from data; other jobs keep
    // ReportInput's defaults.
    if (job.fromData()) {
        in.degrees = job.degrees;
        in.weighting = WeightingName(job.weighting);
        in.advice = RecordedAdviceOf(job);
    }
    in.layout = job.layout;
    in.table = job.rowsInUse();
    // The measured range is filled only when table rows are in use.
    if (in.table) {
        in.measuredRange = job.range.any;
        in.temperatureMin = job.range.lowest;
        in.temperatureMax = job.range.highest;
    }
    in.coefficients = job.coefficients;
    in.tl = job.compensation.tl;
    in.setPointTemperature = job.compensation.setPoint.temperature;
    in.setPointValues = job.compensation.setPoint.values;
    in.cf = job.compensation.cf;
    in.cfEntries = job.layout.CfSendCount;
    // The drift figures depend on whether a table is in use.
    DriftFigures figures = DriftFiguresOf(job.drift, in.table != nullptr);
    in.drift = figures.drift;
    in.suspectEntries = figures.suspectEntries;
    in.lastUpload = std::move(lastUpload);
    return in;
}

ReportInput ReportInputOf(const Job& job, const UploadContext& context, const std::optional<LastUpload>& last)
{
    // Only the upload part of the last record goes into the common builder; its id is added below.
    ReportInput in = ReportInputOf(job, context.program, context.firmware,
                                   last ? std::optional<ReportUpload>(last->upload) : std::nullopt);
    // Serial, operator and verdict come from the record this upload would write, built with the
    // job's tablesCurrent flag.
    const JournalRecord record = UploadRecordOf(job, context, job.tablesCurrent);
    in.unitSerial = record.unitSerial;
    in.bench = context.bench;
    in.operatorName = record.operatorName;
    in.verdict = record.verdict;
    if (last)
        in.recordId = last->id;
    return in;
}

}  // namespace korvalix
