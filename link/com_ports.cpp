#include "link/com_ports.h"

#include "link/sensor_link.h"
#include "link/upload_lock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSet>

#include <algorithm>
#include <array>

namespace korvalix {

namespace {

// One COM range: COM firstCom to firstCom+count-1 map to prefix followed by 0 to count-1.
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

const QString kByIdFolder = QStringLiteral("/dev/serial/by-id");
const QString kPtsFolder = QStringLiteral("/dev/pts");
constexpr int kSettleMs = 300;

// Device path -> its name under /dev/serial/by-id.
QHash<QString, QString> ByIdNames()
{
    QHash<QString, QString> names;
    QDirIterator it(kByIdFolder, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo link(it.next());
        const QString target = link.canonicalFilePath();
        // A by-id link whose target cannot be resolved gives an empty canonical path and is left
        // out; without the folder the map stays empty.
        if (!target.isEmpty())
            names.insert(target, link.fileName());
    }
    return names;
}

// Numbers of the pseudo-terminals that are some process's controlling
// terminal (field 7 of /proc/PID/stat): terminal sessions, not lines.
QSet<int> SessionPseudoTerminals()
{
    QSet<int> sessions;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        // Only numeric entries of /proc are processes; the rest (self, sys, ...) are skipped.
        if (!it.fileName().front().isDigit())
            continue;
        QFile stat(dir + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.read(1024);
        // The command name sits in parentheses and may itself contain ')' or spaces, so the last
        // ')' marks where the fixed fields begin; mid(close + 2) skips ") ".
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        // After the command: state ppid pgrp session tty_nr ...
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        bool ok = false;
        // After the command, index 0 is state, so index 4 is tty_nr; 0 means no controlling
        // terminal.
        const qlonglong tty = fields.size() > 4 ? fields[4].toLongLong(&ok) : 0;
        if (!ok || tty <= 0)
            continue;
        const int major = int((tty >> 8) & 0xFFF);
        // tty_nr packs the major number in bits 8-19 and the minor in bits 0-7 plus 20-31.
        // Example: 34817 (0x8801) gives major 136, minor 1, so /dev/pts/1 is a session; major 137,
        // minor 5 gives pts 261.
        const int minor = int((tty & 0xFF) | ((tty >> 12) & 0xFFF00));
        if (major >= 136 && major <= 143)  // Unix98 pseudo-terminal slaves
            sessions.insert((major - 136) * 256 + minor);
    }
    return sessions;
}

}  // namespace

QString ComPortDevice(int comPort)
{
    for (const auto& r : kRanges) {
        // Example: COM 1 gives /dev/ttyS0, COM 105 gives /dev/ttyUSB5, COM 0 or 400 match no range
        // and give an empty string.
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
        // A path that begins with one of the prefixes is decided by that range alone; no later
        // prefix is tried.
        if (!path.startsWith(prefix))
            continue;
        const QStringView digits = QStringView(path).mid(prefix.size());
        if (digits.isEmpty() || digits.size() > 2 ||
            !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
            return -1;
        const int index = digits.toInt();
        // Only one or two digits, with no leading zero, inside the range count: "ttyS98" is COM
        // 99, but "ttyS99", "ttyUSB07" and "/dev/pts/100" give -1; "/dev/pts/12" gives 312.
        if (index < 0 || index >= r.count || (digits.size() > 1 && digits.front() == u'0'))
            return -1;
        return r.firstCom + index;
    }
    return -1;
}

int ComPortFromText(const QString& typed)
{
    const QString text = typed.trimmed();
    // The length cap keeps the regular expression and path checks off absurdly long input.
    if (text.isEmpty() || text.size() > 4096)
        return -1;
    static const QRegularExpression com(QStringLiteral("^(?:COM)?([0-9]{1,5})(?:\\s|$)"),
                                        QRegularExpression::CaseInsensitiveOption);
    // Digits, with or without COM, must end the text or be followed by whitespace, so a list entry
    // such as "COM3  /dev/ttyUSB0" reads as 3; the number must lie in the map, so "COM450" gives
    // -1.
    if (const auto m = com.match(text); m.hasMatch()) {
        const int number = m.captured(1).toInt();
        return ComPortDevice(number).isEmpty() ? -1 : number;
    }
    // Text with a space that is not a COM entry cannot name a device path here.
    if (text.contains(QLatin1Char(' ')))
        return -1;
    QStringList candidates;
    if (text.startsWith(QLatin1Char('/')))
        candidates << text;
    else
        candidates << QStringLiteral("/dev/") + text << kByIdFolder + QLatin1Char('/') + text;
    for (const QString& path : candidates) {
        // A link (by-id, or one of the user's own) counts for the device it names.
        const QFileInfo info(path);
        if (info.isSymLink()) {
            const QString target = info.canonicalFilePath();
            if (!target.isEmpty())
                return ComPortNumber(target);
            continue;
        }
        if (const int number = ComPortNumber(path); number > 0)
            return number;
    }
    return -1;
}

std::vector<ComPortEntry> ListComPorts()
{
    std::vector<ComPortEntry> ports;
    const QHash<QString, QString> byId = ByIdNames();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const int number = ComPortNumber(info.systemLocation());
        // Pseudo-terminals (300 and up) are skipped here and added below only after the session
        // check.
        if (number > 0 && number < 300)
            ports.push_back({number, info.systemLocation(), byId.value(info.systemLocation()), info.description()});
    }
    const QSet<int> sessions = SessionPseudoTerminals();
    QDirIterator it(kPtsFolder, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        const int number = ComPortNumber(path);
        // Entries outside the map, such as ptmx, give -1 and fall under the same test as terminal
        // sessions.
        if (number < 300 || sessions.contains(number - 300))
            continue;
        const QFileInfo info(path);
        if (info.isReadable() && info.isWritable())
            ports.push_back({number, path, QString(), QStringLiteral("pseudo-terminal")});
    }
    // Both sources are merged into one list ordered by COM number.
    std::sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    return ports;
}

std::string LinkDescription(const ConnectionSettings& settings)
{
    if (settings.ComProtocol == kProtocolTcp) {
        const std::string& host = settings.ServerAddress;
        // A colon in the host means an IPv6 literal, which is bracketed so the port separator
        // stays unambiguous. Serial example: COM 100 gives "/dev/ttyUSB0 (COM100)".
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

std::string UploadLockKeyFor(const SensorLink& link)
{
    QHostAddress peer = link.tcpPeerAddress();
    // Serial links, and TCP links without a peer address (not connected), use the settings'
    // spelling.
    if (link.settings().ComProtocol != kProtocolTcp || peer.isNull())
        return UploadLockKeyFor(link.settings());
    bool mapped = false;
    const quint32 ipv4 = peer.toIPv4Address(&mapped);
    if (mapped)
        peer = QHostAddress(ipv4);  // ::ffff:127.0.0.1 is 127.0.0.1
    return UploadLockKeyTcp(peer.toString().toStdString(), link.tcpPeerPort());
}

bool IsTerminalSession(const QString& device)
{
    // The canonical path resolves links, so a link to /dev/pts/N is judged by N; a missing device
    // gives an empty path, -1, and false.
    const int number = ComPortNumber(QFileInfo(device).canonicalFilePath());
    return number >= 300 && SessionPseudoTerminals().contains(number - 300);
}

std::vector<std::pair<int, QString>> AvailableComPorts()
{
    std::vector<std::pair<int, QString>> ports;
    // Same order and entries as ListComPorts, pseudo-terminals included, without the names and
    // descriptions.
    for (const ComPortEntry& entry : ListComPorts())
        ports.emplace_back(entry.number, entry.device);
    return ports;
}

ComPortWatcher::ComPortWatcher(QObject* parent) : QObject(parent), watcher_(std::make_unique<QFileSystemWatcher>())
{
    // Each directoryChanged restarts this single-shot timer, so changed() fires once, 300 ms after
    // the last change of a burst.
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        watchFolders();  // /dev/serial/by-id comes and goes with the first and last adapter
        emit changed();
    });
    connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
    watchFolders();
}

// Defined here, where QFileSystemWatcher is complete, because unique_ptr needs the full type to
// delete it.
ComPortWatcher::~ComPortWatcher() = default;

void ComPortWatcher::watchFolders()
{
    // The contains check avoids adding a watched folder twice; a folder missing now is only added
    // on a later pass, after a change in one of the others.
    for (const QString& folder : {QStringLiteral("/dev"), QStringLiteral("/dev/serial"), kByIdFolder, kPtsFolder})
        if (QFileInfo(folder).isDir() && !watcher_->directories().contains(folder))
            watcher_->addPath(folder);
}

}  // namespace korvalix
