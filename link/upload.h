#pragma once
// The sending sequence of the CF table upload: the parameter requests of the
// layout, then one table-write request per channel, each waiting for its reply.

#include "core/cf_tables.h"
#include "core/sensor_models.h"

#include <cstdint>
#include <functional>

namespace korvalix {

class SensorLink;

enum class UploadOutcome { Success, ParameterRequestFailed, TableWriteFailed, NoSensorModel };

// The tables of one upload: those whose frame went onto the line, and those
// the sensor acknowledged. A table whose reply never came (a signal, a lost
// line, a silent sensor) counts as sent and not acknowledged: it may be in
// the sensor.
struct UploadTableCounts {
    int sent = 0;
    int acknowledged = 0;
};

// Stops at the first failed exchange; the exchange has shown the TIMEOUT
// display already. onTableAccepted gets the progress sum after every table the
// sensor accepted. With no sensor model (ChannelCount 0) nothing is sent.
// While the link is busy or shut down nothing is sent either, and the result
// is ParameterRequestFailed.
//
// The layout and the tables are taken by value: the panels stay live during
// the waits, and whatever changes there (set point, equation file, sensor
// model) must not reach the tables still to be sent.
//
// `counts`, when given, is kept up to date as the tables go out: a caller
// that reads it in a callback or after the end knows what the sensor may hold.
UploadOutcome SendPara(SensorLink& link, ChannelLayout layout, CfTables cf,
                       const std::function<void(double)>& onTableAccepted, UploadTableCounts* counts = nullptr);

}  // namespace korvalix
