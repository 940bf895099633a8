/*
 * Tests the text helpers under the INI store. It checks ParseInt and ParseDouble with their found,
 * missing and malformed results, FormatDouble and FormatInt, EscapeString and UnescapeString, and
 * SameName. outcomeOf folds a result code into three outcomes, treating every code other than
 * kFound and kMissing as malformed. Each case table also checks that the output value changes only
 * when the text is found.
 */
#include "storage/ini_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace korvalix::ini {
namespace {

enum class Outcome { Found, Missing, Malformed };

Outcome outcomeOf(int result)
{
    return result == kFound ? Outcome::Found : result == kMissing ? Outcome::Missing : Outcome::Malformed;
}

struct IntCase {
    std::string_view text;
    Outcome outcome;
    std::int32_t value;
};

TEST(IniParseInt, AcceptsOnlySignedDecimalsThatFit)
{
    // Leading zeros, a plus sign and surrounding blanks are allowed. The sign must sit directly
    // before the digits and may appear only once. Values outside -2147483648 to 2147483647 are
    // malformed rather than wrapped, however many digits they have.
    const IntCase cases[] = {
        {"3", Outcome::Found, 3},
        {"  -3  ", Outcome::Found, -3},
        {"+7", Outcome::Found, 7},
        {"007", Outcome::Found, 7},
        {"2147483647", Outcome::Found, 2147483647},
        {"-2147483648", Outcome::Found, -2147483647 - 1},
        {"00000000000000000000042", Outcome::Found, 42},
        {"", Outcome::Missing, 0},
        {" \t ", Outcome::Missing, 0},
        {"3x", Outcome::Malformed, 0},
        {"3.0", Outcome::Malformed, 0},
        {"- 3", Outcome::Malformed, 0},
        {"-", Outcome::Malformed, 0},
        {"+-3", Outcome::Malformed, 0},
        {"2147483648", Outcome::Malformed, 0},
        {"-2147483649", Outcome::Malformed, 0},
        {"99999999999999999999999", Outcome::Malformed, 0},
        {"0x10", Outcome::Malformed, 0},
        {"1 2", Outcome::Malformed, 0},
    };
    for (const IntCase& c : cases) {
        std::int32_t value = 12345;
        const Outcome outcome = outcomeOf(ParseInt(c.text, value));
        EXPECT_EQ(outcome, c.outcome) << '"' << c.text << '"';
        EXPECT_EQ(value, c.outcome == Outcome::Found ? c.value : 12345) << '"' << c.text << '"';
    }
}

struct DoubleCase {
    std::string_view text;
    Outcome outcome;
    double value;
};

TEST(IniParseDouble, AcceptsDecimalNumbersAndTheInfWords)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Plain decimals with an optional sign, fraction and exponent are accepted, and so is the
    // three-letter inf word in any case. NaN, the spelling "infinity", hex, a comma, a text with
    // no digits such as "." or "e5", and a value that overflows a double (1e999) are malformed.
    const DoubleCase cases[] = {
        {"1000", Outcome::Found, 1000.0},   {"-0.25", Outcome::Found, -0.25},
        {"+1.5e3", Outcome::Found, 1500.0}, {"1E-05", Outcome::Found, 1e-5},
        {".5", Outcome::Found, 0.5},        {"5.", Outcome::Found, 5.0},
        {"  2  ", Outcome::Found, 2.0},     {"0.3333333333333333", Outcome::Found, 0.3333333333333333},
        {"Inf", Outcome::Found, inf},       {"+inf", Outcome::Found, inf},
        {"-INF", Outcome::Found, -inf},     {"", Outcome::Missing, 0},
        {"   ", Outcome::Missing, 0},       {"NaN", Outcome::Malformed, 0},
        {"nan", Outcome::Malformed, 0},     {"infinity", Outcome::Malformed, 0},
        {"1e999", Outcome::Malformed, 0},   {"0x10", Outcome::Malformed, 0},
        {"1.5x", Outcome::Malformed, 0},    {"1,5", Outcome::Malformed, 0},
        {"- 1", Outcome::Malformed, 0},     {"--1", Outcome::Malformed, 0},
        {".", Outcome::Malformed, 0},       {"e5", Outcome::Malformed, 0},
    };
    for (const DoubleCase& c : cases) {
        double value = 777.0;
        const Outcome outcome = outcomeOf(ParseDouble(c.text, value));
        EXPECT_EQ(outcome, c.outcome) << '"' << c.text << '"';
        EXPECT_EQ(value, c.outcome == Outcome::Found ? c.value : 777.0) << '"' << c.text << '"';
    }
}

