/*
 * Moves the settings file's contents between the file's reader and writer and the application
 * state. LoadPanelSettings and GetConnectionSettingsFromFile each read the file on their own.
 * LoadPanelSettings fills the main panel, the address history and the data pages, while
 * GetConnectionSettingsFromFile fills the link's settings and mirrors them on the interface panel.
 * StorePanelSettings gathers the current panel values and the link's connection settings into one
 * store and writes it.
 */
#include "storage/panel/settings_panel.h"

#include "app/controls.h"
#include "app/state.h"
#include "app/ui_platform/ui.h"
#include "link/sensor_link.h"
#include "storage/panel_settings_file.h"

#include <algorithm>

namespace korvalix {

namespace {

constexpr int kHistoryLength = 10;

}  // namespace

void LoadPanelSettings()
{
    auto& s = app();
    const PanelSettingsLoad stored = ReadPanelSettings(s.settingsPath, s.projectDir);
    // The remembered paths are copied before the accepted check, so they come from the load even
    // when the rest of the file is refused.
    s.dataFilePath = stored.dataFilePath;
    s.equationFilePath = stored.equationFilePath;
    if (!stored.accepted)
        return;
    if (stored.geometryPresent) {
        if (stored.maximised) {
            // When maximised, the stored position and size are not applied.
            s.mainPanel->setZoomState(2);
        } else {
            s.mainPanel->setPos(stored.geometry.top, stored.geometry.left);
            s.mainPanel->setSize(stored.geometry.height, stored.geometry.width);
        }
    }
    int inserted = 0;
    // The items are inserted at rising indices 0, 1, 2, so the combo list keeps the file's order.
    for (const auto& address : stored.addresses)
        s.interfacePanel->insertComboItem(ctl::SERVER_ADDRESS, inserted++, QString::fromStdString(address));
    // One potency per channel, for indices 0 through kMaxChannels - 1.
    for (int k = 0; k < kMaxChannels; ++k)
        s.dataPages[k]->setInt(ctl::POTENCY, stored.potency[k]);
}

void GetConnectionSettingsFromFile()
{
    auto& s = app();
    const StoredConnection stored = ReadConnectionSettings(s.settingsPath);
    auto& settings = s.link->settings;
    settings.ComProtocol = stored.ComProtocol;
    settings.ComPort = stored.ComPort;
    settings.BaudrateIndex = stored.BaudrateIndex;
    settings.ServerAddress = stored.ServerAddress;
    settings.PortNumberText = stored.PortNumberText;

    ui::Panel& iface = *s.interfacePanel;
    // The panel shows the values the link now holds.
    iface.setInt(ctl::PROTOCOL, settings.ComProtocol);
    iface.setInt(ctl::COMPORT, settings.ComPort);
    iface.setInt(ctl::BAUDRATE, settings.BaudrateIndex);
    iface.setText(ctl::SERVER_ADDRESS, QString::fromStdString(settings.ServerAddress));
    iface.setText(ctl::PORT_NUMBER, QString::fromStdString(settings.PortNumberText));
}

void StorePanelSettings()
{
    auto& s = app();
    ui::Panel& main = *s.mainPanel;
    ui::Panel& iface = *s.interfacePanel;

    PanelSettingsStore store;
    store.geometry.zoomState = main.zoomState();
    store.geometry.left = main.left();
    store.geometry.top = main.top();
    store.geometry.width = main.width();
    store.geometry.height = main.height();
    store.dataFilePath = s.dataFilePath;
    store.equationFilePath = s.equationFilePath;

    // At most 10 history entries are stored, and each is cut by CutToBytes to 1023 bytes.
    const int entries = std::min(iface.comboItemCount(ctl::SERVER_ADDRESS), kHistoryLength);
    for (int i = 0; i < entries; ++i)
        store.addresses.push_back(CutToBytes(iface.comboItem(ctl::SERVER_ADDRESS, i), 1023));

    const auto& settings = s.link->settings;
    // The connection values come from the link, not the interface panel, so the link must already
    // hold the user's choices.
    store.connection = {settings.ComProtocol, settings.ComPort, settings.BaudrateIndex, settings.ServerAddress,
                        settings.PortNumberText};

    for (int k = 0; k < kMaxChannels; ++k)
        store.potency[k] = s.dataPages[k]->intValue(ctl::POTENCY);
    // A settings file that cannot be written is left as it was, without a message.
    WritePanelSettings(s.settingsPath, store);
}

}  // namespace korvalix
