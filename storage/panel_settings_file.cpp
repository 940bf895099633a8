/*
 * Reads and writes the panel settings file as INI text. ReadPanelSettings and
 * ReadConnectionSettings each parse the file afresh through readSettingsFile, which accepts it
 * only when its general-info type tag equals the panel settings type; each key that is not found
 * falls back to a default. PanelSettingsText builds the whole text from a PanelSettingsStore, and
 * WritePanelSettings hands that text to WriteFileAtomically. The readers and the writer share the
 * section names, key spellings and buffer sizes, so a written file reads back under the same keys
 * and within the same length limits.
 */
#include "storage/panel_settings_file.h"

#include <algorithm>
#include <sys/stat.h>

#include "storage/file_read.h"
#include "storage/file_types.h"
#include "storage/ini.h"
#include "storage/safe_write.h"

namespace korvalix {

namespace {

constexpr std::string_view kPanelPosition = "PANEL POSITION";
constexpr std::string_view kDirectories = "DIRECTORIES";
constexpr std::string_view kAddresses = "IP ADDRESSES";
constexpr std::string_view kCommunication = "COMMUNICATION SETTINGS";
constexpr std::string_view kPotency = "POTENCY";

// Buffer sizes of the fields the values are read into, terminating zero included.
constexpr std::size_t kPathBuffer = 260;
constexpr std::size_t kTextBuffer = 1024;
// One byte of each buffer is left for the terminating zero, so at most kMaxServerAddress
// characters of the address and kMaxPortNumberText of the port number are kept.
constexpr std::size_t kServerAddressBuffer = kMaxServerAddress + 1;
constexpr std::size_t kPortNumberBuffer = kMaxPortNumberText + 1;

// Keys count from 1 in reading and in writing: the first history entry is stored under IP ADDR 1.
std::string addressKey(int number)
{
    return "IP ADDR " + std::to_string(number);
}

std::string potencyKey(int channel)
{
    // The trailing blank is dropped by the INI layer.
    return "CH" + std::to_string(channel) + " ";
}

// Reads the file only when it exists and says it is a settings file. A name
// that is there but is no regular file, or is far too large, is reported in
// `readResult`; an absent file is no problem.
bool readSettingsFile(const std::string& settingsPath, ini::IniFile& file, int* readResult = nullptr)
{
    const int result = file.readFromFile(settingsPath);
    struct stat there {};
    // The result is passed on unless the open failed and lstat finds nothing at the path. An
    // absent file therefore leaves readResult at the caller's value, while an existing file that
    // cannot be opened reports kReadOpenFailed. lstat does not follow links, so a dangling link
    // counts as present.
    if (readResult && (result != kReadOpenFailed || ::lstat(settingsPath.c_str(), &there) == 0))
        *readResult = result;
    // A read that was broken off is still parsed, so the sections it reached are used; any other
    // result rejects the file.
    if (result != kReadComplete && result != kReadBrokenOff)
        return false;
    std::string fileType;
    file.getString(kGeneralInfoSection, kFileTypeTag, fileType, kTextBuffer);
    // The comparison is exact, so a file with any other type tag is rejected even when its
    // sections would parse.
    return fileType == kPanelSettingsFileType;
}

int intOr(const ini::IniFile& file, std::string_view section, std::string_view tag, int fallback)
{
    std::int32_t value = 0;
    // Any getInt result other than kFound gives the fallback, so the caller cannot tell an absent
    // key from an unusable one.
    return file.getInt(section, tag, value) == ini::kFound ? value : fallback;
}

std::string textOr(const ini::IniFile& file, std::string_view section, std::string_view tag, std::size_t bufferSize,
                   std::string_view fallback)
{
    std::string value;
    if (file.getString(section, tag, value, bufferSize) != ini::kFound)
        value = fallback.substr(0, bufferSize - 1);
    return value;
}

}  // namespace

PanelSettingsLoad ReadPanelSettings(const std::string& settingsPath, const std::string& projectDir)
{
    PanelSettingsLoad load;
    // The folder is cut to 259 bytes like a stored path. Both paths are set before the file is
    // read, so an absent or rejected file still leaves them at the project folder.
    const std::string_view folder = std::string_view(projectDir).substr(0, kPathBuffer - 1);
    load.dataFilePath = folder;
    load.equationFilePath = folder;

    ini::IniFile file;
    // On rejection the load comes back with accepted false, default geometry and potencies, and
    // readResult as readSettingsFile left it.
    if (!readSettingsFile(settingsPath, file, &load.readResult))
        return load;
    load.accepted = true;

    std::int32_t zoomState = 0;
    // Geometry counts as present only through the FULLSCREEN key; without that key, left, top,
    // width and height are not read even when they are stored.
    if (file.getInt(kPanelPosition, "MAINPANEL FULLSCREEN", zoomState) == ini::kFound) {
        load.geometryPresent = true;
        load.geometry.zoomState = zoomState;
        // A zoom state of 2 means maximised. Position and size then keep their defaults (10, 40,
        // 790, 548), because they are not read.
        load.maximised = zoomState == 2;
        if (!load.maximised) {
            // Each key falls back on its own default: a file lacking only MAINPANEL TOP gets top
            // 40 and the stored values of the other three.
            const PanelGeometry defaults;
            load.geometry.left = intOr(file, kPanelPosition, "MAINPANEL LEFT", defaults.left);
            load.geometry.top = intOr(file, kPanelPosition, "MAINPANEL TOP", defaults.top);
            load.geometry.width = intOr(file, kPanelPosition, "MAINPANEL WIDTH", defaults.width);
            load.geometry.height = intOr(file, kPanelPosition, "MAINPANEL HEIGHT", defaults.height);
        }
    }

    load.dataFilePath = textOr(file, kDirectories, "DATA FILE", kPathBuffer, folder);
    load.equationFilePath = textOr(file, kDirectories, "EQUATION FILE", kPathBuffer, folder);

    std::int32_t listed = 0;
    // Entries are fetched by number from 1 up to LIST ITEMS, capped at kHistoryLength, and a count
    // of 0 or less reads none. With LIST ITEMS 3 and IP ADDR 2 absent, the history holds entries 1
    // and 3 at positions 0 and 1.
    if (file.getInt(kAddresses, "LIST ITEMS", listed) == ini::kFound) {
        // Missing entries leave no gap in the history.
        for (int number = 1; number <= std::min(listed, kHistoryLength); ++number) {
            std::string address;
            if (file.getString(kAddresses, addressKey(number), address, kTextBuffer) == ini::kFound)
                load.addresses.push_back(std::move(address));
        }
    }

    // Six channels are read under keys CH0 to CH5, each falling back on 4, the same value the
    // struct starts with.
    for (int channel = 0; channel < 6; ++channel)
        load.potency[channel] = intOr(file, kPotency, potencyKey(channel), 4);
    return load;
}

ConnectionSettings ReadConnectionSettings(const std::string& settingsPath)
{
    // Starts from the ConnectionSettings defaults, which come back unchanged when the file is
    // absent or rejected; no read result is reported here.
    ConnectionSettings connection;
    ini::IniFile file;
    if (!readSettingsFile(settingsPath, file))
        return connection;

    // The selectors are 16-bit. A stored number beyond that range is brought
    // to its nearest end, not wrapped: COMPORT = 70000 must not become COM4464,
    // a port that exists, nor -1 the last of all.
    const auto clamped16 = [&](std::string_view tag, std::uint16_t fallback) {
        std::int32_t value = 0;
        if (file.getInt(kCommunication, tag, value) != ini::kFound)
            return fallback;
        return static_cast<std::uint16_t>(std::clamp<std::int32_t>(value, 0, 0xFFFF));
    };
    // The fallback is the field's constructed value, so a missing key keeps that default.
    connection.ComProtocol = clamped16("COMPROTOCOL", connection.ComProtocol);
    connection.ComPort = clamped16("COMPORT", connection.ComPort);
    connection.BaudrateIndex = clamped16("BAUDRATE", connection.BaudrateIndex);
    const ConnectionSettings defaults;
    // The key is spelt IP ADRESS both here and in PanelSettingsText. Reader and writer keys must
    // match letter for letter, or the stored value is not found on the next read.
    connection.ServerAddress = textOr(file, kCommunication, "IP ADRESS", kServerAddressBuffer, defaults.ServerAddress);
    connection.PortNumberText = textOr(file, kCommunication, "PORT NUMBER", kPortNumberBuffer, defaults.PortNumberText);
    return connection;
}

std::string PanelSettingsText(const PanelSettingsStore& store)
{
    ini::IniFile file;
    // The type tag is written so that readSettingsFile accepts this file on the next read.
    file.putString(kGeneralInfoSection, kFileTypeTag, kPanelSettingsFileType);

    // All five geometry values are written even when the zoom state is 2; the reader then skips
    // the last four.
    file.putInt(kPanelPosition, "MAINPANEL FULLSCREEN", store.geometry.zoomState);
    file.putInt(kPanelPosition, "MAINPANEL LEFT", store.geometry.left);
    file.putInt(kPanelPosition, "MAINPANEL TOP", store.geometry.top);
    file.putInt(kPanelPosition, "MAINPANEL WIDTH", store.geometry.width);
    file.putInt(kPanelPosition, "MAINPANEL HEIGHT", store.geometry.height);

    file.putString(kDirectories, "DATA FILE", store.dataFilePath);
    file.putString(kDirectories, "EQUATION FILE", store.equationFilePath);

    // Only the first kHistoryLength addresses, the most recent, are written. LIST ITEMS holds
    // exactly the count written, so the reader's loop looks up each of them and no more.
    const int listed = static_cast<int>(std::min<std::size_t>(store.addresses.size(), kHistoryLength));
    file.putInt(kAddresses, "LIST ITEMS", listed);
    for (int index = 0; index < listed; ++index) {
        // History entries pass through a 1024-byte buffer on their way out.
        const std::string_view address = store.addresses[static_cast<std::size_t>(index)];
        // Numbered from 1, to match the reader's lookup through addressKey.
        file.putString(kAddresses, addressKey(index + 1), address.substr(0, kTextBuffer - 1));
    }

    // The 16-bit selectors are written as their values, which lie within the range the reader's
    // clamp leaves unchanged.
    file.putInt(kCommunication, "COMPROTOCOL", store.connection.ComProtocol);
    file.putInt(kCommunication, "COMPORT", store.connection.ComPort);
    file.putInt(kCommunication, "BAUDRATE", store.connection.BaudrateIndex);
    file.putString(kCommunication, "IP ADRESS", store.connection.ServerAddress);
    file.putString(kCommunication, "PORT NUMBER", store.connection.PortNumberText);

    for (int channel = 0; channel < 6; ++channel)
        file.putInt(kPotency, potencyKey(channel), store.potency[static_cast<std::size_t>(channel)]);
    return file.text();
}

Status WritePanelSettings(const std::string& settingsPath, const PanelSettingsStore& store)
{
    // The whole text is built before anything is written, so a failed write leaves the old file in
    // place.
    return WriteFileAtomically(settingsPath, PanelSettingsText(store));
}

}  // namespace korvalix
