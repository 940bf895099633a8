// The interface panel and the connection through the real panels, with the
// sensor simulator as the peer over TCP and over a pseudo-terminal.

#include "app_fixture.h"

#include "link/sensor_link.h"

#include <QComboBox>
#include <QLabel>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace korvalix;
using namespace korvalix::test;

class LinkPanel : public AppTest {
protected:
    void connectTest() { iface().fire(ctl::BTN_TEST, ui::Event::Commit); }
};

TEST_F(LinkPanel, StartUpIdentifiesTheSensorAndSelectsItsModel)
{
    startWithSimulator({"--firmware", "LUMAVEX3 TZU V1.2"});
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "LUMAVEX3 TZU V1.2");
    EXPECT_EQ(iface().text(ctl::STATUS_TEXT), "LUMAVEX3 TZU V1.2");
    EXPECT_FALSE(iface().isDimmed(ctl::BTN_ACCEPT));
    EXPECT_FALSE(iface().isDisplayed());
    EXPECT_EQ(main().intValue(ctl::SENSOR_SELECT), 520);
    EXPECT_EQ(app().workbench.job().layout.ChannelCount, 3);
    EXPECT_EQ(app().linkControl.link->connection().TcpConnected, 1);
    EXPECT_TRUE(main().isCtrlVisible(ctl::SERVER_DISPLAY));
    EXPECT_FALSE(main().isCtrlVisible(ctl::COMPORT_DISPLAY));
    EXPECT_EQ(main().text(ctl::SERVER_DISPLAY), "127.0.0.1");
    ASSERT_EQ(sim.received().size(), 1);
    EXPECT_EQ(sim.received()[0], "55 07 00 00 00 00 AA 52");
}

TEST_F(LinkPanel, UnknownFirmwareSelectsNoModel)
{
    startWithSimulator({"--firmware", "SPECTRO V9"});
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "SPECTRO V9");
    EXPECT_EQ(main().intValue(ctl::SENSOR_SELECT), 0);
    EXPECT_EQ(app().workbench.job().layout.ChannelCount, 0);
}

TEST_F(LinkPanel, EveryCommitDimsAcceptAndOnlyAnAnsweringSensorUndimsIt)
{
    startWithSimulator({"--firmware", "OKA V1"});
    ASSERT_FALSE(iface().isDimmed(ctl::BTN_ACCEPT));
    const std::vector<QString> settings{ctl::PROTOCOL, ctl::COMPORT, ctl::BAUDRATE, ctl::SERVER_ADDRESS,
                                        ctl::PORT_NUMBER};
    for (const QString& control : settings) {
        SCOPED_TRACE(control.toStdString());
        iface().setDimmed(ctl::BTN_ACCEPT, false);
        iface().fire(control, ui::Event::Commit);
        EXPECT_TRUE(iface().isDimmed(ctl::BTN_ACCEPT));
    }
    iface().setDimmed(ctl::BTN_ACCEPT, false);
    main().fire(ctl::BTN_INTERFACE, ui::Event::Commit);
    EXPECT_TRUE(iface().isDisplayed());
    EXPECT_TRUE(iface().isDimmed(ctl::BTN_ACCEPT));

    // A failed attempt leaves it dimmed; a successful one undims it.
    iface().setInt(ctl::PROTOCOL, 1);
    iface().fire(ctl::PROTOCOL, ui::Event::Commit);
    iface().setText(ctl::SERVER_ADDRESS, "127.0.0.1");
    iface().setText(ctl::PORT_NUMBER, "abc");
    connectTest();
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "TIMEOUT");
    EXPECT_EQ(iface().text(ctl::STATUS_TEXT), "TIMEOUT");
    EXPECT_TRUE(iface().isDimmed(ctl::BTN_ACCEPT));
    EXPECT_FALSE(iface().text(ctl::ERROR_TEXT).isEmpty());
    EXPECT_EQ(app().linkControl.link->connection().TcpConnected, 0);

    iface().setText(ctl::PORT_NUMBER, "");
    connectTest();
    EXPECT_TRUE(iface().isDimmed(ctl::BTN_ACCEPT));

    iface().setText(ctl::PORT_NUMBER, QString::number(sim.tcpPort()));
    connectTest();
    EXPECT_EQ(iface().text(ctl::STATUS_TEXT), "OKA V1");
    EXPECT_FALSE(iface().isDimmed(ctl::BTN_ACCEPT));
    EXPECT_FALSE(iface().isDimmed(ctl::BTN_TEST));
    EXPECT_TRUE(iface().text(ctl::ERROR_TEXT).isEmpty());
}

