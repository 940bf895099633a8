#pragma once
// The commands of korvalix-cli. Each takes the arguments after the command
// word and returns the exit status; failures throw CliError. identify and
// upload are in the link module, report in the draw module (command_modules.h).

#include <QStringList>

namespace korvalix::cli {

int RunFit(const QStringList& arguments);
int RunCf(const QStringList& arguments);
int RunEquation(const QStringList& arguments);
int RunIdentify(const QStringList& arguments);
int RunUpload(const QStringList& arguments);
int RunBatch(const QStringList& arguments);
int RunJournal(const QStringList& arguments);
int RunReport(const QStringList& arguments);
int RunJournalPush(const QStringList& arguments);  // journal push
int RunFleet(const QStringList& arguments);
int RunAdvise(const QStringList& arguments);
int RunVerify(const QStringList& arguments);

// The command's --help on standard output.
int PrintCommandHelp(const char* command);

}  // namespace korvalix::cli