TEST(IniFormatDouble, KnownTexts)
{
    // Output follows %.16g: up to 16 significant digits with trailing zeros removed, and plain
    // notation while the decimal exponent is from -4 to 15. So 1e15 prints in full but 1e16 as
    // 1e+16, and 0.0001 plain but 0.00001 as 1e-05. -0 keeps its sign.
    const std::pair<double, std::string_view> cases[] = {
        {1000.0, "1000"},
        {0.0, "0"},
        {0.25, "0.25"},
        {-0.0, "-0"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e15, "1000000000000000"},
        {1e16, "1e+16"},
        {1.2345678901234567e17, "1.234567890123457e+17"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-123.456, "-123.456"},
        {1e-300, "1e-300"},
        {std::numeric_limits<double>::infinity(), "Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatDouble(value), text) << text;
}

TEST(IniFormatDouble, MatchesPrintfG16)
{
    // The process runs in the C locale here, so printf is the reference.
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<std::uint64_t> bits;
    char expected[64];
    // Random 64-bit patterns cover every exponent, including subnormals. NaN and infinite patterns
    // are skipped because printf spells them differently. Each formatted text must also parse back
    // as found.
    for (int i = 0; i < 20000; ++i) {
        double value;
        const std::uint64_t pattern = bits(random);
        std::memcpy(&value, &pattern, sizeof value);
        if (!std::isfinite(value))
            continue;
        std::snprintf(expected, sizeof expected, "%.16g", value);
        ASSERT_EQ(FormatDouble(value), expected);
        double back = 0.0;
        ASSERT_EQ(ParseDouble(FormatDouble(value), back), kFound) << expected;
    }
}

TEST(IniFormatInt, Extremes)
{
    EXPECT_EQ(FormatInt(0), "0");
    EXPECT_EQ(FormatInt(-5), "-5");
    EXPECT_EQ(FormatInt(2147483647), "2147483647");
    EXPECT_EQ(FormatInt(-2147483647 - 1), "-2147483648");
}

TEST(IniEscape, EveryByteKindAndBack)
{
    // Backslash, quote, tab, LF and CR get short escapes. Other control bytes, including 0 and
    // 0x7f, become \x with two lower-case hex digits. Bytes from 0x80 upward and the characters
    // ;=[] pass through unchanged.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"D:\\Bench\\run1.dat", "D:\\\\Bench\\\\run1.dat"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
        {std::string_view("a\0b", 3), "a\\x00b"},
        {"Gr\xc3\xbc\xc3\x9f"
         "e ;=[]",
         "Gr\xc3\xbc\xc3\x9f"
         "e ;=[]"},
        {"", ""},
    };
    for (const auto& [raw, escaped] : cases) {
        EXPECT_EQ(EscapeString(raw), escaped);
        EXPECT_EQ(UnescapeString(escaped), raw);
    }
}

TEST(IniUnescape, HandEditedTexts)
{
    // Unescaping accepts a lower-case x followed by two hex digits. Any other or incomplete escape
    // drops the backslash and keeps the following characters as they are.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"D:\\new", "D:\new"}, {"\\x41\\x4a\\X41", "AJX41"}, {"\\x4", "x4"}, {"\\xg0", "xg0"}, {"\\q\\\\", "q\\"},
    };
    for (const auto& [escaped, raw] : cases)
        EXPECT_EQ(UnescapeString(escaped), raw) << escaped;
}

TEST(IniNames, CaseAndBlanksIgnored)
{
    // SameName ignores case and leading or trailing blanks, but not a blank inside a name, and the
    // whole name must match.
    EXPECT_TRUE(SameName("POTENCY", "potency"));
    EXPECT_TRUE(SameName("CH0 ", "\tch0"));
    EXPECT_FALSE(SameName("CH0", "CH 0"));
    EXPECT_FALSE(SameName("CH0", "CH01"));
}

}  // namespace
}  // namespace korvalix::ini
