#include "gui/panels/upload_journal.h"

#include "gui/panels/controls.h"
#include "gui/panels/plant_push.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "core/program_files.h"
#include "link/com_ports.h"
#include "link/sensor_link.h"
#include "records/open_uploads.h"
#include "records/record_id.h"

namespace korvalix {

std::string ProgramJournalPath()
{
    return app().journalPath;
}

UploadContext ProgramUploadContext()
{
    const AppState& s = app();
    UploadContext context;
    context.program = ProgramWithVersion("korvalix");
    context.firmware = s.link ? s.link->conn.FirmwareString : std::string();
    context.link = s.link ? LinkDescription(s.link->settings) : std::string();
    return context;
}

JournalRecord UploadRecordAtPress(bool tablesComputed)
{
    return UploadRecordOf(app().job, ProgramUploadContext(), tablesComputed);
}

bool JournalUploadStarted(JournalRecord& record, const std::string& lockKey)
{
    const std::string path = ProgramJournalPath();
    JournalRecord started = record;
    started.id = NewRecordId();
    FinishUploadRecord(started, UploadResult::Started, {}, 0);
    NameUploadHolder(started, lockKey);
    std::string why;
    BeforeJournalRecord(started);
    // A journal folder that start-up could not make is tried again, and mkdir's
    // reason is told rather than the missing file's.
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        why = FolderNotMade(path.substr(0, slash));
    if (!why.empty() || CheckJournalWritable(path, &why) != 0 || AppendJournalRecord(path, started, &why) != 0) {
        ui::messagePopup(QStringLiteral("ATTENTION!"),
                         QStringLiteral("No table was sent: the journal \"%1\" cannot be written: %2.\n"
                                        "Every upload leaves its record; free the disk or make the folder writable "
                                        "and try again!")
                             .arg(QString::fromStdString(path), QString::fromStdString(why)));
        return false;
    }
    record.started = started.id;
    return true;
}

bool JournalUpload(JournalRecord record, UploadResult result, const std::string& reason, int tablesWritten,
                   int tablesSent)
{
    FinishUploadRecord(record, result, reason, tablesWritten, tablesSent);
    record.time = JournalTimeNow();

    const std::string path = ProgramJournalPath();
    std::string why;
    BeforeJournalRecord(record);
    const bool stored = AppendJournalRecord(path, std::move(record), &why) == 0;
    if (!stored)
        ui::messagePopup(QStringLiteral("ATTENTION!"),
                         QStringLiteral("The record of this upload could not be written to the journal \"%1\": %2.")
                             .arg(QString::fromStdString(path), QString::fromStdString(why)));
    AfterJournalRecord();
    return stored;
}

}  // namespace korvalix
