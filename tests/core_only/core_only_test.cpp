// The link core and the storage core as a program without screens would use
// them: a QCoreApplication identifies the simulated sensor, over TCP and over a
// pseudo-terminal, and writes the settings file that reaches it again.

#include "core/program_files.h"
#include "core/sensor_models.h"
#include "link/sensor_link.h"
#include "storage/panel_settings_file.h"
#include "tests/link/sim_process.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace korvalix::test {
namespace {

TEST(CoreOnly, IdentifiesTheSimulatedSensorAndWritesTheSettingsFile)
{
    for (const bool tcp : {true, false}) {
        SCOPED_TRACE(tcp ? "TCP" : "pseudo-terminal");
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V1.07"}, tcp, !tcp)) << sim.error().toStdString();

        SensorLink link;
        int timeouts = 0;
        link.timeoutDisplay = [&] { ++timeouts; };
        ConnectionSettings settings;
        if (tcp) {
            settings.ComProtocol = kProtocolTcp;
            settings.ServerAddress = "127.0.0.1";
            settings.PortNumberText = std::to_string(sim.tcpPort());
        } else {
            settings.ComProtocol = kProtocolRs232;
            settings.ComPort = static_cast<std::uint16_t>(sim.comPort());
        }
        link.configure(settings);
        const Status opened = link.open();
        ASSERT_TRUE(opened.ok()) << opened.reason();
        ASSERT_TRUE(link.identify().ok());
        EXPECT_EQ(link.firmware(), "LUMAVEX3 V1.07");
        EXPECT_EQ(SensorModelFromFirmware(link.firmware()), 200);
        EXPECT_EQ(timeouts, 0);

        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string path = dir.filePath(kSettingsFile).toStdString();
        PanelSettingsStore store;
        store.dataFilePath = store.equationFilePath = dir.path().toStdString();
        store.connection = link.settings();
        if (tcp)
            store.addresses = {link.settings().ServerAddress};
        ASSERT_TRUE(WritePanelSettings(path, store).ok());

        QFile written(QString::fromStdString(path));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll().toStdString(), PanelSettingsText(store));
        EXPECT_EQ(ReadConnectionSettings(path), link.settings());
        EXPECT_EQ(ReadPanelSettings(path, "").addresses, store.addresses);
        link.shutdown();
    }
}

constexpr const char* kGuiLibraries[] = {"Gui", "Widgets", "OpenGL", "Charts", "UiTools"};

// What the program links, as CMake resolves it: no Qt GUI module among the
// targets the cores bring along, even one that nothing calls yet.
TEST(CoreOnly, LinksNoGuiModule)
{
    const QStringList closure = QStringLiteral(KORVALIX_LINK_CLOSURE).split(u' ');
    ASSERT_TRUE(closure.contains(QStringLiteral("Qt6::Core"))) << KORVALIX_LINK_CLOSURE;
    ASSERT_TRUE(closure.contains(QStringLiteral("korvalix_storage"))) << KORVALIX_LINK_CLOSURE;
    for (const char* module : kGuiLibraries)
        EXPECT_FALSE(closure.contains(QStringLiteral("Qt6::") + QLatin1String(module))) << KORVALIX_LINK_CLOSURE;
}

// And what is loaded when it runs.
TEST(CoreOnly, LoadsNoGuiLibrary)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_FALSE(QCoreApplication::instance()->inherits("QGuiApplication"));
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly | QIODevice::Text));
    const QByteArray mapped = maps.readAll();
    ASSERT_TRUE(mapped.contains("libQt6Core")) << "the check would see no Qt library at all";
    for (const char* module : kGuiLibraries)
        EXPECT_FALSE(mapped.contains(QByteArray("libQt6") + module + ".so")) << module;
}

}  // namespace
}  // namespace korvalix::test

// The link waits in nested event loops: a core application, never a GUI one.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
