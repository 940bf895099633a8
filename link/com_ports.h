#pragma once
// COM port numbers as the technician knows them, mapped onto Linux devices:
//   COM 1..99    -> /dev/ttyS0..98      (COMn = ttySn-1)
//   COM 100..199 -> /dev/ttyUSB0..99
//   COM 200..299 -> /dev/ttyACM0..99
//   COM 300..399 -> /dev/pts/0..99      (pseudo-terminals, e.g. the sensor simulator)

#include "core/link_state.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <string>
#include <memory>
#include <utility>
#include <vector>

class QFileSystemWatcher;

namespace korvalix {

class SensorLink;

// Device path of a COM port number; empty for a number outside the map.
QString ComPortDevice(int comPort);

// COM port number of a device path (or bare name such as "ttyUSB0"); -1 if none.
int ComPortNumber(const QString& device);

// The link as both programs name it in messages and records: "host:port"
// ("[::1]:10001" for an IPv6 address), or the serial device with its COM
// number ("/dev/ttyS0 (COM1)").
std::string LinkDescription(const ConnectionSettings& settings);

// The key of the sensor's upload lock (link/upload_lock.h): the serial
// device's real path, or host and port as the settings spell them.
std::string UploadLockKeyFor(const ConnectionSettings& settings);
// The same for a link: over TCP the address and port it is connected to, so
// that every spelling of one server ("localhost", "127.1", "::ffff:127.0.0.1")
// is one key; the settings' spelling while it is not connected.
std::string UploadLockKeyFor(const SensorLink& link);
// The COM number of what a user typed or picked: "COM5" (also at the start of
// a port list entry), "5", a device path or name ("/dev/ttyUSB0", "ttyUSB0"),
// or a link to a device (a /dev/serial/by-id path or name, any symbolic
// link); -1 when it names no port of the map.
int ComPortFromText(const QString& text);

struct ComPortEntry {
    int number = 0;
    QString device;       // "/dev/ttyUSB0"
    QString byIdName;     // its name under /dev/serial/by-id, empty when it has none
    QString description;  // what the adapter says it is; "pseudo-terminal" for one
};

// The ports that exist now, by number: the serial ports the system knows,
// and the pseudo-terminals this user may open that are no terminal session
// (no process has one as its controlling terminal), such as the simulator's.
std::vector<ComPortEntry> ListComPorts();

// A pseudo-terminal that some process has as its controlling terminal: a
// terminal session, never a line to a sensor.
bool IsTerminalSession(const QString& device);

// The serial ports that exist now, with their numbers and device paths, by number.
std::vector<std::pair<int, QString>> AvailableComPorts();

// Says when serial devices come or go: the system notifies changes of /dev,
// /dev/serial/by-id and /dev/pts (inotify, no polling); changed() follows a
// burst of them once, a moment later, when the device links are in place.
class ComPortWatcher : public QObject {
    Q_OBJECT

public:
    explicit ComPortWatcher(QObject* parent = nullptr);
    ~ComPortWatcher() override;

signals:
    void changed();

private:
    void watchFolders();

    std::unique_ptr<QFileSystemWatcher> watcher_;
    QTimer settle_;
};

}  // namespace korvalix
