/*
 * Tests IniFile, the in-memory store of sections and tagged items. It checks how put calls lay out
 * text, how readText handles line ends, headers, comments, overlong lines and continuation runs,
 * and how getString, getInt and getDouble find names in any case and with surrounding blanks. It
 * also checks round trips through writeToFile and readFromFile. fromText and stringOf wrap the
 * usual parse-then-query steps. Many tests compare text() after a read, because reading rewrites
 * the content as CRLF lines, "tag = value" items with single spaces, and a blank line after each
 * section.
 */
#include "storage/ini.h"

#include <gtest/gtest.h>

#include "tests/storage/test_support.h"

namespace korvalix::ini {
namespace {

using test::CrLfLines;

IniFile fromText(std::string_view text)
{
    IniFile file;
    file.readText(text);
    return file;
}

// out starts as "stale" so the test can see whether the getter overwrote it. 4096 is larger than
// any value these tests query, so this helper never cuts.
std::string stringOf(const IniFile& file, std::string_view section, std::string_view tag, int expectedResult = kFound)
{
    std::string out = "stale";
    EXPECT_EQ(file.getString(section, tag, out, 4096), expectedResult) << section << '/' << tag;
    return out;
}

TEST(IniWrite, ItemKindsAndLayout)
{
    IniFile file;
    file.putString("GENERAL INFO", "FILE TYPE", "Panel Settings");
    // Section and tag names are trimmed, so " NUMBERS " joins [NUMBERS] and "CH0 " is written as
    // CH0. Strings are quoted and numbers are not, and 0.1 + 0.2 is written at 16 digits as 0.3.
    file.putInt(" NUMBERS ", "NEG", -5);
    file.putDouble("NUMBERS", "K", 1000.0);
    file.putDouble("NUMBERS", "F", 0.1 + 0.2);
    file.putInt("POTENCY", "CH0 ", 4);
    file.putString("EMPTY", "E", "");
    EXPECT_EQ(file.text(), CrLfLines({
                               "[GENERAL INFO]",
                               "FILE TYPE = \"Panel Settings\"",
                               "",
                               "[NUMBERS]",
                               "NEG = -5",
                               "K = 1000",
                               "F = 0.3",
                               "",
                               "[POTENCY]",
                               "CH0 = 4",
                               "",
                               "[EMPTY]",
                               "E = \"\"",
                               "",
                           }));
}

TEST(IniWrite, EmptyObjectWritesNothing)
{
    EXPECT_EQ(IniFile().text(), "");
}

TEST(IniPut, SameTagReplacesAllAtFirstPlace)
{
    // Writing tag "a" into section "s" matches [S] and both "a" and "A". The first item takes the
    // new value in its place, and the later duplicate is removed, as the expected text shows.
    IniFile file = fromText(CrLfLines({"[S]", "a = 1", "b = 2", "A = 3", "c = 4"}));
    file.putInt("s", " a", 9);
    file.putInt("T", "x", 1);
    file.putInt("S", "d", 5);  // a section created earlier still takes new items
    EXPECT_EQ(file.text(), CrLfLines({"[S]", "a = 9", "b = 2", "c = 4", "d = 5", "", "[T]", "x = 1", ""}));
}

TEST(IniWrite, LongValuesSpreadOverContinuationLines)
{
    struct Case {
        std::string value;  // raw string as put
        std::vector<std::string> expectedLines;
    };
    // A value of exactly 80 escaped bytes still fits on one line. Anything longer is split into
    // lines of at most 80 escaped bytes, tagged Line0001, Line0002 and so on.
    const std::string eighty(80, 'p');
    const std::string path100 = "D:\\" + std::string(95, 'q');
    const Case cases[] = {
        {eighty, {"T = \"" + eighty + "\""}},
        // 79 letters and one backslash escape to 81 bytes: the cut splits the "\\" pair.
        {std::string(79, 'a') + "\\", {"T Line0001 = \"" + std::string(79, 'a') + "\\\"", "T Line0002 = \"\\\""}},
        // 102 escaped bytes: the first line takes 80, the second the other 22.
        {path100 + "\\x",
         {"T Line0001 = \"D:\\\\" + std::string(76, 'q') + "\"", "T Line0002 = \"" + std::string(19, 'q') + "\\\\x\""}},
    };
    for (const Case& c : cases) {
        IniFile file;
        file.putString("S", "T", c.value);
        std::string expected = "[S]\r\n";
        for (const std::string& line : c.expectedLines)
            expected += line + "\r\n";
        expected += "\r\n";
        EXPECT_EQ(file.text(), expected);
        // Reading the text back must join the lines and unescape them into the raw value, even
        // where a cut fell inside an escape pair.
        EXPECT_EQ(stringOf(fromText(file.text()), "S", "T"), c.value);
    }
}

TEST(IniWrite, DataFilePathOfHundredEscapedBytes)
{
    std::string raw, escaped;
    for (int i = 0; i < 25; ++i) {
        raw += "\\ab";
        escaped += "\\\\ab";
    }
    // Each raw "\ab" escapes to four bytes, so 25 of them give 100. The first line takes 80 bytes
    // and the second the remaining 20.
    ASSERT_EQ(escaped.size(), 100u);
    IniFile file;
    file.putString("DIRECTORIES", "DATA FILE", raw);
    EXPECT_EQ(file.text(), CrLfLines({
                               "[DIRECTORIES]",
                               "DATA FILE Line0001 = \"" + escaped.substr(0, 80) + "\"",
                               "DATA FILE Line0002 = \"" + escaped.substr(80) + "\"",
                               "",
                           }));
    // The lookup uses lower-case section and tag names for items written in upper case.
    EXPECT_EQ(stringOf(fromText(file.text()), "directories", "data file"), raw);
}

TEST(IniRoundTrip, StringsComeBackUnchanged)
{
    // Holds every byte from 1 to 255, so escaping is tested on all control bytes and on all high
    // bytes.
    std::string everyByte;
    for (int b = 1; b < 256; ++b)
        everyByte += static_cast<char>(b);
    // Several values hold blanks, line ends, quotes, backslashes or comment and header characters.
    // Escaping and quoting must keep each one intact and stop the line parser from acting on them.
    const std::string values[] = {
        "",
        "tab\there \"quoted\" back\\slash",
        "D:\\Bench\\run1.dat",
        "  blanks around  ",
        "CR\rLF\nboth\r\n",
        everyByte,
        std::string(300, '\\'),
        std::string(1000, '"'),
        "; not a comment = [not a header]",
    };
    IniFile file;
    for (std::size_t i = 0; i < std::size(values); ++i)
        file.putString("S", "V" + std::to_string(i), values[i]);
    const IniFile back = fromText(file.text());
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(stringOf(back, "S", "V" + std::to_string(i)), values[i]) << i;
    // Writing out the object that was read back reproduces the same text, so one parse and rewrite
    // changes nothing here.
    EXPECT_EQ(back.text(), file.text());
}

TEST(IniRoundTrip, DoublesComeBackRoundedTo16Digits)
{
    IniFile file;
    file.putDouble("S", "thousand", 1000.0);
    file.putDouble("S", "seventeen", 0.1 + 0.2);  // needs 17 digits to be exact
    file.putDouble("S", "tiny", -2.5e-300);
    const IniFile back = fromText(file.text());
    double value = 0.0;
    ASSERT_EQ(back.getDouble("S", "thousand", value), kFound);
    EXPECT_EQ(value, 1000.0);
    ASSERT_EQ(back.getDouble("S", "seventeen", value), kFound);
    // Only 16 digits are written, so the sum comes back as exactly 0.3 and no longer equals the
    // original double.
    EXPECT_EQ(value, 0.3);
    EXPECT_NE(value, 0.1 + 0.2);
    ASSERT_EQ(back.getDouble("S", "tiny", value), kFound);
    EXPECT_EQ(value, -2.5e-300);
}

// One item line and what getInt must return for it. intValue is checked only when intResult is
// kFound.
struct NumberCase {
    std::string_view line;  // the whole item line as a file holds it
    int intResult;          // kFound, kMissing or any negative (-1)
    std::int32_t intValue;
};

TEST(IniGetInt, ValueTextsOfItemLines)
{
    // 2147483648 is one past the int32 maximum, so it is rejected rather than wrapped. An empty,
    // blank or blank-quoted value counts as missing.
    const NumberCase cases[] = {
        {"V = 3", kFound, 3},         {"V = 3x", -1, 0},
        {"V = 3.0", -1, 0},           {"V = - 3", -1, 0},
        {"V =   -3  ", kFound, -3},   {"V = \"  -3  \"", kFound, -3},  // quotes of a hand-edited number are removed
        {"V = \"7\"", kFound, 7},     {"V = \"\"", kMissing, 0},
        {"V = \"   \"", kMissing, 0}, {"V =", kMissing, 0},  // an empty value line is dropped
        {"V = 2147483648", -1, 0},
    };
    for (const NumberCase& c : cases) {
        const IniFile file = fromText(CrLfLines({"[S]", c.line}));
        std::int32_t value = -99;
        const int result = file.getInt("S", "V", value);
        // Only the sign of a malformed result is checked, so any negative code passes.
        if (c.intResult < 0) {
            EXPECT_LT(result, 0) << c.line;
        } else {
            EXPECT_EQ(result, c.intResult) << c.line;
        }
        // value keeps -99 unless the item is found, so a missing or malformed item never writes to
        // it.
        EXPECT_EQ(value, c.intResult == kFound ? c.intValue : -99) << c.line;
    }
}

TEST(IniGetString, UnescapesAndCutsToBufferSize)
{
    const IniFile file = fromText(CrLfLines({
        "[S]",
        "path = \"D:\\new\"",
        "tabs = \"\\t\\t\\t\"",
        "plain = abcdef",
        "empty = \"\"",
        "inner = x;y=[z]",
        "quote = \"a\"b\"",
        "half = \"open",
    }));
    // In the file the path reads "D:\new", and its \n is an escape, so the result holds a newline.
    EXPECT_EQ(stringOf(file, "S", "path"), "D:\new");
    EXPECT_EQ(stringOf(file, "S", "inner"), "x;y=[z]");
    // Only the outer pair of quotes is removed, so an inner quote stays. A value with an opening
    // quote but no closing one is kept as it stands, quote included.
    EXPECT_EQ(stringOf(file, "S", "quote"), "a\"b");
    EXPECT_EQ(stringOf(file, "S", "half"), "\"open");
    EXPECT_EQ(stringOf(file, "S", "empty"), "");
    EXPECT_EQ(stringOf(file, "S", "nothing", kMissing), "");

    // size counts a closing byte as a C buffer does: 4 yields three characters and 1 yields none.
    // The cut applies after unescaping, so three tabs with size 3 give two. The result stays
    // kFound when the value is cut.
    const std::tuple<std::string_view, std::size_t, int, std::string_view> sized[] = {
        {"plain", 4, kFound, "abc"},
        {"plain", 7, kFound, "abcdef"},
        {"plain", 1, kFound, ""},
        {"tabs", 3, kFound, "\t\t"},
    };
    for (const auto& [tag, size, result, text] : sized) {
        std::string out = "stale";
        EXPECT_EQ(file.getString("S", tag, out, size), result) << tag << ' ' << size;
        EXPECT_EQ(out, text) << tag << ' ' << size;
    }
    std::string out = "stale";
    // A size of 0 leaves no room at all. The call fails and still empties out.
    EXPECT_LT(file.getString("S", "plain", out, 0), 0);
    EXPECT_EQ(out, "");
}

TEST(IniRead, LookupsIgnoreCaseAndBlanks)
{
    // Stored lower-case names are found with upper-case, mixed-case, blank-padded and tab-padded
    // queries.
    const IniFile file = fromText("[potency]\nch0=5\n");
    std::int32_t value = 0;
    EXPECT_EQ(file.getInt("POTENCY", "CH0 ", value), kFound);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(file.getInt(" Potency\t", "Ch0", value), kFound);
}

TEST(IniRead, AllLineEndsReadAlike)
{
    // CRLF, a lone CR, a lone LF, LF then CR, and a NUL byte each end a line. The blank input line
    // is dropped in every case, and output always uses CRLF.
    const std::string_view ends[] = {"\r\n", "\r", "\n", "\n\r", std::string_view("\0", 1)};
    const std::string expected = CrLfLines({"[A]", "x = 1", "y = \"two\"", "", "[B]", "z = 3", ""});
    for (std::string_view end : ends) {
        std::string text;
        for (std::string_view line : {"[A]", "x = 1", "", "y = \"two\"", "[B]", "z = 3"}) {
            text += line;
            text += end;
        }
        EXPECT_EQ(fromText(text).text(), expected) << "line end of " << end.size() << " bytes";
    }
    // The last line needs no line end at all.
    EXPECT_EQ(fromText("[A]\r\nx = 1\r\ny = \"two\"\r\n[B]\r\nz = 3").text(), expected);
}

TEST(IniRead, HeadersCommentsAndDroppedLines)
{
    // Section names are trimmed inside and outside the brackets, and a header must end at its
    // closing bracket. "[x]]" names section "x]". Lines with no "=", an empty tag or an empty
    // value are dropped, and so are lines whose first non-blank character is ";".
    const IniFile file = fromText(CrLfLines({
        "orphan = 1",  // before any header: dropped
        "  [ First ]  ",
        "; comment = 1",
        "   ;indented = 1",
        "no equals sign",
        "= no tag",
        "empty =   ",
        "a = 1",
        "[First] trailing",  // not a header, no item either
        "b = 2",
        "[]",  // empty name: no data
        "c = 3",
        "[x]]",
        "d = 4",
        "[Second",  // no closing bracket: no data, items stay in "x]"
        "f = 7",
        "[First]",  // repeated: its items are never found
        "e = 5",
        "a = 6",
    }));
    EXPECT_EQ(file.text(), CrLfLines({
                               "[First]",
                               "a = 1",
                               "b = 2",
                               "c = 3",
                               "",
                               "[x]]",
                               "d = 4",
                               "f = 7",
                               "",
                               "[First]",
                               "e = 5",
                               "a = 6",
                               "",
                           }));
    std::int32_t value = 0;
    EXPECT_EQ(file.getInt("first", "a", value), kFound);
    EXPECT_EQ(value, 1);
    // A repeated section keeps its items in text(), but lookups stop at the first section of that
    // name, so "e" is not found.
    EXPECT_EQ(file.getInt("first", "e", value), kMissing);
    EXPECT_EQ(file.getInt("x]", "f", value), kFound);
    EXPECT_EQ(value, 7);
}

TEST(IniRead, RepeatedTagFirstOneFound)
{
    const IniFile file = fromText(CrLfLines({"[S]", "t = first", "T = second"}));
    EXPECT_EQ(stringOf(file, "S", "t"), "first");
}

TEST(IniRead, OverlongLineCutAt1024Bytes)
{
    const std::string line = "v = " + std::string(3000, 'x');
    const IniFile file = fromText("[S]\n" + line + "\nnext = 1\n");
    // Lines are cut at 1024 bytes. "v = " takes 4, leaving 1020 x's. The rest of the long line is
    // skipped up to its line end, so the next line still parses.
    EXPECT_EQ(stringOf(file, "S", "v"), std::string(1020, 'x'));
    std::int32_t value = 0;
    EXPECT_EQ(file.getInt("S", "next", value), kFound);

    // What lies beyond the cut is discarded, even when it looks like an item line.
    const IniFile hidden = fromText("[S]\n" + std::string(1024, ' ') + "w = 2\n");
    EXPECT_EQ(hidden.getInt("S", "w", value), kMissing);
}

TEST(IniRead, ContinuationRunsJoined)
{
    // A run starts at Line number 1 with any count of leading zeros, and the following lines of
    // the same tag are joined in order. The escaped backslash split across T's first two lines
    // rejoins as one. A one-line run such as V becomes plain V, and a run starting at 2 stays an
    // ordinary tag. After the join, text() writes each run as one item.
    const IniFile file = fromText(CrLfLines({
        "[S]",
        "T Line1 = \"ab\\\"",
        "T Line0002 = \"\\cd\"",
        "T Line00003 = ef",
        "after = 1",
        "U Line0002 = lone",  // a run must start with number 1
        "V Line01 = one",
        "W = 2",
        "[R]",
        "X Line0001 = \"x\"",
    }));
    EXPECT_EQ(stringOf(file, "S", "T"), "ab\\cdef");
    EXPECT_EQ(stringOf(file, "S", "U Line0002"), "lone");
    EXPECT_EQ(stringOf(file, "S", "V"), "one");
    EXPECT_EQ(stringOf(file, "S", "T Line1", kMissing), "");
    EXPECT_EQ(file.text(), CrLfLines({"[S]", "T = \"ab\\\\cdef\"", "after = 1", "U Line0002 = lone", "V = one", "W = 2",
                                      "", "[R]", "X = \"x\"", ""}));
}

TEST(IniFileIo, MissingFileOrFolderLeavesObjectEmpty)
{
    test::ScratchFolder folder;
    IniFile file;
    // A missing file and a folder path both give a negative result and leave the object empty.
    EXPECT_LT(file.readFromFile(folder.file("absent.cfg")), 0);
    EXPECT_LT(file.readFromFile(folder.path().string()), 0);
    EXPECT_EQ(file.text(), "");
    std::int32_t value = 0;
    EXPECT_EQ(file.getInt("S", "a", value), kMissing);
}

TEST(IniFileIo, WriteThenReadBack)
{
    test::ScratchFolder folder;
    const std::string path = folder.file("round.ini");
    IniFile file;
    file.putString("S", "name", "D:\\Bench\\run1.dat");
    file.putInt("S", "n", 42);
    // writeToFile returns 0 on success, writes exactly text(), and leaves no other file in the
    // folder, as entries() confirms after the read back.
    ASSERT_EQ(file.writeToFile(path), 0);
    EXPECT_EQ(test::ReadBytes(path), file.text());

    IniFile back;
    ASSERT_EQ(back.readFromFile(path), 0);
    EXPECT_EQ(stringOf(back, "s", "NAME"), "D:\\Bench\\run1.dat");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"round.ini"});
}

}  // namespace
}  // namespace korvalix::ini
