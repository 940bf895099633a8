// Start-up, the main panel's own behaviour, help popups and the sensor selector.

#include "app_fixture.h"

#include "gui/panels/help_texts.h"
#include "link/sensor_link.h"
#include "storage/equation_file.h"
#include "storage/panel_settings_file.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <sys/wait.h>
#include <unistd.h>

using namespace korvalix;
using namespace korvalix::test;

namespace {

const QString kExampleData = QStringLiteral(KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat");

// Runs a copy of the tool from `folder` and returns its exit code (-2: did not finish).
int RunToolIn(const QString& folder, QString* stderrText, const QProcessEnvironment& env,
              const QStringList& arguments = {}, QString* stdoutText = nullptr)
{
    const QString exe = folder + "/korvalix";
    QFile::remove(exe);
    if (!QFile::copy(QCoreApplication::applicationDirPath() + "/korvalix", exe))
        return -3;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, arguments);
    if (!p.waitForFinished(20000)) {
        p.kill();
        return -2;
    }
    *stderrText = QString::fromUtf8(p.readAllStandardError());
    if (stdoutText)
        *stdoutText = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -4;
}

QProcessEnvironment Headless()
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

}  // namespace

TEST(StartupProcess, BrokenResourceFileEndsWithMinusOneAndShowsNothing)
{
    QTemporaryDir dir;
    QString err;
    // No resource file at all.
    EXPECT_EQ(RunToolIn(dir.path(), &err, Headless()), 255);
    EXPECT_TRUE(err.contains("cannot load the main panel")) << err.toStdString();

    // A resource file that lacks one control the program names: a button,
    // and a label only ever written to.
    QFile in(QCoreApplication::applicationDirPath() + "/" + kResourceFile);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray original = in.readAll();
    QFile out(dir.filePath(kResourceFile));
    for (const char* control : {"BTN_UPLOAD", "UPLOAD_SUMMARY"}) {
        SCOPED_TRACE(control);
        const QByteArray name = QByteArray("name=\"") + control + "\"";
        ASSERT_TRUE(original.contains(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray(original).replace(name, QByteArray("name=\"") + control + "_RENAMED\""));
        out.close();
        EXPECT_EQ(RunToolIn(dir.path(), &err, Headless()), 255);
        EXPECT_TRUE(err.contains(QLatin1String(control))) << err.toStdString();
    }

    // Not a resource file at all.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write("this is not a panel file");
    out.close();
    EXPECT_EQ(RunToolIn(dir.path(), &err, Headless()), 255);
    // Nothing was stored: the program never got as far as a settings file.
    EXPECT_FALSE(QFile::exists(dir.filePath(kSettingsFile)));
}

// Without a usable display the program says so in one line of its own and
// ends with 1: no display at all, a platform plugin that does not exist
// (named in the environment or on the command line), X11 without DISPLAY or
// with one nobody serves.
TEST(StartupProcess, UnusableDisplayEndsWithOneLineAndStatusOne)
{
    QTemporaryDir dir;
    auto bare = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        bare.remove(name);
    auto with = [&](std::initializer_list<std::pair<const char*, const char*>> set) {
        auto env = bare;
        for (const auto& [name, value] : set)
            env.insert(name, value);
        return env;
    };
    struct Case {
        const char* name;
        QProcessEnvironment env;
        QStringList arguments;
        const char* says;
    } cases[] = {
        {"no display", bare, {}, "no display"},
        {"unknown plugin in the environment", with({{"QT_QPA_PLATFORM", "nosuchplugin"}}), {}, "\"nosuchplugin\""},
        {"unknown plugin on the command line",
         with({{"QT_QPA_PLATFORM", "offscreen"}}),
         {"-platform", "nosuchplugin"},
         "\"nosuchplugin\""},
        {"xcb without DISPLAY", with({{"QT_QPA_PLATFORM", "xcb"}}), {}, "DISPLAY"},
        {"xcb with a display nobody serves", with({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":4711"}}), {}, ":4711"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString err;
        EXPECT_EQ(RunToolIn(dir.path(), &err, c.env, c.arguments), 1) << err.toStdString();
        EXPECT_TRUE(err.startsWith("korvalix: ")) << err.toStdString();
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.endsWith('\n')) << err.toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
    }
}

