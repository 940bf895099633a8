// The interface panel: link settings, the server address history, the
// connect test and the accept-button rule (dimmed by every change of a
// setting, undimmed only by a sensor that answered). What the panel shows is
// tried by the connect test and stored only by Accept; closing the panel
// otherwise puts the stored settings back.

#include "gui/panels/interface_panel.h"

#include "gui/panels/controls.h"
#include "gui/panels/help_texts.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "gui/panels/connection.h"
#include "link/com_ports.h"
#include "link/sensor_link.h"
#include "gui/panels/settings_panel.h"

namespace korvalix {

namespace {

void DimAccept(ui::Panel& iface)
{
    iface.setDimmed(ctl::BTN_ACCEPT, true);
}

// Commit: dim the accept button. Right click: the control's help.
int SettingCallback(ui::Panel& iface, const ui::EventInfo& e, const char* name)
{
    if (e.event == ui::Event::Commit)
        DimAccept(iface);
    else if (e.event == ui::Event::RightClick)
        ShowHelp(QLatin1String(name));
    return 0;
}

}  // namespace

void InitConnectPanel(ui::Panel& iface)
{
    // The protocol shown decides the controls; the link keeps its settings
    // until the next connection attempt.
    const int protocol = iface.intValue(ctl::PROTOCOL);
    const bool tcp = protocol == kProtocolTcp;
    if (protocol != kProtocolRs232 && !tcp)
        return;
    iface.setCtrlVisible(ctl::COMPORT, !tcp);
    iface.setCtrlVisible(ctl::BAUDRATE, !tcp);
    iface.setCtrlVisible(ctl::SERVER_ADDRESS, tcp);
    iface.setCtrlVisible(ctl::PORT_NUMBER, tcp);
}

KORVALIX_CALLBACK(CBF_ButtonConnect)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit) {
        DimAccept(*app().window.interfacePanel);
        FillComPortSelector(app().window, app().linkControl);
        app().window.interfacePanel->display();
    } else if (e.event == ui::Event::RightClick) {
        ShowHelp(QStringLiteral("CBF_ButtonConnect"));
    }
    return 0;
}

KORVALIX_CALLBACK(CBF_ButtonTryToConnect)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit) {
        // Refused while another exchange waits for the sensor; the waits of
        // the attempt dim the test button with the other settings.
        TryToConnect(app().window, app().linkControl, app().workbench);
    } else if (e.event == ui::Event::RightClick) {
        ShowHelp(QStringLiteral("CBF_ButtonTryToConnect"));
    }
    return 0;
}

KORVALIX_CALLBACK(CBF_ButtonAccept)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit) {
        auto& s = app();
        ReadConnectionControls(s.window, *s.linkControl.link);
        const std::string failure = AcceptConnectionSettings(s.window, s.places, s.linkControl, s.workbench.job(),
                                                             s.linkControl.link->settings());
        if (!failure.empty())
            ui::messagePopup(QStringLiteral("ATTENTION!"), QString::fromStdString(failure));
        s.window.interfacePanel->hide();
    } else if (e.event == ui::Event::RightClick) {
        ShowHelp(QStringLiteral("CBF_ButtonAccept"));
    }
    return 0;
}

KORVALIX_CALLBACK(CBF_EditCommunicationProtocol)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit) {
        const MainWindow& window = app().window;
        InitConnectPanel(*window.interfacePanel);
        DimAccept(*window.interfacePanel);
        // The last failure belongs to the other protocol's settings.
        ClearLinkError(window);
    } else if (e.event == ui::Event::RightClick) {
        ShowHelp(QStringLiteral("CBF_EditCommunicationProtocol"));
    }
    return 0;
}

// Commit: a port picked, or typed in (COMn, a device path or a by-id name).
KORVALIX_CALLBACK(CBF_EditSelectComPort)(const ui::EventInfo& e)
{
    const MainWindow& window = app().window;
    ui::Panel& iface = *window.interfacePanel;
    if (e.event == ui::Event::Commit) {
        const QString typed = iface.text(ctl::COMPORT);
        const int number = ComPortFromText(typed);
        if (number > 0) {
            FillComPortSelector(window, app().linkControl, number);
            iface.setInt(ctl::COMPORT, number);
            ClearLinkError(window);
        } else {
            // What was picked stays selected, the typed text stays to be
            // corrected; the error text says what can be used.
            iface.setText(ctl::ERROR_TEXT,
                          QStringLiteral("\"%1\" names no port this program can use.\nGive a COM number or a device: "
                                         "COM1-99 are ttyS0-98, COM100-199 ttyUSB0-99, COM200-299 ttyACM0-99, "
                                         "COM300-399 /dev/pts/0-99; /dev/serial/by-id names are taken for the "
                                         "device they name.")
                              .arg(typed.trimmed().left(200)));
        }
    }
    return SettingCallback(iface, e, "CBF_EditSelectComPort");
}
KORVALIX_CALLBACK(CBF_EditSelectBaudrate)(const ui::EventInfo& e)
{
    return SettingCallback(*app().window.interfacePanel, e, "CBF_EditSelectBaudrate");
}
KORVALIX_CALLBACK(CBF_StringPortNumber)(const ui::EventInfo& e)
{
    return SettingCallback(*app().window.interfacePanel, e, "CBF_StringPortNumber");
}

// Commit: the address goes to the top of the history, without duplicates, at most kHistoryLength.
KORVALIX_CALLBACK(CBF_StringIpAdress)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::RightClick) {
        ShowHelp(QStringLiteral("CBF_StringIpAdress"));
        return 0;
    }
    if (e.event != ui::Event::Commit)
        return 0;
    ui::Panel& iface = *app().window.interfacePanel;
    SensorLink& link = *app().linkControl.link;
    DimAccept(iface);
    const QString address = iface.text(ctl::SERVER_ADDRESS);
    ConnectionSettings settings = link.settings();
    settings.ServerAddress = CutToBytes(address, kMaxServerAddress);
    link.configure(settings);
    const int existing = iface.comboIndexOf(ctl::SERVER_ADDRESS, address);
    if (existing >= 0)
        iface.deleteComboItems(ctl::SERVER_ADDRESS, existing, 1);
    iface.insertComboItem(ctl::SERVER_ADDRESS, 0, address);
    if (iface.comboItemCount(ctl::SERVER_ADDRESS) > kHistoryLength)
        iface.deleteComboItems(ctl::SERVER_ADDRESS, kHistoryLength, -1);
    return 0;
}

void RestoreAcceptedConnection(const MainWindow& window, LinkController& s)
{
    ui::Panel& iface = *window.interfacePanel;
    PutConnectionSettingsOnPanel(iface, s.acceptedConnection);
    InitConnectPanel(iface);
    DimAccept(iface);
    if (s.link->settings() == s.acceptedConnection)
        return;
    // The last attempt went to a link that was never accepted: it is closed,
    // and the next exchange goes where the stored settings say.
    ClearLinkError(window);
    if (!s.link->busy()) {
        s.link->CloseCom();
        if (s.link->connection().TcpConnected != 0)
            s.link->DisconnectTCP();
    }
    s.link->configure(s.acceptedConnection);
    SetStatusTexts(window, QStringLiteral("NOT CONNECTED"));
}

// Closing the interface panel stores nothing: it is hidden and shows the
// stored settings again.
KORVALIX_CALLBACK(CBF_INTERFACEP)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Close) {
        app().window.interfacePanel->hide();
        RestoreAcceptedConnection(app().window, app().linkControl);
    }
    return 0;
}

}  // namespace korvalix
