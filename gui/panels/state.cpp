/*
 * Builds the owners and keeps the one AppState in a function-local static pointer: app() creates
 * it on first use, ReleaseAppState frees it and ResetAppState replaces it.
 */
#include "gui/panels/state.h"

#include "gui/platform/ui.h"
#include "link/com_ports.h"
#include "link/sensor_link.h"

namespace korvalix {

MainWindow::MainWindow()
{
    // Each entry equals its index: 0, 1, 2, and so on.
    for (std::uint16_t i = 0; i < TemperatureAxis.size(); ++i)
        TemperatureAxis[i] = i;
}

MainWindow::~MainWindow() = default;

LinkController::LinkController() : link(std::make_unique<SensorLink>()) {}

LinkController::~LinkController() = default;

namespace {
std::unique_ptr<AppState>& holder()
{
    static std::unique_ptr<AppState> state;
    return state;
}
}  // namespace

AppState& app()
{
    auto& state = holder();
    // A call after ReleaseAppState builds a new state.
    if (!state)
        state = std::make_unique<AppState>();
    return *state;
}

void ReleaseAppState()
{
    holder().reset();
}

void ResetAppState()
{
    // The old state is destroyed before the new one is made, so the two never exist at once.
    holder().reset();
    holder() = std::make_unique<AppState>();
}

}  // namespace korvalix
