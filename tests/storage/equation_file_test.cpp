/*
 * Tests writing and reading equation files: six channels of five polynomial coefficients each. It
 * checks the exact text written after a reset, round trips of random values at 16 significant
 * digits, and lenient reading of partial, hand-edited and foreign files. It also checks the
 * messages that name unreadable or missing coefficients. Each test writes bytes into a scratch
 * folder with the test support helpers, calls ReadEquationFile, and inspects the returned
 * EquationLoad: fileTypeMatches, coefficients, the unreadable list, missing flags and readResult.
 */
#include "storage/equation_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "tests/storage/test_support.h"

namespace korvalix {
namespace {

using test::CrLfLines;

// Index 0 of a channel is its X^0 coefficient, so after this reset each channel writes 1000 only
// on its last key line.
EquationCoefficients resetCoefficients()
{
    EquationCoefficients coefficients{};
    for (auto& channel : coefficients)
        channel[0] = 1000.0;
    return coefficients;
}

TEST(EquationFileText, AfterResetIs45Lines)
{
    std::string expected = CrLfLines({"[GENERAL INFO]", "FILE TYPE = \"Equation File\"", ""});
    for (int k = 0; k < 6; ++k) {
        const std::string header = "[EQUATION CH" + std::to_string(k) + "]";
        expected += CrLfLines({header, "X^4 = 0", "X^3 = 0", "X^2 = 0", "X^1 = 0", "X^0 = 1000", ""});
    }
    const std::string text = EquationFileText(resetCoefficients());
    EXPECT_EQ(text, expected);
    std::size_t lines = 0;
    // Counts CRLF pairs. The general section gives 3 lines, and each of the six channels gives 7
    // (header, five keys, blank): 3 + 6 * 7 = 45.
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2)
        ++lines;
    EXPECT_EQ(lines, 45u);
}

TEST(EquationFile, EveryCoefficientRoundTripsTo16Digits)
{
    test::ScratchFolder folder;
    const std::string path = folder.file("equation.equ");
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    EquationCoefficients written{};
    for (auto& channel : written)
        for (double& a : channel)
            a = std::ldexp(mantissa(random), exponent(random) * 3) / 3.0;
    written[2][3] = 0.1 + 0.2;  // 17 significant digits needed
    ASSERT_TRUE(WriteEquationFile(path, written).ok());

    const EquationLoad load = ReadEquationFile(path);
    EXPECT_TRUE(load.fileTypeMatches);
    char rounded[40];
    for (std::size_t k = 0; k < 6; ++k) {
        for (std::size_t j = 0; j < 5; ++j) {
            // The expected value is the written double rounded through "%.16g" text. The file
            // keeps 16 significant digits, not the exact double.
            std::snprintf(rounded, sizeof rounded, "%.16g", written[k][j]);
            EXPECT_EQ(load.coefficients[k][j], std::strtod(rounded, nullptr)) << k << ' ' << j;
        }
    }
    // 0.1 + 0.2 is 0.30000000000000004. At 16 digits it is written as 0.3, which reads back as
    // exactly 0.3.
    EXPECT_EQ(load.coefficients[2][3], 0.3);
}

TEST(EquationFile, PartialAndForeignFiles)
{
    // One hand-written file text, with the fileTypeMatches flag and the coefficients that reading
    // it must produce.
    struct Case {
        const char* name;
        std::string text;
        bool fileTypeMatches;
        EquationCoefficients expected;
    };
    EquationCoefficients onlyChannel0{};
    onlyChannel0[0] = {5.0, 4.0, 3.0, 2.0, 1.0};
    EquationCoefficients someKeys{};
    someKeys[1][4] = -2.5;
    someKeys[3][0] = 1e-7;
    const std::string channel0 = CrLfLines({"[EQUATION CH0]", "X^4 = 1", "X^3 = 2", "X^2 = 3", "X^1 = 4", "X^0 = 5"});

    // A lower-case file type still loads coefficients but does not count as a match, while section
    // and key names match in any case ([equation ch1], x^4). The quoted "1e-7" is read as a
    // number, CH6 lies past the six channels and is ignored, and a settings file loads nothing.
    const Case cases[] = {
        {"only channel 0", CrLfLines({"[GENERAL INFO]", "FILE TYPE = \"Equation File\""}) + channel0, true,
         onlyChannel0},
        {"file type in lower case", CrLfLines({"[GENERAL INFO]", "FILE TYPE = \"equation file\""}) + channel0, false,
         onlyChannel0},
        {"no file type, odd keys",
         CrLfLines({"[equation ch1]", "x^4 = -2.5", "X^3 = abc", "X^2 =", "[EQUATION CH3]", "X^0 = \"1e-7\"",
                    "X^1 = nan", "[EQUATION CH6]", "X^0 = 9"}),
         false, someKeys},
        {"a settings file", CrLfLines({"[GENERAL INFO]", "FILE TYPE = \"Panel Settings\""}), false,
         EquationCoefficients{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchFolder folder;
        const std::string path = folder.file("hand.equ");
        test::WriteBytes(path, c.text);
        const EquationLoad load = ReadEquationFile(path);
        EXPECT_EQ(load.fileTypeMatches, c.fileTypeMatches);
        EXPECT_EQ(load.coefficients, c.expected);
        // "abc" and "nan" are there but are no numbers; a blank value is absent.
        EXPECT_EQ(load.unreadable.size(), std::string(c.name) == "no file type, odd keys" ? 2u : 0u);
    }
}

// A value that is there but is no number is named with its section, key and
// text, never read as 0; blank and absent keys are only missing.
TEST(EquationFile, UnreadableCoefficientsAreNamedNotZero)
{
    const std::string whole = EquationFileText(resetCoefficients());
    // Each text is put in place of channel 1's X^1 value. Each one has extra characters, uses a
    // form no decimal reader accepts, or overflows a double (1e5000), so it must be reported with
    // its exact text.
    for (const char* text : {"5x", "5,0", "0x10", "NaN", "1e5000", "-1e5000", "1.5.2", "infinity", "0.5 7"}) {
        SCOPED_TRACE(text);
        std::string bytes = whole;
        // The search starts at the CH1 header so that channel 0's X^1 is skipped. 7 is the length
        // of "X^1 = 0".
        const std::size_t at = bytes.find("X^1 = 0", bytes.find("[EQUATION CH1]"));
        bytes.replace(at, 7, std::string("X^1 = ") + text);
        test::ScratchFolder folder;
        const std::string path = folder.file("run.equ");
        test::WriteBytes(path, bytes);
        const EquationLoad load = ReadEquationFile(path);
        ASSERT_EQ(load.unreadable.size(), 1u);
        EXPECT_EQ(load.unreadable[0].section, "EQUATION CH1");
        EXPECT_EQ(load.unreadable[0].key, "X^1");
        EXPECT_EQ(load.unreadable[0].text, text);
        // An unreadable value is present, so it is not also counted as missing.
        EXPECT_EQ(MissingCoefficientsText(load), "");
        EXPECT_EQ(UnreadableCoefficientsText(path, load), "\"" + path +
                                                              "\" holds a coefficient that is not a number: "
                                                              "[EQUATION CH1] X^1 = \"" +
                                                              text + "\".");
    }

    // Several are named in file order; a long value is cut to 80 bytes; numbers
    // in every spelling the writer or a hand may use stay numbers.
    const std::string header = CrLfLines({"[GENERAL INFO]", "FILE TYPE = \"Equation File\""});
    test::ScratchFolder folder;
    const std::string path = folder.file("two.equ");
    test::WriteBytes(path,
                     header + CrLfLines({"[EQUATION CH0]", "X^4 = 1e-300", "X^3 = -Inf", "X^2 = .5", "X^1 = \"7\"",
                                         "X^0 = " + std::string(200, '9') + "x", "[EQUATION CH2]", "X^3 = 0x10"}));
    const EquationLoad load = ReadEquationFile(path);
    ASSERT_EQ(load.unreadable.size(), 2u);
    EXPECT_EQ(load.unreadable[0].key, "X^0");
    EXPECT_EQ(load.unreadable[0].text, std::string(80, '9'));
    EXPECT_EQ(load.unreadable[1].section, "EQUATION CH2");
    EXPECT_EQ(load.coefficients[0][4], 1e-300);
    EXPECT_EQ(load.coefficients[0][2], 0.5);
    EXPECT_EQ(load.coefficients[0][1], 7.0);
    EXPECT_EQ(UnreadableCoefficientsText(path, load),
              "\"" + path + "\" holds coefficients that are not numbers: [EQUATION CH0] X^0 = \"" +
                  std::string(80, '9') + "\"; [EQUATION CH2] X^3 = \"0x10\".");
    // A file that cannot be read has no unreadable entries, so it produces no message.
    EXPECT_EQ(UnreadableCoefficientsText(path, ReadEquationFile(folder.file("absent.equ"))), "");
}

TEST(EquationFile, MissingCoefficientsAreNamed)
{
    const std::string header = CrLfLines({"[GENERAL INFO]", "FILE TYPE = \"Equation File\""});
    const std::string whole = EquationFileText(resetCoefficients());
    // One file text and the missing-coefficients message expected for it.
    struct Case {
        const char* name;
        std::string text;
        std::string missing;
    } cases[] = {
        {"whole file", whole, ""},
        {"cut in channel 2", whole.substr(0, whole.find("X^1", whole.find("[EQUATION CH2]"))),
         "channels 3, 4, 5; channel 2: X^1, X^0"},
        {"only channel 0",
         header + CrLfLines({"[EQUATION CH0]", "X^4 = 1", "X^3 = 2", "X^2 = 3", "X^1 = 4", "X^0 = 5"}),
         "channels 1, 2, 3, 4, 5"},
        {"a blank key",
         whole.substr(0, whole.find("[EQUATION CH5]")) +
             CrLfLines({"[EQUATION CH5]", "X^4 = 0", "X^3 =", "X^2 = 0", "X^1 = 0", "X^0 = 1000"}),
         "channel 5: X^3"},
        {"an unreadable key is no missing one",
         whole.substr(0, whole.find("[EQUATION CH5]")) +
             CrLfLines({"[EQUATION CH5]", "X^4 = 0", "X^3 = abc", "X^2 = 0", "X^1 = 0", "X^0 = 1000"}),
         ""},
        {"empty file", "", "channels 0, 1, 2, 3, 4, 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchFolder folder;
        const std::string path = folder.file("cut.equ");
        test::WriteBytes(path, c.text);
        const EquationLoad load = ReadEquationFile(path);
        // readResult is 0 even for the empty and cut texts. Reading completes, and absent content
        // shows up only in the missing flags.
        EXPECT_EQ(load.readResult, 0);
        EXPECT_EQ(MissingCoefficientsText(load), c.missing);
    }

    EquationLoad oneChannel;
    // MissingCoefficientsText also works on a load built by hand. A channel with all five flags
    // set is named as a whole channel, and the default-constructed flags of the other channels
    // count as present.
    oneChannel.missing[4].fill(true);
    EXPECT_EQ(MissingCoefficientsText(oneChannel), "channel 4");
}

TEST(EquationFile, MissingFileIsForeignAndAllZero)
{
    // A path that cannot exist gives an all-zero load that is marked as foreign.
    const EquationLoad load = ReadEquationFile("/nonexistent/folder/new.equ");
    EXPECT_FALSE(load.fileTypeMatches);
    EXPECT_EQ(load.coefficients, EquationCoefficients{});
}

}  // namespace
}  // namespace korvalix
