// korvalix-cli identify: the firmware string and the model it selects.

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/cli_job.h"
#include "cli/output.h"
#include "cli/reports.h"
#include "cli/sensor_session.h"

namespace korvalix::cli {

// Parses the identify command line, which allows the link options, a reply time and --json, and
// prints the command's own help when it is asked for. Otherwise it reads the link target, opens a
// sensor session on it and asks for the firmware string and model code. With --json it writes a
// document holding the link, the firmware and a model object with the code and name. Without it,
// it writes two text lines, the firmware through Printable and the model code followed by its
// name. It returns kExitOk.
int RunIdentify(const QStringList& arguments)
{
    using O = CommonOptions;
    const CommandLine line("identify", arguments, {&O::tcp, &O::serial, &O::baud, &O::replyTime, &O::json});
    if (line.helpAsked())
        return PrintCommandHelp("identify");
    line.expectPositional(0, "");
    const LinkTarget target = ReadLinkTarget(line);

    SensorSession session(target);
    const SensorIdentity identity = session.identify();
    if (line.isSet(line.opt().json)) {
        JsonWriter json = BeginDocument("identify");
        json.key("link").value(target.described);
        json.key("firmware").value(identity.firmware);
        json.key("model").beginObject();
        json.key("code").value(identity.model);
        json.key("name").value(ModelName(identity.model));
        json.endObject();
        WriteOutput({}, json.endObject().text());
    } else {
        WriteOutput({}, "firmware: " + Printable(identity.firmware) + "\nmodel: " + std::to_string(identity.model) +
                            " " + ModelName(identity.model) + "\n");
    }
    return kExitOk;
}

}  // namespace korvalix::cli
