#include "storage/accepted_link.h"

#include "storage/file_read.h"
#include "storage/file_types.h"
#include "storage/ini.h"
#include "storage/safe_write.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

namespace korvalix {

namespace {

constexpr std::string_view kAcceptedLinkFileType = "Accepted Link";
constexpr std::string_view kLink = "LINK";
constexpr std::string_view kQuietStart = "QUIET START";
constexpr std::string_view kSensor = "SENSOR";
constexpr std::size_t kTextBuffer = 1024;

// Which settings file the close of a quiet start wrote: its size and a hash of
// its bytes, so that any change by anyone else, of the same size or written
// within the same second, tells it apart.
struct SettingsFingerprint {
    std::int32_t bytes = -1;
    std::string hash;

    friend bool operator==(const SettingsFingerprint&, const SettingsFingerprint&) = default;
};

// Everything link.ini holds.
struct LinkRecord {
    bool accepted = false;
    ConnectionSettings link;
    bool quiet = false;
    SettingsFingerprint quietFile;
    SensorModelCode lastModel = 0;
};

// FNV-1a, 64 bits, as 16 hex digits: no defence against a forger, only a
// witness of the bytes written.
std::string Fnv1a64(const std::string& bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Absent when the settings file cannot be read whole: such a file was not
// written by the close (or has been changed since), so it is never quiet.
bool FingerprintOf(const std::string& settingsPath, SettingsFingerprint& out)
{
    std::string bytes;
    if (ReadWholeFile(settingsPath, bytes) != kReadComplete)
        return false;
    out.bytes = static_cast<std::int32_t>(bytes.size());
    out.hash = Fnv1a64(bytes);
    return true;
}

LinkRecord ReadRecord(const std::string& settingsPath)
{
    LinkRecord record;
    ini::IniFile file;
    if (file.readFromFile(AcceptedLinkPath(settingsPath)) != kReadComplete)
        return record;
    std::string type;
    if (file.getString(kGeneralInfoSection, kFileTypeTag, type, kTextBuffer) != ini::kFound ||
        type != kAcceptedLinkFileType)
        return record;

    std::int32_t protocol = 0, port = 0, baud = 0;
    if (file.getInt(kLink, "COMPROTOCOL", protocol) == ini::kFound &&
        file.getInt(kLink, "COMPORT", port) == ini::kFound && file.getInt(kLink, "BAUDRATE", baud) == ini::kFound) {
        record.accepted = true;
        record.link.ComProtocol = static_cast<std::uint16_t>(protocol);
        record.link.ComPort = static_cast<std::uint16_t>(port);
        record.link.BaudrateIndex = static_cast<std::uint16_t>(baud);
        // An empty text reads as missing; it is still a value.
        file.getString(kLink, "IP ADRESS", record.link.ServerAddress, kTextBuffer);
        file.getString(kLink, "PORT NUMBER", record.link.PortNumberText, kTextBuffer);
    }

    std::int32_t bytes = -1;
    std::string hash;
    if (file.getInt(kQuietStart, "SETTINGS BYTES", bytes) == ini::kFound && bytes >= 0 &&
        file.getString(kQuietStart, "SETTINGS FNV1A64", hash, kTextBuffer) == ini::kFound && hash.size() == 16) {
        record.quiet = true;
        record.quietFile = {bytes, hash};
    }

    std::int32_t model = 0;
    if (file.getInt(kSensor, "LAST MODEL", model) == ini::kFound && model > 0 && model <= INT16_MAX &&
        !SensorModelName(static_cast<SensorModelCode>(model)).empty())
        record.lastModel = static_cast<SensorModelCode>(model);
    return record;
}

Status WriteRecord(const std::string& settingsPath, const LinkRecord& record)
{
    ini::IniFile file;
    file.putString(kGeneralInfoSection, kFileTypeTag, kAcceptedLinkFileType);
    if (record.accepted) {
        file.putInt(kLink, "COMPROTOCOL", record.link.ComProtocol);
        file.putInt(kLink, "COMPORT", record.link.ComPort);
        file.putInt(kLink, "BAUDRATE", record.link.BaudrateIndex);
        file.putString(kLink, "IP ADRESS", record.link.ServerAddress);
        file.putString(kLink, "PORT NUMBER", record.link.PortNumberText);
    }
    if (record.quiet) {
        file.putInt(kQuietStart, "SETTINGS BYTES", record.quietFile.bytes);
        file.putString(kQuietStart, "SETTINGS FNV1A64", record.quietFile.hash);
    }
    if (record.lastModel != 0)
        file.putInt(kSensor, "LAST MODEL", record.lastModel);
    return WriteFileAtomically(AcceptedLinkPath(settingsPath), file.text());
}

}  // namespace

std::string AcceptedLinkPath(const std::string& settingsPath)
{
    const std::size_t slash = settingsPath.rfind('/');
    if (slash == std::string::npos)
        return kAcceptedLinkFile;
    return settingsPath.substr(0, slash + 1) + kAcceptedLinkFile;
}

Status WriteAcceptedLink(const std::string& settingsPath, const ConnectionSettings& accepted)
{
    LinkRecord record = ReadRecord(settingsPath);
    record.accepted = true;
    record.link = accepted;
    record.quiet = false;
    return WriteRecord(settingsPath, record);
}

Status RecordSettingsStoredAtClose(const std::string& settingsPath, bool quietStart, SensorModelCode lastModel)
{
    LinkRecord record = ReadRecord(settingsPath);
    record.quiet = quietStart && FingerprintOf(settingsPath, record.quietFile);
    if (lastModel != 0)
        record.lastModel = lastModel;
    return WriteRecord(settingsPath, record);
}

bool SensorSetUp(const std::string& settingsPath)
{
    struct stat there {};
    if (::stat(settingsPath.c_str(), &there) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return false;  // no settings file at all: the first start
    const LinkRecord record = ReadRecord(settingsPath);
    if (!record.quiet)
        return true;
    SettingsFingerprint now;
    return !FingerprintOf(settingsPath, now) || now != record.quietFile;
}

SensorModelCode LastModelUsed(const std::string& settingsPath)
{
    return ReadRecord(settingsPath).lastModel;
}

}  // namespace korvalix
