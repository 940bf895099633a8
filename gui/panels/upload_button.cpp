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

void ShowProgress(double value)
{
    app().mainPanel->setDouble(ctl::UPLOAD_PROGRESS, value);
    app().mainPanel->setInt(ctl::UPLOAD_PROGRESS_BAR, static_cast<int>(value));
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
void ShowUploadSummary(int written, int total, bool recorded = true)
{
    ui::Panel& main = *app().mainPanel;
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

bool ConfirmCloseDuringUpload()
{
    const auto& upload = app().upload;
    if (!upload.running)
        return true;
    // The request waiting for its reply says what is on the line: the
    // parameter requests first, then the tables one by one.
    const bool tableOnLine = app().link->tableWriteOnLine();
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
    bool confirm(const UploadDecision& decision) override
    {
        return ui::confirmPopup(QStringLiteral("ATTENTION!"), QString::fromStdString(decision.question()));
    }
    void sending(int total) override
    {
        wait_.emplace();
        app().upload = {true, 0, total};
    }
    void tableAccepted(int acknowledged, double progress) override
    {
        app().upload.written = acknowledged;
        ShowProgress(progress);
    }
    void sent() override
    {
        app().upload.running = false;
        wait_.reset();
    }

private:
    std::optional<SensorWaitScope> wait_;
};

UploadRecords PanelUploadRecords()
{
    UploadRecords records(ProgramJournalPath(), ProgramUploadContext());
    records.makeFolder = true;  // a journal folder start-up could not make is tried again
    records.afterRecord = [] { AfterJournalRecord(); };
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
    UploadRecords records = PanelUploadRecords();
    // One exchange at a time: the link's buffers belong to the one waiting.
    if (s.link->busy()) {
        records.takeJob(s.job, false);
        if (const std::string lost = records.finish(UploadResult::NothingSent, reasons::kLinkBusy, 0); !lost.empty())
            SayRecordLost(records, lost);
        SayLinkBusy();
        return 0;
    }
    ui::Panel& main = *s.mainPanel;
    main.setText(ctl::UPLOAD_RESULT, QStringLiteral("TRY TO SAVE"));
    main.setColour(ctl::UPLOAD_LED, kUploadRunning);
    // Every page shows the job, and the job's tables are what go out: a field
    // being typed into has committed before the press reaches here.
    s.workbench.showJobAsTaken();

    // The panels stay live during the waits: the run takes the tables and the
    // record at the press, and nothing changed meanwhile reaches them.
    PanelHooks hooks;
    UploadLock lock;
    const UploadRunResult run = RunUpload(*s.link, s.job, lock, records, hooks);
    if (!run.recorded() && run.stage != UploadStage::JournalNotWritable)
        SayRecordLost(records, run.recordLost);
    if (!s.mainPanel)  // the program was closed during the upload
        return 0;
    switch (run.stage) {
        case UploadStage::Refused:
            ShowRefusal(run.decision);
            main.setText(ctl::UPLOAD_RESULT, QStringLiteral("FAILURE"));
            main.setColour(ctl::UPLOAD_LED, kUploadIdle);
            ShowUploadSummary(0, run.total);
            return 0;
        case UploadStage::NotConfirmed:
            // The result word stays "TRY TO SAVE"; the note goes beside it.
            main.setColour(ctl::UPLOAD_LED, kUploadIdle);
            if (main.has(ctl::UPLOAD_SUMMARY))
                main.setText(ctl::UPLOAD_SUMMARY, run.decision.suspectTotal > 0
                                                      ? QStringLiteral("nothing sent: suspect CF entries")
                                                      : QStringLiteral("nothing sent: drift raised"));
            return 0;
        case UploadStage::SensorBusy:
        case UploadStage::LockNotTaken:
            SayLinkBusy();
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
            ShowUploadSummary(0, run.total);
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
    ShowUploadSummary(run.tables.acknowledged, run.total, run.recorded());
    ShowProgress(0.0);
    main.setColour(ctl::UPLOAD_LED, kUploadIdle);
    return 0;
}

}  // namespace korvalix
