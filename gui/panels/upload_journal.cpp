#include "gui/panels/upload_journal.h"

#include "gui/panels/state.h"
#include "link/com_ports.h"
#include "link/sensor_link.h"
#include "session/upload_records.h"

namespace korvalix {

std::string ProgramJournalPath()
{
    return app().journalPath;
}

UploadContext ProgramUploadContext()
{
    const AppState& s = app();
    UploadContext context;
    context.program = ProgramWithVersion("korvalix");
    context.firmware = s.link ? s.link->firmware() : std::string();
    context.link = s.link ? LinkDescription(s.link->settings()) : std::string();
    context.bench = UploadBenchName({}, s.settingsPath);
    return context;
}

}  // namespace korvalix
