#pragma once
// Every INI file the program keeps opens with
//   [GENERAL INFO]
//   FILE TYPE = "<type>"
// and a reader takes a file only when the type matches exactly.

#include <string_view>

namespace korvalix {

inline constexpr std::string_view kGeneralInfoSection = "GENERAL INFO";
inline constexpr std::string_view kFileTypeTag = "FILE TYPE";

inline constexpr std::string_view kPanelSettingsFileType = "Panel Settings";
inline constexpr std::string_view kEquationFileType = "Equation File";

}  // namespace korvalix
