#pragma once
// The process-wide working state, held by its owners: the main window (panels
// and pages), the places (paths and recent files), the workbench (the job and
// its rows) and the link controller (link, stored link settings, upload and
// sensor wait). One object holds them for the whole run; a callback fetches
// the owners it needs through app() and hands them to the functions that do
// the work.

#include "gui/panels/link_controller.h"
#include "gui/panels/main_window.h"
#include "gui/panels/places.h"
#include "gui/panels/workbench.h"

namespace korvalix {

struct AppState {
    // Declared so that the panels go last: the link and the workbench, whose
    // displays reach the panels, are gone before them.
    MainWindow window;
    Places places;
    // The one compensation job and which page groups show it: every page, the
    // coefficient fields, the set-point values, the drift table and the
    // warnings are drawn from it (gui/panels/job_view.h), and Upload, Save
    // report and the exports take it. It changes only through the workbench.
    Workbench workbench;
    LinkController linkControl;
};

AppState& app();

// Replaces the state with a fresh one (tests start each case from here).
void ResetAppState();

// Frees the state; called before the application object goes, so that the
// link's sockets never outlive the event dispatcher.
void ReleaseAppState();

}  // namespace korvalix
