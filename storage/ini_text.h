#pragma once
// Byte-level text rules of the INI format, shared by the reader, the writer
// and the getters: blanks, name comparison, string escaping and number texts.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvalix::ini {

// Getter results: only kFound means the item is present and usable.
inline constexpr int kFound = 1;
inline constexpr int kMissing = 0;
inline constexpr int kMalformed = -1;
inline constexpr int kBadArgument = -2;
inline constexpr int kFileError = -3;

// Space, TAB, VT and FF: what the C locale calls white space inside a line.
bool IsBlank(char c);
std::string_view TrimBlanks(std::string_view text);

// Section names and tags match ignoring ASCII letter case and surrounding blanks.
bool SameName(std::string_view a, std::string_view b);

std::string EscapeString(std::string_view raw);
std::string UnescapeString(std::string_view escaped);

std::string FormatInt(std::int32_t value);
// "%.16g" in the C locale, whatever locale the process has set.
std::string FormatDouble(double value);

// kFound and `out` set, kMissing for blank text, kMalformed otherwise (`out` untouched).
int ParseInt(std::string_view text, std::int32_t& out);
int ParseDouble(std::string_view text, double& out);

}  // namespace korvalix::ini
