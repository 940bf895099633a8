/*
 * Turns each scanned request into a ReplyPlan: it counts and logs the request, then builds a reply
 * with the same command and parameter. Faults act in two passes. Before the frame is built they
 * may drop the reply or change its data; after it is built they may alter header bytes or set the
 * timing. The request counter is shared by every peer that uses this Sensor.
 */
#include "tools/sensor_sim/sensor.h"

#include <QFile>

#include <cstdio>

namespace sensor_sim {

namespace {

void setHeaderCrc(QByteArray& frame)
{
    auto* h = reinterpret_cast<std::uint8_t*>(frame.data());
    // The header CRC is computed over bytes 0 to 6 and stored in byte 7.
    h[7] = korvalix::crc8Update(h, 0, 7, korvalix::kCrc8Table);
}

QByteArray toBytes(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

}  // namespace

Sensor::Sensor(QByteArray firmware, FaultOptions faults, QFile* log)
    : firmware_(std::move(firmware)), faults_(std::move(faults)), log_(log)
{
}

ReplyPlan Sensor::answer(const korvalix::ScannedFrame& request)
{
    // Each request is counted, including one that is dropped for a bad data CRC.
    const int number = ++requests_;
    logRequest(request.bytes);
    ReplyPlan plan;
    if (!request.dataCrcOk)
        return plan;  // a sensor drops a request it cannot trust

    std::vector<std::uint8_t> data;
    // The firmware string goes out zero-terminated; every other command gets no data.
    if (request.command == korvalix::kCmdFirmwareString) {
        data.assign(firmware_.begin(), firmware_.end());
        data.push_back(0);
    }
    const bool applies = faults_.appliesTo(number);
    for (const Fault& f : faults_.faults) {
        // no-reply-to works on its own request number, whatever --fault-on says.
        if (f.kind == FaultKind::NoReplyTo && f.value == number)
            return plan;
        if (!applies)
            continue;
        switch (f.kind) {
            case FaultKind::NoReply:
                return plan;
            case FaultKind::BadDataCrc:
                // This fault needs data to spoil, so a reply without data gets four zero bytes.
                if (data.empty())
                    data.assign(4, 0);
                break;
            case FaultKind::Oversized:
                // This replaces any firmware string as well.
                data.assign(4000, 0x41);
                break;
            default:
                break;
        }
    }

    // This runs even when the faults do not apply, so a reply that has no fault is still built
    // here.
    plan.bytes = toBytes(korvalix::BuildFrame(request.command, request.parameter, data));
    if (!applies)
        return plan;
    for (const Fault& f : faults_.faults) {
        switch (f.kind) {
            case FaultKind::BadHeaderCrc:
                // Only the stored CRC is flipped, so the header check fails.
                plan.bytes[7] = char(plan.bytes[7] ^ 0xFF);
                break;
            case FaultKind::CommandZero:
                // The header CRC is recomputed so that only the command is wrong.
                plan.bytes[1] = 0;
                setHeaderCrc(plan.bytes);
                break;
            case FaultKind::BadDataCrc:
                // Byte 6 is flipped, and the header CRC is then recomputed so that the header
                // itself still checks out.
                plan.bytes[6] = char(plan.bytes[6] ^ 0xFF);
                setHeaderCrc(plan.bytes);
                break;
            case FaultKind::Pieces:
                plan.pieces = true;
                break;
            case FaultKind::Delay:
                // When delay is given more than once, the last one wins.
                plan.delayMs = f.value;
                break;
            default:
                break;
        }
    }
    return plan;
}

void Sensor::logRequest(const std::vector<std::uint8_t>& bytes)
{
    QByteArray line = "RX";
    // The space reserved is two bytes for "RX", one for the newline and three for each byte.
    line.reserve(qsizetype(3 + 3 * bytes.size()));
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::uint8_t b : bytes) {
        line += ' ';
        line += kHex[b >> 4];
        line += kHex[b & 15];
    }
    line += '\n';
    // Every line goes to stdout; the file gets a copy only when --log was given.
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fflush(stdout);
    if (log_) {
        log_->write(line);
        log_->flush();
    }
}

}  // namespace sensor_sim
