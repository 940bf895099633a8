#pragma once
// Main-panel side of the measurement analysis: the controls' values go into
// the compensation job (analysis/job.h), and the panel is drawn from it.

#include <string>

namespace korvalix {

void ReadDataFromFile();   // the remembered data file into the job: rows, fit, proposed set point
void GetTLFromDataFile();  // the potencies into the job: every channel refitted
void CalcCurves();         // the coefficient fields into the job; TL pages shown
void CalcSetPoint();       // the set-point field into the job (clamped to 99 there too)
void CalcCfCurves();       // the set point, and the CF pages shown
// The fit's weighting into the job: the advice worked out again, the rows
// in use refitted as a degree change would.
void SetFitWeighting(bool even);

// Folder a file dialog starts in for a remembered path: the folder part of the
// path (a remembered folder without a file name thus opens its parent).
std::string DialogFolderOf(const std::string& rememberedPath);

}  // namespace korvalix