TEST_F(LinkPanel, ProtocolSwitchShowsTheRightControls)
{
    start();
    iface().setInt(ctl::PROTOCOL, 0);
    iface().fire(ctl::PROTOCOL, ui::Event::Commit);
    EXPECT_TRUE(iface().isCtrlVisible(ctl::COMPORT));
    EXPECT_TRUE(iface().isCtrlVisible(ctl::BAUDRATE));
    EXPECT_FALSE(iface().isCtrlVisible(ctl::SERVER_ADDRESS));
    EXPECT_FALSE(iface().isCtrlVisible(ctl::PORT_NUMBER));
    iface().setInt(ctl::PROTOCOL, 1);
    iface().fire(ctl::PROTOCOL, ui::Event::Commit);
    EXPECT_FALSE(iface().isCtrlVisible(ctl::COMPORT));
    EXPECT_FALSE(iface().isCtrlVisible(ctl::BAUDRATE));
    EXPECT_TRUE(iface().isCtrlVisible(ctl::SERVER_ADDRESS));
    EXPECT_TRUE(iface().isCtrlVisible(ctl::PORT_NUMBER));
}

TEST_F(LinkPanel, AddressHistoryMostRecentFirstNoDuplicatesAtMostTen)
{
    start();
    auto commit = [&](const QString& address) {
        iface().setText(ctl::SERVER_ADDRESS, address);
        iface().fire(ctl::SERVER_ADDRESS, ui::Event::Commit);
    };
    iface().deleteComboItems(ctl::SERVER_ADDRESS, 0, -1);
    for (int i = 1; i <= 10; ++i)
        commit(QStringLiteral("192.0.2.%1").arg(i));
    ASSERT_EQ(iface().comboItemCount(ctl::SERVER_ADDRESS), 10);
    EXPECT_EQ(iface().comboItem(ctl::SERVER_ADDRESS, 0), "192.0.2.10");
    EXPECT_EQ(iface().comboItem(ctl::SERVER_ADDRESS, 9), "192.0.2.1");

    commit("192.0.2.4");  // already there: moves to the top
    EXPECT_EQ(iface().comboItemCount(ctl::SERVER_ADDRESS), 10);
    EXPECT_EQ(iface().comboItem(ctl::SERVER_ADDRESS, 0), "192.0.2.4");
    EXPECT_EQ(iface().comboItem(ctl::SERVER_ADDRESS, 1), "192.0.2.10");
    EXPECT_EQ(iface().comboIndexOf(ctl::SERVER_ADDRESS, "192.0.2.4"), 0);

    commit("sensor-bench-7");  // an eleventh address drops the oldest
    EXPECT_EQ(iface().comboItemCount(ctl::SERVER_ADDRESS), 10);
    EXPECT_EQ(iface().comboItem(ctl::SERVER_ADDRESS, 0), "sensor-bench-7");
    EXPECT_EQ(iface().comboIndexOf(ctl::SERVER_ADDRESS, "192.0.2.1"), -1);
    EXPECT_EQ(iface().text(ctl::SERVER_ADDRESS), "sensor-bench-7");
}

