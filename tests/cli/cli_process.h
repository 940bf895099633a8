#pragma once
// korvalix-cli as a child process: its exit status and both outputs.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace korvalix::test {

struct CliRun {
    int status = -1;  // the exit status; -1 when it did not finish normally
    QByteArray out, err;

    QJsonObject json() const;  // standard output read as one JSON object
};

// `inChild`, when given, runs in the child before the program starts (limits, signals).
CliRun RunCli(const QStringList& arguments, int timeoutMs = 30000, const std::function<void()>& inChild = {});

// The korvalix-cli program under test, for a test that runs it by itself.
QString CliProgram();
// The same with the environment changed: `unset` removed, `set` ("NAME=value") added.
CliRun RunCliWith(const QStringList& unset, const QStringList& set, const QStringList& arguments);
// Another copy of the program, with variables ("NAME=value") added to the
// environment; `inChild` as for RunCli.
CliRun RunCliAt(const QString& program, const QStringList& arguments, const QStringList& environment = {},
                int timeoutMs = 30000, const std::function<void()>& inChild = {});

// A copy of the program laid out as installed under `prefix` (bin/ with the
// link module beside it, share/korvalix/ with the panels' file), so that it
// keeps its journal in $XDG_DATA_HOME/korvalix; its path.
QString InstalledCopy(const QString& prefix);

// The records of a journal file, oldest first (a line that is no JSON gives
// an empty object).
std::vector<QJsonObject> JournalRecords(const QString& path);

// A file of the examples/ folder.
QString ExampleFile(const char* name);

}  // namespace korvalix::test
