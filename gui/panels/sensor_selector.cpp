#include "gui/panels/sensor_selector.h"

#include "gui/panels/controls.h"
#include "gui/panels/graph_pages.h"
#include "gui/panels/help_texts.h"
#include "gui/panels/job_view.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "link/sensor_link.h"

#include <algorithm>

namespace korvalix {

namespace {
SensorModelCode ReadSelector()
{
    return static_cast<SensorModelCode>(app().mainPanel->intValue(ctl::SENSOR_SELECT));
}
}  // namespace

void SkipAbsentChannelFields()
{
    ui::Panel& main = *app().mainPanel;
    ChannelLayout selected;
    ApplySensorModel(ReadSelector(), selected);
    const int channels = std::min<int>(selected.ChannelCount, kMaxChannels);
    for (int k = 0; k < kMaxChannels; ++k)
        for (int j = 0; j < 5; ++j)
            main.setTabStop(ctl::coeff(j, k), k < channels);
}

void InitSettingsFromSelSensor()
{
    auto& s = app();
    // Another model: its layout, and every page and figure of the job with it.
    if (SetModel(s.job, ReadSelector()))
        ShowJob();
    DimMissingChannelPagesOfAllGroups();
    SkipAbsentChannelFields();
}

void CheckFWStrForSensor()
{
    const SensorModelCode code = SensorModelFromFirmware(app().link->conn.FirmwareString);
    // The selector has an item for code 0 ("no sensor model"), so an unknown
    // sensor shows as such and its layout has no channels.
    app().mainPanel->setInt(ctl::SENSOR_SELECT, code);
    InitSettingsFromSelSensor();
}

KORVALIX_CALLBACK(CBF_EditSelectSensor)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit)
        InitSettingsFromSelSensor();
    else if (e.event == ui::Event::RightClick)
        ShowHelp(QStringLiteral("CBF_EditSelectSensor"));
    return 0;
}

}  // namespace korvalix
