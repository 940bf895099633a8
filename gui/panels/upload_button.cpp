// The upload button: the job's tables written into the sensor by the upload
// run both programs share (session/upload_run.h); the question, the progress
// and the outcome shown on the panels.

#include "gui/panels/upload_button.h"

#include "analysis/job.h"
#include "gui/panels/controls.h"
#include "gui/panels/workbench.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "link/sensor_link.h"
#include "gui/panels/sensor_wait.h"
#include "link/com_ports.h"
#include "link/upload.h"
#include "link/upload_lock.h"
#include "gui/panels/plant_push.h"
#include "gui/panels/upload_journal.h"
#include "records/acceptance.h"
#include "records/plant_settings.h"
#include "session/upload_run.h"

#include <QTime>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace korvalix {

namespace {

constexpr ui::Rgb kUploadRunning = 0xFF0000;
constexpr ui::Rgb kUploadIdle = 0xE0E0E0;

void ShowProgress(ui::Panel& main, double value)
{
    main.setDouble(ctl::UPLOAD_PROGRESS, value);
    main.setInt(ctl::UPLOAD_PROGRESS_BAR, static_cast<int>(value));
}

// Nothing is sent: the channel and the cause, or the missing sensor model.
void ShowRefusal(const UploadDecision& refused)
{
    if (refused.noSensorModel) {
        ui::messagePopup(QStringLiteral("ATTENTION!"),
                         QStringLiteral("No sensor model is selected, so no table was sent. \n"
                                        "Select the sensor model or connect the sensor and try again!"));
        return;
    }
    ui::messagePopup(QStringLiteral("ATTENTION!"),
                     QStringLiteral("No table was sent: the CF table of channel CH%1 cannot be computed, \n"
                                    "%2.\nCheck the coefficients of this channel and try again!")
                         .arg(refused.channel)
                         .arg(QString::fromStdString(refused.cause)));
}

// Beside the result word: how many tables reached the sensor, and when; and
// when the outcome could not be recorded, that the journal lacks it.
void ShowUploadSummary(ui::Panel& main, int written, int total, bool recorded = true)
{
    if (!main.has(ctl::UPLOAD_SUMMARY))
        return;
    QString text = QStringLiteral("%1 of %2 tables, %3")
                       .arg(written)
                       .arg(total)
                       .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    if (!recorded)
        text += QStringLiteral(", record not stored");
    main.setText(ctl::UPLOAD_SUMMARY, text);
}

}  // namespace

bool ConfirmCloseDuringUpload(const LinkController& linkControl)
{
    const auto& upload = linkControl.upload;
    if (!upload.running)
        return true;
    // The request waiting for its reply says what is on the line: the
    // parameter requests first, then the tables one by one.
    const bool tableOnLine = linkControl.link->tableWriteOnLine();
    const QString onLine = tableOnLine ? QStringLiteral("table %1 of %2 on the line")
                                             .arg(std::min(upload.written + 1, upload.total))
                                             .arg(upload.total)
                                       : QStringLiteral(
                                             "the parameter requests on the line, none of %1 tables "
                                             "written yet")
                                             .arg(upload.total);
    return ui::confirmPopup(QStringLiteral("ATTENTION!"),
                            QStringLiteral("An upload is in progress: %1. Stop it and close?").arg(onLine));
}

namespace {

// What the upload run shows and asks on the panels.
class PanelHooks : public UploadRunHooks {
public:
    PanelHooks(const MainWindow& window, LinkController& linkControl) : window_(window), linkControl_(linkControl) {}

