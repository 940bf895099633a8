// The upload through the real panels, checked byte for byte at the simulator,
// and the whole road of one compensation from an example data file.

#include "app_fixture.h"

#include "link/sensor_link.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cmath>
#include <cstdint>

using namespace korvalix;
using namespace korvalix::test;

namespace {

// Hex text of one table-write frame's data: 80 entries, low byte first.
QString TableHex(const std::array<std::uint16_t, 100>& table)
{
    QStringList bytes;
    for (int i = 0; i < 80; ++i) {
        bytes << QStringLiteral("%1").arg(table[i] & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
        bytes << QStringLiteral("%1").arg(table[i] >> 8, 2, 16, QLatin1Char('0')).toUpper();
    }
    return bytes.join(' ');
}

// The CF table of one channel computed here from the coefficients, independently
// of the program's own curve code: Horner-free evaluation in the documented
// order, truncation toward zero, low 16 bits.
std::array<std::uint16_t, 100> ExpectedTable(const double a[5], unsigned setPoint)
{
    auto tl = [&](int t) {
        const double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
        return a[3] * t3 + a[4] * t4 + a[2] * t2 + a[1] * t + a[0];
    };
    auto low16 = [](double v) -> std::uint16_t {
        if (!std::isfinite(v) || v < -2147483648.0 || v >= 2147483648.0)
            return 0;
        return static_cast<std::uint16_t>(static_cast<std::int32_t>(v));
    };
    const unsigned s = low16(tl(setPoint));
    std::array<std::uint16_t, 100> out{};
    for (int i = 0; i < 100; ++i)
        out[i] = low16(static_cast<double>(s * 1024u) / tl(i));
    return out;
}

}  // namespace

class Upload : public AppTest {
protected:
    void startConnected(const QStringList& args)
    {
        startWithSimulator(args);
        iface().hide();
    }
    void upload() { main().fire(ctl::BTN_UPLOAD, ui::Event::Commit); }
};

TEST_F(Upload, OneChannelModel)
{
    startConnected({"--firmware", "LUMAVEX1 V2.01"});
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    upload();
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    EXPECT_EQ(main().doubleValue(ctl::UPLOAD_PROGRESS), 0.0);
    EXPECT_EQ(main().colour(ctl::UPLOAD_LED), 0xE0E0E0u);
    const QStringList frames = sim.received();
    ASSERT_EQ(frames.size(), 3);  // identification, parameter request, one table
    EXPECT_EQ(frames[1], "55 B4 00 14 00 00 AA " + frames[1].right(2));
    EXPECT_TRUE(frames[2].startsWith("55 B6 00 14 A0 00 ")) << frames[2].toStdString();
    EXPECT_EQ(frames[2].split(' ').size(), 168);
}

TEST_F(Upload, ThreeChannelsProgressAndTheTableBytes)
{
    startConnected({"--firmware", "LUMAVEX3 V1.07", "--fault", "delay=40"});
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    // Sample what the technician sees while the replies come in.
    std::vector<double> seen;
    QString ledWhileRunning;
    QTimer sampler;
    sampler.setInterval(5);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const double p = main().doubleValue(ctl::UPLOAD_PROGRESS);
        if (seen.empty() || seen.back() != p)
            seen.push_back(p);
        if (main().colour(ctl::UPLOAD_LED) == 0xFF0000u)
            ledWhileRunning = "red";
    });
    sampler.start();
    upload();
    sampler.stop();
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    EXPECT_EQ(ledWhileRunning, "red");
    // 900 is written after the last reply and replaced by 0.0 before any
    // event runs, so the sampler sees the steps up to 600 (the core tests
    // check the full sequence).
    EXPECT_EQ(seen, (std::vector<double>{0.0, 300.0, 600.0}));
    EXPECT_EQ(main().doubleValue(ctl::UPLOAD_PROGRESS), 0.0);

    const QStringList frames = sim.received();
    ASSERT_EQ(frames.size(), 5);
    EXPECT_EQ(frames[1], "55 B4 00 16 00 00 AA 3D");
    QString all1024;
    for (int i = 0; i < 80; ++i)
        all1024 += i ? " 00 04" : "00 04";
    EXPECT_EQ(frames[2], "55 B6 00 16 A0 00 3A B4 " + all1024);
    EXPECT_TRUE(frames[3].startsWith("55 B6 50 16 A0 00 "));
    EXPECT_TRUE(frames[4].startsWith("55 B6 A0 16 A0 00 "));
}

TEST_F(Upload, SecondTableFailing)
{
    // Requests: 1 identification, 2 parameter, 3 first table, 4 second table.
    startConnected({"--firmware", "LUMAVEX3 V1.07", "--fault", "no-reply-to=4"});
    upload();
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "FAILURE");
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "TIMEOUT");
    EXPECT_TRUE(iface().isDisplayed());
    EXPECT_EQ(sim.received().size(), 4);  // the third table was not sent
    EXPECT_EQ(main().doubleValue(ctl::UPLOAD_PROGRESS), 0.0);
    EXPECT_EQ(main().colour(ctl::UPLOAD_LED), 0xE0E0E0u);
}

