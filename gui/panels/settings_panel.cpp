#include "gui/panels/settings_panel.h"

#include "gui/panels/controls.h"
#include "core/window_placement.h"
#include "gui/platform/ui.h"
#include "link/sensor_link.h"
#include "storage/accepted_link.h"
#include "storage/file_read.h"
#include "storage/panel_settings_file.h"

#include <algorithm>

namespace korvalix {

namespace {

// A stored geometry from another screen, or a damaged one, would put the window
// out of reach or make it enormous: it is brought onto the screen first.
void PlaceMainPanel(ui::Panel& main, const PanelGeometry& stored)
{
    const ui::ScreenRoom room = main.screenRoomAt(stored.top, stored.left);
    const QRect& area = room.available;
    if (area.isEmpty()) {  // no screen to go by
        main.setPos(stored.top, stored.left);
        main.setSize(stored.height, stored.width);
        return;
    }
    const WindowRect shown =
        PlaceOnScreen({stored.left, stored.top, stored.width, stored.height},
                      {area.x(), area.y(), area.width(), area.height()}, room.minimum.width(), room.minimum.height(),
                      {room.frame.left(), room.frame.top(), room.frame.right(), room.frame.bottom()});
    main.setSize(shown.height, shown.width);
    main.setPos(shown.top, shown.left);
}

}  // namespace

void LoadPanelSettings(const MainWindow& window, Places& s, Workbench& bench)
{
    const PanelSettingsLoad stored = ReadPanelSettings(s.settingsPath, s.projectDir);
    s.dataFilePath = stored.dataFilePath;
    s.equationFilePath = stored.equationFilePath;
    // A file that is there but was not read (or only in part) holds settings
    // the program does not know: it is replaced only when the user says so.
    s.settingsFileNotRead.clear();
    if (stored.readResult != kReadComplete) {
        s.settingsFileNotRead = FileReadProblemText(s.settingsPath, stored.readResult);
        const char* start = stored.accepted ? " \nThe program starts with what could be read."
                                            : " \nThe program starts with its default settings.";
        ui::messagePopup(QStringLiteral("ATTENTION!"), QString::fromStdString(s.settingsFileNotRead + start));
    }
    if (!stored.accepted)
        return;
    if (stored.geometryPresent) {
        if (stored.maximised) {
            window.mainPanel->setZoomState(2);
        } else {
            PlaceMainPanel(*window.mainPanel, stored.geometry);
        }
    }
    int inserted = 0;
    for (const auto& address : stored.addresses)
        window.interfacePanel->insertComboItem(ctl::SERVER_ADDRESS, inserted++, QString::fromStdString(address));
    // The stored degrees go into the job, which draws the degree controls;
    // a number outside 0..4 is taken as the nearest degree, as the control
    // would show it.
    FitDegrees degrees = bench.job().degrees;
    for (int k = 0; k < kMaxChannels; ++k)
        degrees[k] = std::clamp(stored.potency[k], 0, kFitDegreeCount - 1);
    bench.restoreDegrees(degrees);
}

void KeepMainPanelOnScreen(ui::Panel& main)
{
    if (main.zoomState() == 0)
        PlaceMainPanel(main, {0, main.left(), main.top(), main.width(), main.height()});
}

void GetConnectionSettingsFromFile(const MainWindow& window, const Places& places, LinkController& s)
{
    s.link->configure(ReadConnectionSettings(places.settingsPath));
    s.acceptedConnection = s.link->settings();
    s.sensorSetUp = SensorSetUp(places.settingsPath);
    PutConnectionSettingsOnPanel(*window.interfacePanel, s.acceptedConnection);
}

void PutConnectionSettingsOnPanel(ui::Panel& iface, const ConnectionSettings& settings)
{
    iface.setInt(ctl::PROTOCOL, settings.ComProtocol);
    iface.setInt(ctl::COMPORT, settings.ComPort);
    iface.setInt(ctl::BAUDRATE, settings.BaudrateIndex);
    iface.setText(ctl::SERVER_ADDRESS, QString::fromStdString(settings.ServerAddress));
    iface.setText(ctl::PORT_NUMBER, QString::fromStdString(settings.PortNumberText));
}

std::string StorePanelSettings(const MainWindow& window, Places& s, const LinkController& linkControl, const Job& job)
{
    ui::Panel& main = *window.mainPanel;
    ui::Panel& iface = *window.interfacePanel;

    PanelSettingsStore store;
    store.geometry.zoomState = main.zoomState();
    store.geometry.left = main.left();
    store.geometry.top = main.top();
    store.geometry.width = main.width();
    store.geometry.height = main.height();
    store.dataFilePath = s.dataFilePath;
    store.equationFilePath = s.equationFilePath;

    const int entries = std::min(iface.comboItemCount(ctl::SERVER_ADDRESS), kHistoryLength);
    for (int i = 0; i < entries; ++i)
        store.addresses.push_back(CutToBytes(iface.comboItem(ctl::SERVER_ADDRESS, i), 1023));

    // Only an Accept changes the stored link; what was merely tried is not kept.
    store.connection = linkControl.acceptedConnection;

    for (int k = 0; k < kMaxChannels; ++k)
        store.potency[k] = job.degrees[k];
    if (!s.settingsFileNotRead.empty() &&
        !ui::confirmPopup(QStringLiteral("ATTENTION!"),
                          QString::fromStdString(s.settingsFileNotRead +
                                                 " \nReplace it with the settings shown? No keeps it as it is.")))
        return {};
    // A settings file that cannot be written is left as it was; the caller says so.
    const Status written = WritePanelSettings(s.settingsPath, store);
    if (written) {
        s.settingsFileNotRead.clear();
        return {};
    }
    return "The settings file \"" + s.settingsPath + "\" could not be written: " + written.reason() +
           ". \nA file already there keeps its former content.";
}

std::string AcceptConnectionSettings(const MainWindow& window, Places& s, LinkController& linkControl, const Job& job,
                                     const ConnectionSettings& accepted)
{
    linkControl.acceptedConnection = accepted;
    const std::string failure = StorePanelSettings(window, s, linkControl, job);
    if (!failure.empty())
        return failure;
    if (const Status written = WriteAcceptedLink(s.settingsPath, accepted); !written)
        return "The file \"" + AcceptedLinkPath(s.settingsPath) + "\" could not be written: " + written.reason() +
               ". \nThe next start will not connect to this sensor by itself.";
    linkControl.sensorSetUp = true;
    return {};
}

}  // namespace korvalix
