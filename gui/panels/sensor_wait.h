#pragma once
// The panels while a wait for the sensor runs (upload, connect, test): the
// controls that change what the wait uses, or what the panels will show as
// its result, are dimmed, and come back as they were when the wait ends,
// whatever its outcome.

#include "gui/panels/link_controller.h"
#include "gui/panels/main_window.h"

namespace korvalix {

// Dims for its lifetime. Scopes nest; the outermost one restores. The
// outermost one also draws what is pending before the wait starts. The
// controller keeps the wait's bookkeeping; both outlive the scope.
class SensorWaitScope {
public:
    SensorWaitScope(const MainWindow& window, LinkController& linkControl);
    ~SensorWaitScope();
    SensorWaitScope(const SensorWaitScope&) = delete;
    SensorWaitScope& operator=(const SensorWaitScope&) = delete;

private:
    const MainWindow& window_;
    LinkController& linkControl_;
};

// A press refused because the link is busy: both status texts say so until
// the wait ends, when the text they replaced comes back (unless the wait has
// written a result of its own there).
void SayLinkBusy(const MainWindow& window, LinkController& linkControl);

inline constexpr const char* kLinkBusyText = "LINK BUSY";

}  // namespace korvalix