TEST(StartupProcess, HelpAndVersionNeedNoDisplayAndBadFileNamesAreRefused)
{
    QTemporaryDir dir;
    auto noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        noDisplay.remove(name);
    QString err, out;
    for (const char* option : {"--help", "-h"}) {
        EXPECT_EQ(RunToolIn(dir.path(), &err, noDisplay, {option}, &out), 0) << option;
        EXPECT_TRUE(out.startsWith("Usage: korvalix [FILE.dat | FILE.equ]...")) << out.toStdString();
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    }
    EXPECT_EQ(RunToolIn(dir.path(), &err, noDisplay, {"--version"}, &out), 0);
    EXPECT_TRUE(out.startsWith("korvalix 5.9.0 (")) << out.toStdString();

    // Names the program cannot open end it before any panel shows, with a word why.
    QFile notes(dir.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    struct Case {
        QStringList arguments;
        int status;
        const char* says;
    } cases[] = {
        {{dir.filePath("notes.txt")}, 64, "neither a data file (.dat) nor an equation file (.equ)"},
        {{dir.filePath("missing.dat")}, 66, "missing.dat\": no such file"},
        {{dir.path() + "/"}, 64, "neither a data file"},
        {{"--bogus"}, 64, "unknown option \"--bogus\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunToolIn(dir.path(), &err, Headless(), c.arguments), c.status) << c.says;
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
    }
}

class Startup : public AppTest {
protected:
    // Ends a start made earlier in the test, so that the next one begins afresh.
    void stop()
    {
        if (!started)
            return;
        ShutdownApplication();
        started = false;
        ResetAppState();
        ui::forgetQuitRequest();
    }
};

TEST_F(Startup, FilesNamedOnTheCommandLineOpenAsDroppedFiles)
{
    // The sensor is identified first, so the data file is read with its model.
    ASSERT_TRUE(sim.start({}, true, false));
    writeSettings(tcpSettings("127.0.0.1", sim.tcpPort()));
    const std::string settings = dir.filePath(kSettingsFile).toStdString();
    ASSERT_TRUE(WriteAcceptedLink(settings, ReadConnectionSettings(settings)).ok());
    EquationCoefficients coefficients{};
    coefficients[2] = {950.0, -0.5, 0.0, 0.0, 0.0};
    const QString equ = dir.filePath("named.equ");
    ASSERT_TRUE(WriteEquationFile(equ.toStdString(), coefficients).ok());

    ASSERT_EQ(InitApplication(programDir(), {kExampleData}), 0);
    started = true;
    EXPECT_TRUE(popups.fileRequests.empty());
    EXPECT_EQ(app().places.dataFilePath, kExampleData.toStdString());
    EXPECT_GT(app().workbench.table().RowCount, 0);
    EXPECT_GT(dataGraph(0).plotCount(), 0);
    ShutdownApplication();
    started = false;

    // An equation file after the data file gives the coefficients last.
    ResetAppState();
    ASSERT_EQ(InitApplication(programDir(), {kExampleData, equ}), 0);
    started = true;
    EXPECT_EQ(app().places.equationFilePath, equ.toStdString());
    EXPECT_EQ(main().doubleValue(ctl::coeff(0, 2)), 950.0);
    EXPECT_EQ(main().doubleValue(ctl::coeff(1, 2)), -0.5);
    EXPECT_TRUE(popups.messages().empty());
}

TEST_F(Startup, PanelsTitlePagesAndPaths)
{
    // A tab page other than 13 / 6 shown last time must not matter.
    start();
    EXPECT_EQ(main().title(), "KORVALIX V5.9.0");
    EXPECT_TRUE(main().isDisplayed());
    EXPECT_EQ(main().activeTabPage(ctl::TAB_DATA), 13);
    EXPECT_EQ(main().activeTabPage(ctl::TAB_CF), 6);
    EXPECT_EQ(app().window.TemperatureAxis[0], 0);
    EXPECT_EQ(app().window.TemperatureAxis[99], 99);
    EXPECT_EQ(app().places.settingsPath, programDir() + "/PanelSettings.cfg");
    EXPECT_EQ(app().places.projectDir, programDir());
    for (int i = 0; i < 7; ++i) {
        EXPECT_NE(app().window.dataPages[i], nullptr);
        EXPECT_NE(app().window.tlPages[i], nullptr);
        EXPECT_NE(app().window.cfPages[i], nullptr);
    }
    // The first attempt went to a closed port: TIMEOUT and the interface panel.
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "TIMEOUT");
    EXPECT_EQ(iface().text(ctl::STATUS_TEXT), "TIMEOUT");
    EXPECT_TRUE(iface().isDisplayed());
    EXPECT_EQ(app().linkControl.link->connection().TcpConnected, 0);
}

TEST_F(Startup, RightClickHelpShowsTheTextAndChangesNothing)
{
    start();
    selectModel(540);
    const ChannelLayout before = app().workbench.job().layout;
    struct Case {
        ui::Panel* panel;
        QString control;
        QString text;
    };
    const std::vector<Case> cases{
        {&main(), ctl::SENSOR_SELECT, "Select the sensor for temperature compensation."},
        {&main(), ctl::BTN_INTERFACE, " Open a panel to select an interface protocol."},
        {&iface(), ctl::PROTOCOL, " Select RS232 or TCP/IP Interface. "},
        {&iface(), ctl::COMPORT, " Select a serial COM-PORT."},
        {&iface(), ctl::BAUDRATE,
         "Select the Baudrate for data transfer. \n\nAttention! Sensor and user surface \nmust work with the same "
         "Baudrate. "},
        {&iface(), ctl::SERVER_ADDRESS, " Select a Server by name or IP address."},
        {&iface(), ctl::PORT_NUMBER, " Select a port number."},
        {&iface(), ctl::BTN_TEST, " Try to connect sensor."},
        {&iface(), ctl::BTN_ACCEPT, " Accept settings and return to main panel."},
    };
    iface().hide();
    const bool acceptDimmed = iface().isDimmed(ctl::BTN_ACCEPT);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control.toStdString());
        popups.shown.clear();
        EXPECT_EQ(c.panel->fire(c.control, ui::Event::RightClick), 0);
        ASSERT_EQ(popups.shown.size(), 1u);
        EXPECT_EQ(popups.shown[0].title, "INFO!");
        EXPECT_EQ(popups.shown[0].text, c.text);
    }
    EXPECT_EQ(main().intValue(ctl::SENSOR_SELECT), 540);
    EXPECT_EQ(app().workbench.job().layout, before);
    EXPECT_FALSE(iface().isDisplayed());
    EXPECT_EQ(iface().isDimmed(ctl::BTN_ACCEPT), acceptDimmed);

    // Buttons without a help text ignore the right click.
    popups.shown.clear();
    main().fire(ctl::BTN_UPLOAD, ui::Event::RightClick);
    main().fire(ctl::BTN_CALC_CURVES, ui::Event::RightClick);
    EXPECT_TRUE(popups.shown.empty());
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "");
}

