#include "analysis/data_tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalix {
namespace {

TEST(TokenCursorTest, SplitsAtAnyWhiteSpace)
{
    TokenCursor cursor(" \t2026-03-14\r\n09:31:07\v\f1200 \n\n 25\tOK");
    for (const char* expected : {"2026-03-14", "09:31:07", "1200", "25", "OK", "", ""})
        EXPECT_EQ(cursor.Next(), expected);
}

// Against a plain byte-by-byte split, on texts mixing white space, control
// characters, bytes above 0x7f and tokens of every length, short ones and
// ones longer than the 64 bytes the cursor looks at in one go, at every
// place relative to those blocks.
TEST(TokenCursorTest, SplitsLikeAPlainByteByByteSplit)
{
    const auto isBlank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    const std::string alphabet = std::string("0123456789-:.abOK \t\n\r\v\f\x01\x1f\x7f\x80\xff!") + '\0';
    std::uint64_t state = 7;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const int length = static_cast<int>(state >> 56);  // 0..255
        for (int i = 0; i < length; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            text += alphabet[(state >> 33) % alphabet.size()];
        }
        if (round % 5 == 0)  // a token over one or more whole blocks
            text.insert(text.size() / 2, std::string(60 + round % 140, 'z'));
        std::vector<std::string_view> expected;
        for (std::size_t i = 0; i < text.size();) {
            while (i < text.size() && isBlank(text[i]))
                ++i;
            const std::size_t begin = i;
            while (i < text.size() && !isBlank(text[i]))
                ++i;
            if (i > begin)
                expected.push_back(std::string_view(text).substr(begin, i - begin));
        }
        TokenCursor cursor(text);
        for (std::string_view token : expected)
            ASSERT_EQ(cursor.Next(), token) << ::testing::PrintToString(text);
        ASSERT_EQ(cursor.Next(), "") << ::testing::PrintToString(text);
    }
}

// The fast whole-number path must agree with the careful one on every shape of
// token: each digit count, sign, what follows the digits, and how near the end
// of the text it stands (the fast path reads eight bytes at a time).
TEST(TokenCursorTest, WholeNumberFastPathAgreesWithTheCarefulParse)
{
    const std::vector<std::string> bodies = [] {
        std::vector<std::string> out{""};
        for (const std::string& digits : {std::string("98765432109876"), std::string("00000000000001"),
                                          std::string("99999999999999"), std::string("21474836489999")})
            for (std::size_t length = 1; length <= digits.size(); ++length)
                out.push_back(digits.substr(0, length));
        return out;
    }();
    const std::vector<std::string> signs{"", "-", "+", "--"};
    const std::vector<std::string> followers{"", " ", "\n", "\r\n", "\t", "x", ".", ":", "/", "\x80", "e5"};
    const std::vector<std::string> tails{"", " 7", " 12345678 9", "          "};
    // The token at the start of the text, just before the end of the cursor's
    // first 64-byte block, and across it.
    const std::vector<std::string> leads{"", std::string(60, ' '), std::string(62, ' '),
                                         "1 22 333 4444" + std::string(49, '\t')};

    int checked = 0;
    for (const auto& lead : leads)
        for (const auto& sign : signs)
            for (const auto& body : bodies)
                for (const auto& follower : followers)
                    for (const auto& tail : tails) {
                        const std::string text = lead + sign + body + follower + tail;
                        TokenCursor reference(text);
                        if (lead.size() > 61 && lead[0] == '1')  // the lead's own numbers first
                            for (int i = 0; i < 4; ++i)
                                reference.Next();
                        const std::string_view expectedToken = reference.Next();
                        std::int32_t expectedValue = -1;
                        const NumberCheck expectedCheck =
                            expectedToken.empty() ? NumberCheck::Ok : ParseWholeNumber(expectedToken, expectedValue);

                        TokenCursor cursor(text);
                        if (lead.size() > 61 && lead[0] == '1')
                            for (std::int32_t expected : {1, 22, 333, 4444}) {
                                std::int32_t value = -1;
                                std::string_view token;
                                ASSERT_EQ(cursor.NextWholeNumber(value, token), NumberCheck::Ok);
                                ASSERT_EQ(value, expected);
                            }
                        std::int32_t value = -1;
                        std::string_view token;
                        const NumberCheck check = cursor.NextWholeNumber(value, token);
                        ASSERT_EQ(token, expectedToken) << '"' << text << '"';
                        ASSERT_EQ(check, expectedCheck) << '"' << text << '"';
                        if (check == NumberCheck::Ok && !token.empty()) {
                            ASSERT_EQ(value, expectedValue) << '"' << text << '"';
                        }
                        // Both leave the cursor at the same place.
                        ASSERT_EQ(cursor.Next(), reference.Next()) << '"' << text << '"';
                        ++checked;
                    }
    EXPECT_GT(checked, 8000);
}

TEST(TokenCursorTest, WholeNumbersAtTheLimitsOfTheRange)
{
    struct Case {
        const char* token;
        NumberCheck check;
        std::int32_t value;
    } cases[] = {
        {"2147483647", NumberCheck::Ok, 2147483647},
        {"-2147483648", NumberCheck::Ok, -2147483647 - 1},
        {"0000000000002147483647", NumberCheck::Ok, 2147483647},
        {"2147483648", NumberCheck::OutOfRange, 0},
        {"-2147483649", NumberCheck::OutOfRange, 0},
        {"18446744073709551617", NumberCheck::OutOfRange, 0},
        {"18446744073709551617x", NumberCheck::NotANumber, 0},
    };
    for (const Case& c : cases) {
        std::int32_t value = 0;
        EXPECT_EQ(ParseWholeNumber(c.token, value), c.check) << c.token;
        if (c.check == NumberCheck::Ok) {
            EXPECT_EQ(value, c.value) << c.token;
        }
    }
}

}  // namespace
}  // namespace korvalix
