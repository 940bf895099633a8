// A firmware string off the line printed without letting it steer the terminal.

#include "core/printable_text.h"

#include <gtest/gtest.h>

using namespace korvalix;

TEST(PrintableText, ControlsAndForeignBytesAreEscapedTextStays)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"LUMAVEX3 V1.07", "LUMAVEX3 V1.07"},
        {"", ""},
        {"Ger\xC3\xA4t \xCE\xBB \xE2\x82\xAC \xF0\x9F\x94\xA7", "Ger\xC3\xA4t \xCE\xBB \xE2\x82\xAC \xF0\x9F\x94\xA7"},
        {"a\\b", "a\\\\b"},  // the escape character itself, so an escape is never ambiguous
        {std::string("V1\0x", 4), "V1\\x00x"},
        {"\x1B[2J\r\n\t\x7F", "\\x1B[2J\\x0D\\x0A\\x09\\x7F"},
        // Right-to-left override, isolates, marks, zero-width and BOM, C1 control.
        {"V1\xE2\x80\xAE"
         "70.1",
         "V1\\u202E70.1"},
        {"\xE2\x81\xA6x\xE2\x81\xA9\xE2\x80\x8F\xE2\x80\x8B\xEF\xBB\xBF\xC2\x9B",
         "\\u2066x\\u2069\\u200F\\u200B\\uFEFF\\u009B"},
        // No UTF-8: Latin-1, a lone continuation byte, an overlong form, a surrogate, a cut sequence.
        {"Temp\xE9rature", "Temp\\xE9rature"},
        {"\x80", "\\x80"},
        {"\xC0\xAF", "\\xC0\\xAF"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"ab\xE2\x80", "ab\\xE2\\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapedForDisplay(c.in), c.out) << c.out;
}
