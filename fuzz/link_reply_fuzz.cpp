// Arbitrary reply bytes, cut into arbitrary pieces, through the real exchange
// code of the link over an in-memory line. The pieces arrive one per pass of
// the event loop after the request went out; after the last the line drops,
// so an incomplete reply ends at once instead of at its time limit. The
// exchange must succeed exactly when the bytes begin with a complete, valid
// reply frame, show one TIMEOUT display on every failure and none on success.
#include <fuzzer/FuzzedDataProvider.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/memory_transport.h"
#include "link/sensor_link.h"
#include "tests/link/sensor_link_probe.h"

namespace {

using namespace korvalix;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// What a sound exchange accepts: a valid header with a command, followed by
// the data its length announces with the CRC its header carries.
bool beginsWithValidReply(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    if (std::size_t(bytes.size()) < kHeaderSize || !CheckHeaderBytes(b) || b[1] == 0)
        return false;
    const std::size_t length = HeaderDataLength(b);
    if (length > kMaxDataLength || std::size_t(bytes.size()) < kHeaderSize + length)
        return false;
    return length == 0 || crc8Update(b, kHeaderSize, length, kCrc8Table) == b[6];
}

struct Rig {
    MemoryTransport line;
    SensorLink link;
    std::vector<QByteArray> pieces;
    bool finished = false;
    int displays = 0;

    Rig()
    {
        link.useTransport(&line);
        link.timeoutDisplay = [this] { ++displays; };
        line.onWrite = [this] { deliver(0); };
    }

    void deliver(std::size_t i)
    {
        QTimer::singleShot(0, &line, [this, i] {
            if (i < pieces.size()) {
                line.arrive(pieces[i]);
                deliver(i + 1);
            } else {
                line.drop();
                finished = true;
            }
        });
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);  // the waits run nested event loops
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Rig* const rig = new Rig;  // one link for the run, as in the program
    FuzzedDataProvider input(data, size);
    const bool firmware = input.ConsumeBool();
    rig->pieces.clear();
    QByteArray all;
    while (input.remaining_bytes() > 0) {
        const auto length = input.ConsumeIntegralInRange<std::size_t>(1, 600);
        const std::vector<char> piece = input.ConsumeBytes<char>(length);
        if (piece.empty())
            break;
        rig->pieces.emplace_back(piece.data(), qsizetype(piece.size()));
        all += rig->pieces.back();
    }
    rig->line.reopen();
    rig->finished = false;
    rig->displays = 0;
    SensorLinkProbe::connection(rig->link).FirmwareString = "unchanged";

    int result = 0;
    if (firmware) {
        result = SensorLinkProbe::requestFirmware(rig->link);
    } else {
        FillTxBuf(SensorLinkProbe::frames(rig->link), kCmdParameter, 0x1450, 0);
        result = SensorLinkProbe::exchange(rig->link, int(kHeaderSize));
    }
    while (!rig->finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents);

    const ExchangeFields& ex = SensorLinkProbe::frames(rig->link);
    require(!rig->link.busy());
    require(rig->line.takeWritten().size() == qsizetype(kHeaderSize));
    require(rig->line.bytesAvailable() == 0);
    require(ex.RxCount >= 0 && std::size_t(ex.RxCount) <= kFrameBufferSize);
    require(result == (beginsWithValidReply(all) ? 1 : -1));
    if (result == 1) {
        require(rig->displays == 0);
        require(std::size_t(ex.RxCount) == kHeaderSize + ex.RxDataLength);
        require(ex.RxCommand == std::uint8_t(all[1]));
        if (firmware)
            require(rig->link.firmware().size() <= kMaxLinkText);
    } else {
        require(rig->displays == 1);
        require(rig->link.firmware() == "unchanged");
    }
    return 0;
}
