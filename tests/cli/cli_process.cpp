#include "tests/cli/cli_process.h"

#include <QJsonDocument>
#include <QProcess>

namespace korvalix::test {

QJsonObject CliRun::json() const
{
    return QJsonDocument::fromJson(out).object();
}

QString CliPath()
{
    return QStringLiteral(KORVALIX_CLI_PATH);
}

CliRun RunCli(const QStringList& arguments, int timeoutMs)
{
    return RunCliAt(CliPath(), arguments, {}, timeoutMs);
}

CliRun RunCliAt(const QString& program, const QStringList& arguments, const QStringList& environment, int timeoutMs)
{
    QProcess process;
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& variable : environment)
            env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(env);
    }
    process.start(program, arguments);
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

QString ExampleFile(const char* name)
{
    return QStringLiteral(KORVALIX_SOURCE_DIR "/examples/") + QLatin1String(name);
}

}  // namespace korvalix::test
