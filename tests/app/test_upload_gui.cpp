// The upload through the real panels, checked byte for byte at the simulator,
// and the whole road of one compensation from an example data file.

#include "app_fixture.h"

#include "link/frames/frames.h"
#include "link/sensor_link.h"
#include "gui/panels/upload_button.h"
#include "storage/equation_file.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPaintEvent>
#include <QRegion>
#include <QElapsedTimer>
#include <QTimer>

#include <cmath>
#include <limits>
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

// Hex text of a whole frame as the simulator logs it.
QString Hex(const std::vector<std::uint8_t>& bytes)
{
    QStringList out;
    for (const std::uint8_t b : bytes)
        out << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return out.join(' ');
}

// The parameter request and the table write the program must have sent,
// built here from the parameter number and the table: header CRCs included.
QString ParameterFrame(std::uint16_t parameter)
{
    return Hex(BuildFrame(kCmdParameter, parameter, {}));
}
QString TableFrame(std::uint16_t parameter, const std::array<std::uint16_t, 100>& table)
{
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 80; ++i) {
        data.push_back(std::uint8_t(table[i] & 0xFF));
        data.push_back(std::uint8_t(table[i] >> 8));
    }
    return Hex(BuildFrame(kCmdTableWrite, parameter, data));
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
    EXPECT_EQ(frames[1], ParameterFrame(0x1400));
    std::array<std::uint16_t, 100> all1024;
    all1024.fill(1024);
    EXPECT_EQ(frames[2], TableFrame(0x1400, all1024));
}

TEST_F(Upload, ThreeChannelsProgressAndTheTableBytes)
{
    startConnected({"--firmware", "LUMAVEX3 V1.07", "--fault", "delay=40"});
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    // Every value the program writes into the progress display, and the
    // indicator's colour at that moment: no sampling, so a busy machine
    // cannot make a step look missing.
    auto* progress = main().widget()->findChild<QDoubleSpinBox*>(ctl::UPLOAD_PROGRESS);
    ASSERT_NE(progress, nullptr);
    std::vector<double> written;
    std::vector<ui::Rgb> ledAtStep;
    QObject::connect(progress, &QDoubleSpinBox::valueChanged, [&](double p) {
        written.push_back(p);
        ledAtStep.push_back(main().colour(ctl::UPLOAD_LED));
    });
    upload();
    QObject::disconnect(progress, nullptr, nullptr, nullptr);
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    EXPECT_EQ(written, (std::vector<double>{300.0, 600.0, 900.0, 0.0}));
    EXPECT_EQ(ledAtStep, (std::vector<ui::Rgb>{0xFF0000u, 0xFF0000u, 0xFF0000u, 0xFF0000u}));
    EXPECT_EQ(main().doubleValue(ctl::UPLOAD_PROGRESS), 0.0);
    EXPECT_EQ(main().colour(ctl::UPLOAD_LED), 0xE0E0E0u);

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
    app().linkControl.link->setReplyTimeLimit(0.3);        // the silent sensor's wait, shortened
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);  // tables of 1024, nothing suspect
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
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);  // tables of 1024, nothing suspect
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
    enter(main(), ctl::SETPOINT_TEMP, 25);
    main().fire(ctl::BTN_CALC_CURVES, ui::Event::Commit);
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    // Typed after the last calculation, never calculated by hand.
    enter(main(), ctl::coeff(1, 0), -1.25);
    enter(main(), ctl::coeff(0, 0), 1000.5);
    enter(main(), ctl::coeff(2, 0), 0.01);
    enter(main(), ctl::SETPOINT_TEMP, 30);
    upload();
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    const double a[5] = {1000.5, -1.25, 0.01, 0.0, 0.0};
    EXPECT_EQ(sim.received()[2].mid(24), TableHex(ExpectedTable(a, 30)));
}

TEST_F(Upload, OverThePseudoTerminal)
{
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX1 V2.01"}, false, true));
    start();
    iface().setInt(ctl::PROTOCOL, 0);
    iface().fire(ctl::PROTOCOL, ui::Event::Commit);
    iface().setInt(ctl::COMPORT, sim.comPort());
    iface().fire(ctl::BTN_TEST, ui::Event::Commit);
    ASSERT_EQ(main().intValue(ctl::SENSOR_SELECT), 100);
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    upload();
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    const QStringList frames = sim.received();
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[1], ParameterFrame(0x1400));
    std::array<std::uint16_t, 100> all1024;
    all1024.fill(1024);
    EXPECT_EQ(frames[2], TableFrame(0x1400, all1024));
}

