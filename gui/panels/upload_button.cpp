// The upload button: recompute the CF tables from what the main panel shows,
// write them into the sensor and show progress and outcome.

#include "gui/panels/upload_button.h"

#include "analysis/table_check.h"
#include "gui/panels/controls.h"
#include "gui/panels/measurement.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "link/sensor_link.h"
#include "gui/panels/sensor_wait.h"
#include "link/upload.h"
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

// A table of zeros would leave the sensor uncompensated while the panel says
// "SUCCESS": the whole upload is refused, naming the channel and the cause.
UnusableTable FindRefusedTable(const ChannelLayout& layout)
{
    const auto& s = app();
    const auto setPoint = static_cast<std::uint16_t>(s.mainPanel->intValue(ctl::SETPOINT_TEMP));
    return FindUnusableTable(s.tl, setPoint, layout.ChannelCount, layout.CfSendCount);
}

std::string RefusalText(const UnusableTable& bad)
{
    return "the CF table of channel CH" + std::to_string(bad.channel) + " cannot be computed, " + bad.cause;
}

void ShowRefusal(const UnusableTable& bad)
{
    ui::messagePopup(QStringLiteral("ATTENTION!"),
                     QStringLiteral("No table was sent: the CF table of channel CH%1 cannot be computed, \n"
                                    "%2.\nCheck the coefficients of this channel and try again!")
                         .arg(bad.channel)
                         .arg(QString::fromStdString(bad.cause)));
}

std::string WithLinkError(std::string text)
{
    const std::string& error = app().link->conn.LastErrorText;
    return error.empty() ? text : text + ": " + error;
}

// The journal's words for an outcome of the sending sequence.
std::pair<UploadResult, std::string> Journalled(UploadOutcome outcome)
{
    switch (outcome) {
        case UploadOutcome::Success:
            return {UploadResult::Success, {}};
        case UploadOutcome::TableWriteFailed:
            return {UploadResult::Failure, WithLinkError("a table write failed")};
        case UploadOutcome::ParameterRequestFailed:
            return {UploadResult::NothingSent, WithLinkError("the parameter request failed")};
        case UploadOutcome::NoSensorModel:
            break;
    }
    return {UploadResult::NothingSent, "no sensor model is selected"};
}

// Beside the result word: how many tables reached the sensor, and when.
void ShowUploadSummary(int written, int total)
{
    ui::Panel& main = *app().mainPanel;
    if (!main.has(ctl::UPLOAD_SUMMARY))
        return;
    main.setText(ctl::UPLOAD_SUMMARY, QStringLiteral("%1 of %2 tables, %3")
                                          .arg(written)
                                          .arg(total)
                                          .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
}

// A finite table can still ruin a sensor: a wrapped factor, or one from a
// drift curve at or below zero. Ask once before anything is sent; No is the
// default and sends nothing.
bool SuspectTablesConfirmed(const ChannelLayout& layout)
{
    const auto& s = app();
    SetPointValues values{};
    for (int k = 0; k < kMaxChannels; ++k)
        values[k] = static_cast<std::uint16_t>(s.mainPanel->intValue(ctl::setPointValue(k)));
    SuspectEntries suspect;
    FindSuspectEntries(s.tl, values, layout.ChannelCount, layout.CfSendCount, suspect);
    if (suspect.total == 0)
        return true;
    return ui::confirmPopup(QStringLiteral("ATTENTION!"),
                            QStringLiteral("%1 CF entries would not compensate the sensor:\n%2\n"
                                           "Upload these tables anyway?")
                                .arg(suspect.total)
                                .arg(QString::fromStdString(DescribeSuspectEntries(suspect, 8))));
}

}  // namespace

bool ConfirmCloseDuringUpload()
{
    const auto& upload = app().upload;
    if (!upload.running)
        return true;
    return ui::confirmPopup(QStringLiteral("ATTENTION!"),
                            QStringLiteral("An upload is in progress: %1 of %2 tables written. Stop it and close?")
                                .arg(upload.written)
                                .arg(upload.total));
}

KORVALIX_CALLBACK(CBF_ButtonSendCF)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    auto& s = app();
    // One exchange at a time: the link's buffers belong to the one waiting.
    if (s.link->busy()) {
        JournalUpload(UploadRecordAtPress(s.layout, s.cf, false), UploadResult::NothingSent,
                      "the link was busy with another exchange", 0);
        SayLinkBusy();
        return 0;
    }
    ui::Panel& main = *s.mainPanel;
    main.setText(ctl::UPLOAD_RESULT, QStringLiteral("TRY TO SAVE"));
    main.setColour(ctl::UPLOAD_LED, kUploadRunning);
    CalcCurves();
    CalcCfCurves();

    // What the panel shows at the press is what goes out; the panels stay live
    // during the waits, and nothing changed there reaches this upload.
    const ChannelLayout layout = s.layout;
    const CfTables cf = s.cf;
    const int tables = std::min<int>(layout.ChannelCount, kMaxChannels);
    JournalRecord record = UploadRecordAtPress(layout, cf, true);
    if (const UnusableTable bad = FindRefusedTable(layout); bad.channel >= 0) {
        JournalUpload(std::move(record), UploadResult::NothingSent, RefusalText(bad), 0);
        ShowRefusal(bad);
        main.setText(ctl::UPLOAD_RESULT, QStringLiteral("FAILURE"));
        main.setColour(ctl::UPLOAD_LED, kUploadIdle);
        ShowUploadSummary(0, tables);
        return 0;
    }
    if (!SuspectTablesConfirmed(layout)) {
        JournalUpload(std::move(record), UploadResult::NothingSent, "suspect CF entries; the upload was not confirmed",
                      0);
        // The result word stays "TRY TO SAVE"; the note goes beside it.
        main.setColour(ctl::UPLOAD_LED, kUploadIdle);
        if (main.has(ctl::UPLOAD_SUMMARY))
            main.setText(ctl::UPLOAD_SUMMARY, QStringLiteral("nothing sent: suspect CF entries"));
        return 0;
    }

    UploadOutcome outcome;
    {
        SensorWaitScope wait;
        s.upload = {true, 0, tables};
        outcome = SendPara(*s.link, layout, cf, [](double progress) {
            ++app().upload.written;
            ShowProgress(progress);
        });
        s.upload.running = false;
    }
    const auto [result, reason] = Journalled(outcome);
    JournalUpload(std::move(record), result, reason, s.upload.written);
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
            // Nothing was sent; saying "SUCCESS" here would let an uncompensated
            // sensor leave the bench.
            main.setText(ctl::UPLOAD_RESULT, QStringLiteral("FAILURE"));
            ui::messagePopup(QStringLiteral("ATTENTION!"),
                             QStringLiteral("No sensor model is selected, so no table was sent. \n"
                                            "Select the sensor model or connect the sensor and try again!"));
            break;
    }
    ShowUploadSummary(s.upload.written, s.upload.total);
    ShowProgress(0.0);
    main.setColour(ctl::UPLOAD_LED, kUploadIdle);
    return 0;
}

}  // namespace korvalix
