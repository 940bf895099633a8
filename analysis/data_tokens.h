#pragma once
// Token level of the data section: white-space separated tokens, and the two
// kinds of numbers a row may hold.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace korvalix {

enum class NumberCheck { Ok, NotANumber, OutOfRange };

// Optional sign and decimal digits only, within the signed 32-bit range.
NumberCheck ParseWholeNumber(std::string_view token, std::int32_t& out);

// A finite decimal floating-point number (optional sign, digits, point, exponent);
// "inf", "nan" and hexadecimal forms are refused.
NumberCheck ParseRealNumber(std::string_view token, double& out);

// Hands out the white-space separated tokens of a text one by one, without
// copying; line ends are white space like any other.
class TokenCursor {
public:
    explicit TokenCursor(std::string_view text) : pos_(text.data()), end_(text.data() + text.size()) {}

    // The next token; empty once the text is used up.
    std::string_view Next()
    {
        SkipBlanks();
        const char* const start = pos_;
        if constexpr (std::endian::native == std::endian::little) {
            // Eight bytes at a time up to the first byte at or below ' '; a control
            // character that is not white space belongs to the token.
            while (end_ - pos_ >= 8) {
                std::uint64_t word;
                std::memcpy(&word, pos_, 8);
                const int length = LeadingBytesAbove0x20(word);
                pos_ += length;
                if (length < 8) {
                    if (IsBlank(*pos_))
                        return {start, static_cast<std::size_t>(pos_ - start)};
                    ++pos_;
                }
            }
        }
        while (pos_ != end_ && !IsBlank(*pos_))
            ++pos_;
        return {start, static_cast<std::size_t>(pos_ - start)};
    }

    // The next token read as a whole number; `token` is empty once the text is
    // used up. Numbers of up to seven digits followed by white space, nearly
    // all of a data file, are read eight bytes at a time without a branch per
    // digit; anything else takes the careful way through ParseWholeNumber.
    NumberCheck NextWholeNumber(std::int32_t& out, std::string_view& token)
    {
        SkipBlanks();
        const char* const start = pos_;
        if constexpr (std::endian::native == std::endian::little) {
            const bool negative = start != end_ && *start == '-';
            const char* const digits = start + negative;
            if (end_ - digits >= 8) {
                std::uint64_t word;
                std::memcpy(&word, digits, 8);
                // The length comes from the first byte at or below ' ' alone, which keeps
                // the chain from one token to the next short; the digit check runs beside it.
                const int length = LeadingBytesAbove0x20(word);
                const std::uint64_t values = word ^ 0x3030303030303030;  // digits become 0..9
                if (length > 0 && length < 8 && LeadingDigits(values) == length && IsBlank(digits[length])) {
                    // Shifting the digits to the top puts zeros in front of them.
                    const auto magnitude = static_cast<std::int32_t>(DigitsValue(values << (8 * (8 - length))));
                    out = negative ? -magnitude : magnitude;
                    token = {start, static_cast<std::size_t>(digits + length - start)};
                    pos_ = digits + length + 1;  // the blank after it, too
                    return NumberCheck::Ok;
                }
            }
        }
        token = Next();
        return token.empty() ? NumberCheck::Ok : ParseWholeNumber(token, out);
    }

    static bool IsBlank(char c) { return kBlank[static_cast<unsigned char>(c)]; }

    // Where the next token search starts: everything before it has been handed out or skipped.
    const char* Position() const { return pos_; }

private:
    void SkipBlanks()
    {
        while (pos_ != end_ && IsBlank(*pos_))
            ++pos_;
    }

    // Number of leading bytes (first character lowest) above 0x20.
    static int LeadingBytesAbove0x20(std::uint64_t word)
    {
        // Flags every byte below 0x21 exactly up to the first one; only that one counts.
        const std::uint64_t flags = (word - 0x2121212121212121) & ~word & 0x8080808080808080;
        return flags == 0 ? 8 : std::countr_zero(flags) / 8;
    }

    // Number of leading bytes (first character lowest) that hold 0..9, i.e. were
    // digits before the XOR with '0'.
    static int LeadingDigits(std::uint64_t x)
    {
        constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0, kLowNibbles = 0x0F0F0F0F0F0F0F0F;
        // 0..9 exactly when the high nibble is 0 and the low nibble + 6 stays below 16.
        const std::uint64_t odd = (x & kHighNibbles) | (((x & kLowNibbles) + 0x0606060606060606) & kHighNibbles);
        const std::uint64_t flags = (((odd >> 4) & kLowNibbles) + 0x7F7F7F7F7F7F7F7F) & 0x8080808080808080;
        return flags == 0 ? 8 : std::countr_zero(flags) / 8;
    }

    // Value of eight digit values 0..9, one a byte, the lowest byte most significant.
    static std::uint32_t DigitsValue(std::uint64_t v)
    {
        v = v * 10 + (v >> 8);
        v = (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
             (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
            32;
        return static_cast<std::uint32_t>(v);
    }

    static constexpr std::array<bool, 256> kBlank = [] {
        std::array<bool, 256> blank{};
        for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'})
            blank[c] = true;
        return blank;
    }();

    const char* pos_;
    const char* end_;
};

}  // namespace korvalix
