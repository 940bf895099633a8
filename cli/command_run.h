#pragma once
// Running one command, the same in korvalix-cli and in the command modules
// it loads: the arguments after the command word, and a failure turned into
// one line on standard error and its exit status (with --json also an error
// document on standard output).

#include <QStringList>

#include <functional>

namespace korvalix::cli {

using Runner = int (*)(const QStringList&);

// argv[2..] as the shell passed them.
QStringList ArgumentsAfterCommand(int argc, char** argv);

// Runs `command` for the command word argv[1]; `known` says whether that word
// names a command (the error document names it, else null). A CliError,
// running out of memory or any other exception becomes its line on standard
// error and its exit status; with --json (before any "--") also a document
// on standard output, unless the command's own document already carries it.
int Guarded(int argc, char** argv, bool known, const std::function<int()>& command);

// Qt's notes about its platform ("XDG_RUNTIME_DIR not set", font and plugin
// remarks) are not the tool's to print: only what Qt calls critical or fatal
// reaches standard error. For the whole process, modules included.
void KeepQtNotesOffStandardError();

}  // namespace korvalix::cli
