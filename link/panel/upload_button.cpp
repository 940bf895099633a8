// The upload button: recompute the CF tables from what the main panel shows,
// write them into the sensor and show progress and outcome.

#include "app/controls.h"
#include "app/measurement.h"
#include "app/state.h"
#include "app/ui_platform/ui.h"
#include "link/sensor_link.h"
#include "link/upload.h"

namespace korvalix {

namespace {

constexpr ui::Rgb kUploadRunning = 0xFF0000;
constexpr ui::Rgb kUploadIdle = 0xE0E0E0;

void ShowProgress(double value)
{
    app().mainPanel->setDouble(ctl::UPLOAD_PROGRESS, value);
    app().mainPanel->setInt(ctl::UPLOAD_PROGRESS_BAR, static_cast<int>(value));
}

}  // namespace

KORVALIX_CALLBACK(CBF_ButtonSendCF)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    auto& s = app();
    // One exchange at a time: the link's buffers belong to the one waiting.
    if (s.link->busy())
        return 0;
    ui::Panel& main = *s.mainPanel;
    main.setText(ctl::UPLOAD_RESULT, QStringLiteral("TRY TO SAVE"));
    main.setColour(ctl::UPLOAD_LED, kUploadRunning);
    CalcCurves();
    CalcCfCurves();

    const UploadOutcome outcome = SendPara(*s.link, s.layout, s.cf, [](double progress) { ShowProgress(progress); });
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
    ShowProgress(0.0);
    main.setColour(ctl::UPLOAD_LED, kUploadIdle);
    return 0;
}

}  // namespace korvalix
