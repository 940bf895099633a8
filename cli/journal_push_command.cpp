// korvalix-cli journal push: the upload journal into the plant database. The
// journal is the queue: a push that cannot reach the database loses nothing,
// and the next one stores what is missing.

#include "cli/cli_error.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/plant_access.h"
#include "cli/upload_record.h"
#include "records/plant_db.h"

#include <cstdio>

namespace korvalix::cli {

int RunJournalPush(const QStringList& arguments)
{
    using O = CommonOptions;
    const CommandLine line("journal push", arguments, {&O::db, &O::dbTimeout, &O::journal});
    if (line.helpAsked())
        return PrintCommandHelp("journal push");
    line.expectPositional(0, "");
    line.require(line.opt().db);
    const std::string uri = line.value(line.opt().db);
    const PlantAccess access = PlantAccessOf(line);
    const std::string path = JournalPath(line);
    const std::string shown = Printable(path);

    // Every record is asked about: a database restored from a backup gets back
    // what it lost. The mark beside the journal only tells, while the database
    // cannot be asked, which records an earlier push stored.
    const PlantPushResult result = PushJournalToPlant(
        uri, path, false,
        [&](const std::string& note) {
            std::fprintf(stderr, "korvalix-cli: note: %s: %s.\n", shown.c_str(), note.c_str());
        },
        access);
    if (!result.journalOpened || !result.journalError.empty())
        throw CliError(kExitNoInput, shown + ": " + result.journalError + " (no upload has been recorded there).");
    std::fprintf(stderr, "korvalix-cli: journal push: %d stored, %d already there", result.stored, result.alreadyThere);
    if (result.waiting() > 0)
        std::fprintf(stderr, ", %d not stored (still in the journal)", result.waiting());
    std::fprintf(stderr, " (%s).\n", PlantDatabaseName(uri).c_str());
    if (!result.error.empty())
        throw CliError(kExitUnavailable, result.error + "; nothing is lost: the records stay in " + shown +
                                             " and the next push stores them.");
    if (result.refused > 0)
        throw CliError(kExitUnavailable, "the plant database refused " + std::to_string(result.refused) +
                                             " record(s) (named above); the others are stored.");
    return kExitOk;
}

}  // namespace korvalix::cli
