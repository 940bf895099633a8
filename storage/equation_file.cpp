/*
 * Stores each channel's polynomial coefficients as an ini file, with one "EQUATION CHn" section
 * per channel and keys X^4 down to X^0, written atomically. Reading sorts each key into read,
 * malformed (quoted back) or missing, and the two text functions turn those gaps into the user's
 * message.
 */
#include "storage/equation_file.h"

#include "storage/file_types.h"
#include "storage/ini.h"
#include "storage/safe_write.h"

namespace korvalix {

namespace {

constexpr std::size_t kTextBuffer = 1024;
constexpr std::size_t kShownValueBuffer = 81;  // an unreadable value is quoted with at most 80 bytes

std::string channelSection(std::size_t channel)
{
    return "EQUATION CH" + std::to_string(channel);
}

std::string powerKey(std::size_t power)
{
    return "X^" + std::to_string(power);
}

}  // namespace

std::string EquationFileText(const EquationCoefficients& coefficients)
{
    ini::IniFile file;
    file.putString(kGeneralInfoSection, kFileTypeTag, kEquationFileType);
    // Channels are numbered from 0, so the first section is "EQUATION CH0".
    for (std::size_t channel = 0; channel < coefficients.size(); ++channel) {
        const std::string section = channelSection(channel);
        // Highest power first.
        for (std::size_t power = 5; power-- > 0;)
            file.putDouble(section, powerKey(power), coefficients[channel][power]);
    }
    return file.text();
}

Status WriteEquationFile(const std::string& path, const EquationCoefficients& coefficients)
{
    return WriteFileAtomically(path, EquationFileText(coefficients));
}

EquationLoad ReadEquationFile(const std::string& path)
{
    EquationLoad load;
    ini::IniFile file;
    // The read result and the type check are only recorded for the caller; the lookups below still
    // run whatever they found.
    load.readResult = file.readFromFile(path);
    std::string fileType;
    file.getString(kGeneralInfoSection, kFileTypeTag, fileType, kTextBuffer);
    load.fileTypeMatches = fileType == kEquationFileType;
    for (std::size_t channel = 0; channel < load.coefficients.size(); ++channel) {
        const std::string section = channelSection(channel);
        for (std::size_t power = 5; power-- > 0;) {
            double value = 0.0;
            const int found = file.getDouble(section, powerKey(power), value);
            if (found == ini::kFound) {
                load.coefficients[channel][power] = value;
            } else if (found == ini::kMalformed) {
                std::string text;
                // Read again as text, limited by `kShownValueBuffer`, so that the message can
                // quote the bad value.
                file.getString(section, powerKey(power), text, kShownValueBuffer);
                load.unreadable.push_back({section, powerKey(power), std::move(text)});
            } else {
                load.missing[channel][power] = true;
            }
        }
    }
    return load;
}

std::string MissingCoefficientsText(const EquationLoad& load)
{
    std::string wholeChannels, someKeys;
    int wholeCount = 0;
    for (std::size_t channel = 0; channel < load.missing.size(); ++channel) {
        const auto& powers = load.missing[channel];
        int absent = 0;
        for (bool m : powers)
            absent += m ? 1 : 0;
        if (absent == 0)
            continue;
        // A channel missing every power is named alone. For example, channel 2 missing all powers
        // and channel 3 missing X^1 and X^0 give "channel 2; channel 3: X^1, X^0".
        if (absent == static_cast<int>(powers.size())) {
            wholeChannels += (wholeCount++ == 0 ? "" : ", ") + std::to_string(channel);
            continue;
        }
        someKeys += (someKeys.empty() ? "" : "; ") + std::string("channel ") + std::to_string(channel) + ":";
        bool first = true;
        // Powers are listed highest first, in the same order as the file.
        for (std::size_t power = powers.size(); power-- > 0;)
            if (powers[power]) {
                someKeys += (first ? " " : ", ") + powerKey(power);
                first = false;
            }
    }
    std::string text;
    if (wholeCount > 0)
        text = (wholeCount == 1 ? "channel " : "channels ") + wholeChannels;
    if (!someKeys.empty())
        text += (text.empty() ? "" : "; ") + someKeys;
    return text;
}

std::string UnreadableCoefficientsText(const std::string& path, const EquationLoad& load)
{
    // Empty when every present coefficient parsed.
    if (load.unreadable.empty())
        return {};
    std::string text =
        "\"" + path + "\" holds " +
        (load.unreadable.size() == 1 ? "a coefficient that is not a number: " : "coefficients that are not numbers: ");
    for (std::size_t i = 0; i < load.unreadable.size(); ++i) {
        const UnreadableCoefficient& entry = load.unreadable[i];
        // One entry reads, for example, `[EQUATION CH1] X^2 = "abc"`, and entries are joined by ";
        // ".
        text += (i == 0 ? "[" : "; [") + entry.section + "] " + entry.key + " = \"" + entry.text + "\"";
    }
    return text + ".";
}

}  // namespace korvalix
