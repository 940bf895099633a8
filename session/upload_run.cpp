#include "session/upload_run.h"

#include "link/com_ports.h"
#include "link/sensor_link.h"
#include "link/upload_lock.h"

#include <algorithm>

namespace korvalix {

namespace {

// The journal's result and words for an outcome of the sending sequence.
void Journalled(UploadRunResult& run, const SensorLink& link)
{
    const std::string fault = link.LinkFaultClause();
    const int acknowledged = run.tables.acknowledged;
    if (!run.interruptedBy.empty()) {
        run.result = UploadResult::Interrupted;
        run.reason = reasons::Interrupted(run.interruptedBy, acknowledged, run.total, run.tables.sent);
        return;
    }
    switch (run.outcome) {
        case UploadOutcome::Success:
            run.result = UploadResult::Success;
            run.reason.clear();
            return;
        case UploadOutcome::TableWriteFailed:
            run.result = UploadResult::Failure;
            run.reason = reasons::TableWriteFailed(acknowledged, run.total, fault);
            return;
        case UploadOutcome::ParameterRequestFailed:
            run.result = UploadResult::NothingSent;
            run.reason = reasons::ParameterRequestFailed(fault);
            return;
        case UploadOutcome::NoSensorModel:
            break;
    }
    run.result = UploadResult::NothingSent;
    run.reason = reasons::kNoSensorModel;
}

}  // namespace

std::string TakeUploadLock(UploadLock& lock, const std::string& key, const std::string& program)
{
    if (lock.held() || lock.tryAcquire(key, program))
        return {};
    return lock.holder().empty() ? reasons::UploadLockNotTaken(lock.error()) : reasons::SensorBusy(lock.holder());
}

UploadRunResult RunUpload(SensorLink& link, const Job& job, UploadLock& lock, UploadRecords& records,
                          UploadRunHooks& hooks, const UploadRunOptions& options)
{
    UploadRunResult run;
    // What goes out is taken now: the layout, the tables and the record.
    const ChannelLayout layout = job.layout;
    const CfTables cf = job.compensation.cf;
    run.total = std::min<int>(layout.ChannelCount, kMaxChannels);
    records.takeJob(job);
    const auto nothingSent = [&](UploadStage stage, const std::string& reason) {
        run.stage = stage;
        run.result = UploadResult::NothingSent;
        run.reason = reason;
        run.recordLost = records.finish(UploadResult::NothingSent, reason, 0);
        return run;
    };

    run.decision = DecideUpload(job, options.force, options.maxSuspectLines);
    if (run.decision.verdict == UploadVerdict::Refuse)
        return nothingSent(UploadStage::Refused, run.decision.reason());
    if (options.requireSerial && job.unitSerial.empty())
        return nothingSent(UploadStage::NoUnitSerial, reasons::kNoUnitSerial);
    if (run.decision.verdict == UploadVerdict::Ask && !hooks.confirm(run.decision))
        return nothingSent(UploadStage::NotConfirmed, run.decision.reason());
    // The acceptance limits: a unit outside them is sent only on request.
    run.verdict = records.record().verdict;
    if (run.verdict && run.verdict->result == VerdictResult::Fail && !options.acceptFail &&
        !hooks.acceptFail(*run.verdict))
        return nothingSent(UploadStage::VerdictNotAccepted, reasons::VerdictFailed(*run.verdict));

    // One upload per sensor on this machine: another program's frames would
    // interleave with these and leave the sensor with a mix. Keyed by the
    // address the link is connected to, whatever spelling the settings use.
    if (std::string why = TakeUploadLock(lock, UploadLockKeyFor(link), records.context().program); !why.empty()) {
        run.lockHolder = lock.holder();
        run.lockError = lock.error();
        return nothingSent(lock.holder().empty() ? UploadStage::LockNotTaken : UploadStage::SensorBusy, why);
    }
    // No upload goes unrecorded: without its STARTED record nothing is sent.
    if (std::string why = records.begin(lock.key()); !why.empty()) {
        run.journalProblem = why;
        nothingSent(UploadStage::JournalNotWritable,
                    "the journal \"" + records.path() + "\" cannot be written: " + why);
        run.recordLost = why;
        return run;
    }

    run.stage = UploadStage::Sent;
    hooks.sending(run.total);
    run.outcome = SendPara(
        link, layout, cf, [&](double progress) { hooks.tableAccepted(run.tables.acknowledged, progress); },
        &run.tables);
    hooks.sent();
    run.interruptedBy = hooks.interruptedBy();
    Journalled(run, link);
    run.recordLost = records.finish(run.result, run.reason, run.tables.acknowledged, run.tables.sent);
    return run;
}

}  // namespace korvalix
