/*
 * Runs the simulator as a child process and follows it through its standard output. start reads
 * the TCP port and pseudo-terminal the simulator announces, and after that each RX line counts one
 * received request. Actions queued with onFrame run once that count reaches their number, but only
 * from readAnnouncements, which fires while an event loop runs, as in pumpUntil. The bytes of each
 * request are read back from the rx.log file.
 */
#include "tests/link/sim_process.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace korvalix::test {

bool SimProcess::start(const QStringList& args, bool tcp, bool pty)
{
    QStringList all = args;
    all << QStringLiteral("--log") << dir_.filePath(QStringLiteral("rx.log"));
    if (tcp)
        all << QStringLiteral("--tcp") << QStringLiteral("0");
    if (pty)
        all << QStringLiteral("--pty");
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(QStringLiteral(SENSOR_SIM_PATH), all);
    if (!process_->waitForStarted(5000)) {
        error_ = QStringLiteral("sensor_sim did not start: ") + process_->errorString();
        return false;
    }
    QByteArray out;
    const QDeadlineTimer deadline(5000);
    // The whole output so far is split again each round, so a line that arrives in two reads is
    // parsed once it is complete. A PTY line has four words: the path and the COM number.
    while ((tcp && tcpPort_ == 0) || (pty && ptyPath_.isEmpty())) {
        if (deadline.hasExpired() || !process_->waitForReadyRead(int(deadline.remainingTime()))) {
            error_ = QStringLiteral("sensor_sim gave no address: ") + QString::fromLocal8Bit(out);
            return false;
        }
        out += process_->readAllStandardOutput();
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (words.size() == 3 && words[0] == "TCP")
                tcpPort_ = words[2].toInt();
            if (words.size() == 4 && words[0] == "PTY" && words[2] == "COM") {
                ptyPath_ = QString::fromLocal8Bit(words[1]);
                comPort_ = words[3].toInt();
            }
        }
    }
    // The RX lines on stdout count the requests as they come (the log keeps
    // the bytes); reading them also keeps the pipe from filling.
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith("RX"))
            ++seen_;
    // This is connected only after the start-up output has been counted, so no RX line is counted
    // twice. Using the process object as context drops the connection along with that object.
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, process_.get(),
                     [this] { readAnnouncements(); });
    return true;
}

SimProcess::~SimProcess()
{
    // Disconnected first, so output read while the process is being killed no longer calls back
    // into this object.
    if (process_)
        QObject::disconnect(process_.get(), nullptr, nullptr, nullptr);
    stop();
}

void SimProcess::stop()
{
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

std::vector<std::vector<std::uint8_t>> SimProcess::loggedFrames() const
{
    std::vector<std::vector<std::uint8_t>> frames;
    QFile log(dir_.filePath(QStringLiteral("rx.log")));
    if (!log.open(QIODevice::ReadOnly))
        return frames;
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (!line.startsWith("RX"))
            continue;
        std::vector<std::uint8_t> bytes;
        for (const QByteArray& hex : line.mid(2).simplified().split(' '))
            if (!hex.isEmpty())
                bytes.push_back(std::uint8_t(hex.toUInt(nullptr, 16)));
        frames.push_back(std::move(bytes));
    }
    return frames;
}

void SimProcess::readAnnouncements()
{
    pending_ += process_->readAllStandardOutput();
    // Only complete lines are counted. The tail after the last newline waits in pending_ for the
    // next read.
    const qsizetype end = pending_.lastIndexOf('\n');
    if (end < 0)
        return;
    for (const QByteArray& line : pending_.left(end).split('\n'))
        if (line.startsWith("RX"))
            ++seen_;
    pending_.remove(0, end + 1);
    // Due actions run once, in the order they were given; one may add another.
    for (std::size_t i = 0; i < actions_.size();) {
        if (actions_[i].first > seen_) {
            ++i;
            continue;
        }
        // The action is moved out and erased before it runs, and the scan restarts at 0, because
        // the call may change actions_.
        const std::function<void()> action = std::move(actions_[i].second);
        actions_.erase(actions_.begin() + std::ptrdiff_t(i));
        action();
        i = 0;
    }
}

void SimProcess::onFrame(int n, std::function<void()> action)
{
    if (seen_ >= n) {
        action();
        return;
    }
    actions_.emplace_back(n, std::move(action));
}

QStringList SimProcess::received() const
{
    QStringList out;
    for (const auto& frame : loggedFrames()) {
        QStringList bytes;
        for (const std::uint8_t b : frame)
            bytes << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        out << bytes.join(QLatin1Char(' '));
    }
    return out;
}

bool pumpUntil(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    // Short 10 ms event loops let queued signals such as readyRead be delivered. The final done()
    // call still counts a condition that is met at the deadline.
    while (!done() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

}  // namespace korvalix::test
