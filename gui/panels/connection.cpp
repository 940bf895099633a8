#include "gui/panels/connection.h"

#include "gui/panels/controls.h"
#include "gui/panels/sensor_selector.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "link/com_ports.h"
#include "link/link_errors.h"
#include "link/sensor_link.h"
#include "gui/panels/sensor_wait.h"

#include <algorithm>

namespace korvalix {

void SetStatusTexts(const QString& text)
{
    app().mainPanel->setText(ctl::STATUS_TEXT, text);
    app().interfacePanel->setText(ctl::STATUS_TEXT, text);
}

namespace {

// The few words beside the status text; hidden while there are none.
void ShowLinkFailureReason(const QString& reason)
{
    ui::Panel& iface = *app().interfacePanel;
    iface.setText(ctl::STATUS_REASON, reason);
    iface.setCtrlVisible(ctl::STATUS_REASON, !reason.isEmpty());
}

// Why the last open, connect or exchange failed, and what usually fixes it.
void ShowLinkError()
{
    const SensorLink& link = *app().link;
    // LastErrorText keeps the platform's code name ("FailedToConnect"); the
    // technician reads what happened and what to check instead.
    app().interfacePanel->setText(ctl::ERROR_TEXT, QString::fromStdString(link.LinkErrorMessage()));
    // The status text itself stays "TIMEOUT" whatever went wrong.
    ShowLinkFailureReason(QString::fromStdString(LinkFaultReason(link.lastFault(), link.replyTimeLimit())));
}

}  // namespace

void ReadConnectionControls()
{
    const ui::Panel& iface = *app().interfacePanel;
    ConnectionSettings settings = app().link->settings();
    settings.ComProtocol = static_cast<std::uint16_t>(iface.intValue(ctl::PROTOCOL));
    // A port typed in and not yet committed counts as well as one picked.
    const int typed = ComPortFromText(iface.text(ctl::COMPORT));
    settings.ComPort = static_cast<std::uint16_t>(typed > 0 ? typed : iface.intValue(ctl::COMPORT));
    settings.BaudrateIndex = static_cast<std::uint16_t>(iface.intValue(ctl::BAUDRATE));
    settings.ServerAddress = CutToBytes(iface.text(ctl::SERVER_ADDRESS), kMaxServerAddress);
    settings.PortNumberText = CutToBytes(iface.text(ctl::PORT_NUMBER), kMaxPortNumberText);
    app().link->configure(settings);
}

void ClearLinkError()
{
    app().interfacePanel->setText(ctl::ERROR_TEXT, QString());
    ShowLinkFailureReason(QString());
}

void SetTimeout()
{
    SetStatusTexts(QStringLiteral("TIMEOUT"));
    ShowLinkError();
    if (!app().interfacePanel->isDisplayed())
        FillComPortSelector();
    app().interfacePanel->display();
}

void InstallLinkDisplays()
{
    auto& s = app();
    SensorLink& link = *s.link;
    link.timeoutDisplay = [] { SetTimeout(); };
    link.waitCursor = [](bool on) { ui::setWaitCursor(on); };
    // The port list follows the devices: when the system says /dev changed,
    // and whenever the selector's list opens.
    s.portWatcher = std::make_unique<ComPortWatcher>();
    QObject::connect(s.portWatcher.get(), &ComPortWatcher::changed, [] {
        if (app().interfacePanel)
            FillComPortSelector();
    });
    s.interfacePanel->setBeforeListOpens(ctl::COMPORT, [] { FillComPortSelector(); });
}

QString ComPortLabel(const ComPortEntry& port)
{
    QString label = QStringLiteral("COM%1  %2").arg(port.number).arg(port.device);
    if (!port.byIdName.isEmpty())
        label += QStringLiteral("  ") + port.byIdName;
    if (!port.description.isEmpty())
        label += QStringLiteral("  (%1)").arg(port.description);
    return label;
}

void FillComPortSelector(int alsoOffer)
{
    auto& s = app();
    std::vector<ComPortEntry> ports = ListComPorts();
    // The port shown, the stored one and COM1 (the default) always have an
    // item, so that every setting reads back; absent ones say so.
    for (const int wanted :
         {alsoOffer, s.interfacePanel->intValue(ctl::COMPORT), int(s.acceptedConnection.ComPort), 1}) {
        if (ComPortDevice(wanted).isEmpty())
            continue;
        if (std::none_of(ports.begin(), ports.end(), [&](const ComPortEntry& p) { return p.number == wanted; }))
            ports.push_back({wanted, ComPortDevice(wanted), QString(), QStringLiteral("not present")});
    }
    std::sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    std::vector<std::pair<QString, int>> items;
    for (const ComPortEntry& port : ports)
        items.emplace_back(ComPortLabel(port), port.number);
    s.interfacePanel->setRingItems(ctl::COMPORT, items);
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
    const ConnectionSettings& settings = link.settings();
    s.mainPanel->setInt(ctl::COMPORT_DISPLAY, settings.ComPort);
    s.mainPanel->setText(ctl::SERVER_DISPLAY, QString::fromStdString(settings.ServerAddress));
    link.clearLastError();
    ShowLinkError();

    const bool tcp = settings.ComProtocol == kProtocolTcp;
    s.mainPanel->setCtrlVisible(ctl::COMPORT_DISPLAY, !tcp);
    s.mainPanel->setCtrlVisible(ctl::SERVER_DISPLAY, tcp);
    Status opened;
    if (tcp) {
        SensorWaitScope wait;  // the server connect waits
        opened = link.open();
    } else {
        opened = link.open();
    }
    if (opened)
        CheckComLine();
}

int CheckComLine()
{
    auto& s = app();
    Status answered;
    {
        // Ends before the accept button is undimmed: the wait gives back the
        // state it found, the answer decides the rest.
        SensorWaitScope wait;
        answered = s.link->identify();
    }
    if (!answered || !s.mainPanel)
        return -1;
    SetStatusTexts(QString::fromStdString(s.link->firmware()));
    s.mainPanel->setCtrlVisible(ctl::NO_SENSOR_NOTE, false);  // a sensor has answered
    s.interfacePanel->setDimmed(ctl::BTN_ACCEPT, false);
    CheckFWStrForSensor();
    return 1;
}

}  // namespace korvalix
