#pragma once
// The panels while a wait for the sensor runs (upload, connect, test): the
// controls that change what the wait uses, or what the panels will show as
// its result, are dimmed, and come back as they were when the wait ends,
// whatever its outcome.

namespace korvalix {

// Dims for its lifetime. Scopes nest; the outermost one restores. The
// outermost one also draws what is pending before the wait starts.
class SensorWaitScope {
public:
    SensorWaitScope();
    ~SensorWaitScope();
    SensorWaitScope(const SensorWaitScope&) = delete;
    SensorWaitScope& operator=(const SensorWaitScope&) = delete;
};

// A press refused because the link is busy: both status texts say so until
// the wait ends, when the text they replaced comes back (unless the wait has
// written a result of its own there).
void SayLinkBusy();

inline constexpr const char* kLinkBusyText = "LINK BUSY";

}  // namespace korvalix