TEST_F(Upload, ParameterRequestFailingSendsNoTable)
{
    startConnected({"--firmware", "LUMAVEX3 V1.07", "--fault", "command-zero", "--fault-on", "2"});
    upload();
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "TRY TO SAVE");
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "TIMEOUT");
    EXPECT_EQ(sim.received().size(), 2);
    EXPECT_EQ(main().colour(ctl::UPLOAD_LED), 0xE0E0E0u);
}

TEST_F(Upload, NoSensorModelSendsNothingAndSaysSo)
{
    startConnected({"--firmware", "SPECTRO V9"});
    upload();
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "FAILURE");
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_EQ(popups.messages()[0].title, "ATTENTION!");
    EXPECT_TRUE(popups.messages()[0].text.contains("No sensor model is selected"));
    EXPECT_EQ(sim.received().size(), 1);  // the identification only
}

TEST_F(Upload, EditsSinceTheLastCalculationAreIncluded)
{
    startConnected({"--firmware", "LUMAVEX1 V2.01"});
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    main().setInt(ctl::SETPOINT_TEMP, 25);
    main().fire(ctl::BTN_CALC_CURVES, ui::Event::Commit);
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    // Typed after the last calculation, never calculated by hand.
    main().setDouble(ctl::coeff(1, 0), -1.25);
    main().setDouble(ctl::coeff(0, 0), 1000.5);
    main().setDouble(ctl::coeff(2, 0), 0.01);
    main().setInt(ctl::SETPOINT_TEMP, 30);
    upload();
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    const double a[5] = {1000.5, -1.25, 0.01, 0.0, 0.0};
    EXPECT_EQ(sim.received()[2].mid(24), TableHex(ExpectedTable(a, 30)));
}

TEST_F(Upload, OverThePseudoTerminal)
{
    ASSERT_TRUE(sim.start({"--pty", "--firmware", "LUMAVEX1 V2.01"}));
    start();
    iface().setInt(ctl::PROTOCOL, 0);
    iface().fire(ctl::PROTOCOL, ui::Event::Commit);
    iface().setInt(ctl::COMPORT, sim.ptyComPort);
    iface().fire(ctl::BTN_TEST, ui::Event::Commit);
    ASSERT_EQ(main().intValue(ctl::SENSOR_SELECT), 100);
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    upload();
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    const QStringList frames = sim.received();
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[1], "55 B4 00 14 00 00 AA " + frames[1].right(2));
    EXPECT_TRUE(frames[2].startsWith("55 B6 00 14 A0 00 "));
}

// The road of one compensation: data file, fit, set point, upload, and the
// tables the sensor received checked against an independent computation.
TEST_F(Upload, WholeRoadFromAnExampleFile)
{
    startConnected({"--firmware", "LUMAVEX3 V3.12"});
    ASSERT_EQ(app().layout.ChannelCount, 3);
    popups.fileAnswers.push_back({1, QStringLiteral(KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat")});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    ASSERT_GT(app().table->RowCount, 10);
    ASSERT_NE(main().doubleValue(ctl::coeff(1, 0)), 0.0);
    main().setInt(ctl::SETPOINT_TEMP, 35);
    main().fire(ctl::SETPOINT_TEMP, ui::Event::Commit);
    upload();
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    const QStringList frames = sim.received();
    ASSERT_EQ(frames.size(), 5);
    for (int k = 0; k < 3; ++k) {
        double a[5];
        for (int j = 0; j < 5; ++j)
            a[j] = main().doubleValue(ctl::coeff(j, k));
        EXPECT_EQ(frames[2 + k].mid(24), TableHex(ExpectedTable(a, 35))) << "channel " << k;
    }
}

// Closing the main panel while the upload waits for the sensor ends the wait
// and the program: nothing more is sent, and the event loop returns.
TEST_F(Upload, ClosingDuringTheWaitEndsTheProgramCleanly)
{
    // Request 2 (the parameter request) is answered only after 2.5 s.
    startConnected({"--firmware", "LUMAVEX3 V1.07", "--fault", "delay=2500", "--fault-on", "2"});
    QTimer::singleShot(0, [&] { main().fire(ctl::BTN_UPLOAD, ui::Event::Commit); });
    QTimer::singleShot(300, [&] { main().fire(QString(), ui::Event::Close); });
    EXPECT_EQ(ui::runUserInterface(), 0);
    EXPECT_TRUE(app().quitRequested);
    EXPECT_TRUE(QFile::exists(dir.filePath(kSettingsFile)));
    // Wait out the late reply: still no table goes out.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2800)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(sim.received().size(), 2);
}
