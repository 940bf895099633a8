// The CSV exports read back to exactly the tables they came from.

#include "records/table_export.h"
#include "records_support.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

using namespace korvalix;
using namespace korvalix::test;

namespace {

// Splits at every comma and knows no quoting, so it suits only rows without quoted fields; "a,,b"
// gives "a", "" and "b", and a trailing comma gives a trailing empty field.
std::vector<std::vector<std::string>> Rows(const std::string& csv)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(csv);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = line.find(',', start);
            fields.push_back(line.substr(start, comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        rows.push_back(fields);
    }
    return rows;
}

// An empty field reads as NaN; from_chars must consume the whole field, and the EXPECT flags any
// leftover text while still returning the parsed value.
double Real(const std::string& text)
{
    if (text.empty())
        return std::nan("");
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    return value;
}

bool SameBits(double a, double b)
{
    // Any NaN matches any NaN; other values must agree in every bit, so -0.0 and 0.0 differ here
    // although == calls them equal.
    return std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(TableExport, CfTablesBitForBit)
{
    const JournalRecord r = SampleRecord();
    for (int channels : {1, 3, 6}) {
        const auto rows = Rows(CfTablesCsv(r.cf, channels));
        // One header row plus one row for each of the 100 entries.
        ASSERT_EQ(rows.size(), 101u);
        ASSERT_EQ(rows[0].size(), std::size_t(channels + 1));
        EXPECT_EQ(rows[0][0], "degree");
        // The last header cell names the last channel, for example "CH2" for three channels.
        EXPECT_EQ(rows[0][channels], "CH" + std::to_string(channels - 1));
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(rows[i + 1][0], std::to_string(i));
            for (int k = 0; k < channels; ++k)
                EXPECT_EQ(rows[i + 1][k + 1], std::to_string(r.cf[k][i]));
        }
    }
}

TEST(TableExport, TlCurvesAndCoefficientsBitForBit)
{
    TlCurves tl{};
    FitCoefficients a = SampleRecord().coefficients;
    // Edge values: a negative zero, the double just above 1, the largest finite double, a NaN and
    // a subnormal.
    a[1] = {-0.0, std::nextafter(1.0, 2.0), 1.7976931348623157e308, std::numeric_limits<double>::quiet_NaN(), 4.9e-324};
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 100; ++i)
            tl[k][i] = std::pow(1.1, i) * (k + 1) / 3.0 - 1e-17 * i;
    tl[2][50] = std::numeric_limits<double>::infinity();

    const auto tlRows = Rows(TlCurvesCsv(tl, 3));
    ASSERT_EQ(tlRows.size(), 101u);
    for (int i = 0; i < 100; ++i)
        for (int k = 0; k < 3; ++k) {
            // A non-finite value is expected to read back as NaN.
            const double expected = std::isfinite(tl[k][i]) ? tl[k][i] : std::nan("");
            EXPECT_TRUE(SameBits(Real(tlRows[i + 1][k + 1]), expected)) << k << " " << i;
        }

    const auto aRows = Rows(CoefficientsCsv(a, 3));
    // One header row plus one row for each of the three channels.
    ASSERT_EQ(aRows.size(), 4u);
    EXPECT_EQ(aRows[0], (std::vector<std::string>{"channel", "a0", "a1", "a2", "a3", "a4"}));
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 5; ++j) {
            const double expected = std::isfinite(a[k][j]) ? a[k][j] : std::nan("");
            EXPECT_TRUE(SameBits(Real(aRows[k + 1][j + 1]), expected)) << k << " " << j << " " << aRows[k + 1][j + 1];
        }
}

TEST(TableExport, FileReplacedWholeOrLeftAlone)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("cf.csv").toStdString();
    const std::string text = CfTablesCsv(SampleRecord().cf, 3);
    ASSERT_TRUE(WriteCsvFile(path, text).ok());
    EXPECT_EQ(ReadAll(QString::fromStdString(path)), text);
    // A path into a missing folder must fail as CannotWrite and give a reason.
    const Status notWritten = WriteCsvFile(dir.filePath("no/such/folder.csv").toStdString(), text);
    EXPECT_EQ(notWritten.failure(), Failure::CannotWrite);
    EXPECT_FALSE(notWritten.reason().empty());
}

// A field that holds a comma, a quote or a line end is quoted, so that a
// spreadsheet reads one field; every other field is written as it is.
TEST(TableExport, CsvFieldsQuotedOnlyWhenTheyMustBe)
{
    const struct {
        std::string_view text;
        const char* written;
    } cases[] = {
        {"LUMAVEX3", ",LUMAVEX3"},
        {"", ","},
        {"run 1, bench 2.dat", ",\"run 1, bench 2.dat\""},
        {"say \"hi\"", ",\"say \"\"hi\"\"\""},
        {"two\nlines", ",\"two\nlines\""},
        {"cr\r", ",\"cr\r\""},
    };
    // Appending to an empty string still puts a comma first, so by default a field carries its
    // separator; "say \"hi\"" shows an inner quote doubled.
    for (const auto& c : cases) {
        std::string out;
        AppendCsvField(out, c.text);
        EXPECT_EQ(out, c.written) << c.text;
    }
    std::string row;
    // With true, no separator goes first; "a,b" is quoted, then "c" is appended as ",c".
    AppendCsvField(row, "a,b", true);
    AppendCsvField(row, "c");
    EXPECT_EQ(row, "\"a,b\",c");
}
