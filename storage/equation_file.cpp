#include "storage/equation_file.h"

#include "storage/ini.h"
#include "storage/safe_write.h"

namespace korvalix {

namespace {

constexpr std::string_view kGeneralInfo = "GENERAL INFO";
constexpr std::string_view kFileType = "FILE TYPE";
constexpr std::string_view kEquationFileType = "Equation File";
constexpr std::size_t kTextBuffer = 1024;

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
    file.putString(kGeneralInfo, kFileType, kEquationFileType);
    for (std::size_t channel = 0; channel < coefficients.size(); ++channel) {
        const std::string section = channelSection(channel);
        // Highest power first.
        for (std::size_t power = 5; power-- > 0;)
            file.putDouble(section, powerKey(power), coefficients[channel][power]);
    }
    return file.text();
}

int WriteEquationFile(const std::string& path, const EquationCoefficients& coefficients)
{
    return WriteFileAtomically(path, EquationFileText(coefficients)) == 0 ? 0 : ini::kFileError;
}

EquationLoad ReadEquationFile(const std::string& path)
{
    EquationLoad load;
    ini::IniFile file;
    file.readFromFile(path);
    std::string fileType;
    file.getString(kGeneralInfo, kFileType, fileType, kTextBuffer);
    load.fileTypeMatches = fileType == kEquationFileType;
    for (std::size_t channel = 0; channel < load.coefficients.size(); ++channel) {
        const std::string section = channelSection(channel);
        for (std::size_t power = 5; power-- > 0;) {
            double value = 0.0;
            if (file.getDouble(section, powerKey(power), value) == ini::kFound)
                load.coefficients[channel][power] = value;
        }
    }
    return load;
}

}  // namespace korvalix