    bool confirm(const UploadDecision& decision) override
    {
        return ui::confirmPopup(QStringLiteral("ATTENTION!"), QString::fromStdString(decision.question()));
    }
    bool acceptFail(const Verdict& verdict) override
    {
        return ui::confirmPopup(QStringLiteral("ATTENTION!"),
                                QStringLiteral("This unit is outside the acceptance limits:\n%1\n"
                                               "Upload its tables all the same? The record keeps the verdict FAIL.")
                                    .arg(QString::fromStdString(VerdictFailureLines(verdict))));
    }
    void sending(int total) override
    {
        wait_.emplace(window_, linkControl_);
        linkControl_.upload = {true, 0, total};
    }
    void tableAccepted(int acknowledged, double progress) override
    {
        linkControl_.upload.written = acknowledged;
        ShowProgress(*window_.mainPanel, progress);
    }
    void sent() override
    {
        linkControl_.upload.running = false;
        wait_.reset();
    }

private:
    const MainWindow& window_;
    LinkController& linkControl_;
    std::optional<SensorWaitScope> wait_;
};

UploadRecords PanelUploadRecords(const Places& places, const LinkController& linkControl)
{
    UploadRecords records(ProgramJournalPath(places), ProgramUploadContext(places, linkControl));
    records.makeFolder = true;  // a journal folder start-up could not make is tried again
    records.afterRecord = [&places] { AfterJournalRecord(places); };
    return records;
}

void SayRecordLost(const UploadRecords& records, const std::string& why)
{
    ui::messagePopup(QStringLiteral("ATTENTION!"),
                     QStringLiteral("The record of this upload could not be written to the journal \"%1\": %2.")
                         .arg(QString::fromStdString(records.path()), QString::fromStdString(why)));
}

}  // namespace

