#pragma once
// Main-panel side of the measurement analysis: reads the controls, calls the
// computing core in analysis/, writes the controls and draws the results.

#include <string>

namespace korvalix {

void ReadDataFromFile();   // reads the remembered data file, then plots and fits it
void GetTLFromDataFile();  // fits every channel of the layout at its potency
void CalcCurves();         // TL curves from the coefficient fields
void CalcSetPoint();       // set-point temperature clamped, set-point values filled
void CalcCfCurves();       // set point, then the CF tables of the layout's channels

// Folder a file dialog starts in for a remembered path: the folder part of the
// path (a remembered folder without a file name thus opens its parent).
std::string DialogFolderOf(const std::string& rememberedPath);

}  // namespace korvalix
