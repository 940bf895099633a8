/*
 * Base behaviour shared by every line: received() feeds raw bytes to the frame scanner, each
 * complete request goes to Sensor::answer, and deliver() sends the planned reply through the
 * subclass's send(), now or from timers. The close-after limit is taken once per conversation, and
 * closing_ stops all answering once closing has been decided.
 */
#include "tools/sensor_sim/peer.h"

#include <QPointer>
#include <QTimer>

namespace sensor_sim {

Peer::Peer(Sensor& sensor) : sensor_(sensor), closeAfter_(sensor.faults().closeAfter()) {}

void Peer::received(const char* bytes, qsizetype n)
{
    scanner_.feed({reinterpret_cast<const std::uint8_t*>(bytes), std::size_t(n)});
    while (auto frame = scanner_.next()) {
        // Frames still queued in the same chunk after the close decision are dropped.
        if (closing_)
            return;
        if (closeAfter_ == 0) {
            closing_ = true;
            sensor_.answer(*frame);  // still counted and logged
            closeConversation();
            return;
        }
        deliver(sensor_.answer(*frame));
    }
}

void Peer::deliver(const ReplyPlan& plan)
{
    // An empty plan means no reply (no-reply, a bad request CRC) and does not count toward
    // close-after.
    if (plan.bytes.isEmpty())
        return;
    // With close-after=2, the second reply makes replies_ 2 and is the last.
    const bool last = closeAfter_ > 0 && ++replies_ >= closeAfter_;
    if (last)
        closing_ = true;
    // Timers may fire after the peer is deleted; the QPointer turns those sends into nothing.
    QPointer<Peer> self(this);
    auto sendAt = [self](int ms, QByteArray bytes, bool close) {
        QTimer::singleShot(ms, [self, bytes, close] {
            if (!self)
                return;
            self->send(bytes);
            if (close)
                self->closeConversation();
        });
    };
    // Pieces go out at the delay, then 10 and 20 ms later; only the last piece closes.
    if (plan.pieces) {
        sendAt(plan.delayMs, plan.bytes.left(3), false);
        sendAt(plan.delayMs + 10, plan.bytes.mid(3, 5), false);
        sendAt(plan.delayMs + 20, plan.bytes.mid(8), last);
    } else if (plan.delayMs > 0) {
        sendAt(plan.delayMs, plan.bytes, last);
    } else {
        send(plan.bytes);
        if (last)
            closeConversation();
    }
}

const QByteArray& floodChunk()
{
    // Built once on first use.
    static const QByteArray chunk = [] {
        QByteArray bytes(64 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i & 0xFF);
        return bytes;
    }();
    return chunk;
}

}  // namespace sensor_sim
