/*
 * Keeps the journal record of one upload attempt. The constructor seeds the record from the
 * context, `takeJob` rebuilds it from the job, and `sensor` fills in the firmware and model that
 * answered. `begin` appends a STARTED copy with a fresh id and remembers that id; `finish` appends
 * the outcome record once and links it to that id. Every write goes through `append`, which calls
 * `afterRecord` only when the store succeeded.
 */
#include "session/upload_records.h"

#include "core/program_files.h"
#include "records/open_uploads.h"
#include "records/plant_settings.h"
#include "records/record_id.h"

#include <utility>

namespace korvalix {

std::string UploadBenchName(const std::string& given, const std::string& settingsPath)
{
    if (!given.empty())
        return given;
    return BenchNameFrom(PlantSettingsPathBeside(settingsPath));
}

UploadRecords::UploadRecords(std::string journalPath, UploadContext context)
    : path_(std::move(journalPath)), context_(std::move(context))
{
    record_.program = context_.program;
    record_.link = context_.link;
    record_.firmware = context_.firmware;
    record_.bench = context_.bench;
}

std::string UploadRecords::problem() const
{
    // A folder that cannot be made is told with mkdir's reason, not the
    // missing file's.
    const std::size_t slash = path_.rfind('/');
    if (makeFolder && slash != std::string::npos && slash > 0) {
        std::string why = FolderNotMade(path_.substr(0, slash));
        if (!why.empty())
            return why;
    }
    if (const Status writable = CheckJournalWritable(path_); !writable)
        return writable.reason().empty() ? std::string("it cannot be opened for appending") : writable.reason();
    return {};
}

void UploadRecords::takeJob(const Job& job, bool tablesComputed)
{
    // `sensor()` may have set the model before the job was taken. `UploadRecordOf` rebuilds the
    // whole record, so that model is saved here and restored when the job names none (0).
    const SensorModelCode answered = record_.model;
    record_ = UploadRecordOf(job, context_, tablesComputed);
    if (record_.model == 0)
        record_.model = answered;
}

void UploadRecords::sensor(const std::string& firmware, SensorModelCode model)
{
    context_.firmware = firmware;
    record_.firmware = firmware;
    if (record_.model == 0)
        record_.model = model;
}

std::string UploadRecords::append(JournalRecord record)
{
    if (const Status appended = AppendJournalRecord(path_, std::move(record)); !appended)
        return appended.reason().empty() ? std::string("it could not be written") : appended.reason();
    // Runs only after a stored record, never after a failed one.
    if (afterRecord)
        afterRecord();
    return {};
}

std::string UploadRecords::begin(const std::string& lockKey)
{
    if (std::string why = problem(); !why.empty())
        return why;
    JournalRecord started = record_;
    started.id = NewRecordId();
    FinishUploadRecord(started, UploadResult::Started, {}, 0);
    NameUploadHolder(started, lockKey);
    // Copied before the move, because `started` is handed to `append`.
    const std::string id = started.id;
    if (std::string why = append(std::move(started)); !why.empty())
        return why;
    // Set only once the STARTED record is stored. After a failed `begin`, the outcome record's
    // `started` stays empty and names no record that is missing.
    startedId_ = id;
    return {};
}

std::string UploadRecords::finish(UploadResult result, const std::string& reason, int tablesWritten, int tablesSent)
{
    // A second call stores nothing and reports success. `finished_` is set before the append, so a
    // failed store is not retried either.
    if (finished_)
        return {};
    finished_ = true;
    JournalRecord record = record_;
    FinishUploadRecord(record, result, reason, tablesWritten, tablesSent);
    record.started = startedId_;
    record.time = JournalTimeNow();
    return append(std::move(record));
}

}  // namespace korvalix