TEST_F(LinkPanel, ServerClosingWhileIdleShowsTimeout)
{
    startWithSimulator({"--firmware", "NAVIR V1", "--fault", "close-after=1"});
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "NAVIR V1");
    iface().hide();
    QElapsedTimer t;
    t.start();
    while (app().linkControl.link->connection().TcpConnected != 0 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(app().linkControl.link->connection().TcpConnected, 0);
    EXPECT_EQ(app().linkControl.link->connection().TcpHandle, 0u);
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "TIMEOUT");
    EXPECT_TRUE(iface().isDisplayed());
    EXPECT_EQ(app().linkControl.link->connection().LastErrorText, "SERVER HAS CLOSED CONNECTION!");
    EXPECT_TRUE(iface().text(ctl::ERROR_TEXT).startsWith("The sensor's adapter closed the connection"));
}

TEST_F(LinkPanel, SerialLineOverAPseudoTerminal)
{
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX2 V2.03"}, false, true));
    start();
    iface().setInt(ctl::PROTOCOL, 0);
    iface().fire(ctl::PROTOCOL, ui::Event::Commit);
    iface().setInt(ctl::COMPORT, sim.comPort());
    iface().setInt(ctl::BAUDRATE, 4);
    connectTest();
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "LUMAVEX2 V2.03");
    EXPECT_EQ(main().intValue(ctl::SENSOR_SELECT), 600);
    EXPECT_TRUE(main().isCtrlVisible(ctl::COMPORT_DISPLAY));
    EXPECT_FALSE(main().isCtrlVisible(ctl::SERVER_DISPLAY));
    EXPECT_EQ(main().intValue(ctl::COMPORT_DISPLAY), sim.comPort());

    // A port that does not exist: TIMEOUT, with the reason on the interface panel.
    iface().setInt(ctl::COMPORT, 399);
    connectTest();
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "TIMEOUT");
    EXPECT_FALSE(iface().text(ctl::ERROR_TEXT).isEmpty());
}

namespace {

// The index of the first item of the COM port selector that starts with `start`, -1 if none.
int PortItem(ui::Panel& iface, const QString& start)
{
    for (int i = 0; i < iface.comboItemCount(ctl::COMPORT); ++i)
        if (iface.comboItem(ctl::COMPORT, i).startsWith(start))
            return i;
    return -1;
}

QString PtyItemStart(const Simulator& sim)
{
    return QStringLiteral("COM%1  %2").arg(sim.comPort()).arg(sim.ptyPath());
}

}  // namespace

