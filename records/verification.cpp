/*
 * Builds the journal record of a verification run and finds the upload it refers to.
 * LatestUploadOf reads the whole journal for the last successful upload of the serial.
 * VerificationSetPoint picks the temperature to verify at, from an explicit request or from that
 * upload. VerificationRecordOf takes the upload record of the run, renames its kind, swaps in the
 * drift as left, and judges again.
 */
#include "records/verification.h"

#include "records/journal_reader.h"

#include <cmath>

namespace korvalix {

LatestUpload LatestUploadOf(const std::string& path, const std::string& unitSerial)
{
    LatestUpload latest;
    ReadJournal(
        path, {},
        [&](const JournalEntry& e) {
            const QJsonObject& o = e.record;
            const QString kind = o.value(QLatin1String("kind")).toString(QStringLiteral("upload"));
            if (kind != QLatin1String("upload") || o.value(QLatin1String("outcome")).toString() != "SUCCESS" ||
                o.value(QLatin1String("unit_serial")).toString().toStdString() != unitSerial)
                return;
            latest.id = o.value(QLatin1String("id")).toString().toStdString();
            const QJsonValue setPoint =
                o.value(QLatin1String("setpoint")).toObject().value(QLatin1String("temperature"));
            // Only a JSON number counts as a set point. A missing or non-numeric temperature gives
            // -1, which makes VerificationSetPoint fall back to automatic.
            latest.setPoint = setPoint.isDouble() ? setPoint.toInt() : -1;
        },
        [](std::int64_t, const std::string&) {});
    return latest;
}

SetPointRequest VerificationSetPoint(const std::optional<SetPointRequest>& given, const LatestUpload& upload)
{
    if (given)
        return *given;
    SetPointRequest request;
    if (upload.setPoint >= 0)
        request.temperature = static_cast<unsigned>(upload.setPoint);
    else
        request.automatic = true;
    return request;
}

JournalRecord VerificationRecordOf(const Job& job, const UploadContext& context, const LatestUpload& upload)
{
    JournalRecord record = UploadRecordOf(job, context);
    record.kind = "verification";
    record.upload = upload.id;
    record.tablesTotal = 0;
    // The run's rows are the unit's compensated signal: what the fit of an
    // upload calls the drift before is here the drift as left. Nothing before
    // compensation is measured.
    std::array<ChannelDrift, kMaxChannels> measured{};
    // Channels at or above job.channels() keep the zeros of the value-initialized array.
    for (int k = 0; k < job.channels(); ++k)
        measured[k] = {std::nan(""), job.drift.channels[k].before, std::nan("")};
    record.drift = measured;
    // Judged only after the drift has been replaced, so the verdict rests on the as-left figure
    // alone.
    record.verdict = JudgeRecord(record, context.limits);
    // No tables are uploaded here, which matches tablesTotal being set to 0 above.
    FinishUploadRecord(record, UploadResult::Verified, {}, 0);
    return record;
}

}  // namespace korvalix
