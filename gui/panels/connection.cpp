#include "gui/panels/connection.h"

#include "gui/panels/controls.h"
#include "gui/panels/sensor_selector.h"
#include "gui/platform/ui.h"
#include "link/com_ports.h"
#include "link/link_errors.h"
#include "link/sensor_link.h"
#include "gui/panels/sensor_wait.h"

#include <algorithm>

namespace korvalix {

void SetStatusTexts(const MainWindow& window, const QString& text)
{
    window.mainPanel->setText(ctl::STATUS_TEXT, text);
    window.interfacePanel->setText(ctl::STATUS_TEXT, text);
}

namespace {

// The few words beside the status text; hidden while there are none.
void ShowLinkFailureReason(const MainWindow& window, const QString& reason)
{
    ui::Panel& iface = *window.interfacePanel;
    iface.setText(ctl::STATUS_REASON, reason);
    iface.setCtrlVisible(ctl::STATUS_REASON, !reason.isEmpty());
}

// Why the last open, connect or exchange failed, and what usually fixes it.
void ShowLinkError(const MainWindow& window, const SensorLink& link)
{
    // LastErrorText keeps the platform's code name ("FailedToConnect"); the
    // technician reads what happened and what to check instead.
    window.interfacePanel->setText(ctl::ERROR_TEXT, QString::fromStdString(link.LinkErrorMessage()));
    // The status text itself stays "TIMEOUT" whatever went wrong.
    ShowLinkFailureReason(window, QString::fromStdString(LinkFaultReason(link.lastFault(), link.replyTimeLimit())));
}

}  // namespace

void ReadConnectionControls(const MainWindow& window, SensorLink& link)
{
    const ui::Panel& iface = *window.interfacePanel;
    ConnectionSettings settings = link.settings();
    settings.ComProtocol = static_cast<std::uint16_t>(iface.intValue(ctl::PROTOCOL));
    // A port typed in and not yet committed counts as well as one picked.
    const int typed = ComPortFromText(iface.text(ctl::COMPORT));
    settings.ComPort = static_cast<std::uint16_t>(typed > 0 ? typed : iface.intValue(ctl::COMPORT));
    settings.BaudrateIndex = static_cast<std::uint16_t>(iface.intValue(ctl::BAUDRATE));
    settings.ServerAddress = CutToBytes(iface.text(ctl::SERVER_ADDRESS), kMaxServerAddress);
    settings.PortNumberText = CutToBytes(iface.text(ctl::PORT_NUMBER), kMaxPortNumberText);
    link.configure(settings);
}

void ClearLinkError(const MainWindow& window)
{
    window.interfacePanel->setText(ctl::ERROR_TEXT, QString());
    ShowLinkFailureReason(window, QString());
}

void SetTimeout(const MainWindow& window, const LinkController& linkControl)
{
    SetStatusTexts(window, QStringLiteral("TIMEOUT"));
    ShowLinkError(window, *linkControl.link);
    if (!window.interfacePanel->isDisplayed())
        FillComPortSelector(window, linkControl);
    window.interfacePanel->display();
}

void InstallLinkDisplays(const MainWindow& w, LinkController& s)
{
    SensorLink& link = *s.link;
    // The link and the watcher belong to the controller, the panels to the
    // window, which outlives it.
    link.timeoutDisplay = [&w, &s] { SetTimeout(w, s); };
    link.waitCursor = [](bool on) { ui::setWaitCursor(on); };
    // The port list follows the devices: when the system says /dev changed,
    // and whenever the selector's list opens.
    s.portWatcher = std::make_unique<ComPortWatcher>();
    QObject::connect(s.portWatcher.get(), &ComPortWatcher::changed, [&w, &s] {
        if (w.interfacePanel)
            FillComPortSelector(w, s);
    });
    w.interfacePanel->setBeforeListOpens(ctl::COMPORT, [&w, &s] { FillComPortSelector(w, s); });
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

void FillComPortSelector(const MainWindow& w, const LinkController& s, int alsoOffer)
{
    std::vector<ComPortEntry> ports = ListComPorts();
    // The port shown, the stored one and COM1 (the default) always have an
    // item, so that every setting reads back; absent ones say so.
    for (const int wanted :
         {alsoOffer, w.interfacePanel->intValue(ctl::COMPORT), int(s.acceptedConnection.ComPort), 1}) {
        if (ComPortDevice(wanted).isEmpty())
            continue;
        if (std::none_of(ports.begin(), ports.end(), [&](const ComPortEntry& p) { return p.number == wanted; }))
            ports.push_back({wanted, ComPortDevice(wanted), QString(), QStringLiteral("not present")});
    }
    std::sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    std::vector<std::pair<QString, int>> items;
    for (const ComPortEntry& port : ports)
        items.emplace_back(ComPortLabel(port), port.number);
    w.interfacePanel->setRingItems(ctl::COMPORT, items);
}

void ConnectAtStart(const MainWindow& w, LinkController& s, Workbench& bench)
{
    if (s.sensorSetUp) {
        w.mainPanel->setCtrlVisible(ctl::NO_SENSOR_NOTE, false);
        TryToConnect(w, s, bench);
        return;
    }
    // Nothing to wait for and nothing to dim: the files work without a sensor,
    // and the interface panel comes up when the user asks for it.
    SetStatusTexts(w, QStringLiteral("NO SENSOR SET UP"));
    w.mainPanel->setCtrlVisible(ctl::COMPORT_DISPLAY, false);
    w.mainPanel->setCtrlVisible(ctl::SERVER_DISPLAY, false);
    w.mainPanel->setText(
        ctl::NO_SENSOR_NOTE,
        QStringLiteral("No sensor is set up. Data and equation files work without one: load, fit, save, "
                       "report and export as usual. To try the link without hardware, start the simulator "
                       "in a terminal with  sensor_sim --tcp 10001  (see sensor_sim --help or man sensor_sim), "
                       "then choose TCP/IP, server 127.0.0.1, port 10001 under Interface\u2026, press "
                       "Test connection and Accept."));
    w.mainPanel->setCtrlVisible(ctl::NO_SENSOR_NOTE, true);
}

void TryToConnect(const MainWindow& w, LinkController& s, Workbench& bench)
{
    SensorLink& link = *s.link;
    // The link's buffers belong to the exchange that is waiting.
    if (link.busy()) {
        SayLinkBusy(w, s);
        return;
    }
    link.CloseCom();
    SetStatusTexts(w, QStringLiteral("TRY"));

    ReadConnectionControls(w, link);

    ui::processSystemEvents();
    const ConnectionSettings& settings = link.settings();
    w.mainPanel->setInt(ctl::COMPORT_DISPLAY, settings.ComPort);
    w.mainPanel->setText(ctl::SERVER_DISPLAY, QString::fromStdString(settings.ServerAddress));
    link.clearLastError();
    ShowLinkError(w, link);

    const bool tcp = settings.ComProtocol == kProtocolTcp;
    w.mainPanel->setCtrlVisible(ctl::COMPORT_DISPLAY, !tcp);
    w.mainPanel->setCtrlVisible(ctl::SERVER_DISPLAY, tcp);
    Status opened;
    if (tcp) {
        SensorWaitScope wait(w, s);  // the server connect waits
        opened = link.open();
    } else {
        opened = link.open();
    }
    if (opened)
        CheckComLine(w, s, bench);
}

int CheckComLine(const MainWindow& w, LinkController& s, Workbench& bench)
{
    Status answered;
    {
        // Ends before the accept button is undimmed: the wait gives back the
        // state it found, the answer decides the rest.
        SensorWaitScope wait(w, s);
        answered = s.link->identify();
    }
    if (!answered || !w.mainPanel)
        return -1;
    SetStatusTexts(w, QString::fromStdString(s.link->firmware()));
    w.mainPanel->setCtrlVisible(ctl::NO_SENSOR_NOTE, false);  // a sensor has answered
    w.interfacePanel->setDimmed(ctl::BTN_ACCEPT, false);
    CheckFWStrForSensor(w, *s.link, bench);
    return 1;
}

}  // namespace korvalix
