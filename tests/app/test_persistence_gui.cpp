// Equation files, coefficient reset and the settings file through the real panels.

#include "app_fixture.h"

#include "gui/panels/settings_panel.h"
#include "link/sensor_link.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace korvalix;
using namespace korvalix::test;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

class Persistence : public AppTest {
protected:
    void startQuiet()
    {
        start();
        iface().hide();
    }
    void fillCoefficients()
    {
        for (int k = 0; k < 6; ++k)
            for (int j = 0; j < 5; ++j)
                enter(main(), ctl::coeff(j, k), (k + 1) * 1000.0 / (j + 3) * (j % 2 ? -1 : 1) * std::pow(1e-3, j));
    }
};

TEST_F(Persistence, EquationSaveAndLoadRoundTrip)
{
    startQuiet();
    selectModel(600);
    fillCoefficients();
    enter(main(), ctl::coeff(4, 0), 1.2345678901234567e-9);  // needs 17 digits
    double before[6][5];
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 5; ++j)
            before[k][j] = main().doubleValue(ctl::coeff(j, k));

    const QString path = dir.filePath("bench.equ");
    popups.fileAnswers.push_back({2, path});
    main().fire(ctl::BTN_SAVE_EQU, ui::Event::Commit);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(popups.fileRequests.back().defaultName, "equation.equ");
    EXPECT_EQ(popups.fileRequests.back().filter, "*.equ");
    EXPECT_EQ(popups.fileRequests.back().title, "equation");
    EXPECT_TRUE(popups.messages().empty());

    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    main().setActiveTabPage(ctl::TAB_DATA, 0);
    popups.fileAnswers.push_back({1, path});
    main().fire(ctl::BTN_LOAD_EQU, ui::Event::Commit);
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 5; ++j) {
            char text[40];
            std::snprintf(text, sizeof text, "%.16g", before[k][j]);
            EXPECT_EQ(main().doubleValue(ctl::coeff(j, k)), std::strtod(text, nullptr)) << k << j;
        }
    EXPECT_EQ(main().activeTabPage(ctl::TAB_DATA), 13);
    for (int p = 0; p < 7; ++p) {
        EXPECT_EQ(dataGraph(p).plotCount(), 0);
        EXPECT_EQ(cfGraph(p).plotCount(), 0);
    }
    EXPECT_EQ(tlGraph(0).plotCount(), 1);
    EXPECT_EQ(tlGraph(6).plotCount(), 2);  // model 600: two channels on the all-channels page
    EXPECT_EQ(app().places.equationFilePath, path.toStdString());
}

TEST_F(Persistence, LoadDialogCancelledAndForeignFiles)
{
    startQuiet();
    fillCoefficients();
    const double a0 = main().doubleValue(ctl::coeff(0, 2));
    const std::string remembered = app().places.equationFilePath;

    popups.fileAnswers.push_back({0, QString()});
    main().fire(ctl::BTN_LOAD_EQU, ui::Event::Commit);
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_EQ(popups.messages()[0].title, "ATTENTION!");
    EXPECT_EQ(popups.messages()[0].text, "No file was selected!");
    EXPECT_EQ(app().places.equationFilePath, remembered);

    // Cancelling the save dialog says nothing.
    popups.shown.clear();
    popups.fileAnswers.push_back({0, QString()});
    main().fire(ctl::BTN_SAVE_EQU, ui::Event::Commit);
    EXPECT_TRUE(popups.messages().empty());

    QFile foreign(dir.filePath("foreign.equ"));
    foreign.open(QIODevice::WriteOnly);
    foreign.write("[GENERAL INFO]\r\nFILE TYPE = \"equation file\"\r\n\r\n[EQUATION CH0]\r\nX^0 = 42\r\n");
    foreign.close();
    main().fire(ctl::BTN_CALC_CURVES, ui::Event::Commit);
    const int tlPlots = tlGraph(2).plotCount();

    popups.shown.clear();
    popups.confirmAnswers.push_back(false);
    popups.fileAnswers.push_back({1, foreign.fileName()});
    main().fire(ctl::BTN_LOAD_EQU, ui::Event::Commit);
    ASSERT_EQ(popups.shown.size(), 2u);  // the dialog, then the question
    EXPECT_EQ(popups.shown[1].kind, "confirm");
    EXPECT_EQ(popups.shown[1].title, "ATTENTION!");
    EXPECT_EQ(popups.shown[1].text, "Selected file is not a equation file! \nDo you want to proceed anyway?");
    EXPECT_EQ(main().doubleValue(ctl::coeff(0, 2)), a0);
    EXPECT_EQ(tlGraph(2).plotCount(), tlPlots);

    popups.confirmAnswers.push_back(true);
    popups.fileAnswers.push_back({1, foreign.fileName()});
    main().fire(ctl::BTN_LOAD_EQU, ui::Event::Commit);
    EXPECT_EQ(main().doubleValue(ctl::coeff(0, 0)), 42.0);
    EXPECT_EQ(main().doubleValue(ctl::coeff(1, 0)), 0.0);  // missing: 0
    EXPECT_EQ(main().doubleValue(ctl::coeff(0, 2)), 0.0);  // absent channel: 0
}

