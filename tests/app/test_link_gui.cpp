// The interface panel and the connection through the real panels, with the
// sensor simulator as the peer over TCP and over a pseudo-terminal.

#include "app_fixture.h"

#include "link/sensor_link.h"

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
    EXPECT_EQ(app().job.layout.ChannelCount, 3);
    EXPECT_EQ(app().link->conn.TcpConnected, 1);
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
    EXPECT_EQ(app().job.layout.ChannelCount, 0);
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
    EXPECT_EQ(app().link->conn.TcpConnected, 0);

    iface().setText(ctl::PORT_NUMBER, "");
    connectTest();
    EXPECT_TRUE(iface().isDimmed(ctl::BTN_ACCEPT));

    iface().setText(ctl::PORT_NUMBER, QString::number(sim.tcpPort));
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
    while (app().link->conn.TcpConnected != 0 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(app().link->conn.TcpConnected, 0);
    EXPECT_EQ(app().link->conn.TcpHandle, 0u);
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "TIMEOUT");
    EXPECT_TRUE(iface().isDisplayed());
    EXPECT_EQ(app().link->conn.LastErrorText, "SERVER HAS CLOSED CONNECTION!");
    EXPECT_TRUE(iface().text(ctl::ERROR_TEXT).startsWith("The sensor's adapter closed the connection"));
}

TEST_F(LinkPanel, SerialLineOverAPseudoTerminal)
{
    ASSERT_TRUE(sim.start({"--pty", "--firmware", "LUMAVEX2 V2.03"}));
    start();
    iface().setInt(ctl::PROTOCOL, 0);
    iface().fire(ctl::PROTOCOL, ui::Event::Commit);
    iface().setInt(ctl::COMPORT, sim.ptyComPort);
    iface().setInt(ctl::BAUDRATE, 4);
    connectTest();
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "LUMAVEX2 V2.03");
    EXPECT_EQ(main().intValue(ctl::SENSOR_SELECT), 600);
    EXPECT_TRUE(main().isCtrlVisible(ctl::COMPORT_DISPLAY));
    EXPECT_FALSE(main().isCtrlVisible(ctl::SERVER_DISPLAY));
    EXPECT_EQ(main().intValue(ctl::COMPORT_DISPLAY), sim.ptyComPort);

    // A port that does not exist: TIMEOUT, with the reason on the interface panel.
    iface().setInt(ctl::COMPORT, 399);
    connectTest();
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "TIMEOUT");
    EXPECT_FALSE(iface().text(ctl::ERROR_TEXT).isEmpty());
}
