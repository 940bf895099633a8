/*
 * Checks FindUnusableTable on TL curves that CalcTlCurves builds from fit coefficients. The first
 * test varies only channel 1 and expects both the reported channel and part of the cause text. The
 * second test shows that channels and entries beyond the counts passed in are never looked at.
 */
#include "analysis/table_check.h"

#include <gtest/gtest.h>

#include <limits>

namespace korvalix {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Coefficients as the panel would hold them, channel 1 the one that varies.
TEST(TableCheckTest, FindsTheFirstChannelWhoseTableWouldBeZeros)
{
    const struct {
        const char* name;
        Coefficients a;          // channel 1
        std::uint16_t setPoint;  // temperature
        int channel;             // expected, -1 usable
        const char* cause;       // part of the expected cause
    } cases[]{
        {"ordinary drift", {1000.5, -1.25, 0.01, 0.0, 0.0}, 25, -1, ""},
        {"all zero stays as it always was", {0, 0, 0, 0, 0}, 25, -1, ""},
        {"typed Inf", {kInf, 0, 0, 0, 0}, 25, 1, "set-point value (TL at 25 \u00B0C) is not a finite"},
        {"1e308 a4 overflows from 2 degrees", {1000, 0, 0, 0, 1e308}, 0, 1, "TL value at 2 \u00B0C is not a finite"},
        {"1e308 a0 cannot be a set-point value", {1e308, 0, 0, 0, 0}, 25, 1, "too large for the sensor"},
        {"set point 150 is read at 99", {1000, 0, 0, 0, 1e300}, 150, 1, "TL at 99 \u00B0C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FitCoefficients fit{};
        fit[0] = {1000, 0, 0, 0, 0};
        fit[1] = c.a;
        TlCurves tl;
        CalcTlCurves(fit, tl);
        // Three channels and 80 entries are checked. Channel 0 is a constant 1000, so any report
        // must point at channel 1.
        const UnusableTable found = FindUnusableTable(tl, c.setPoint, 3, 80);
        EXPECT_EQ(found.channel, c.channel);
        EXPECT_NE(found.cause.find(c.cause), std::string::npos) << found.cause;
    }
}

TEST(TableCheckTest, LooksOnlyAtTheChannelsAndEntriesThatAreSent)
{
    FitCoefficients fit{};
    fit[0] = {1000, 0, 0, 0, 0};
    fit[1] = {1000, 0, 0, 0, 0};
    fit[2] = {kInf, 0, 0, 0, 0};  // beyond a two-channel layout
    TlCurves tl;
    CalcTlCurves(fit, tl);
    tl[1][90] = kInf;  // past the 80 entries that go out
    // With 2 channels and 80 entries, neither the Inf at entry 90 nor channel 2 is seen. Raising
    // the entry count to 100 reaches entry 90 of channel 1, and raising the channel count to 3
    // reaches channel 2.
    EXPECT_EQ(FindUnusableTable(tl, 25, 2, 80).channel, -1);
    EXPECT_EQ(FindUnusableTable(tl, 25, 2, 100).channel, 1);
    EXPECT_EQ(FindUnusableTable(tl, 25, 3, 80).channel, 2);
}

}  // namespace
}  // namespace korvalix