// Reset goes into the job like any committed change: the fields, the TL
// pages and the tables show the constant 1000 at once (the pages once showed
// the old curves while an upload sent tables of 1024).
TEST_F(Persistence, ResetSetsEveryChannelToAConstantAndEveryPageFollows)
{
    startQuiet();
    selectModel(200);
    fillCoefficients();
    main().fire(ctl::BTN_CALC_CURVES, ui::Event::Commit);
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    ASSERT_NE(app().workbench.job().compensation.tl[1][50], 1000.0);
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    EXPECT_TRUE(popups.shown.empty());  // no fit was loaded: nothing to ask
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(main().doubleValue(ctl::coeff(0, k)), 1000.0);
        for (int j = 1; j < 5; ++j)
            EXPECT_EQ(main().doubleValue(ctl::coeff(j, k)), 0.0);
    }
    for (const QPointF& p : tlGraph(1).plot(0).points)
        EXPECT_EQ(p.y(), 1000.0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(main().intValue(ctl::setPointValue(k)), 1000);
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(app().workbench.job().compensation.cf[k][i], 1024);
            ASSERT_EQ(cfGraph(k).plot(0).points[i].y(), 1024.0);
        }
    }
}

TEST_F(Persistence, SettingsAreRestoredAndStoredByteForByte)
{
    const QByteArray stored =
        "[GENERAL INFO]\r\nFILE TYPE = \"Panel Settings\"\r\n\r\n"
        "[PANEL POSITION]\r\nMAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = 10\r\nMAINPANEL TOP = 40\r\n"
        "MAINPANEL WIDTH = 790\r\nMAINPANEL HEIGHT = 548\r\n\r\n"
        "[DIRECTORIES]\r\nDATA FILE = \"D:\\\\Bench\\\\run1.dat\"\r\nEQUATION FILE = "
        "\"D:\\\\Bench\\\\equation.equ\"\r\n\r\n"
        "[IP ADDRESSES]\r\nLIST ITEMS = 1\r\nIP ADDR 1 = \"192.0.2.10\"\r\n\r\n"
        "[COMMUNICATION SETTINGS]\r\nCOMPROTOCOL = 1\r\nCOMPORT = 1\r\nBAUDRATE = 4\r\n"
        "IP ADRESS = \"192.0.2.10\"\r\nPORT NUMBER = \"PORTTEXT\"\r\n\r\n"
        "[POTENCY]\r\nCH0 = 4\r\nCH1 = 4\r\nCH2 = 4\r\nCH3 = 2\r\nCH4 = 4\r\nCH5 = 4\r\n\r\n";
    // The stored port is closed, so the first attempt fails at once.
    QByteArray file = stored;
    file.replace("PORTTEXT", QByteArray::number(ClosedLoopbackPort()));
    file.replace("192.0.2.10", "127.0.0.1");
    writeSettings(file.toStdString());
    start();
    EXPECT_EQ(app().places.dataFilePath, "D:\\Bench\\run1.dat");
    EXPECT_EQ(app().places.equationFilePath, "D:\\Bench\\equation.equ");
    EXPECT_EQ(iface().intValue(ctl::PROTOCOL), 1);
    EXPECT_EQ(iface().comboItemCount(ctl::SERVER_ADDRESS), 1);
    EXPECT_EQ(iface().comboItem(ctl::SERVER_ADDRESS, 0), "127.0.0.1");
    EXPECT_EQ(app().window.dataPages[3]->intValue(ctl::POTENCY), 2);
    EXPECT_EQ(main().width(), 790);
    EXPECT_EQ(main().height(), 548);
    EXPECT_TRUE(iface().isCtrlVisible(ctl::SERVER_ADDRESS));
    EXPECT_FALSE(iface().isCtrlVisible(ctl::COMPORT));

    // Accept stores what the panels show at that moment.
    iface().setText(ctl::PORT_NUMBER, "10001");
    iface().setText(ctl::SERVER_ADDRESS, "192.0.2.10");
    iface().deleteComboItems(ctl::SERVER_ADDRESS, 0, -1);
    iface().insertComboItem(ctl::SERVER_ADDRESS, 0, "192.0.2.10");
    iface().setText(ctl::SERVER_ADDRESS, "192.0.2.10");
    main().setPos(40, 10);
    main().setSize(548, 790);
    iface().fire(ctl::BTN_ACCEPT, ui::Event::Commit);
    EXPECT_FALSE(iface().isDisplayed());
    QByteArray expected = stored;
    expected.replace("PORTTEXT", "10001");
    EXPECT_EQ(ReadAll(dir.filePath(kSettingsFile)).toStdString(), expected.toStdString());
    EXPECT_EQ(app().linkControl.link->settings().ServerAddress, "192.0.2.10");
}