TEST_F(Startup, RightDoubleClickRestoresDefaultSizeCentred)
{
    start();
    main().setSize(700, 1100);
    main().setPos(5, 5);
    main().fire(QString(), ui::Event::RightDoubleClick);
    EXPECT_EQ(main().width(), 790);
    EXPECT_EQ(main().height(), 548);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_NEAR(main().left() + 790 / 2, screen.center().x(), 30);
    EXPECT_NEAR(main().top() + 548 / 2, screen.center().y(), 60);
}

TEST_F(Startup, CoefficientFieldsHoldFullDoubles)
{
    start();
    for (double v : {1.2345678901234567e-9, -3.0e-12, 1000.0, 0.1, 12345.678901234567}) {
        main().setDouble(ctl::coeff(4, 5), v);
        EXPECT_EQ(main().doubleValue(ctl::coeff(4, 5)), v);
    }
    main().setDouble(ctl::coeff(4, 5), 1.2345678901234567e-9);
    // Shown in full: the text alone gives back the very same double.
    const QString shown = main().text(ctl::coeff(4, 5));
    EXPECT_EQ(shown.toDouble(), 1.2345678901234567e-9) << shown.toStdString();
    EXPECT_TRUE(shown.contains("e-09")) << shown.toStdString();
}

TEST_F(Startup, SelectorCommitAppliesTheModel)
{
    start();
    selectModel(540);
    EXPECT_EQ(app().workbench.job().layout.ChannelCount, 3);
    EXPECT_EQ(app().workbench.job().layout.ColumnsPerRow, 8);
    EXPECT_EQ(app().workbench.job().layout.TempColumn, 7);
    selectModel(0);
    EXPECT_EQ(app().workbench.job().layout.ChannelCount, 0);
    EXPECT_EQ(main().intValue(ctl::SENSOR_SELECT), 0);
}

