/*
 * Starts the command-line program as a child process and gathers its exit status and both output
 * streams into a CliRun. It also locates the program and the example files, lays out an
 * installed-looking copy, and reads a journal file. Each runner builds a QProcess, sets the child
 * modifier or the environment on it before starting, and hands it to Run, which waits, kills the
 * child on timeout and reads both outputs.
 */
#include "tests/cli/cli_process.h"

#include "core/program_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonDocument>
#include <QProcess>

namespace korvalix::test {

QJsonObject CliRun::json() const
{
    // Output that is not one JSON object, such as text or an empty stream, gives an empty
    // QJsonObject, so key lookups on it return undefined values.
    return QJsonDocument::fromJson(out).object();
}

namespace {

CliRun Run(QProcess& process, const QString& program, const QStringList& arguments, int timeoutMs)
{
    process.start(program, arguments);
    CliRun run;
    // waitForFinished is false on a timeout or when the program never started; the second wait
    // lets a killed child end before its outputs are read.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    // A killed or crashed child reports CrashExit and a failed launch reports FailedToStart, so in
    // both cases status keeps its -1.
    if (process.exitStatus() == QProcess::NormalExit && process.error() != QProcess::FailedToStart)
        run.status = process.exitCode();
    return run;
}

}  // namespace

CliRun RunCli(const QStringList& arguments, int timeoutMs, const std::function<void()>& inChild)
{
    QProcess process;
    // The modifier is set before start because Qt runs it in the child just before the program
    // replaces it.
    if (inChild)
        process.setChildProcessModifier(inChild);
    return Run(process, CliProgram(), arguments, timeoutMs);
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
    return Run(process, CliProgram(), arguments, 30000);
}

QString CliProgram()
{
    return QStringLiteral(KORVALIX_CLI_PATH);
}

QString ExampleFile(const char* name)
{
    return QStringLiteral(KORVALIX_SOURCE_DIR "/examples/") + QLatin1String(name);
}

CliRun RunCliAt(const QString& program, const QStringList& arguments, const QStringList& environment, int timeoutMs,
                const std::function<void()>& inChild)
{
    QProcess process;
    if (inChild)
        process.setChildProcessModifier(inChild);
    // With no variables the child inherits the test's own environment unchanged.
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& variable : environment)
            env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(env);
    }
    return Run(process, program, arguments, timeoutMs);
}

QString InstalledCopy(const QString& prefix)
{
    const QString bin = prefix + "/bin", share = prefix + "/share/korvalix";
    const QString built = QFileInfo(CliProgram()).absolutePath();
    QFile panels(share + "/" + kResourceFile);
    // QFile::copy refuses to overwrite, so a second call with the same prefix returns an empty
    // path; opening the resource file for writing leaves it empty.
    if (!QDir().mkpath(bin) || !QDir().mkpath(share) || !panels.open(QIODevice::WriteOnly) ||
        !QFile::copy(CliProgram(), bin + "/korvalix-cli") ||
        !QFile::copy(built + "/korvalix-cli-link.so", bin + "/korvalix-cli-link.so"))
        return {};
    return bin + "/korvalix-cli";
}

std::vector<QJsonObject> JournalRecords(const QString& path)
{
    std::vector<QJsonObject> out;
    QFile f(path);
    // A file that cannot be opened gives no records, and blank lines, including the one after the
    // final newline, are skipped.
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                out.push_back(QJsonDocument::fromJson(line).object());
    return out;
}

}  // namespace korvalix::test
