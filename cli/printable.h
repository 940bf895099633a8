#pragma once
// Text off the line as a terminal may show it: control bytes become '?'.

#include <string>
#include <string_view>

namespace korvalix::cli {

inline std::string Printable(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

}  // namespace korvalix::cli
