#include "storage/accepted_link.h"

#include "storage/file_read.h"
#include "storage/file_types.h"
#include "storage/ini.h"
#include "storage/panel_settings_file.h"
#include "storage/safe_write.h"

namespace korvalix {

namespace {

constexpr std::string_view kAcceptedLinkFileType = "Accepted Link";
constexpr std::string_view kLink = "LINK";
constexpr std::size_t kTextBuffer = 1024;

}  // namespace

std::string AcceptedLinkPath(const std::string& settingsPath)
{
    const std::size_t slash = settingsPath.rfind('/');
    if (slash == std::string::npos)
        return kAcceptedLinkFile;
    return settingsPath.substr(0, slash + 1) + kAcceptedLinkFile;
}

int WriteAcceptedLink(const std::string& settingsPath, const ConnectionSettings& accepted, std::string* reason)
{
    ini::IniFile file;
    file.putString(kGeneralInfoSection, kFileTypeTag, kAcceptedLinkFileType);
    file.putInt(kLink, "COMPROTOCOL", accepted.ComProtocol);
    file.putInt(kLink, "COMPORT", accepted.ComPort);
    file.putInt(kLink, "BAUDRATE", accepted.BaudrateIndex);
    file.putString(kLink, "IP ADRESS", accepted.ServerAddress);
    file.putString(kLink, "PORT NUMBER", accepted.PortNumberText);
    return WriteFileAtomically(AcceptedLinkPath(settingsPath), file.text(), reason) == 0 ? 0 : ini::kFileError;
}

bool SensorSetUp(const std::string& settingsPath)
{
    if (!ReadPanelSettings(settingsPath, "").accepted)
        return false;
    ini::IniFile file;
    const int read = file.readFromFile(AcceptedLinkPath(settingsPath));
    if (read != kReadComplete)
        return false;
    std::string type;
    if (file.getString(kGeneralInfoSection, kFileTypeTag, type, kTextBuffer) != ini::kFound ||
        type != kAcceptedLinkFileType)
        return false;
    std::int32_t protocol = 0, port = 0, baud = 0;
    std::string address, portText;
    if (file.getInt(kLink, "COMPROTOCOL", protocol) != ini::kFound ||
        file.getInt(kLink, "COMPORT", port) != ini::kFound || file.getInt(kLink, "BAUDRATE", baud) != ini::kFound)
        return false;
    // An empty text reads as missing; it is still a value that can match.
    file.getString(kLink, "IP ADRESS", address, kTextBuffer);
    file.getString(kLink, "PORT NUMBER", portText, kTextBuffer);
    const ConnectionSettings stored = ReadConnectionSettings(settingsPath);
    return protocol == stored.ComProtocol && port == stored.ComPort && baud == stored.BaudrateIndex &&
           address == stored.ServerAddress && portText == stored.PortNumberText;
}

}  // namespace korvalix
