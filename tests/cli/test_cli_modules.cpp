// korvalix-cli starts with Qt Core alone: the commands that need the link or
// drawing are loaded when they run, and a program without its modules says
// so with the internal-error status instead of doing half a job.

#include "tests/cli/cli_process.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvalix::test;

namespace {

// The shared libraries the dynamic loader opened for a run (LD_DEBUG=files).
QByteArray LoadedLibraries(const QStringList& arguments)
{
    const CliRun run = RunCliAt(CliProgram(), arguments, {QStringLiteral("LD_DEBUG=files")});
    EXPECT_EQ(run.status, 0) << run.err.right(2000).toStdString();
    QByteArray names;
    for (const QByteArray& line : run.err.split('\n'))
        if (line.contains("file=") && line.contains("needed by"))
            names += line.mid(line.indexOf("file=")).split(' ').front() + '\n';
    return names;
}

TEST(CliModules, VersionAndFileCommandsLoadQtCoreAlone)
{
    QTemporaryDir dir;
    const QString data = ExampleFile("model200_three_channels.dat");
    QFile journal(dir.filePath("journal.jsonl"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.close();
    for (const QStringList& arguments : {QStringList{"--version"}, QStringList{"fit", data, "--model", "200"},
                                         QStringList{"cf", data, "--model", "200", "--setpoint", "35"},
                                         QStringList{"journal", "--journal", journal.fileName()}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const QByteArray loaded = LoadedLibraries(arguments);
        EXPECT_TRUE(loaded.contains("libQt6Core.so")) << loaded.toStdString();
        for (const char* library : {"libQt6Gui", "libQt6Network", "libQt6SerialPort"})
            EXPECT_FALSE(loaded.contains(library)) << library << " in\n" << loaded.toStdString();
    }
    // The report loads its drawing when it runs.
    const QByteArray report = LoadedLibraries({"report", data, "--model", "200", "--setpoint", "35", "-o",
                                               dir.filePath("r.pdf"), "--journal", journal.fileName()});
    EXPECT_TRUE(report.contains("libQt6Gui.so")) << report.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("r.pdf")));
}

TEST(CliModules, AProgramWithoutItsModulesRefusesThoseCommands)
{
    QTemporaryDir dir;
    const QString lone = dir.filePath("korvalix-cli");
    ASSERT_TRUE(QFile::copy(CliProgram(), lone));
    const QString data = ExampleFile("model200_three_channels.dat");
    EXPECT_EQ(RunCliAt(lone, {"fit", data, "--model", "200"}).status, 0);

    const QString pdf = dir.filePath("r.pdf");
    const CliRun report = RunCliAt(lone, {"report", data, "--model", "200", "--setpoint", "35", "-o", pdf});
    EXPECT_EQ(report.status, 70);
    EXPECT_TRUE(report.err.startsWith("korvalix-cli: the report command cannot be loaded (korvalix-cli-draw.so"))
        << report.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    const CliRun identify = RunCliAt(lone, {"identify", "--tcp", "127.0.0.1:1"});
    EXPECT_EQ(identify.status, 70);
    EXPECT_TRUE(identify.err.contains("korvalix-cli-link.so")) << identify.err.toStdString();
}

}  // namespace
