#pragma once
// COM port numbers as the technician knows them, mapped onto Linux devices:
//   COM 1..99    -> /dev/ttyS0..98      (COMn = ttySn-1)
//   COM 100..199 -> /dev/ttyUSB0..99
//   COM 200..299 -> /dev/ttyACM0..99
//   COM 300..399 -> /dev/pts/0..99      (pseudo-terminals, e.g. the sensor simulator)

#include "core/link_state.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace korvalix {

// Device path of a COM port number; empty for a number outside the map.
QString ComPortDevice(int comPort);

// COM port number of a device path (or bare name such as "ttyUSB0"); -1 if none.
int ComPortNumber(const QString& device);

// The link as both programs name it in messages and records: "host:port"
// ("[::1]:10001" for an IPv6 address), or the serial device with its COM
// number ("/dev/ttyS0 (COM1)").
std::string LinkDescription(const ConnectionSettings& settings);

// The key of the sensor's upload lock (link/upload_lock.h): host and port as
// the link connects, or the serial device's real path.
std::string UploadLockKeyFor(const ConnectionSettings& settings);

// The serial ports that exist now, with their numbers and device paths, by number.
std::vector<std::pair<int, QString>> AvailableComPorts();

}  // namespace korvalix