// The port list is made anew when the selector's list opens and when the
// devices change; it names each port by number, device and description, and
// offers the simulator's pseudo-terminal. A device path (or a link to one, as
// /dev/serial/by-id has them) typed in is taken; text that names no port is
// refused with words on the panel.
TEST_F(LinkPanel, PortListFollowsTheDevicesAndTakesTypedPaths)
{
    start();
    Simulator later;
    ASSERT_TRUE(later.start({"--firmware", "NAVIR V3"}, false, true));
    auto* selector = iface().widget()->findChild<QComboBox*>(ctl::COMPORT);
    ASSERT_NE(selector, nullptr);
    // Opening the list brings it up to date.
    selector->showPopup();
    selector->hidePopup();
    const int item = PortItem(iface(), PtyItemStart(later));
    ASSERT_GE(item, 0) << "no item for " << later.ptyPath().toStdString();
    EXPECT_TRUE(iface().comboItem(ctl::COMPORT, item).endsWith("(pseudo-terminal)"))
        << iface().comboItem(ctl::COMPORT, item).toStdString();
    // The stored port is offered even where it does not exist.
    EXPECT_GE(PortItem(iface(), "COM1  /dev/ttyS0"), 0);

    // Devices that come and go are in the list once the system says so.
    const auto waitFor = [&](const QString& start, bool present) {
        QElapsedTimer t;
        t.start();
        while ((PortItem(iface(), start) >= 0) != present && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return (PortItem(iface(), start) >= 0) == present;
    };
    Simulator plugged;
    ASSERT_TRUE(plugged.start({}, false, true));
    EXPECT_TRUE(waitFor(PtyItemStart(plugged), true)) << "the port list missed a device that came";
    later.stop();
    EXPECT_TRUE(waitFor(PtyItemStart(later), false)) << "the port list kept a device that went away";

    // A link to the simulator's device, typed in and committed, selects its port.
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX2 V2.03"}, false, true));
    QTemporaryDir links;
    const QString link = links.filePath("usb-Bench_Adapter_A1-if00-port0");
    ASSERT_TRUE(QFile::link(sim.ptyPath(), link));
    iface().setInt(ctl::PROTOCOL, 0);
    iface().fire(ctl::PROTOCOL, ui::Event::Commit);
    iface().setText(ctl::COMPORT, link);
    iface().fire(ctl::COMPORT, ui::Event::Commit);
    EXPECT_EQ(iface().intValue(ctl::COMPORT), sim.comPort());
    EXPECT_TRUE(iface().text(ctl::COMPORT).startsWith(PtyItemStart(sim))) << iface().text(ctl::COMPORT).toStdString();
    iface().fire(ctl::BTN_TEST, ui::Event::Commit);
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "LUMAVEX2 V2.03");

    // Typed but not committed: the connect test takes it as well.
    iface().setText(ctl::COMPORT, sim.ptyPath());
    iface().fire(ctl::BTN_TEST, ui::Event::Commit);
    EXPECT_EQ(app().linkControl.link->settings().ComPort, sim.comPort());

    iface().setText(ctl::COMPORT, "/dev/ttyAMA0");
    iface().fire(ctl::COMPORT, ui::Event::Commit);
    EXPECT_EQ(iface().intValue(ctl::COMPORT), sim.comPort());
    EXPECT_TRUE(iface().text(ctl::ERROR_TEXT).startsWith("\"/dev/ttyAMA0\" names no port"))
        << iface().text(ctl::ERROR_TEXT).toStdString();
}

// Beside "TIMEOUT" the interface panel says in a few words why the link
// failed, as text on the panel and to screen readers; a sensor that answers
// clears it.
TEST_F(LinkPanel, StatusSaysWhyTheLinkFailed)
{
    // Takes connections (the system completes them) and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(sim.start({"--firmware", "OKA V1"}, true, false)) << sim.error().toStdString();
    start();  // the stored port is closed
    auto* reason = iface().widget()->findChild<QLabel*>(ctl::STATUS_REASON);
    ASSERT_NE(reason, nullptr);
    struct Case {
        const char* name;
        int port;
        QString status;
        QString reason;
    } cases[] = {
        {"refused", ClosedLoopbackPort(), "TIMEOUT", "connection refused"},
        {"silent", silent.serverPort(), "TIMEOUT", "no reply within 0.3 s"},
        {"answering", sim.tcpPort(), "OKA V1", ""},
    };
    EXPECT_EQ(iface().text(ctl::STATUS_TEXT), "TIMEOUT");
    EXPECT_EQ(iface().text(ctl::STATUS_REASON), "connection refused");
    app().linkControl.link->setReplyTimeLimit(0.3);  // the silent peer's wait, shortened
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        iface().setText(ctl::PORT_NUMBER, QString::number(c.port));
        connectTest();
        EXPECT_EQ(iface().text(ctl::STATUS_TEXT), c.status);
        EXPECT_EQ(main().text(ctl::STATUS_TEXT), c.status);
        EXPECT_EQ(iface().text(ctl::STATUS_REASON), c.reason);
        EXPECT_EQ(reason->isVisibleTo(iface().widget()), !c.reason.isEmpty());
        if (!c.reason.isEmpty()) {
            EXPECT_TRUE(reason->accessibleDescription().contains(c.reason))
                << reason->accessibleDescription().toStdString();
        }
    }
}