TEST_F(Startup, CloseStoresSettingsAndEndsTheLoop)
{
    start();
    ASSERT_TRUE(QFile::remove(dir.filePath(kSettingsFile)));
    main().fire(QString(), ui::Event::Close);
    EXPECT_TRUE(app().window.quitRequested);
    EXPECT_TRUE(QFile::exists(dir.filePath(kSettingsFile)));
}

// What a save killed before its rename left behind, beside the settings file
// and beside the remembered equation file, is gone after the next start;
// everything else stays.
// Text typed into a field without Return is committed by the field itself when
// it loses the focus or is hidden, which closing does while the panels are
// taken apart. Closing with such text in every editable field of both panels,
// the focus in each kind of field in turn, runs no callback and ends cleanly.
TEST_F(Startup, CloseWithUncommittedTextInEveryField)
{
    const QStringList focused{ctl::SETPOINT_TEMP, ctl::coeff(0, 0), QStringLiteral("TAB_DATA#0/POTENCY"),
                              ctl::PORT_NUMBER, ctl::SERVER_ADDRESS};
    for (const QString& name : focused) {
        SCOPED_TRACE(name.toStdString());
        if (started) {
            ShutdownApplication();
            started = false;
            ResetAppState();
            ui::forgetQuitRequest();
        }
        start();
        // With data loaded, the degree fields can be edited as well.
        selectModel(200);
        popups.fileAnswers.push_back({1, QStringLiteral(KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat")});
        main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
        ASSERT_GT(app().workbench.table().RowCount, 0);
        iface().display();
        int typed = 0;
        for (ui::Panel* panel : {&main(), &iface()}) {
            for (QAbstractSpinBox* box : panel->widget()->findChildren<QAbstractSpinBox*>()) {
                if (!box->isReadOnly() && box->isEnabled()) {
                    QTest::keyClicks(box, "7");
                    ++typed;
                }
            }
            for (QLineEdit* edit : panel->widget()->findChildren<QLineEdit*>()) {
                // A spin box's own editor has had its text above.
                if (!edit->isReadOnly() && edit->isEnabled() && !qobject_cast<QAbstractSpinBox*>(edit->parent())) {
                    QTest::keyClicks(edit, "7");
                    ++typed;
                }
            }
        }
        ASSERT_GE(typed, 5 * kMaxChannels + 3 + 3);  // coefficients, set point, port, server address, 3 degrees
        ui::Panel* holder = name == ctl::PORT_NUMBER || name == ctl::SERVER_ADDRESS ? &iface() : &main();
        if (name.contains('#')) {
            main().setActiveTabPage(ctl::TAB_DATA, 0);
            holder = main().tabPage(ctl::TAB_DATA, 0);
        }
        auto* field = holder->widget()->findChild<QWidget*>(name.section('/', -1));
        ASSERT_NE(field, nullptr);
        QWidget* window = field->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        field->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()))
            << "visible " << field->isVisible() << ", enabled " << field->isEnabled();
        QTest::keyClicks(QApplication::focusWidget(), "3");

        main().fire(QString(), ui::Event::Close);
        ASSERT_TRUE(app().window.quitRequested);
        ShutdownApplication();
        started = false;
    }
}

TEST_F(Startup, LeftoversOfKilledSavesAreRemoved)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);  // an ended writer
    const QString ended = QString::number(child);
    ASSERT_TRUE(QDir(dir.path()).mkdir("equations"));
    const QString equations = dir.filePath("equations");
    const QStringList leftovers{dir.filePath("PanelSettings.cfg.tmp-" + ended + "-0"),
                                equations + "/bench.equ.tmp-" + ended + "-4"};
    const QStringList kept{equations + "/bench.equ", equations + "/notes.tmp-1"};
    for (const QString& path : leftovers + kept) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    PanelSettingsStore settings = tcpSettings("127.0.0.1", ClosedLoopbackPort());
    settings.equationFilePath = (equations + "/bench.equ").toStdString();
    writeSettings(settings);
    start();
    for (const QString& path : leftovers)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

