#pragma once
// Running one command, the same in korvalix-cli and in the command modules
// it loads: the arguments after the command word, and a failure turned into
// one line on standard error and its exit status.

#include <QStringList>

#include <functional>

namespace korvalix::cli {

using Runner = int (*)(const QStringList&);

// argv[2..] as the shell passed them.
QStringList ArgumentsAfterCommand(int argc, char** argv);

// Runs `command`; a CliError, running out of memory or any other exception
// becomes its line on standard error and its exit status.
int Guarded(const std::function<int()>& command);

}  // namespace korvalix::cli
