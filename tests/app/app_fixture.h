#pragma once
// A real start of the program in a temporary program folder: the resource
// file is copied there, a settings file may be put beside it, popups are
// answered by a script, and the sensor simulator can be started as a peer.

#include "gui/panels/controls.h"
#include "gui/program/startup.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "storage/accepted_link.h"
#include "storage/panel_settings_file.h"
#include "tests/link/sim_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <type_traits>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace korvalix::test {

struct PopupRecord {
    QString kind;  // "message", "confirm", "file"
    QString title;
    QString text;
};

// Answers every popup from queues; records what was asked.
class ScriptedPopups : public ui::PopupHandler {
public:
    std::vector<PopupRecord> shown;
    std::deque<bool> confirmAnswers;
    std::deque<ui::FileAnswer> fileAnswers;
    std::vector<ui::FileRequest> fileRequests;
    std::deque<QString> textAnswers;  // empty: the offered text

    void message(const QString& title, const QString& text) override { shown.push_back({"message", title, text}); }
    bool confirm(const QString& title, const QString& text) override
    {
        shown.push_back({"confirm", title, text});
        if (confirmAnswers.empty())
            return false;
        const bool answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }
    ui::FileAnswer selectFile(const ui::FileRequest& request) override
    {
        fileRequests.push_back(request);
        shown.push_back({"file", request.title, request.startDir});
        if (fileAnswers.empty())
            return {};
        const ui::FileAnswer answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    QString askText(const QString& title, const QString& text, const QString& offered) override
    {
        shown.push_back({"text", title, text});
        if (textAnswers.empty())
            return offered;
        const QString answer = textAnswers.front();
        textAnswers.pop_front();
        return answer;
    }
    std::vector<PopupRecord> messages() const
    {
        std::vector<PopupRecord> out;
        for (const auto& r : shown)
            if (r.kind == "message")
                out.push_back(r);
        return out;
    }
};

// The bundled sensor simulator as a child process: the launcher every test folder uses.
using Simulator = SimProcess;

// A loopback port on which nothing listens: a connect there fails at once.
int ClosedLoopbackPort();

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(
            QFile::copy(QCoreApplication::applicationDirPath() + "/" + kResourceFile, dir.filePath(kResourceFile)));
        ResetAppState();
        ui::forgetQuitRequest();
        ui::setPopupHandler(&popups);
    }
    void TearDown() override
    {
        if (started)
            ShutdownApplication();
        ui::setPopupHandler(nullptr);
        ResetAppState();
    }
    // A settings file that points the link at a TCP server, everything else as
    // the program has it without one (file dialogs start in the program's folder).
    PanelSettingsStore tcpSettings(const std::string& address, int port) const
    {
        PanelSettingsStore store;
        store.dataFilePath = programDir();
        store.equationFilePath = programDir();
        store.connection.ComProtocol = kProtocolTcp;
        store.connection.ServerAddress = address;
        store.connection.PortNumberText = std::to_string(port);
        return store;
    }
    // Written by the program's own writer, so the fixtures never spell out the format.
    void writeSettings(const PanelSettingsStore& store)
    {
        ASSERT_TRUE(WritePanelSettings(dir.filePath(kSettingsFile).toStdString(), store).ok());
    }
    // Exact bytes, for the tests of the format itself and of damaged files.
    void writeSettings(const std::string& text)
    {
        QFile f(dir.filePath(kSettingsFile));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    // Starts the program; without a settings file given, the link points at a
    // closed loopback port so the first connection attempt fails at once.
    // Unless `sensorSetUp` is false, the link the settings file names counts
    // as accepted by the user, so the program connects at start-up.
    void start()
    {
        const std::string settings = dir.filePath(kSettingsFile).toStdString();
        if (!QFile::exists(dir.filePath(kSettingsFile)))
            writeSettings(tcpSettings("127.0.0.1", ClosedLoopbackPort()));
        if (sensorSetUp) {
            ASSERT_TRUE(WriteAcceptedLink(settings, ReadConnectionSettings(settings)).ok());
        }
        ASSERT_EQ(InitApplication(dir.path().toStdString()), 0);
        started = true;
    }
    // Starts the program as a new user does: no settings file, no sensor set up.
    void startFirstTime()
    {
        sensorSetUp = false;
        ASSERT_EQ(InitApplication(dir.path().toStdString()), 0);
        started = true;
    }
    // Starts the simulator and the program pointed at it over TCP.
    void startWithSimulator(const QStringList& args)
    {
        ASSERT_TRUE(sim.start(args, true, false)) << sim.error().toStdString();
        writeSettings(tcpSettings("127.0.0.1", sim.tcpPort()));
        start();
    }
    ui::Panel& main() { return *app().window.mainPanel; }
    ui::Panel& iface() { return *app().window.interfacePanel; }
    ui::Graph& dataGraph(int page) { return *app().window.dataPages[page]->graph(ctl::GRAPH); }
    ui::Graph& tlGraph(int page) { return *app().window.tlPages[page]->graph(ctl::GRAPH); }
    ui::Graph& cfGraph(int page) { return *app().window.cfPages[page]->graph(ctl::GRAPH); }
    // A value entered into a control and committed, as Return or leaving the
    // field does: the commit takes it into the job.
    template <class T>
    static void enter(ui::Panel& panel, const QString& control, T value)
    {
        if constexpr (std::is_floating_point_v<T>)
            panel.setDouble(control, value);
        else
            panel.setInt(control, static_cast<int>(value));
        panel.fire(control, ui::Event::Commit);
    }
    void selectModel(int code)
    {
        main().setInt(ctl::SENSOR_SELECT, code);
        main().fire(ctl::SENSOR_SELECT, ui::Event::Commit);
    }
    std::string programDir() const { return dir.path().toStdString(); }

    QTemporaryDir dir;
    ScriptedPopups popups;
    Simulator sim;  // stopped after the program has shut down
    bool started = false;
    bool sensorSetUp = true;
};

}  // namespace korvalix::test