// A stored number beyond its 16-bit field comes back clamped, not wrapped
// onto a port that exists (70000 was COM4464 once stored again).
TEST_F(Persistence, OutOfRangeComPortIsStoredBackClamped)
{
    PanelSettingsStore store = tcpSettings("127.0.0.1", ClosedLoopbackPort());
    store.connection.ComProtocol = kProtocolRs232;
    writeSettings(store);
    QByteArray text = ReadAll(dir.filePath(kSettingsFile));
    ASSERT_TRUE(text.contains("COMPORT = 1\r\n"));
    text.replace("COMPORT = 1\r\n", "COMPORT = 70000\r\n");
    writeSettings(text.toStdString());
    start();
    EXPECT_EQ(app().linkControl.link->settings().ComPort, 65535);
    main().fire(QString(), ui::Event::Close);  // the store at quit
    ASSERT_TRUE(app().window.quitRequested);
    EXPECT_EQ(ReadConnectionSettings(dir.filePath(kSettingsFile).toStdString()).ComPort, 65535);
    EXPECT_TRUE(ReadAll(dir.filePath(kSettingsFile)).contains("COMPORT = 65535\r\n"));
}

// Stored degrees go into the job; one outside 0..4 is taken as the nearest
// degree, never fitted as it stands.
TEST_F(Persistence, StoredDegreesOutsideTheRangeAreTakenAsTheNearest)
{
    PanelSettingsStore store = tcpSettings("127.0.0.1", ClosedLoopbackPort());
    store.potency = {9, -2, 3, 4, 4, 4};
    writeSettings(store);
    start();
    EXPECT_EQ(app().workbench.job().degrees, (FitDegrees{4, 0, 3, 4, 4, 4}));
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(app().window.dataPages[k]->intValue(ctl::POTENCY), app().workbench.job().degrees[k]) << k;
}

