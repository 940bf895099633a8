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

ui::Panel& Iface()
{
    return *app().interfacePanel;
}
void DimAccept()
{
    Iface().setDimmed(ctl::BTN_ACCEPT, true);
}

// Commit: dim the accept button. Right click: the control's help.
int SettingCallback(const ui::EventInfo& e, const char* name)
{
    if (e.event == ui::Event::Commit)
        DimAccept();
    else if (e.event == ui::Event::RightClick)
        ShowHelp(QLatin1String(name));
    return 0;
}

}  // namespace

void InitConnectPanel()
{
    // The protocol shown decides the controls; the link keeps its settings
    // until the next connection attempt.
    const int protocol = Iface().intValue(ctl::PROTOCOL);
    const bool tcp = protocol == kProtocolTcp;
    if (protocol != kProtocolRs232 && !tcp)
        return;
    Iface().setCtrlVisible(ctl::COMPORT, !tcp);
    Iface().setCtrlVisible(ctl::BAUDRATE, !tcp);
    Iface().setCtrlVisible(ctl::SERVER_ADDRESS, tcp);
    Iface().setCtrlVisible(ctl::PORT_NUMBER, tcp);
}

KORVALIX_CALLBACK(CBF_ButtonConnect)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit) {
        DimAccept();
        FillComPortSelector();
        Iface().display();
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
        TryToConnect();
    } else if (e.event == ui::Event::RightClick) {
        ShowHelp(QStringLiteral("CBF_ButtonTryToConnect"));
    }
    return 0;
}

KORVALIX_CALLBACK(CBF_ButtonAccept)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit) {
        ReadConnectionControls();
        const std::string failure = AcceptConnectionSettings(app().link->settings());
        if (!failure.empty())
            ui::messagePopup(QStringLiteral("ATTENTION!"), QString::fromStdString(failure));
        Iface().hide();
    } else if (e.event == ui::Event::RightClick) {
        ShowHelp(QStringLiteral("CBF_ButtonAccept"));
    }
    return 0;
}

KORVALIX_CALLBACK(CBF_EditCommunicationProtocol)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit) {
        InitConnectPanel();
        DimAccept();
        // The last failure belongs to the other protocol's settings.
        ClearLinkError();
    } else if (e.event == ui::Event::RightClick) {
        ShowHelp(QStringLiteral("CBF_EditCommunicationProtocol"));
    }
    return 0;
}

// Commit: a port picked, or typed in (COMn, a device path or a by-id name).
KORVALIX_CALLBACK(CBF_EditSelectComPort)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit) {
        const QString typed = Iface().text(ctl::COMPORT);
        const int number = ComPortFromText(typed);
        if (number > 0) {
            FillComPortSelector(number);
            Iface().setInt(ctl::COMPORT, number);
            ClearLinkError();
        } else {
            // What was picked stays selected, the typed text stays to be
            // corrected; the error text says what can be used.
            Iface().setText(ctl::ERROR_TEXT,
                            QStringLiteral("\"%1\" names no port this program can use.\nGive a COM number or a device: "
                                           "COM1-99 are ttyS0-98, COM100-199 ttyUSB0-99, COM200-299 ttyACM0-99, "
                                           "COM300-399 /dev/pts/0-99; /dev/serial/by-id names are taken for the "
                                           "device they name.")
                                .arg(typed.trimmed().left(200)));
        }
    }
    return SettingCallback(e, "CBF_EditSelectComPort");
}
KORVALIX_CALLBACK(CBF_EditSelectBaudrate)(const ui::EventInfo& e)
{
    return SettingCallback(e, "CBF_EditSelectBaudrate");
}
KORVALIX_CALLBACK(CBF_StringPortNumber)(const ui::EventInfo& e)
{
    return SettingCallback(e, "CBF_StringPortNumber");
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
    DimAccept();
    const QString address = Iface().text(ctl::SERVER_ADDRESS);
    ConnectionSettings settings = app().link->settings();
    settings.ServerAddress = CutToBytes(address, kMaxServerAddress);
    app().link->configure(settings);
    const int existing = Iface().comboIndexOf(ctl::SERVER_ADDRESS, address);
    if (existing >= 0)
        Iface().deleteComboItems(ctl::SERVER_ADDRESS, existing, 1);
    Iface().insertComboItem(ctl::SERVER_ADDRESS, 0, address);
    if (Iface().comboItemCount(ctl::SERVER_ADDRESS) > kHistoryLength)
        Iface().deleteComboItems(ctl::SERVER_ADDRESS, kHistoryLength, -1);
    return 0;
}

void RestoreAcceptedConnection()
{
    auto& s = app();
    PutConnectionSettingsOnPanel(s.acceptedConnection);
    InitConnectPanel();
    DimAccept();
    if (s.link->settings() == s.acceptedConnection)
        return;
    // The last attempt went to a link that was never accepted: it is closed,
    // and the next exchange goes where the stored settings say.
    ClearLinkError();
    if (!s.link->busy()) {
        s.link->CloseCom();
        if (s.link->connection().TcpConnected != 0)
            s.link->DisconnectTCP();
    }
    s.link->configure(s.acceptedConnection);
    SetStatusTexts(QStringLiteral("NOT CONNECTED"));
}

// Closing the interface panel stores nothing: it is hidden and shows the
// stored settings again.
KORVALIX_CALLBACK(CBF_INTERFACEP)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Close) {
        Iface().hide();
        RestoreAcceptedConnection();
    }
    return 0;
}

}  // namespace korvalix
