// The upload button: the panel into the job, the job's decision, its tables
// written into the sensor, progress and outcome shown.

#include "gui/panels/upload_button.h"

#include "analysis/job.h"
#include "gui/panels/controls.h"
#include "gui/panels/job_view.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "link/sensor_link.h"
#include "gui/panels/sensor_wait.h"
#include "link/com_ports.h"
#include "link/upload.h"
#include "link/upload_lock.h"
#include "gui/panels/upload_journal.h"

#include <QTime>

#include <algorithm>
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

// The journal's words for an outcome of the sending sequence, the same list
// the command-line tool records from.
std::pair<UploadResult, std::string> Journalled(UploadOutcome outcome, int acknowledged, int total)
{
    const std::string fault = app().link->LinkFaultClause();
    switch (outcome) {
        case UploadOutcome::Success:
            return {UploadResult::Success, {}};
        case UploadOutcome::TableWriteFailed:
            return {UploadResult::Failure, reasons::TableWriteFailed(acknowledged, total, fault)};
        case UploadOutcome::ParameterRequestFailed:
            return {UploadResult::NothingSent, reasons::ParameterRequestFailed(fault)};
        case UploadOutcome::NoSensorModel:
            break;
    }
    return {UploadResult::NothingSent, reasons::kNoSensorModel};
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

KORVALIX_CALLBACK(CBF_ButtonSendCF)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    auto& s = app();
    // One exchange at a time: the link's buffers belong to the one waiting.
    if (s.link->busy()) {
        JournalUpload(UploadRecordAtPress(false), UploadResult::NothingSent, reasons::kLinkBusy, 0);
        SayLinkBusy();
        return 0;
    }
    ui::Panel& main = *s.mainPanel;
    main.setText(ctl::UPLOAD_RESULT, QStringLiteral("TRY TO SAVE"));
    main.setColour(ctl::UPLOAD_LED, kUploadRunning);
    // Every page shows the job, and the job's tables are what go out: a field
    // being typed into has committed before the press reaches here.
    s.tlPagesShown = true;
    s.cfPagesShown = true;
    ShowJob();

    // The panels stay live during the waits: a copy of the tables and the
    // layout of the press is sent, and nothing changed meanwhile reaches it.
    const ChannelLayout layout = s.job.layout;
    const CfTables cf = s.job.compensation.cf;
    const int tables = std::min<int>(layout.ChannelCount, kMaxChannels);
    JournalRecord record = UploadRecordAtPress(true);
    const UploadDecision decision = DecideUpload(s.job, false);
    if (decision.verdict == UploadVerdict::Refuse) {
        JournalUpload(std::move(record), UploadResult::NothingSent, decision.reason(), 0);
        ShowRefusal(decision);
        main.setText(ctl::UPLOAD_RESULT, QStringLiteral("FAILURE"));
        main.setColour(ctl::UPLOAD_LED, kUploadIdle);
        ShowUploadSummary(0, tables);
        return 0;
    }
    // A finite table can still ruin a sensor: a wrapped factor, one from a
    // drift curve at or below zero, or typed-in coefficients that make the
    // drift worse. Ask once before anything is sent; No is the default.
    if (decision.verdict == UploadVerdict::Ask &&
        !ui::confirmPopup(QStringLiteral("ATTENTION!"), QString::fromStdString(decision.question()))) {
        JournalUpload(std::move(record), UploadResult::NothingSent, decision.reason(), 0);
        // The result word stays "TRY TO SAVE"; the note goes beside it.
        main.setColour(ctl::UPLOAD_LED, kUploadIdle);
        if (main.has(ctl::UPLOAD_SUMMARY))
            main.setText(ctl::UPLOAD_SUMMARY, decision.suspectTotal > 0
                                                  ? QStringLiteral("nothing sent: suspect CF entries")
                                                  : QStringLiteral("nothing sent: drift raised"));
        return 0;
    }

    // One upload per sensor on this machine: another program's frames would
    // interleave with these and leave the sensor with a mix. Keyed by the
    // address the link is connected to, whatever spelling the settings use.
    UploadLock lock;
    if (!lock.tryAcquire(UploadLockKeyFor(*s.link), ProgramWithVersion("korvalix"))) {
        const std::string why =
            lock.holder().empty() ? reasons::UploadLockNotTaken(lock.error()) : reasons::SensorBusy(lock.holder());
        JournalUpload(std::move(record), UploadResult::NothingSent, why, 0);
        SayLinkBusy();
        main.setColour(ctl::UPLOAD_LED, kUploadIdle);
        if (main.has(ctl::UPLOAD_SUMMARY))
            main.setText(ctl::UPLOAD_SUMMARY, QStringLiteral("nothing sent: %1").arg(QString::fromStdString(why)));
        return 0;
    }
    if (!JournalUploadStarted(record, lock.key())) {
        main.setText(ctl::UPLOAD_RESULT, QStringLiteral("FAILURE"));
        main.setColour(ctl::UPLOAD_LED, kUploadIdle);
        ShowUploadSummary(0, tables);
        return 0;
    }

    UploadOutcome outcome;
    UploadTableCounts sent;
    {
        SensorWaitScope wait;
        s.upload = {true, 0, tables};
        outcome = SendPara(
            *s.link, layout, cf,
            [](double progress) {
                ++app().upload.written;
                ShowProgress(progress);
            },
            &sent);
        s.upload.running = false;
    }
    const auto [result, reason] = Journalled(outcome, sent.acknowledged, tables);
    const bool recorded = JournalUpload(std::move(record), result, reason, sent.acknowledged, sent.sent);
    if (!s.mainPanel)  // the program was closed during the upload
        return 0;
    switch (outcome) {
        case UploadOutcome::Success:
            main.setText(ctl::UPLOAD_RESULT, QStringLiteral("SUCCESS"));
            break;
        case UploadOutcome::TableWriteFailed:
            main.setText(ctl::UPLOAD_RESULT, QStringLiteral("FAILURE"));
            break;
        case UploadOutcome::ParameterRequestFailed:
            break;  // the text stays "TRY TO SAVE": no table reached the sensor
        case UploadOutcome::NoSensorModel:
            // Refused above already; saying "SUCCESS" here would let an
            // uncompensated sensor leave the bench.
            main.setText(ctl::UPLOAD_RESULT, QStringLiteral("FAILURE"));
            break;
    }
    ShowUploadSummary(s.upload.written, s.upload.total, recorded);
    ShowProgress(0.0);
    main.setColour(ctl::UPLOAD_LED, kUploadIdle);
    return 0;
}

}  // namespace korvalix