// A damaged or foreign geometry starts the window on the screen, within the
// available area, and the file then stores what is shown.
TEST_F(Startup, StoredGeometryIsBroughtOntoTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        int left, top, width, height;
    } cases[] = {
        {"far off and huge", -100000, -100000, 100000, 100000},
        {"beyond the bottom right", area.right() + 500, area.bottom() + 500, 790, 548},
        {"tiny", 20, 60, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (started) {
            ShutdownApplication();
            started = false;
            ResetAppState();
            ui::forgetQuitRequest();
        }
        PanelSettingsStore settings = tcpSettings("127.0.0.1", ClosedLoopbackPort());
        settings.geometry = {0, c.left, c.top, c.width, c.height};
        writeSettings(settings);
        start();
        const QRect shown(main().left(), main().top(), main().width(), main().height());
        EXPECT_TRUE(area.contains(shown))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height() << " in " << area.x()
            << "," << area.y() << " " << area.width() << "x" << area.height();
        const QSize minimum = main().widget()->minimumSizeHint().expandedTo(main().widget()->minimumSize());
        EXPECT_GE(shown.width(), minimum.width());
        EXPECT_GE(shown.height(), minimum.height());

        main().fire(QString(), ui::Event::Close);
        ASSERT_TRUE(app().window.quitRequested);
        const PanelSettingsLoad stored = ReadPanelSettings(dir.filePath(kSettingsFile).toStdString(), programDir());
        EXPECT_EQ(stored.geometry.left, shown.x());
        EXPECT_EQ(stored.geometry.top, shown.y());
        EXPECT_EQ(stored.geometry.width, shown.width());
        EXPECT_EQ(stored.geometry.height, shown.height());
    }
}

