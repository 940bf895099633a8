#pragma once
// Numbers as text: the shortest decimal form that reads back as the same value.

#include <charconv>
#include <concepts>
#include <string>

namespace korvalix {

// "0.5", "2043.6634781234567", "1.2345678901234567e-09"; "nan"/"inf" forms are
// left to the caller (JSON writes null, CSV leaves the field empty).
inline void AppendNumber(std::string& out, double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

template <std::integral T>
void AppendNumber(std::string& out, T value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

template <typename T>
std::string NumberText(T value)
{
    std::string out;
    AppendNumber(out, value);
    return out;
}

}  // namespace korvalix
