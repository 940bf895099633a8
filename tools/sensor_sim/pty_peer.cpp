/*
 * Opens a pseudo-terminal master, keeps the slave open in raw mode, and talks over the
 * non-blocking master. A read notifier drains incoming bytes into Peer::received(). Replies and
 * flood bytes are queued in out_ and written as far as the master accepts them, and a write
 * notifier resumes writing when there is room again. open() must succeed before anything is sent.
 */
#include "tools/sensor_sim/pty_peer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace sensor_sim {

PtyPeer::PtyPeer(Sensor& sensor, bool flood) : Peer(sensor), flood_(flood) {}

PtyPeer::~PtyPeer()
{
    // The descriptors that open() managed to get are closed here, including on its failure paths.
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

QString PtyPeer::open()
{
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return fail("posix_openpt");
    const char* name = ::ptsname(master_);
    if (!name)
        return fail("ptsname");
    const QString path = QString::fromLocal8Bit(name);
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0)
        return fail("open slave");
    // cfmakeraw turns off echo, line editing and byte translation, so frames pass through
    // unchanged.
    termios raw{};
    if (::tcgetattr(slave_, &raw) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&raw);
    if (::tcsetattr(slave_, TCSANOW, &raw) != 0)
        return fail("tcsetattr");
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    readNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, [this] { readAll(); });
    writeNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Write);
    // Enabled only while there is something left to write, or else it would fire constantly.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, [this] { flushOut(); });
    // Flooding starts at once, without waiting for a request.
    if (flood_)
        flushOut();
    return path;
}

void PtyPeer::send(const QByteArray& bytes)
{
    out_ += bytes;
    flushOut();
}

QString PtyPeer::fail(const char* what)
{
    std::fprintf(stderr, "sensor_sim: %s: %s\n", what, std::strerror(errno));
    return {};
}

void PtyPeer::readAll()
{
    char buf[4096];
    for (;;) {
        // Reads until the master is empty: 0 or any error other than EINTR ends the loop.
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            received(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return;  // EAGAIN: all read
    }
}

void PtyPeer::flushOut()
{
    // A reply that send() appends waits behind what is left of the current chunk.
    if (flood_ && out_.isEmpty())
        out_ = floodChunk();  // the next one only when this one is out
    while (!out_.isEmpty()) {
        const ssize_t n = ::write(master_, out_.constData(), std::size_t(out_.size()));
        if (n > 0) {
            out_.remove(0, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;  // the slave's queue is full: go on when it drains
    }
    // While flooding the notifier stays on, so the next chunk follows as soon as the slave drains.
    writeNotifier_->setEnabled(flood_ || !out_.isEmpty());
}

}  // namespace sensor_sim
