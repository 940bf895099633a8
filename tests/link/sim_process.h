#pragma once
// The sensor simulator as a child process, for tests and benchmarks: started
// with its arguments, its address read from its first lines, its request log
// read back as frames.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace korvalix::test {

class SimProcess {
public:
    // Starts sensor_sim with `args` plus a log file; false (with the reason in
    // error()) when it does not come up within a few seconds.
    bool start(const QStringList& args, bool tcp, bool pty);
    ~SimProcess() { stop(); }
    void stop();  // kills the simulator: its connections close from its side

    int tcpPort() const { return tcpPort_; }
    int comPort() const { return comPort_; }
    const QString& ptyPath() const { return ptyPath_; }
    const QString& error() const { return error_; }

    // Every request the simulator received, in order.
    std::vector<std::vector<std::uint8_t>> loggedFrames() const;

private:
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
