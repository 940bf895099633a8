#include "link/com_ports.h"

#include "link/sensor_link.h"
#include "link/upload_lock.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <array>

namespace korvalix {

namespace {

struct PortRange {
    int firstCom;
    int count;
    const char* prefix;
};

// COM1 is ttyS0, as on the PCs the numbers come from.
constexpr std::array<PortRange, 4> kRanges{{
    {1, 99, "/dev/ttyS"},
    {100, 100, "/dev/ttyUSB"},
    {200, 100, "/dev/ttyACM"},
    {300, 100, "/dev/pts/"},
}};

}  // namespace

QString ComPortDevice(int comPort)
{
    for (const auto& r : kRanges) {
        if (comPort >= r.firstCom && comPort < r.firstCom + r.count)
            return QLatin1String(r.prefix) + QString::number(comPort - r.firstCom);
    }
    return {};
}

int ComPortNumber(const QString& device)
{
    const QString path = device.startsWith(QLatin1Char('/')) ? device : QStringLiteral("/dev/") + device;
    for (const auto& r : kRanges) {
        const QLatin1String prefix(r.prefix);
        if (!path.startsWith(prefix))
            continue;
        const QStringView digits = QStringView(path).mid(prefix.size());
        if (digits.isEmpty() || digits.size() > 2 ||
            !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
            return -1;
        const int index = digits.toInt();
        if (index < 0 || index >= r.count || (digits.size() > 1 && digits.front() == u'0'))
            return -1;
        return r.firstCom + index;
    }
    return -1;
}

std::vector<std::pair<int, QString>> AvailableComPorts()
{
    std::vector<std::pair<int, QString>> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const int number = ComPortNumber(info.systemLocation());
        if (number > 0)
            ports.emplace_back(number, info.systemLocation());
    }
    std::sort(ports.begin(), ports.end());
    return ports;
}

std::string LinkDescription(const ConnectionSettings& settings)
{
    if (settings.ComProtocol == kProtocolTcp) {
        const std::string& host = settings.ServerAddress;
        const bool bracket = host.find(':') != std::string::npos;
        return (bracket ? "[" + host + "]" : host) + ":" + settings.PortNumberText;
    }
    return ComPortDevice(settings.ComPort).toStdString() + " (COM" + std::to_string(settings.ComPort) + ")";
}

std::string UploadLockKeyFor(const ConnectionSettings& settings)
{
    if (settings.ComProtocol == kProtocolTcp)
        return UploadLockKeyTcp(settings.ServerAddress, SensorLink::PortFromText(settings.PortNumberText));
    return UploadLockKeySerial(ComPortDevice(settings.ComPort).toStdString());
}

}  // namespace korvalix
