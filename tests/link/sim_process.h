#pragma once
// The sensor simulator as a child process, the one launcher of every test
// folder and the benchmarks: started with its arguments, its address read
// from its first lines, its request log read back as frames, and actions run
// when it has received its nth request (a test acts "during the wait" for the
// reply to a given request, whatever the speed of the machine).

#include "core/link_state.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvalix::test {

class SimProcess {
public:
    // Starts sensor_sim with `args` plus a log file; false (with the reason in
    // error()) when it does not come up within a few seconds.
    bool start(const QStringList& args, bool tcp, bool pty);
    ~SimProcess();
    void stop();  // kills the simulator: its connections close from its side

    int tcpPort() const { return tcpPort_; }
    // The link settings that reach this simulator: over TCP on its port, or
    // over its pseudo-terminal's COM number.
    ConnectionSettings linkSettings(bool tcp) const
    {
        ConnectionSettings settings;
        if (tcp) {
            settings.ComProtocol = kProtocolTcp;
            settings.ServerAddress = "127.0.0.1";
            settings.PortNumberText = std::to_string(tcpPort_);
        } else {
            settings.ComProtocol = kProtocolRs232;
            settings.ComPort = std::uint16_t(comPort_);
        }
        return settings;
    }
    int comPort() const { return comPort_; }
    const QString& ptyPath() const { return ptyPath_; }
    const QString& error() const { return error_; }
    // The simulator's process, for a test that pauses it (SIGSTOP) to hold a
    // client in its wait for as long as the test needs; 0 when not running.
    qint64 processId() const { return process_ ? process_->processId() : 0; }

    // Every request the simulator received, in order.
    std::vector<std::vector<std::uint8_t>> loggedFrames() const;
    // The same as hex text, "55 07 00 ...", as the simulator logs them.
    QStringList received() const;

    // Runs `action` from the event loop that runs when the simulator announces
    // its nth request (from 1), or at once when it has already. Give the
    // simulator a reply delay, so that the wait is still on when it runs.
    void onFrame(int n, std::function<void()> action);
    // Requests announced so far.
    int framesSeen() const { return seen_; }

private:
    void readAnnouncements();

    std::vector<std::pair<int, std::function<void()>>> actions_;
    QByteArray pending_;  // output after the last complete line
    int seen_ = 0;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    int tcpPort_ = 0;
    int comPort_ = 0;
    QString ptyPath_;
    QString error_;
};

// Runs the event loop until `done` or at most `ms`; true when done.
bool pumpUntil(const std::function<bool()>& done, int ms);

}  // namespace korvalix::test