// Changes on the interface panel count only after Accept: closing it without
// Accept stores nothing, puts the stored settings back on the panel and in the
// link (closing a link that a test opened elsewhere), and the store at quit
// keeps the stored link. Accept stores and marks the sensor as set up.
TEST_F(Persistence, InterfacePanelChangesCountOnlyAfterAccept)
{
    ASSERT_TRUE(sim.start({"--firmware", "OKA V1"}, true, true));
    writeSettings(tcpSettings("127.0.0.1", sim.tcpPort()));
    start();
    ASSERT_EQ(main().text(ctl::STATUS_TEXT), "OKA V1");
    const QByteArray before = ReadAll(dir.filePath(kSettingsFile));
    const ConnectionSettings stored = app().linkControl.link->settings();

    // Picked, not tried, closed.
    main().fire(ctl::BTN_INTERFACE, ui::Event::Commit);
    iface().setInt(ctl::PROTOCOL, 0);
    iface().fire(ctl::PROTOCOL, ui::Event::Commit);
    iface().setText(ctl::PORT_NUMBER, "4711");
    iface().fire(QString(), ui::Event::Close);
    EXPECT_FALSE(iface().isDisplayed());
    EXPECT_EQ(iface().intValue(ctl::PROTOCOL), 1);
    EXPECT_EQ(iface().text(ctl::PORT_NUMBER), QString::number(sim.tcpPort()));
    EXPECT_TRUE(iface().isCtrlVisible(ctl::SERVER_ADDRESS));
    EXPECT_FALSE(iface().isCtrlVisible(ctl::COMPORT));
    EXPECT_EQ(app().linkControl.link->settings(), stored);
    EXPECT_EQ(app().linkControl.link->connection().TcpConnected, 1) << "nothing was tried: the link stays as it was";
    EXPECT_EQ(ReadAll(dir.filePath(kSettingsFile)), before);

    // Tried with success over the pseudo-terminal, closed without Accept: the
    // tried port is closed and the link goes back to the stored server.
    main().fire(ctl::BTN_INTERFACE, ui::Event::Commit);
    iface().setInt(ctl::PROTOCOL, 0);
    iface().fire(ctl::PROTOCOL, ui::Event::Commit);
    iface().setInt(ctl::COMPORT, sim.comPort());
    iface().fire(ctl::BTN_TEST, ui::Event::Commit);
    ASSERT_EQ(iface().text(ctl::STATUS_TEXT), "OKA V1");
    ASSERT_TRUE(app().linkControl.link->serialOpen());
    iface().fire(QString(), ui::Event::Close);
    EXPECT_EQ(iface().intValue(ctl::PROTOCOL), 1);
    EXPECT_EQ(app().linkControl.link->settings(), stored);
    EXPECT_FALSE(app().linkControl.link->serialOpen());
    EXPECT_EQ(main().text(ctl::STATUS_TEXT), "NOT CONNECTED");
    EXPECT_EQ(ReadAll(dir.filePath(kSettingsFile)), before);

    // Tried again and accepted: stored, and the sensor counts as set up.
    main().fire(ctl::BTN_INTERFACE, ui::Event::Commit);
    iface().setInt(ctl::PROTOCOL, 0);
    iface().fire(ctl::PROTOCOL, ui::Event::Commit);
    iface().setInt(ctl::COMPORT, sim.comPort());
    iface().fire(ctl::BTN_TEST, ui::Event::Commit);
    iface().fire(ctl::BTN_ACCEPT, ui::Event::Commit);
    EXPECT_FALSE(iface().isDisplayed());
    const std::string settings = dir.filePath(kSettingsFile).toStdString();
    EXPECT_EQ(ReadConnectionSettings(settings).ComProtocol, kProtocolRs232);
    EXPECT_EQ(ReadConnectionSettings(settings).ComPort, sim.comPort());
    EXPECT_TRUE(SensorSetUp(settings));

    // Picked TCP/IP and quit with the panel still open: the store at quit
    // keeps the accepted link.
    main().fire(ctl::BTN_INTERFACE, ui::Event::Commit);
    iface().setInt(ctl::PROTOCOL, 1);
    iface().fire(ctl::PROTOCOL, ui::Event::Commit);
    main().fire(QString(), ui::Event::Close);
    ASSERT_TRUE(app().window.quitRequested);
    EXPECT_EQ(ReadConnectionSettings(settings).ComProtocol, kProtocolRs232);
    EXPECT_TRUE(SensorSetUp(settings));
}

