#include "gui/panels/state.h"

#include "gui/platform/ui.h"
#include "link/com_ports.h"
#include "link/sensor_link.h"

#include <cstdlib>
#include <new>

namespace korvalix {

namespace {

// Zeroed memory that stays untouched until written: the kernel hands a large
// allocation out as zero pages, so the table's 12.6 MB become resident only as
// far as a file fills them, and nothing of it before the first file.
template <class T>
std::shared_ptr<T> NewUntouched()
{
    void* memory = std::calloc(1, sizeof(T));
    if (!memory)
        throw std::bad_alloc();
    return std::shared_ptr<T>(new (memory) T, [](T* p) {
        p->~T();
        std::free(p);
    });
}

}  // namespace

AppState::AppState()
    : table(NewUntouched<MeasurementTable>()),
      compensated(NewUntouched<CompensatedRows>()),
      link(std::make_unique<SensorLink>())
{
    for (std::uint16_t i = 0; i < TemperatureAxis.size(); ++i)
        TemperatureAxis[i] = i;
}

AppState::~AppState() = default;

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
    holder().reset();
    holder() = std::make_unique<AppState>();
}

}  // namespace korvalix
