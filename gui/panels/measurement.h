#pragma once
// Main-panel side of the measurement analysis: a control's commit goes into
// the compensation job (analysis/job.h), and the panel is drawn from it.

#include "gui/panels/workbench.h"

#include <string>

namespace korvalix {

// A data file into the job: rows, fit, proposed set point; a file that is no
// data file says why in a popup.
void ReadDataFromFile(Workbench& bench, const std::string& path);
// One channel's degree into the job: every channel refitted at the job's degrees.
void SetDegreeOfChannel(Workbench& bench, int channel, int degree);
void CalcCurves(Workbench& bench);                          // the job's TL curves shown
void CalcSetPoint(Workbench& bench, unsigned temperature);  // a set point into the job (clamped to 99 there)
void CalcCfCurves(Workbench& bench);                        // the job's CF tables shown
// The fit's weighting into the job: the advice worked out again, the rows
// in use refitted as a degree change would.
void SetFitWeighting(Workbench& bench, bool even);

// Folder a file dialog starts in for a remembered path: the folder part of the
// path (a remembered folder without a file name thus opens its parent).
std::string DialogFolderOf(const std::string& rememberedPath);

}  // namespace korvalix