// The road of one compensation: data file, fit, set point, upload, and the
// tables the sensor received checked against an independent computation.
TEST_F(Upload, WholeRoadFromAnExampleFile)
{
    startConnected({"--firmware", "LUMAVEX3 V3.12"});
    ASSERT_EQ(app().workbench.job().layout.ChannelCount, 3);
    popups.fileAnswers.push_back({1, QStringLiteral(KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat")});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    ASSERT_GT(app().workbench.table().RowCount, 10);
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
    // Request 2 (the parameter request) is answered only after 0.8 s; the
    // panel is closed as soon as the simulator has it.
    startConnected({"--firmware", "LUMAVEX3 V1.07", "--fault", "delay=800", "--fault-on", "2"});
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);  // tables of 1024, nothing suspect
    popups.confirmAnswers.push_back(true);
    QTimer::singleShot(0, [&] { main().fire(ctl::BTN_UPLOAD, ui::Event::Commit); });
    sim.onFrame(2, [&] { main().fire(QString(), ui::Event::Close); });
    EXPECT_EQ(ui::runUserInterface(), 0);
    EXPECT_TRUE(app().window.quitRequested);
    ASSERT_EQ(popups.shown.size(), 1u);
    EXPECT_EQ(popups.shown[0].kind, "confirm");
    EXPECT_EQ(popups.shown[0].text,
              "An upload is in progress: the parameter requests on the line, none of 3 tables written yet. Stop it "
              "and close?");
    EXPECT_TRUE(QFile::exists(dir.filePath(kSettingsFile)));
    // Wait out the late reply: still no table goes out.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1100)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(sim.received().size(), 2);
}

// Closing while a table waits for its reply asks first; No lets the upload go
// on to its own end: all tables when the sensor answers, the time limit when
// it never does.
struct CloseCase {
    const char* name;
    const char* fault;  // applied to request 4, the second table
    double replyLimit;  // seconds
    const char* result;
    int frames;
};

class UploadClosedAnsweredNo : public Upload, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(UploadClosedAnsweredNo, LetsTheUploadFinish)
{
    startConnected({"--firmware", "LUMAVEX3 V1.07", "--fault", GetParam().fault, "--fault-on", "4"});
    app().linkControl.link->setReplyTimeLimit(GetParam().replyLimit);
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    popups.confirmAnswers.push_back(false);
    // Close once the first table is in and the second waits for its reply,
    // however slowly this machine runs the upload up to there.
    sim.onFrame(4, [&] { main().fire(QString(), ui::Event::Close); });
    upload();
    ASSERT_EQ(popups.shown.size(), 1u);
    EXPECT_EQ(popups.shown[0].kind, "confirm");
    // Table 1 is in, table 2 waits for its reply.
    EXPECT_EQ(popups.shown[0].text, "An upload is in progress: table 2 of 3 on the line. Stop it and close?");
    EXPECT_FALSE(app().window.quitRequested);
    EXPECT_FALSE(app().linkControl.link->isShutDown());
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), GetParam().result);
    EXPECT_EQ(sim.received().size(), GetParam().frames);
    // Idle again: closing now asks nothing.
    EXPECT_TRUE(ConfirmCloseDuringUpload(app().linkControl));
    EXPECT_EQ(popups.shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Upload, UploadClosedAnsweredNo,
                         ::testing::Values(CloseCase{"SensorAnswersLate", "delay=300", kReplyTimeLimit, "SUCCESS", 5},
                                           CloseCase{"SensorNeverAnswers", "no-reply-to=4", 0.3, "FAILURE", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Measured: with a slow sensor, a new set point, an equation file or another
// sensor model during the waits mixed old and new tables and once wrote
// channel 1's table under the two-channel model's parameter 0x1450. What the
// sensor gets must be the tables and parameters of the moment of the press.
TEST_F(Upload, SendsTheTablesOfThePressWhateverChangesDuringTheWaits)
{
    // Every reply 200 ms late: request 2 is the parameter request, 3..5 the tables.
    startConnected({"--firmware", "LUMAVEX3 V1.07", "--fault", "delay=200"});
    ASSERT_EQ(app().workbench.job().layout.ChannelCount, 3);
    for (int k = 0; k < 3; ++k) {
        enter(main(), ctl::coeff(0, k), 1000.0 + 50 * k);
        enter(main(), ctl::coeff(1, k), -1.25 + 0.5 * k);
        enter(main(), ctl::coeff(2, k), 0.01);
    }
    enter(main(), ctl::SETPOINT_TEMP, 30);
    main().fire(ctl::BTN_CALC_CURVES, ui::Event::Commit);
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    const CfTables atPress = app().workbench.job().compensation.cf;
    const ChannelLayout layoutAtPress = app().workbench.job().layout;

    EquationCoefficients other{};
    for (auto& channel : other)
        channel = {800.0, 2.0, 0.0, 0.0, 0.0};
    const QString equation = dir.filePath("other.equ");
    ASSERT_TRUE(WriteEquationFile(equation.toStdString(), other).ok());
    popups.fileAnswers.push_back({1, equation});

    sim.onFrame(2, [&] {  // while the parameter request waits
        main().setInt(ctl::SETPOINT_TEMP, 60);
        main().fire(ctl::SETPOINT_TEMP, ui::Event::Commit);
        main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    });
    sim.onFrame(3, [&] {  // while the first table waits
        main().fire(ctl::BTN_LOAD_EQU, ui::Event::Commit);
        main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    });
    sim.onFrame(4, [&] { selectModel(600); });  // while the second table waits
    upload();
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");

    const QStringList frames = sim.received();
    ASSERT_EQ(frames.size(), 5);
    EXPECT_EQ(frames[1], ParameterFrame(0x1600));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(frames[2 + k], TableFrame(layoutAtPress.TableParamNo[k], atPress[k])) << "channel " << k;
    EXPECT_EQ(layoutAtPress.TableParamNo[1], 0x1650);
    // The changes did happen: the panel now holds other tables and another layout.
    EXPECT_NE(app().workbench.job().compensation.cf[0], atPress[0]);
    EXPECT_EQ(app().workbench.job().layout.TableParamNo[1], 0x1450);
}

namespace {

// The controls a wait for the sensor must dim, as (main panel?, name).
std::vector<std::pair<bool, QString>> WaitDimmed()
{
    std::vector<std::pair<bool, QString>> list{
        {true, ctl::SENSOR_SELECT}, {true, ctl::BTN_LOAD_DATA},   {true, ctl::BTN_LOAD_EQU},
        {true, ctl::BTN_SAVE_EQU},  {true, ctl::BTN_RESET_COEFF}, {true, ctl::BTN_CALC_CURVES},
        {true, ctl::BTN_CALC_CF},   {true, ctl::SETPOINT_TEMP},   {true, ctl::BTN_UPLOAD},
        {false, ctl::PROTOCOL},     {false, ctl::COMPORT},        {false, ctl::SERVER_ADDRESS},
        {false, ctl::PORT_NUMBER},  {false, ctl::BTN_TEST},       {false, ctl::BTN_ACCEPT}};
    for (int k = 0; k < 6; ++k)
        list.emplace_back(true, QStringLiteral("TAB_DATA#%1/POTENCY").arg(k));
    return list;
}

}  // namespace

// Upload, connect test, and an upload that ends at the time limit: during each
// wait the controls are dimmed, and afterwards they are as before.
TEST_F(Upload, ControlsAreDimmedDuringEveryWaitAndComeBackAfter)
{
    // Requests 2..5: an upload; 6: the connect test; 7: a parameter request never answered.
    startConnected({"--firmware", "LUMAVEX3 V1.07", "--fault", "delay=150", "--fault", "no-reply-to=7"});
    app().linkControl.link->setReplyTimeLimit(0.5);
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    iface().setDimmed(ctl::BAUDRATE, true);  // dimmed before: stays dimmed
    auto state = [&] {
        std::vector<bool> dimmed;
        for (const auto& [onMain, name] : WaitDimmed())
            dimmed.push_back((onMain ? main() : iface()).isDimmed(name));
        return dimmed;
    };
    const std::vector<bool> before = state();
    ASSERT_FALSE(iface().isDimmed(ctl::BTN_ACCEPT));

    const struct {
        const char* name;
        ui::Panel* panel;
        QString button;
        int firstRequest;    // the wait for its reply is sampled
        const char* status;  // status text after the wait
    } waits[]{
        {"upload", &main(), ctl::BTN_UPLOAD, 2, "LUMAVEX3 V1.07"},
        {"connect test", &iface(), ctl::BTN_TEST, 6, "LUMAVEX3 V1.07"},
        {"upload at the time limit", &main(), ctl::BTN_UPLOAD, 7, "TIMEOUT"},
    };
    for (const auto& w : waits) {
        SCOPED_TRACE(w.name);
        std::vector<QString> undimmedDuring;
        bool sampled = false;
        sim.onFrame(w.firstRequest, [&] {
            sampled = true;
            for (const auto& [onMain, name] : WaitDimmed())
                if (!(onMain ? main() : iface()).isDimmed(name))
                    undimmedDuring.push_back(name);
        });
        w.panel->fire(w.button, ui::Event::Commit);
        EXPECT_TRUE(sampled);
        EXPECT_EQ(undimmedDuring, std::vector<QString>{});
        EXPECT_EQ(state(), before);
        EXPECT_TRUE(iface().isDimmed(ctl::BAUDRATE));
        EXPECT_EQ(main().text(ctl::STATUS_TEXT), w.status);
    }
    EXPECT_EQ(sim.received().size(), 7);
}

// A press refused because an exchange waits says so on both status lines;
// the text comes back when the wait ends.
TEST_F(Upload, PressesRefusedWhileTheLinkIsBusySaySo)
{
    startConnected({"--firmware", "LUMAVEX3 V1.07", "--fault", "delay=150"});
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    QStringList statusAfter;
    sim.onFrame(2, [&] {  // while the parameter request waits
        for (auto [panel, button] : {std::pair{&main(), ctl::BTN_UPLOAD}, std::pair{&iface(), ctl::BTN_TEST}}) {
            main().setText(ctl::STATUS_TEXT, "LUMAVEX3 V1.07");
            panel->fire(button, ui::Event::Commit);
            statusAfter << main().text(ctl::STATUS_TEXT) << iface().text(ctl::STATUS_TEXT);
        }
    });
    upload();
    EXPECT_EQ(statusAfter, (QStringList{"LINK BUSY", "LINK BUSY", "LINK BUSY", "LINK BUSY"}));
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "LUMAVEX3 V1.07");
    EXPECT_EQ(iface().text(ctl::STATUS_TEXT), "LUMAVEX3 V1.07");
    EXPECT_EQ(sim.received().size(), 5);  // one identification, one upload
}

// Measured: an "Inf" or 1e308 coefficient gave tables of zeros that were
// uploaded and reported as "SUCCESS".
TEST_F(Upload, AComputationWithoutAUsableTableSendsNothing)
{
    startConnected({"--firmware", "LUMAVEX3 V1.07"});
    const struct {
        int power, channel;
        double value;
        const char* cause;
    } cases[]{
        {4, 1, 1e308, "TL value at 2"},
        {0, 2, std::numeric_limits<double>::infinity(), "not a finite number"},
        {0, 0, 1e308, "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        popups.shown.clear();
        main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
        enter(main(), ctl::coeff(c.power, c.channel), c.value);
        upload();
        EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "FAILURE");
        EXPECT_EQ(main().colour(ctl::UPLOAD_LED), 0xE0E0E0u);
        ASSERT_EQ(popups.messages().size(), 1u);
        EXPECT_EQ(popups.messages()[0].title, "ATTENTION!");
        EXPECT_TRUE(popups.messages()[0].text.contains(QStringLiteral("channel CH%1").arg(c.channel)));
        EXPECT_TRUE(popups.messages()[0].text.contains(c.cause)) << popups.messages()[0].text.toStdString();
        EXPECT_EQ(sim.received().size(), 1);  // the identification only
    }
    // The coefficients mended, the upload goes out.
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    upload();
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
}

// A TL curve that crosses zero gives a table the sensor would take without a
// murmur: negative factors wrapped to huge ones, one factor of 301 x 1024
// wrapped. The upload asks once, before anything is sent; No sends nothing.
TEST_F(Upload, SuspectTablesAreConfirmedBeforeAnythingIsSent)
{
    startConnected({"--firmware", "LUMAVEX1 V2.01"});
    // Without suspect entries: no question at all.
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    upload();
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    EXPECT_TRUE(popups.shown.empty());
    ASSERT_EQ(sim.received().size(), 3);

    const double a[5] = {-199.0, 10.0, 0.0, 0.0, 0.0};  // -9 at 19 °C, 1 at 20 °C, 301 at 50 °C
    for (int j = 0; j < 5; ++j)
        enter(main(), ctl::coeff(j, 0), a[j]);
    enter(main(), ctl::SETPOINT_TEMP, 50);
    popups.confirmAnswers.push_back(false);
    upload();
    ASSERT_EQ(popups.shown.size(), 1u);
    EXPECT_EQ(popups.shown[0].kind, "confirm");
    EXPECT_EQ(popups.shown[0].title, "ATTENTION!");
    EXPECT_TRUE(popups.shown[0].text.contains("21 CF entries")) << popups.shown[0].text.toStdString();
    EXPECT_TRUE(popups.shown[0].text.contains("CH0 at 0..19 \u00B0C: quotient negative"));
    EXPECT_TRUE(popups.shown[0].text.contains("CH0 at 20 \u00B0C: quotient above 65535"));
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "TRY TO SAVE");
    EXPECT_EQ(main().text(ctl::UPLOAD_SUMMARY), "nothing sent: suspect CF entries");
    EXPECT_EQ(main().colour(ctl::UPLOAD_LED), 0xE0E0E0u);
    EXPECT_EQ(main().text(ctl::suspectEntries(0)), "21");
    EXPECT_EQ(sim.received().size(), 3);  // nothing more reached the sensor

    popups.confirmAnswers.push_back(true);
    upload();
    EXPECT_EQ(popups.shown.size(), 2u);
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    const QStringList frames = sim.received();
    ASSERT_EQ(frames.size(), 5);
    EXPECT_EQ(frames[4], TableFrame(0x1400, ExpectedTable(a, 50)));
}

// Between the frames of an upload only its progress repaints: what the press
// recomputed (curves, tables, compensated pages, drift figures) and the dimmed
// controls are drawn before the first request goes out, not while the
// sensor's replies wait behind them.
TEST_F(Upload, BetweenTheFramesOnlyTheProgressRepaints)
{
    startConnected({"--firmware", "LUMAVEX3 V3.12", "--fault", "delay=40"});
    popups.fileAnswers.push_back({1, QStringLiteral(KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat")});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    enter(main(), ctl::SETPOINT_TEMP, 35);
    main().widget()->resize(1100, 750);
    main().setActiveTabPage(ctl::TAB_CF, ctl::kFirstCompPage + ctl::kAllChannelsPage);
    QCoreApplication::processEvents();

    // The window area of the progress display and its bar (one row, the gap
    // between them included) and of the result text.
    const auto area = [&](const QString& name) {
        const auto* w = main().widget()->findChild<QWidget*>(name);
        return w ? QRect(w->mapTo(main().widget(), QPoint(0, 0)), w->size()) : QRect();
    };
    const QRegion quiet =
        QRegion(area(ctl::UPLOAD_PROGRESS).united(area(ctl::UPLOAD_PROGRESS_BAR))) + area(ctl::UPLOAD_RESULT);
    ASSERT_FALSE(area(ctl::UPLOAD_PROGRESS).isEmpty() || area(ctl::UPLOAD_PROGRESS_BAR).isEmpty());
    struct PaintLog : QObject {
        QWidget* window = nullptr;
        QRegion quiet;
        QStringList elsewhere;  // widgets painted outside it while the upload runs
        int inside = 0;
        bool eventFilter(QObject* watched, QEvent* e) override
        {
            if (e->type() != QEvent::Paint || !app().linkControl.upload.running || !watched->isWidgetType())
                return false;
            auto* w = static_cast<QWidget*>(watched);
            const QRect r = static_cast<QPaintEvent*>(e)->rect();
            const QRect inWindow(w->mapTo(window, r.topLeft()), r.size());
            if (w->window() == window && (QRegion(inWindow) - quiet).isEmpty())
                ++inside;
            else
                elsewhere << QStringLiteral("%1 %2").arg(w->metaObject()->className(), w->objectName());
            return false;
        }
    } log;
    log.window = main().widget();
    log.quiet = quiet;
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);  // no caret blinking into the record
    qApp->installEventFilter(&log);
    upload();
    qApp->removeEventFilter(&log);
    QApplication::setCursorFlashTime(flash);
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    EXPECT_TRUE(log.elsewhere.isEmpty()) << log.elsewhere.join(QStringLiteral(", ")).toStdString();
    EXPECT_GT(log.inside, 0);  // paints between the frames are seen
}
