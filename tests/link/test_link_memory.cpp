// The exchange over an in-memory line: the reply parsing the devices meet,
// driven piece by piece without a device and without waiting for time-outs.

#include "link/memory_transport.h"
#include "link/sensor_link.h"
#include "tests/link/sensor_link_probe.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalix::test {
namespace {

// A link on a memory line that answers each request with `pieces`, one per
// pass of the event loop, and drops the line after the last when asked.
struct MemoryRig {
    MemoryTransport line;
    SensorLink link;
    std::vector<QByteArray> pieces;
    bool dropAfterLast = false;
    int displays = 0;

    MemoryRig()
    {
        link.useTransport(&line);
        link.timeoutDisplay = [this] { ++displays; };
        line.onWrite = [this] { deliver(0); };
    }
    ~MemoryRig() { link.useTransport(nullptr); }

    void deliver(std::size_t i)
    {
        QTimer::singleShot(0, &line, [this, i] {
            if (i < pieces.size()) {
                line.arrive(pieces[i]);
                deliver(i + 1);
            } else if (dropAfterLast) {
                line.drop();
            }
        });
    }
};

QByteArray frame(std::uint8_t command, std::uint16_t parameter, const std::string& data)
{
    const std::vector<std::uint8_t> bytes =
        BuildFrame(command, parameter, {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

std::vector<QByteArray> cut(const QByteArray& bytes, qsizetype size)
{
    std::vector<QByteArray> pieces;
    for (qsizetype i = 0; i < bytes.size(); i += size)
        pieces.push_back(bytes.mid(i, size));
    return pieces;
}

TEST(LinkMemory, ReplyInAnyPiecesIsTheSame)
{
    const QByteArray reply = frame(kCmdFirmwareString, 0, std::string("LUMAVEX3 TZU V1.2") + '\0');
    for (const qsizetype size : {1, 3, 7, 8, 9, 1000}) {
        MemoryRig rig;
        rig.pieces = cut(reply, size);
        ASSERT_TRUE(rig.link.identify().ok()) << size;
        EXPECT_EQ(rig.link.firmware(), "LUMAVEX3 TZU V1.2") << size;
        EXPECT_EQ(rig.line.takeWritten(), QByteArray("\x55\x07\x00\x00\x00\x00\xAA\x52", 8)) << size;
        EXPECT_EQ(rig.displays, 0) << size;
    }
}

// Whatever follows the reply, in the same piece or later, is not kept: the
// exchange holds its frame only and the line is left empty.
TEST(LinkMemory, BytesBeyondTheReplyAreDropped)
{
    MemoryRig rig;
    const QByteArray reply = frame(kCmdParameter, 0x1400, "");
    rig.pieces = {reply + QByteArray(5000, '\x55'), QByteArray(3000, '\x01')};
    FillTxBuf(SensorLinkProbe::frames(rig.link), kCmdParameter, 0x1400, 0);
    ASSERT_EQ(SensorLinkProbe::exchange(rig.link, 8), 1);
    EXPECT_EQ(SensorLinkProbe::frames(rig.link).RxCount, 8);
    QCoreApplication::processEvents();  // the second piece arrives while nobody waits
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.line.bytesAvailable(), 0);
    EXPECT_EQ(rig.displays, 0);
}

// The line drops with the reply incomplete: the exchange ends at once with
// one TIMEOUT display, wherever the reply was cut.
TEST(LinkMemory, LineDroppedMidReply)
{
    const QByteArray reply = frame(kCmdFirmwareString, 0, std::string("OKA V1.0") + '\0');
    for (const qsizetype kept : {0, 5, 8, 12}) {
        MemoryRig rig;
        rig.pieces = cut(reply.left(kept), 4);
        rig.dropAfterLast = true;
        SensorLinkProbe::connection(rig.link).FirmwareString = "unchanged";
        EXPECT_FALSE(rig.link.identify().ok()) << kept;
        EXPECT_EQ(rig.displays, 1) << kept;
        EXPECT_EQ(rig.link.firmware(), "unchanged") << kept;
        EXPECT_FALSE(rig.link.busy());
    }
}

}  // namespace
}  // namespace korvalix::test
