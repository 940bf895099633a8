#include "tests/cli/cli_process.h"

#include <QJsonDocument>
#include <QProcess>

namespace korvalix::test {

QJsonObject CliRun::json() const
{
    return QJsonDocument::fromJson(out).object();
}

namespace {

CliRun Run(QProcess& process, const QStringList& arguments, int timeoutMs)
{
    process.start(QStringLiteral(KORVALIX_CLI_PATH), arguments);
    CliRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit && process.error() != QProcess::FailedToStart)
        run.status = process.exitCode();
    return run;
}

}  // namespace

CliRun RunCli(const QStringList& arguments, int timeoutMs, const std::function<void()>& inChild)
{
    QProcess process;
    if (inChild)
        process.setChildProcessModifier(inChild);
    return Run(process, arguments, timeoutMs);
}

CliRun RunCliWith(const QStringList& unset, const QStringList& set, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : unset)
        env.remove(name);
    for (const QString& pair : set)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    QProcess process;
    process.setProcessEnvironment(env);
    return Run(process, arguments, 30000);
}

QString CliProgram()
{
    return QStringLiteral(KORVALIX_CLI_PATH);
}

QString ExampleFile(const char* name)
{
    return QStringLiteral(KORVALIX_SOURCE_DIR "/examples/") + QLatin1String(name);
}

}  // namespace korvalix::test
