#pragma once
// The sensor model selector on the main panel and the layout it applies.

#include "core/sensor_models.h"
#include "gui/panels/main_window.h"
#include "gui/panels/workbench.h"
#include "gui/platform/ui.h"

namespace korvalix {

// The model into the job (its layout for a sensor's own data file), the
// selector drawn from the job, the pages of absent channels dimmed.
void SelectSensorModel(const MainWindow& window, Workbench& bench, SensorModelCode model);
// The coefficient fields of channels the selected model lacks are passed
// over by Tab (they still take a click).
void SkipAbsentChannelFields(ui::Panel& main, const Job& job);
// Selects the model named by the link's firmware string and applies its layout.
class SensorLink;
void CheckFWStrForSensor(const MainWindow& window, const SensorLink& link, Workbench& bench);

}  // namespace korvalix
