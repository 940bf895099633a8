#include "gui/panels/connection.h"

#include "gui/panels/controls.h"
#include "gui/panels/sensor_selector.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "link/com_ports.h"
#include "link/sensor_link.h"
#include "gui/panels/sensor_wait.h"

namespace korvalix {

void SetStatusTexts(const QString& text)
{
    app().mainPanel->setText(ctl::STATUS_TEXT, text);
    app().interfacePanel->setText(ctl::STATUS_TEXT, text);
}

namespace {

// Why the last open, connect or exchange failed, and what usually fixes it.
void ShowLinkError()
{
    // LastErrorText keeps the platform's code name ("FailedToConnect"); the
    // technician reads what happened and what to check instead.
    app().interfacePanel->setText(ctl::ERROR_TEXT, QString::fromStdString(app().link->LinkErrorMessage()));
}

}  // namespace

void ReadConnectionControls()
{
    const ui::Panel& iface = *app().interfacePanel;
    ConnectionSettings& settings = app().link->settings;
    settings.ComProtocol = static_cast<std::uint16_t>(iface.intValue(ctl::PROTOCOL));
    settings.ComPort = static_cast<std::uint16_t>(iface.intValue(ctl::COMPORT));
    settings.BaudrateIndex = static_cast<std::uint16_t>(iface.intValue(ctl::BAUDRATE));
    settings.ServerAddress = CutToBytes(iface.text(ctl::SERVER_ADDRESS), kMaxServerAddress);
    settings.PortNumberText = CutToBytes(iface.text(ctl::PORT_NUMBER), kMaxPortNumberText);
}

void ClearLinkError()
{
    app().interfacePanel->setText(ctl::ERROR_TEXT, QString());
}

void SetTimeout()
{
    SetStatusTexts(QStringLiteral("TIMEOUT"));
    ShowLinkError();
    app().interfacePanel->display();
}

void InstallLinkDisplays()
{
    SensorLink& link = *app().link;
    link.timeoutDisplay = [] { SetTimeout(); };
    link.waitCursor = [](bool on) { ui::setWaitCursor(on); };
}

void FillComPortSelector()
{
    std::vector<std::pair<QString, int>> items;
    for (const auto& [number, device] : AvailableComPorts())
        items.emplace_back(QStringLiteral("COM%1  %2").arg(number).arg(device), number);
    // COM1 is the default port: offer it even on a machine without serial ports,
    // so the stored setting always has an item.
    bool hasDefault = false;
    for (const auto& item : items)
        hasDefault = hasDefault || item.second == 1;
    if (!hasDefault)
        items.insert(items.begin(), {QStringLiteral("COM1  %1").arg(ComPortDevice(1)), 1});
    app().interfacePanel->setRingItems(ctl::COMPORT, items);
}

void ConnectAtStart()
{
    auto& s = app();
    if (s.sensorSetUp) {
        s.mainPanel->setCtrlVisible(ctl::NO_SENSOR_NOTE, false);
        TryToConnect();
        return;
    }
    // Nothing to wait for and nothing to dim: the files work without a sensor,
    // and the interface panel comes up when the user asks for it.
    SetStatusTexts(QStringLiteral("NO SENSOR SET UP"));
    s.mainPanel->setCtrlVisible(ctl::COMPORT_DISPLAY, false);
    s.mainPanel->setCtrlVisible(ctl::SERVER_DISPLAY, false);
    s.mainPanel->setText(
        ctl::NO_SENSOR_NOTE,
        QStringLiteral("No sensor is set up. Data and equation files work without one: load, fit, save, "
                       "report and export as usual. To try the link without hardware, start the simulator "
                       "in a terminal with  sensor_sim --tcp 10001  (see sensor_sim --help or man sensor_sim), "
                       "then choose TCP/IP, server 127.0.0.1, port 10001 under Interface\u2026, press "
                       "Test connection and Accept."));
    s.mainPanel->setCtrlVisible(ctl::NO_SENSOR_NOTE, true);
}

void TryToConnect()
{
    auto& s = app();
    SensorLink& link = *s.link;
    // The link's buffers belong to the exchange that is waiting.
    if (link.busy()) {
        SayLinkBusy();
        return;
    }
    link.CloseCom();
    SetStatusTexts(QStringLiteral("TRY"));

    ReadConnectionControls();

    ui::processSystemEvents();
    s.mainPanel->setInt(ctl::COMPORT_DISPLAY, link.settings.ComPort);
    s.mainPanel->setText(ctl::SERVER_DISPLAY, QString::fromStdString(link.settings.ServerAddress));
    link.conn.TcpPort = SensorLink::PortFromText(link.settings.PortNumberText);
    link.clearLastError();
    ShowLinkError();

    if (link.settings.ComProtocol == kProtocolRs232) {
        s.mainPanel->setCtrlVisible(ctl::COMPORT_DISPLAY, true);
        s.mainPanel->setCtrlVisible(ctl::SERVER_DISPLAY, false);
        link.InitRS232();
    }
    if (link.settings.ComProtocol == kProtocolTcp) {
        s.mainPanel->setCtrlVisible(ctl::COMPORT_DISPLAY, false);
        s.mainPanel->setCtrlVisible(ctl::SERVER_DISPLAY, true);
        SensorWaitScope wait;  // the server connect waits
        link.InitTCP_IP();
    }
    if (link.conn.OpenResult >= 0)
        CheckComLine();
}

int CheckComLine()
{
    auto& s = app();
    int answered = -1;
    {
        // Ends before the accept button is undimmed: the wait gives back the
        // state it found, the answer decides the rest.
        SensorWaitScope wait;
        answered = s.link->RequestFirmwareString();
    }
    if (answered != 1 || !s.mainPanel)
        return -1;
    SetStatusTexts(QString::fromStdString(s.link->conn.FirmwareString));
    s.mainPanel->setCtrlVisible(ctl::NO_SENSOR_NOTE, false);  // a sensor has answered
    s.interfacePanel->setDimmed(ctl::BTN_ACCEPT, false);
    CheckFWStrForSensor();
    return 1;
}

}  // namespace korvalix
