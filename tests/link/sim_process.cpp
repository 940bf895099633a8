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
    // The RX lines on stdout are not needed here; keep the pipe from filling.
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, process_.get(),
                     [p = process_.get()] { p->readAllStandardOutput(); });
    return true;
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

bool pumpUntil(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

}  // namespace korvalix::test
