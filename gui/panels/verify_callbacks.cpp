// File menu: Verify compensation... loads a compensated unit's second
// temperature run, shows its drift as left per channel against the limits
// and the verdict, and records the verification in the journal. The job on
// the panels stays as it is: the run is read into a table of its own.

#include "gui/panels/file_commands.h"
#include "gui/panels/measurement.h"
#include "gui/panels/plant_push.h"
#include "gui/panels/state.h"
#include "gui/panels/upload_journal.h"
#include "gui/platform/ui.h"
#include "records/acceptance.h"
#include "records/file_hash.h"
#include "records/verification.h"

#include <cmath>
#include <cstdio>

namespace korvalix {

namespace {

void Say(const QString& text)
{
    ui::messagePopup(QStringLiteral("Verify compensation"), text);
}

}  // namespace

KORVALIX_CALLBACK(CBF_MenuVerify)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    auto& a = app();
    Places& places = a.places;
    const Job& current = a.workbench.job();
    // The unit and its model are those on the panel: the technician scans the
    // serial of the unit whose run this is.
    if (current.unitSerial.empty() || current.model == 0) {
        Say(
            QStringLiteral("Select the sensor model and type or scan the unit's serial number first: the "
                           "verification is recorded for that unit."));
        return 0;
    }
    ui::FileRequest request;
    request.startDir = QString::fromStdString(DialogFolderOf(places.dataFilePath));
    request.defaultName = QStringLiteral("*.dat");
    request.filter = QStringLiteral("*.dat");
    request.title = QStringLiteral("Verification run of unit %1").arg(QString::fromStdString(current.unitSerial));
    const ui::FileAnswer answer = ui::fileSelectPopup(request);
    if (answer.result < 1)
        return 0;

    UploadContext context = ProgramUploadContext(places, a.linkControl);
    if (const Status read = ReadAcceptanceLimits(LimitsPathBeside(places.settingsPath), context.limits); !read) {
        Say(QStringLiteral("Nothing was verified: the acceptance limits %1.")
                .arg(QString::fromStdString(read.reason())));
        return 0;
    }
    const std::string journal = ProgramJournalPath(places);
    const LatestUpload upload = LatestUploadOf(journal, current.unitSerial);

    // A table of its own: the panels keep showing the job and its rows.
    Job run;
    const TablePtr table = NewTable();
    run.table = table.get();
    run.degrees = current.degrees;
    run.weighting = current.weighting;
    const JobResult loaded = LoadDataFile(run, answer.path.toStdString(), current.model, current.degrees);
    if (!loaded.done()) {
        Say(QStringLiteral("Nothing was verified: %1").arg(QString::fromStdString(loaded.text)));
        return 0;
    }
    HashSourceFile(run);
    (void)SetUnitSerial(run, current.unitSerial);
    if (const JobResult set = SetSetPoint(run, VerificationSetPoint(std::nullopt, upload)); !set.done()) {
        Say(QStringLiteral("Nothing was verified: %1").arg(QString::fromStdString(set.text)));
        return 0;
    }
    const JournalRecord record = VerificationRecordOf(run, context, upload);
    const Status stored = AppendJournalRecord(journal, record);
    if (stored)
        AfterJournalRecord(places);

    const Verdict& verdict = *record.verdict;
    QString text =
        QStringLiteral("Unit %1, model %2, set point %3 °C\n%4\n\n")
            .arg(QString::fromStdString(current.unitSerial))
            .arg(current.model)
            .arg(run.compensation.setPoint.temperature)
            .arg(upload.id.empty() ? QStringLiteral("No upload of this unit is in the journal.")
                                   : QStringLiteral("Verifies upload %1.").arg(QString::fromStdString(upload.id)));
    const std::optional<ModelLimits> limits = verdict.limits;
    for (int k = 0; k < run.channels(); ++k) {
        text += QStringLiteral("CH%1 drift as left %2")
                    .arg(k)
                    .arg(QString::fromStdString(ReadablePercent((*record.drift)[k].after)));
        if (limits && limits->driftAfterMax)
            text += QStringLiteral(" (limit %1)").arg(QString::fromStdString(ReadablePercent(*limits->driftAfterMax)));
        text += QLatin1Char('\n');
    }
    text += QStringLiteral("\n%1").arg(QString::fromLatin1(VerdictResultName(verdict.result)));
    if (verdict.result == VerdictResult::NoLimits)
        text += QStringLiteral(": limits.ini names no limits for this model; measured, not judged.");
    if (!stored)
        text += QStringLiteral("\n\nThe verification could not be recorded in the journal \"%1\": %2.")
                    .arg(QString::fromStdString(journal), QString::fromStdString(stored.reason()));
    Say(text);
    return 0;
}

}  // namespace korvalix
