#include "records/job_record.h"

#include "records/file_hash.h"

#include <algorithm>

namespace korvalix {

void HashSourceFile(Job& job)
{
    for (JobFile* file : {&job.dataFile, &job.equationFile})
        if (file == &job.sourceFile())
            file->sha256 = FileSha256(file->path);
}

std::optional<RecordedAdvice> RecordedAdviceOf(const Job& job)
{
    if (!job.fromData() || !job.advised)
        return std::nullopt;
    RecordedAdvice out;
    const int channels = std::clamp<int>(job.channels(), 0, kMaxChannels);
    for (int k = 0; k < channels; ++k) {
        const DegreeAdvice& a = job.advice.channels[k];
        out.cvRms[k] = a.cvRms;
        out.recommended[k] = a.recommended;
        const int degree = job.degrees[k];
        out.swings[k] = degree >= 0 && degree < kFitDegreeCount && a.swings[degree];
    }
    out.coverage = job.advice.coverage.any ? job.advice.coverage.outside() : -1;
    return out;
}

JournalRecord UploadRecordOf(const Job& job, const UploadContext& context, bool tablesComputed)
{
    JournalRecord r;
    r.program = context.program;
    r.firmware = context.firmware;
    r.link = context.link;
    r.bench = context.bench;
    r.model = job.model;
    r.channels = std::clamp<int>(job.channels(), 0, kMaxChannels);
    r.tablesTotal = r.channels;
    r.source = JobSourceName(job.source);
    const RecordedFile file{job.sourceFile().path, job.sourceFile().sha256};
    if (job.source == JobSource::DataFile)
        r.dataFile = file;
    else if (job.source == JobSource::EquationFile)
        r.equationFile = file;
    if (job.fromData()) {
        r.degrees = job.degrees;
        r.weighting = WeightingName(job.weighting);
        r.advice = RecordedAdviceOf(job);
    }
    r.coefficients = job.coefficients;
    r.tablesComputed = tablesComputed && job.tablesCurrent;
    if (r.tablesComputed) {
        r.setPointTemperature = job.compensation.setPoint.temperature;
        r.setPointValues = job.compensation.setPoint.values;
        r.cf = job.compensation.cf;
        r.cfEntries = job.layout.CfSendCount;
        DriftFigures figures = DriftFiguresOf(job.drift, job.rowsInUse() != nullptr);
        r.drift = figures.drift;
        r.suspectEntries = figures.suspectEntries;
    }
    return r;
}

void FinishUploadRecord(JournalRecord& record, UploadResult result, std::string reason, int tablesWritten,
                        int tablesSent)
{
    record.result = result;
    record.reason = std::move(reason);
    record.tablesWritten = tablesWritten;
    record.tablesSent = std::max(tablesSent, tablesWritten);
}

}  // namespace korvalix