// A settings file that cannot be written (a folder stands in its place) is
// reported: on accept with a message, at close with the question whether to
// close all the same.
TEST_F(Persistence, UnwritableSettingsFileIsReported)
{
    start();
    ASSERT_TRUE(QFile::remove(dir.filePath(kSettingsFile)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(kSettingsFile));
    const QString failure = "The settings file \"" + dir.filePath(kSettingsFile) +
                            "\" could not be written: Is a directory. \nA file already there keeps its former content.";

    iface().fire(ctl::BTN_ACCEPT, ui::Event::Commit);
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_EQ(popups.messages()[0].title, "ATTENTION!");
    EXPECT_EQ(popups.messages()[0].text, failure);
    EXPECT_FALSE(iface().isDisplayed());

    popups.shown.clear();
    popups.confirmAnswers.push_back(false);
    main().fire(QString(), ui::Event::Close);
    ASSERT_EQ(popups.shown.size(), 1u);
    EXPECT_EQ(popups.shown[0].kind, "confirm");
    EXPECT_EQ(popups.shown[0].text, failure + " \nClose anyway?");
    EXPECT_FALSE(app().window.quitRequested);
    EXPECT_TRUE(main().isDisplayed());

    popups.confirmAnswers.push_back(true);
    main().fire(QString(), ui::Event::Close);
    EXPECT_TRUE(app().window.quitRequested);
    EXPECT_TRUE(QFileInfo(dir.filePath(kSettingsFile)).isDir());
    // No temporary file is left behind.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{kResourceFile, kAcceptedLinkFile}));
}

// A settings file that is there but was not read at start (too large, no
// regular file) is never replaced at close without a question; No (the
// default) closes and keeps it, Yes replaces it with the settings shown.
TEST_F(Persistence, SettingsFileNotReadIsKeptUnlessTheUserSaysSo)
{
    const QString path = dir.filePath(kSettingsFile);
    PanelSettingsStore stored = tcpSettings("127.0.0.1", ClosedLoopbackPort());
    stored.connection.ServerAddress = "bench-7.example";
    const std::string large = PanelSettingsText(stored) + "[NOTES]\r\n" + std::string(1536 * 1024, 'x') + "\r\n";
    struct Case {
        const char* name;
        bool replace;
    } cases[] = {{"too large", false}, {"too large", true}, {"a FIFO", false}, {"a folder", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.replace ? ", replaced" : ", kept"));
        if (started) {
            ShutdownApplication();
            started = false;
            ResetAppState();
            ui::forgetQuitRequest();
        }
        QFile::remove(path);
        QDir(path).removeRecursively();
        // The program starts linked to a closed loopback port (the link's
        // defaults would name a serial port of this machine), then reads the
        // settings file as at start.
        start();
        QFile::remove(path);
        if (std::string(c.name) == "too large")
            writeSettings(large);
        else if (std::string(c.name) == "a FIFO")
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir(dir.path()).mkdir(kSettingsFile));
        popups.shown.clear();
        LoadPanelSettings(app().window, app().places, app().workbench);
        ASSERT_EQ(popups.messages().size(), 1u);
        const QString problem = popups.messages()[0].text.section(" \n", 0, 0);
        EXPECT_TRUE(problem.startsWith("\"" + path + "\" is ")) << problem.toStdString();

        popups.shown.clear();
        popups.confirmAnswers.push_back(c.replace);
        main().fire(QString(), ui::Event::Close);
        ASSERT_EQ(popups.shown.size(), 1u);
        EXPECT_EQ(popups.shown[0].kind, "confirm");
        EXPECT_EQ(popups.shown[0].text, problem + " \nReplace it with the settings shown? No keeps it as it is.");
        EXPECT_TRUE(app().window.quitRequested);
        const QFileInfo after(path);
        if (std::string(c.name) == "a FIFO") {
            struct stat status {};
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
            EXPECT_TRUE(S_ISFIFO(status.st_mode));
        } else if (std::string(c.name) == "a folder") {
            EXPECT_TRUE(after.isDir());
        } else if (!c.replace) {
            EXPECT_EQ(ReadAll(path).toStdString(), large);
        } else {
            // Replaced by what was shown, not what the unread file held.
            const ConnectionSettings now = ReadConnectionSettings(path.toStdString());
            EXPECT_LT(after.size(), 4096);
            EXPECT_EQ(now.ServerAddress, "127.0.0.1");
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".tmp-"), QStringList{});
    }
}

