#pragma once
// The sensor model selector on the main panel and the layout it applies.

namespace korvalix {

// Reads the selector into the job (its layout for a sensor's own data file).
void InitSettingsFromSelSensor();
// The coefficient fields of channels the selected model lacks are passed
// over by Tab (they still take a click).
void SkipAbsentChannelFields();
// Selects the model named by the link's firmware string and applies its layout.
void CheckFWStrForSensor();

}  // namespace korvalix
