/*
 * Builds the journal record of an upload from a job and finishes it once the upload ends.
 * HashSourceFile stores the SHA-256 of the job's data or equation file in that file's entry,
 * either inline or on a second thread while the caller works. UploadRecordOf then copies the
 * context, the source file with that hash, the fit and its advice, and (when current) the set
 * point, tables, drift and verdict into a JournalRecord. FinishUploadRecord adds the outcome
 * fields to that same record, and OperatorName picks who runs the program.
 */
#include "records/job_record.h"

#include "analysis/second_thread.h"
#include "records/file_hash.h"
#include "records/record_id.h"

#include <algorithm>
#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace korvalix {

namespace {

// The job's data or equation file when it is the source; none for the panel.
JobFile* SourceFileOf(Job& job)
{
    // Compares addresses, so a job whose source is neither of its two files, the panel, gets
    // nullptr.
    for (JobFile* file : {&job.dataFile, &job.equationFile})
        if (file == &job.sourceFile())
            return file;
    return nullptr;
}

}  // namespace

void HashSourceFile(Job& job)
{
    if (JobFile* file = SourceFileOf(job))
        file->sha256 = FileSha256(file->path);
}

void HashSourceFile(Job& job, const std::function<void()>& meanwhile)
{
    JobFile* const file = SourceFileOf(job);
    if (!file) {
        meanwhile();
        return;
    }
    // Meanwhile the job names no hash rather than the last file's.
    file->sha256.clear();
    // The path is copied before the thread starts, so the hashing thread never reads the job while
    // `meanwhile` may change it.
    const std::string path = file->path;
    std::string sha256;
    SecondThread hashing([&path, &sha256] { sha256 = FileSha256(path); });
    meanwhile();
    // Waiting before the assignment means the thread's reference captures of `path` and `sha256`
    // never outlive this frame.
    hashing.Wait();
    file->sha256 = std::move(sha256);
}

std::optional<RecordedAdvice> RecordedAdviceOf(const Job& job)
{
    if (!job.fromData() || !job.advised)
        return std::nullopt;
    RecordedAdvice out;
    // Clamping keeps every index within the kMaxChannels arrays; a negative count records no
    // channel.
    const int channels = std::clamp<int>(job.channels(), 0, kMaxChannels);
    for (int k = 0; k < channels; ++k) {
        const DegreeAdvice& a = job.advice.channels[k];
        out.cvRms[k] = a.cvRms;
        out.recommended[k] = a.recommended;
        const int degree = job.degrees[k];
        // A degree outside 0..kFitDegreeCount-1 records no swing instead of indexing past the
        // swings array.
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
    r.operatorName = context.operatorName;
    r.unitSerial = job.unitSerial;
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
    // Both conditions must hold; otherwise set point, CF tables, drift and verdict keep their
    // empty defaults.
    r.tablesComputed = tablesComputed && job.tablesCurrent;
    if (r.tablesComputed) {
        r.setPointTemperature = job.compensation.setPoint.temperature;
        r.setPointValues = job.compensation.setPoint.values;
        r.cf = job.compensation.cf;
        r.cfEntries = job.layout.CfSendCount;
        DriftFigures figures = DriftFiguresOf(job.drift, job.rowsInUse() != nullptr);
        r.drift = figures.drift;
        r.suspectEntries = figures.suspectEntries;
        // Judged last, because the verdict reads the drift and suspect counts just stored in `r`.
        r.verdict = JudgeRecord(r, context.limits);
    }
    return r;
}

std::string OperatorName(const std::string& given)
{
    if (!given.empty())
        return given;
    for (const char* variable : {"LOGNAME", "USER"})
        if (const char* name = std::getenv(variable); name && IsBenchName(name))
            return name;
    if (const passwd* account = ::getpwuid(::geteuid()); account && account->pw_name && IsBenchName(account->pw_name))
        return account->pw_name;
    return {};
}

void FinishUploadRecord(JournalRecord& record, UploadResult result, std::string reason, int tablesWritten,
                        int tablesSent)
{
    record.result = result;
    record.reason = std::move(reason);
    record.tablesWritten = tablesWritten;
    // The default `tablesSent` of 0 still records as many sent as written, e.g. written 2, sent 0
    // gives 2.
    record.tablesSent = std::max(tablesSent, tablesWritten);
}

}  // namespace korvalix