TEST_F(Persistence, EquationSaveThatFailsSaysWhyAndKeepsTheFile)
{
    startQuiet();
    fillCoefficients();
    const QString notAFolder = dir.filePath("notes.txt");
    QFile notes(notAFolder);
    notes.open(QIODevice::WriteOnly);
    notes.write("notes");
    notes.close();
    const QString existing = dir.filePath("bench.equ");
    QFile old(existing);
    old.open(QIODevice::WriteOnly);
    old.write("old content");
    old.close();

    // Root passes every permission check: a path under a file, and a file size
    // limit standing in for a full disk, fail for any user.
    struct Case {
        QString path;
        rlim_t fileSizeLimit;
        QString reason;
    } cases[] = {{notAFolder + "/bench.equ", RLIM_INFINITY, "Not a directory"}, {existing, 8, "File too large"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        popups.shown.clear();
        popups.fileAnswers.push_back({2, c.path});
        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        void (*const previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{c.fileSizeLimit, before.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        main().fire(ctl::BTN_SAVE_EQU, ui::Event::Commit);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
        ASSERT_EQ(popups.messages().size(), 1u);
        EXPECT_EQ(popups.messages()[0].title, "ATTENTION!");
        EXPECT_EQ(popups.messages()[0].text, "The equation file \"" + c.path + "\" could not be written: " + c.reason +
                                                 ". \nA file already there keeps its former content.");
    }
    EXPECT_EQ(ReadAll(existing), "old content");
    EXPECT_EQ(ReadAll(notAFolder), "notes");
    QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QStringList expected{"bench.equ", kResourceFile, kSettingsFile, kAcceptedLinkFile, "notes.txt"};
    files.sort();
    expected.sort();
    EXPECT_EQ(files, expected);
}

// A coefficient that is there but no number refuses the whole file: the panel
// keeps its coefficients, graphs and source, and the message names the file,
// the section, the key and the text.
TEST_F(Persistence, EquationFileWithAnUnreadableCoefficientLoadsNothing)
{
    startQuiet();
    selectModel(200);
    fillCoefficients();
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    const QString path = dir.filePath("bench.equ");
    popups.fileAnswers.push_back({2, path});
    main().fire(ctl::BTN_SAVE_EQU, ui::Event::Commit);
    QByteArray text = ReadAll(path);
    const qsizetype at = text.indexOf("X^1 = ", text.indexOf("[EQUATION CH1]"));
    text.replace(at, text.indexOf("\r\n", at) - at, "X^1 = 5,0");
    QFile edited(path);
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    edited.write(text);
    edited.close();

    double before[6][5];
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 5; ++j)
            before[k][j] = main().doubleValue(ctl::coeff(j, k));
    const int cfPlots = cfGraph(0).plotCount();
    ASSERT_GT(cfPlots, 0);
    const JobSource source = app().workbench.job().source;
    popups.shown.clear();
    popups.fileAnswers.push_back({1, path});
    main().fire(ctl::BTN_LOAD_EQU, ui::Event::Commit);
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_EQ(popups.messages()[0].title, "ATTENTION!");
    EXPECT_EQ(popups.messages()[0].text, "\"" + path +
                                             "\" holds a coefficient that is not a number: [EQUATION CH1] X^1 = "
                                             "\"5,0\". \nNothing was loaded.");
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(main().doubleValue(ctl::coeff(j, k)), before[k][j]) << k << j;
    EXPECT_EQ(cfGraph(0).plotCount(), cfPlots);
    EXPECT_EQ(app().workbench.job().source, source);
}

TEST_F(Persistence, EquationFilesThatAreNoneOrAreCutShort)
{
    startQuiet();
    selectModel(200);
    fillCoefficients();
    const double a0 = main().doubleValue(ctl::coeff(0, 2));

    const QString fifo = dir.filePath("fifo.equ");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    popups.fileAnswers.push_back({1, fifo});
    main().fire(ctl::BTN_LOAD_EQU, ui::Event::Commit);
    ASSERT_EQ(popups.shown.size(), 2u);  // the dialog, then the message; no question
    EXPECT_EQ(popups.shown[1].kind, "message");
    EXPECT_EQ(popups.shown[1].text, "\"" + fifo + "\" is a FIFO, not a regular file: it was not read.");
    EXPECT_EQ(main().doubleValue(ctl::coeff(0, 2)), a0);

    // Saved whole, then cut in the middle of channel 2: what is there loads,
    // and the message names what is not.
    const QString path = dir.filePath("cut.equ");
    popups.fileAnswers.push_back({2, path});
    main().fire(ctl::BTN_SAVE_EQU, ui::Event::Commit);
    QByteArray text = ReadAll(path);
    text.truncate(text.indexOf("X^1", text.indexOf("[EQUATION CH2]")));
    QFile cut(path);
    cut.open(QIODevice::WriteOnly | QIODevice::Truncate);
    cut.write(text);
    cut.close();
    const double a2 = main().doubleValue(ctl::coeff(2, 2));
    popups.shown.clear();
    popups.fileAnswers.push_back({1, path});
    main().fire(ctl::BTN_LOAD_EQU, ui::Event::Commit);
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_EQ(popups.messages()[0].text,
              "\"" + path + "\" lacks coefficients, which were set to 0: channels 3, 4, 5; channel 2: X^1, X^0.");
    EXPECT_DOUBLE_EQ(main().doubleValue(ctl::coeff(2, 2)), a2);  // back from 16 digits
    EXPECT_EQ(main().doubleValue(ctl::coeff(0, 2)), 0.0);
    EXPECT_EQ(main().doubleValue(ctl::coeff(0, 3)), 0.0);
    EXPECT_EQ(tlGraph(0).plotCount(), 1);  // loaded as ever: the curves are drawn
}