// A first start without a sensor set up makes no connection attempt: nothing
// waits, nothing is dimmed, the interface panel stays closed until asked for,
// and a note on the main panel says what works and how to start the
// simulator. Data files work; quitting stores the settings without making
// the next start connect.
TEST_F(Startup, FirstStartWithoutASensorSetUp)
{
    startFirstTime();
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "NO SENSOR SET UP");
    EXPECT_FALSE(iface().isDisplayed());
    EXPECT_FALSE(app().linkControl.link->serialOpen());
    EXPECT_EQ(app().linkControl.link->connection().TcpConnected, 0);
    EXPECT_FALSE(main().isCtrlVisible(ctl::COMPORT_DISPLAY));
    EXPECT_FALSE(main().isCtrlVisible(ctl::SERVER_DISPLAY));
    for (const QString& control : QStringList{ctl::BTN_LOAD_DATA, ctl::BTN_UPLOAD, ctl::SENSOR_SELECT,
                                              ctl::SETPOINT_TEMP, ctl::BTN_INTERFACE, ctl::BTN_CALC_CF})
        EXPECT_FALSE(main().isDimmed(control)) << control.toStdString();
    ASSERT_TRUE(main().isCtrlVisible(ctl::NO_SENSOR_NOTE));
    const QString note = main().text(ctl::NO_SENSOR_NOTE);
    EXPECT_TRUE(note.contains("No sensor is set up")) << note.toStdString();
    EXPECT_TRUE(note.contains("sensor_sim --tcp 10001")) << note.toStdString();
    EXPECT_TRUE(note.contains("Data and equation files work without one")) << note.toStdString();
    EXPECT_TRUE(popups.shown.empty());

    selectModel(200);
    popups.fileAnswers.push_back({1, QStringLiteral(KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat")});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    EXPECT_GT(app().workbench.table().RowCount, 0);
    EXPECT_FALSE(iface().isDisplayed());

    main().fire(ctl::BTN_INTERFACE, ui::Event::Commit);
    EXPECT_TRUE(iface().isDisplayed());
    iface().fire(QString(), ui::Event::Close);

    main().fire(QString(), ui::Event::Close);
    ASSERT_TRUE(app().window.quitRequested);
    const std::string settings = dir.filePath(kSettingsFile).toStdString();
    EXPECT_TRUE(ReadPanelSettings(settings, programDir()).accepted);
    EXPECT_FALSE(SensorSetUp(settings));
}

// Every settings file names the sensor to connect to, whatever link.ini says
// (an Accept's record of this link, of another one, or none at all).
TEST_F(Startup, EverySettingsFileIsConnectedAtStart)
{
    const int closedPort = ClosedLoopbackPort();
    struct Case {
        const char* name;
        bool recordAccepted;
        int acceptedPort;  // the port link.ini names
    } cases[] = {
        {"no record", false, 0},
        {"record of another link (the address edited since)", true, closedPort + 1},
        {"record of this link", true, closedPort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stop();
        const std::string settings = dir.filePath(kSettingsFile).toStdString();
        QFile::remove(QString::fromStdString(AcceptedLinkPath(settings)));
        writeSettings(tcpSettings("127.0.0.1", closedPort));
        if (c.recordAccepted) {
            ASSERT_TRUE(WriteAcceptedLink(settings, tcpSettings("127.0.0.1", c.acceptedPort).connection).ok());
        }
        sensorSetUp = false;
        start();
        EXPECT_EQ(main().text(ctl::STATUS_TEXT), "TIMEOUT");
        EXPECT_TRUE(iface().isDisplayed());
        EXPECT_FALSE(main().isCtrlVisible(ctl::NO_SENSOR_NOTE));
    }
}

// A settings file byte for byte as the first versions of this program wrote
// it (they kept no link.ini), pointing at the simulator: the sensor is
// identified at start, and a data file named on the command line is read with
// the model it selected.
TEST_F(Startup, SettingsFileOfAnOlderVersionNamesTheSensor)
{
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V1.07"}, true, false)) << sim.error().toStdString();
    writeSettings(
        "[GENERAL INFO]\r\nFILE TYPE = \"Panel Settings\"\r\n\r\n"
        "[PANEL POSITION]\r\nMAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = 10\r\nMAINPANEL TOP = 40\r\n"
        "MAINPANEL WIDTH = 790\r\nMAINPANEL HEIGHT = 548\r\n\r\n"
        "[DIRECTORIES]\r\nDATA FILE = \"D:\\\\Bench\\\\run1.dat\"\r\nEQUATION FILE = "
        "\"D:\\\\Bench\\\\equation.equ\"\r\n\r\n"
        "[IP ADDRESSES]\r\nLIST ITEMS = 1\r\nIP ADDR 1 = \"127.0.0.1\"\r\n\r\n"
        "[COMMUNICATION SETTINGS]\r\nCOMPROTOCOL = 1\r\nCOMPORT = 1\r\nBAUDRATE = 4\r\n"
        "IP ADRESS = \"127.0.0.1\"\r\nPORT NUMBER = \"" +
        std::to_string(sim.tcpPort()) +
        "\"\r\n\r\n"
        "[POTENCY]\r\nCH0 = 4\r\nCH1 = 4\r\nCH2 = 4\r\nCH3 = 4\r\nCH4 = 4\r\nCH5 = 4\r\n\r\n");
    ASSERT_FALSE(QFile::exists(dir.filePath(kAcceptedLinkFile)));

    ASSERT_EQ(InitApplication(programDir(), {kExampleData}), 0);
    started = true;
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "LUMAVEX3 V1.07");
    EXPECT_EQ(main().intValue(ctl::SENSOR_SELECT), 200);
    EXPECT_FALSE(main().isCtrlVisible(ctl::NO_SENSOR_NOTE));
    EXPECT_FALSE(iface().isDisplayed());
    EXPECT_EQ(sim.received().size(), 1);
    EXPECT_EQ(app().places.dataFilePath, kExampleData.toStdString());
    EXPECT_GT(app().workbench.table().RowCount, 0);
    EXPECT_TRUE(popups.messages().empty());
}

// The quiet start lasts only while the settings file is the very one that
// the close of a quiet start wrote: once anyone else has changed it, even
// without changing its size, it names the sensor.
TEST_F(Startup, QuietStartEndsOnceTheSettingsFileIsEdited)
{
    ASSERT_TRUE(sim.start({"--firmware", "LUMAVEX3 V1.07"}, true, false)) << sim.error().toStdString();
    const QByteArray simPort = QByteArray::number(sim.tcpPort());
    struct Case {
        const char* name;
        std::vector<std::pair<QByteArray, QByteArray>> edits;
        const char* status;
    } cases[] = {
        {"written again as it was", {}, "NO SENSOR SET UP"},
        {"pointed at the simulator",
         {{"COMPROTOCOL = 0", "COMPROTOCOL = 1"},
          {"IP ADRESS = \"\"", "IP ADRESS = \"127.0.0.1\""},
          {"PORT NUMBER = \"10001\"", "PORT NUMBER = \"" + simPort + "\""}},
         "LUMAVEX3 V1.07"},
        {"another COM port, the same size", {{"COMPORT = 1\r\n", "COMPORT = 9\r\n"}}, "TIMEOUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stop();
        QFile::remove(dir.filePath(kSettingsFile));
        QFile::remove(dir.filePath(kAcceptedLinkFile));
        startFirstTime();
        main().fire(QString(), ui::Event::Close);
        ASSERT_TRUE(app().window.quitRequested);
        stop();

        QFile file(dir.filePath(kSettingsFile));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        const qsizetype size = text.size();
        for (const auto& [from, to] : c.edits) {
            ASSERT_TRUE(text.contains(from)) << from.toStdString();
            text.replace(from, to);
        }
        if (std::string_view(c.name).find("same size") != std::string_view::npos) {
            ASSERT_EQ(text.size(), size);
        }
        writeSettings(text.toStdString());
        sensorSetUp = false;
        start();
        EXPECT_EQ(main().text(ctl::STATUS_TEXT), c.status);
        EXPECT_EQ(main().isCtrlVisible(ctl::NO_SENSOR_NOTE), c.edits.empty());
    }
}

// A data file named on the command line is read when no sensor answers at
// start (the stored one is silent, or none is set up): with the model its
// header names, else with the model used last, and the main panel says which.
TEST_F(Startup, NamedDataFileIsReadWhenNoSensorAnswers)
{
    // A two-channel run whose header names no sensor.
    QFile example(QStringLiteral(KORVALIX_SOURCE_DIR "/examples/model600_two_channels.dat"));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    QByteArray rows = example.readAll();
    ASSERT_TRUE(rows.contains("Firmware: LUMAVEX2 V2.03\r\n"));
    rows.replace("Firmware: LUMAVEX2 V2.03\r\n", "");
    const QString unnamed = dir.filePath("unnamed.dat");
    QFile out(unnamed);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(rows);
    out.close();

    enum class Before { SilentSensorSetUp, FirstStart, ClosedWithModel600 };
    struct Case {
        const char* name;
        Before before;
        QString file;
        int model;
        const char* note;
    } cases[] = {
        {"stored sensor silent", Before::SilentSensorSetUp, kExampleData, 200, "model its header names"},
        {"first start", Before::FirstStart, kExampleData, 200, "model its header names"},
        {"header names none, model used last", Before::ClosedWithModel600, unnamed, 600, "model used last"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stop();
        QFile::remove(dir.filePath(kSettingsFile));
        QFile::remove(dir.filePath(kAcceptedLinkFile));
        if (c.before == Before::SilentSensorSetUp) {
            writeSettings(tcpSettings("127.0.0.1", ClosedLoopbackPort()));
            const std::string settings = dir.filePath(kSettingsFile).toStdString();
            ASSERT_TRUE(WriteAcceptedLink(settings, ReadConnectionSettings(settings)).ok());
        } else if (c.before == Before::ClosedWithModel600) {
            startFirstTime();
            selectModel(600);
            main().fire(QString(), ui::Event::Close);
            ASSERT_TRUE(app().window.quitRequested);
            stop();
        }
        popups.shown.clear();
        ASSERT_EQ(InitApplication(programDir(), {c.file}), 0);
        started = true;
        EXPECT_EQ(app().places.dataFilePath, c.file.toStdString());
        EXPECT_GT(app().workbench.table().RowCount, 0);
        EXPECT_EQ(main().intValue(ctl::SENSOR_SELECT), c.model);
        EXPECT_EQ(app().workbench.job().model, c.model);
        EXPECT_TRUE(popups.messages().empty()) << popups.messages()[0].text.toStdString();
        ASSERT_TRUE(main().isCtrlVisible(ctl::NO_SENSOR_NOTE));
        const QString note = main().text(ctl::NO_SENSOR_NOTE);
        EXPECT_TRUE(note.contains(QStringLiteral("read as model %1").arg(c.model))) << note.toStdString();
        EXPECT_TRUE(note.contains(c.note)) << note.toStdString();
    }
}
