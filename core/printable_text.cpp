#include "core/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace korvalix {

namespace {

// Code points that change how the text around them shows, or show nothing.
bool IsHiddenControl(char32_t c)
{
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

// Length of the well-formed UTF-8 character at the start of `s` (shortest
// form, no surrogate, at most U+10FFFF) and its code point; 0 when there is none.
std::size_t DecodeUtf8(std::string_view s, char32_t& out)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t c;
    // The lead bytes 0x80..0xC1 (continuation bytes and the overlong two-byte leads) and 0xF5 up
    // return 0 here. Because two-byte overlongs are already excluded, the later overlong test
    // checks only the three- and four-byte lengths.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    // byte(0) is read before this check, so `s` must not be empty; the caller passes a substring
    // starting at some i below the size.
    if (s.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits. For E2 80 AE the lead gives 0x2, then 0x80, then
        // (0x80 << 6) | 0x2E = 0x202E.
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // For example, E0 80 80 decodes to 0, which is below 0x800, so it is rejected as overlong.
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return 0;
    out = c;
    return length;
}

void AppendEscape(std::string& out, const char* format, unsigned value)
{
    char buffer[16];
    // A 16-byte buffer holds any escape made here, at most six characters plus the terminator.
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    out.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace

std::string EscapedForDisplay(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\') {
            out += "\\\\";
            ++i;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
            ++i;
        } else if (byte < 0x80) {
            AppendEscape(out, "\\x%02X", byte);
            ++i;
        } else {
            char32_t c = 0;
            const std::size_t length = DecodeUtf8(text.substr(i), c);
            if (length == 0) {
                AppendEscape(out, "\\x%02X", byte);
                ++i;
            } else {
                if (IsHiddenControl(c))
                    AppendEscape(out, "\\u%04X", static_cast<unsigned>(c));
                else
                    out.append(text.substr(i, length));
                i += length;
            }
        }
    }
    return out;
}

}  // namespace korvalix
