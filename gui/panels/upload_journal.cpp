/*
 * Supplies the journal path and the context that upload records carry: the program with its
 * version, the firmware and link settings of the connected sensor, the bench name and the
 * operator.
 */
#include "gui/panels/upload_journal.h"

#include "gui/panels/link_controller.h"
#include "gui/panels/places.h"
#include "link/com_ports.h"
#include "link/sensor_link.h"
#include "session/upload_records.h"

namespace korvalix {

std::string ProgramJournalPath(const Places& places)
{
    return places.journalPath;
}

UploadContext ProgramUploadContext(const Places& places, const LinkController& linkControl)
{
    // With no link object, the firmware and link fields stay empty strings.
    const SensorLink* link = linkControl.link.get();
    UploadContext context;
    context.program = ProgramWithVersion("korvalix");
    context.firmware = link ? link->firmware() : std::string();
    context.link = link ? LinkDescription(link->settings()) : std::string();
    context.bench = UploadBenchName({}, places.settingsPath);
    context.operatorName = OperatorName();
    return context;
}

}  // namespace korvalix