KORVALIX_CALLBACK(CBF_ButtonSendCF)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    auto& s = app();
    const MainWindow& window = s.window;
    LinkController& linkControl = s.linkControl;
    Workbench& bench = s.workbench;
    UploadRecords records = PanelUploadRecords(s.places, linkControl);
    // One exchange at a time: the link's buffers belong to the one waiting.
    if (linkControl.link->busy()) {
        records.takeJob(bench.job(), false);
        if (const std::string lost = records.finish(UploadResult::NothingSent, reasons::kLinkBusy, 0); !lost.empty())
            SayRecordLost(records, lost);
        SayLinkBusy(window, linkControl);
        return 0;
    }
    ui::Panel& main = *window.mainPanel;
    main.setText(ctl::UPLOAD_RESULT, QStringLiteral("TRY TO SAVE"));
    main.setColour(ctl::UPLOAD_LED, kUploadRunning);
    // Every page shows the job, and the job's tables are what go out: a field
    // being typed into has committed before the press reaches here.
    bench.showJobAsTaken();

    // The panels stay live during the waits: the run takes the tables and the
    // record at the press, and nothing changed meanwhile reaches them.
    // The bench's quality settings: its acceptance limits (limits.ini) and
    // whether a unit serial number is required (plant.ini), read at the press.
    UploadRunOptions options;
    options.requireSerial = ReadPlantSettings(PlantSettingsPathBeside(s.places.settingsPath)).requireSerial;
    if (const Status read = ReadAcceptanceLimits(LimitsPathBeside(s.places.settingsPath), records.context().limits);
        !read) {
        records.takeJob(bench.job(), false);
        const std::string reason = "the acceptance limits " + read.reason();
        if (const std::string lost = records.finish(UploadResult::NothingSent, reason, 0); !lost.empty())
            SayRecordLost(records, lost);
        ui::messagePopup(QStringLiteral("ATTENTION!"),
                         QStringLiteral("No table was sent: %1.\nCorrect the limits file and try again!")
                             .arg(QString::fromStdString(reason)));
        main.setColour(ctl::UPLOAD_LED, kUploadIdle);
        return 0;
    }
    PanelHooks hooks(window, linkControl);
    UploadLock lock;
    const UploadRunResult run = RunUpload(*linkControl.link, bench.job(), lock, records, hooks, options);
    if (!run.recorded() && run.stage != UploadStage::JournalNotWritable)
        SayRecordLost(records, run.recordLost);
    if (!window.mainPanel)  // the program was closed during the upload
        return 0;
    switch (run.stage) {
        case UploadStage::Refused:
            ShowRefusal(run.decision);
            main.setText(ctl::UPLOAD_RESULT, QStringLiteral("FAILURE"));
            main.setColour(ctl::UPLOAD_LED, kUploadIdle);
            ShowUploadSummary(main, 0, run.total);
            return 0;
        case UploadStage::NotConfirmed:
            // The result word stays "TRY TO SAVE"; the note goes beside it.
            main.setColour(ctl::UPLOAD_LED, kUploadIdle);
            if (main.has(ctl::UPLOAD_SUMMARY))
                main.setText(ctl::UPLOAD_SUMMARY, run.decision.suspectTotal > 0
                                                      ? QStringLiteral("nothing sent: suspect CF entries")
                                                      : QStringLiteral("nothing sent: drift raised"));
            return 0;
        case UploadStage::VerdictNotAccepted:
            main.setColour(ctl::UPLOAD_LED, kUploadIdle);
            if (main.has(ctl::UPLOAD_SUMMARY))
                main.setText(ctl::UPLOAD_SUMMARY, QStringLiteral("nothing sent: outside the acceptance limits"));
            return 0;
        case UploadStage::NoUnitSerial:
            ui::messagePopup(QStringLiteral("ATTENTION!"),
                             QStringLiteral("No table was sent: this bench requires the unit's serial number.\n"
                                            "Type or scan it and try again!"));
            main.setColour(ctl::UPLOAD_LED, kUploadIdle);
            if (main.has(ctl::UPLOAD_SUMMARY))
                main.setText(ctl::UPLOAD_SUMMARY, QStringLiteral("nothing sent: no unit serial number"));
            return 0;
        case UploadStage::SensorBusy:
        case UploadStage::LockNotTaken:
            SayLinkBusy(window, linkControl);
            main.setColour(ctl::UPLOAD_LED, kUploadIdle);
            if (main.has(ctl::UPLOAD_SUMMARY))
                main.setText(ctl::UPLOAD_SUMMARY,
                             QStringLiteral("nothing sent: %1").arg(QString::fromStdString(run.reason)));
            return 0;
        case UploadStage::JournalNotWritable:
            ui::messagePopup(
                QStringLiteral("ATTENTION!"),
                QStringLiteral("No table was sent: the journal \"%1\" cannot be written: %2.\n"
                               "Every upload leaves its record; free the disk or make the folder "
                               "writable and try again!")
                    .arg(QString::fromStdString(records.path()), QString::fromStdString(run.journalProblem)));
            main.setText(ctl::UPLOAD_RESULT, QStringLiteral("FAILURE"));
            main.setColour(ctl::UPLOAD_LED, kUploadIdle);
            ShowUploadSummary(main, 0, run.total);
            return 0;
        case UploadStage::Sent:
            break;
    }
    switch (run.outcome) {
        case UploadOutcome::Success:
            main.setText(ctl::UPLOAD_RESULT, QStringLiteral("SUCCESS"));
            break;
        case UploadOutcome::TableWriteFailed:
            main.setText(ctl::UPLOAD_RESULT, QStringLiteral("FAILURE"));
            break;
        case UploadOutcome::ParameterRequestFailed:
            break;  // the text stays "TRY TO SAVE": no table reached the sensor
        case UploadOutcome::NoSensorModel:
            // Refused before already; saying "SUCCESS" here would let an
            // uncompensated sensor leave the bench.
            main.setText(ctl::UPLOAD_RESULT, QStringLiteral("FAILURE"));
            break;
    }
    ShowUploadSummary(main, run.tables.acknowledged, run.total, run.recorded());
    ShowProgress(main, 0.0);
    main.setColour(ctl::UPLOAD_LED, kUploadIdle);
    return 0;
}

}  // namespace korvalix
