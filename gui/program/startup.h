#pragma once
// Start-up and shutdown of the program.

#include "core/program_files.h"
#include "core/version.h"
#include "gui/panels/link_controller.h"
#include "gui/panels/places.h"
#include "gui/panels/workbench.h"

#include <QStringList>
#include <string>

namespace korvalix {

// Loads both panels from the resource file found from `programDir` (beside
// it, or in the installed data folder), chooses the settings file, prepares the
// process-wide state, restores the settings, shows the main panel and makes
// the first connection attempt; then opens `files` (data or equation files
// named on the command line) as if they had been dropped on the main panel.
// Returns 0, or -1 when a panel cannot be loaded (nothing is shown then; the
// reason goes to standard error).
int InitApplication(const std::string& programDir, const QStringList& files = {});

// Called by the main panel's close once the settings file is stored: notes
// for the next start whether this one had a sensor set up (a settings file
// stored without one makes the next start quiet until someone changes it)
// and the model in use.
void RecordStartAtClose(const Places& places, const LinkController& linkControl, const Job& job);

// Ends every callback of both panels, closes an open TCP conversation and
// discards the panels.
void ShutdownApplication();

// Every control of ctl::kAllNames on the main panel (its tab pages included)
// and on the interface panel; a resource file without one of them is refused.
QStringList RequiredMainControls();
QStringList RequiredInterfaceControls();

}  // namespace korvalix
