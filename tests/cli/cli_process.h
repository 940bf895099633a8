#pragma once
// korvalix-cli as a child process: its exit status and both outputs.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace korvalix::test {

struct CliRun {
    int status = -1;  // the exit status; -1 when it did not finish normally
    QByteArray out, err;

    QJsonObject json() const;  // standard output read as one JSON object
};

CliRun RunCli(const QStringList& arguments, int timeoutMs = 30000);
// Another copy of the program, with variables ("NAME=value") added to the environment.
CliRun RunCliAt(const QString& program, const QStringList& arguments, const QStringList& environment = {},
                int timeoutMs = 30000);
QString CliPath();

// A file of the examples/ folder.
QString ExampleFile(const char* name);

}  // namespace korvalix::test
