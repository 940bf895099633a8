#pragma once
// The main panel drawn from the compensation job (the workbench's). Nothing
// on the panel shows numbers of another state than the job's: a control's
// commit goes into the job through the workbench, the workbench says which
// parts changed, the view draws those again from the job, and no control is
// read back to compute, send, save or record.

#include "gui/panels/main_window.h"
#include "gui/panels/places.h"
#include "gui/panels/workbench.h"

namespace korvalix {

// Called once, when the main panel and its pages are made: draws the job's
// figures (the pages start empty, as a job without rows and shown pages has
// them), then follows every change the workbench reports. A coefficient
// field's commit goes into the job at once (the resource file names no
// callback for them), and so does the unit serial field's. The verdict is
// judged against limits.ini beside the places' settings file as it is then.
void AttachJobView(const MainWindow& window, const Places& places, Workbench& bench);

}  // namespace korvalix
