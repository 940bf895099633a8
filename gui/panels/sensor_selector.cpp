#include "gui/panels/sensor_selector.h"

#include "gui/panels/controls.h"
#include "gui/panels/graph_pages.h"
#include "gui/panels/help_texts.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "link/sensor_link.h"

#include <algorithm>

namespace korvalix {

void SkipAbsentChannelFields(ui::Panel& main, const Job& job)
{
    ChannelLayout selected;
    ApplySensorModel(job.model, selected);
    const int channels = std::min<int>(selected.ChannelCount, kMaxChannels);
    for (int k = 0; k < kMaxChannels; ++k)
        for (int j = 0; j < 5; ++j)
            main.setTabStop(ctl::coeff(j, k), k < channels);
}

void SelectSensorModel(const MainWindow& window, Workbench& bench, SensorModelCode model)
{
    // Another model: its layout, and every page and figure of the job with it.
    bench.setModel(model);
    DimMissingChannelPagesOfAllGroups(window, bench.job());
    SkipAbsentChannelFields(*window.mainPanel, bench.job());
}

void CheckFWStrForSensor(const MainWindow& window, const SensorLink& link, Workbench& bench)
{
    // Code 0 ("no sensor model") has its item in the selector, so an unknown
    // sensor shows as such and its layout has no channels.
    SelectSensorModel(window, bench, SensorModelFromFirmware(link.firmware()));
}

KORVALIX_CALLBACK(CBF_EditSelectSensor)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit)
        SelectSensorModel(app().window, app().workbench, static_cast<SensorModelCode>(e.panel->intValue(e.control)));
    else if (e.event == ui::Event::RightClick)
        ShowHelp(QStringLiteral("CBF_EditSelectSensor"));
    return 0;
}

}  // namespace korvalix
