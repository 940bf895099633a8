/*
 * Runs the CF table upload through the link's own exchange: header-only parameter requests first,
 * then one table-write frame per channel carrying its values after the header. Each exchange waits
 * for its reply before the next frame is filled, and the first failure ends the sequence.
 */
#include "link/upload.h"

#include "link/sensor_link.h"

#include <algorithm>

namespace korvalix {

UploadOutcome SendPara(SensorLink& link, const ChannelLayout layout, const CfTables cf,
                       const std::function<void(double)>& onTableAccepted, UploadTableCounts* counts)
{
    UploadTableCounts ignored;
    // A local stands in when no counts are given, and the reset makes the counts cover this upload
    // only.
    UploadTableCounts& tables = counts ? *counts : ignored;
    tables = {};
    // Without a model there is nothing to compensate; sending only the
    // parameter requests and calling that a success would mislead.
    if (layout.ChannelCount == 0)
        return UploadOutcome::NoSensorModel;
    if (link.busy() || link.isShutDown())
        return UploadOutcome::ParameterRequestFailed;

    // Never reads past the list, whatever the layout's count claims.
    const std::size_t params = std::min<std::size_t>(layout.ParamListCount, layout.ParamList.size());
    for (std::size_t i = 0; i < params; ++i) {
        FillTxBuf(link.ex_, kCmdParameter, layout.ParamList[i], 0);
        if (link.DataExchange(int(kHeaderSize)) != 1)
            return UploadOutcome::ParameterRequestFailed;
    }

    const std::size_t channels = std::min<std::size_t>(layout.ChannelCount, cf.size());
    // Every channel sends the same number of values; CfSendCount 40 gives a 80-byte data part.
    const std::size_t values = std::min<std::size_t>(layout.CfSendCount, cf[0].size());
    const auto dataLength = std::uint16_t(2 * values);
    double progress = 0.0;
    for (std::size_t k = 0; k < channels; ++k) {
        std::uint8_t* data = link.ex_.TxFrame.data() + kHeaderSize;
        for (std::size_t i = 0; i < values; ++i) {
            // Low byte first: 0x1234 goes out as 0x34, 0x12.
            data[2 * i] = std::uint8_t(cf[k][i] & 0xFF);
            data[2 * i + 1] = std::uint8_t(cf[k][i] >> 8);
        }
        FillTxBuf(link.ex_, kCmdTableWrite, layout.TableParamNo[k], dataLength);
        // A link shut down during the last reply's wait sends no further frame.
        if (link.isShutDown())
            return UploadOutcome::TableWriteFailed;
        // Counted before the exchange, since an unanswered frame may still have reached the
        // sensor.
        ++tables.sent;
        if (link.DataExchange(int(kHeaderSize + dataLength)) != 1)
            return UploadOutcome::TableWriteFailed;
        ++tables.acknowledged;
        // A running sum: with ProgressStep 12.5 the fourth accepted table reports 50.
        progress += layout.ProgressStep;
        if (onTableAccepted)
            onTableAccepted(progress);
    }
    return UploadOutcome::Success;
}

}  // namespace korvalix
