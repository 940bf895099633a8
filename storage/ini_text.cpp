/*
 * Implements the byte-level INI text rules. Names are compared after trimming blanks and folding
 * only the ASCII letters a-z, so other bytes must match exactly. EscapeString turns tab, CR, LF,
 * quote, backslash and the other control bytes into backslash sequences, and UnescapeString reads
 * those sequences back. Numbers are written and parsed with charconv, which ignores the process
 * locale. The parsers accept only plain decimal text (plus Inf for doubles) and leave `out` alone
 * otherwise.
 */
#include "storage/ini_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace korvalix::ini {

namespace {

char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    }
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

bool IsBlank(char c)
{
    // CR, LF and NUL are left out because the reader treats them as line ends.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view TrimBlanks(std::string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    // For an all-blank text, first reaches the end and the result is an empty view.
    std::size_t last = text.size();
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

bool SameName(std::string_view a, std::string_view b)
{
    return sameLetters(TrimBlanks(a), TrimBlanks(b));
}

std::string EscapeString(std::string_view raw)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // The reserve allows roughly one escape per eight bytes; it only saves reallocations.
    out.reserve(raw.size() + raw.size() / 8 + 2);
    for (char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                // A zero byte would end the line on reading, so it is escaped like
                // the other control characters.
                if (byte < 0x20 || byte == 0x7F) {
                    out += "\\x";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0x0F];
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string UnescapeString(std::string_view escaped)
{
    std::string out;
    out.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        // A lone backslash at the very end has nothing to escape; keep it.
        if (c != '\\' || i + 1 == escaped.size()) {
            out += c;
            continue;
        }
        const char next = escaped[++i];
        switch (next) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                // Both hex digits must be present. "\x4g" gives "x4g": the backslash is dropped
                // and the following characters are copied as they stand.
                const int high = i + 1 < escaped.size() ? hexDigit(escaped[i + 1]) : -1;
                const int low = i + 2 < escaped.size() ? hexDigit(escaped[i + 2]) : -1;
                if (high >= 0 && low >= 0) {
                    out += static_cast<char>(high * 16 + low);
                    i += 2;
                } else {
                    out += 'x';
                }
                break;
            }
            default:
                // Any other escaped byte stands for itself. A backslash followed by a quote gives
                // the quote, two backslashes give one, and "\q" gives "q".
                out += next;
        }
    }
    return out;
}

std::string FormatInt(std::int32_t value)
{
    char buffer[16];
    // The longest int32 text, "-2147483648", has 11 characters, so 16 bytes always suffice.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatDouble(double value)
{
    // "NaN" is written out, but ParseDouble refuses it as kMalformed. "Inf" and "-Inf" do read
    // back.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Inf" : "Inf";
    // to_chars with a precision is printf's %.16g without the process locale,
    // which a GUI toolkit may have switched to one with a decimal comma.
    char buffer[32];
    // Example: 0.1 gives "0.1" and 1e20 gives "1e+20". The longest output, such as
    // "-1.234567890123456e-308", fits in 32 bytes.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16);
    return std::string(buffer, result.ptr);
}

int ParseInt(std::string_view text, std::int32_t& out)
{
    std::string_view number = TrimBlanks(text);
    if (number.empty())
        return kMissing;
    bool negative = false;
    if (number.front() == '+' || number.front() == '-') {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    // A sign must be directly followed by a digit: "- 5" is kMalformed, while "  -5 " reads as -5.
    if (number.empty() || !isDigit(number.front()))
        return kMalformed;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), magnitude);
    if (error != std::errc{} || end != number.data() + number.size())
        return kMalformed;
    // The negative limit is one larger, so "-2147483648" is accepted. Negating it in 64 bits keeps
    // it inside int32.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    if (magnitude > limit)
        return kMalformed;
    out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                   : static_cast<std::int32_t>(magnitude);
    return kFound;
}

int ParseDouble(std::string_view text, double& out)
{
    std::string_view number = TrimBlanks(text);
    if (number.empty())
        return kMissing;
    bool negative = false;
    std::string_view unsignedPart = number;
    if (unsignedPart.front() == '+' || unsignedPart.front() == '-') {
        negative = unsignedPart.front() == '-';
        unsignedPart.remove_prefix(1);
    }
    // "inf", "+Inf" and "-INF" are accepted, but "infinity" is not.
    if (sameLetters(unsignedPart, "INF")) {
        out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return kFound;
    }
    // from_chars would also take "nan" and "infinity"; only decimal numbers may pass.
    if (unsignedPart.empty() || !(isDigit(unsignedPart.front()) || unsignedPart.front() == '.'))
        return kMalformed;
    double value = 0.0;
    const auto [end, error] = std::from_chars(unsignedPart.data(), unsignedPart.data() + unsignedPart.size(), value);
    if (error != std::errc{} || end != unsignedPart.data() + unsignedPart.size())
        return kMalformed;
    // The sign is applied after parsing, so "-0" gives -0.0.
    out = negative ? -value : value;
    return kFound;
}

}  // namespace korvalix::ini
