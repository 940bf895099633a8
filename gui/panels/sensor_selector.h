#pragma once
// The sensor model selector on the main panel and the layout it applies.

#include "core/sensor_models.h"

namespace korvalix {

// The model into the job (its layout for a sensor's own data file), the
// selector drawn from the job, the pages of absent channels dimmed.
void SelectSensorModel(SensorModelCode model);
// The coefficient fields of channels the selected model lacks are passed
// over by Tab (they still take a click).
void SkipAbsentChannelFields();
// Selects the model named by the link's firmware string and applies its layout.
void CheckFWStrForSensor();

}  // namespace korvalix
