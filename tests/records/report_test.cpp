// The report PDF of a real example file, read back with poppler: two A4
// pages holding the firmware string, the coefficients and the set point.

#include "analysis/compensation.h"
#include "analysis/data_reader.h"
#include "records/file_hash.h"
#include "records/number_text.h"
#include "report/report_page.h"
#include "report/report_pdf.h"
#include "records_support.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

using namespace korvalix;
using namespace korvalix::test;

namespace {

// Runs a poppler tool, waits up to 30 s and returns only its standard output; a tool that fails or
// hangs yields empty or partial text, so the checks on it fail.
QString Poppler(const char* program, const QStringList& args)
{
    QProcess p;
    p.start(QString::fromUtf8(program), args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// in.table points into table, so a job must outlive every use of in; the table sits behind a
// pointer that is set in Fill.
struct ExampleJob {
    std::unique_ptr<MeasurementTable> table = std::make_unique<MeasurementTable>();
    ReportInput in;
};

void Fill(ExampleJob& job)
{
    const std::string path = KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat";
    ReportInput& in = job.in;
    // The layout is set for model 200 before the file is read, because ReadDataFile takes it.
    ApplySensorModel(200, in.layout);
    ASSERT_EQ(ReadDataFile(path, 200, in.layout, *job.table).status, DataFileResult::Status::Loaded);
    in.program = "korvalix 5.9.0";
    in.firmware = "LUMAVEX3 V1.07 (report test)";
    in.model = 200;
    in.source = "data_file";
    in.sourceFile = {path, FileSha256(path)};
    in.channels = 3;
    in.degrees = FitDegrees{4, 3, 4, 4, 4, 4};
    in.table = job.table.get();
    in.measuredRange = true;
    in.temperatureMin = 10;
    in.temperatureMax = 80;
    // The fit needs the loaded table, and Compensate needs the fitted coefficients: the order of
    // these steps matters.
    FitAtDegrees(*job.table, in.layout, *in.degrees, in.coefficients);
    Compensation c;
    // Compensates at 35 for 3 channels; the tests later look for "35 °C" and for the set-point
    // values copied out here.
    Compensate(in.coefficients, 35, 3, c);
    in.tl = c.tl;
    in.setPointTemperature = c.setPoint.temperature;
    in.setPointValues = c.setPoint.values;
    in.cf = c.cf;
    in.cfEntries = in.layout.CfSendCount;
    in.lastUpload = ReportUpload{"2026-03-09T10:15:42.123Z", "SUCCESS", ""};
}

}  // namespace

TEST(Report, PdfOpensWithTwoA4PagesAndHoldsTheNumbers)
{
    // The tool paths are macros; an empty one means the tool wasn't found, and the test is skipped
    // rather than failed.
    if (QString(PDFTOTEXT).isEmpty() || QString(PDFINFO).isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) missing: tools/setup.sh installs them";
    ExampleJob job;
    Fill(job);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    const Status written = WriteReportPdf(pdf.toStdString(), job.in);
    ASSERT_TRUE(written.ok()) << written.reason();

    const QString info = Poppler(PDFINFO, {pdf});
    // The \b keeps a count such as "Pages: 20" from matching.
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Pages:\s+2\b)"))) << info.toStdString();
    // A4 is a fractional number of points, so the height may print as 841 or 842 with or without
    // decimals.
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Page size:\s+595(\.\d+)? x 84[12](\.\d+)? pts \(A4\))")))
        << info.toStdString();

    // Text without layout: each cell on its own, numbers whole.
    const QString text = Poppler(PDFTOTEXT, {"-raw", pdf, "-"});
    EXPECT_TRUE(text.contains("LUMAVEX3 V1.07 (report test)")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(job.in.sourceFile.sha256)));
    EXPECT_TRUE(text.contains("model200_three_channels.dat"));
    for (int k = 0; k < 3; ++k) {
        for (const double a : job.in.coefficients[k]) {
            std::string number;
            // The expected text comes from AppendNumber, so this holds whatever digits it picks,
            // provided the report prints numbers the same way.
            AppendNumber(number, a);
            EXPECT_TRUE(text.contains(QString::fromStdString(number))) << "CH" << k << " " << number;
        }
        // Expects, for example, "CH0 2040": the channel name, one space, then its set-point value.
        EXPECT_TRUE(text.contains(QStringLiteral("CH%1 %2").arg(k).arg(job.in.setPointValues[k])))
            << job.in.setPointValues[k];
    }
    EXPECT_TRUE(text.contains(QString::fromUtf8("35 °C")));
    EXPECT_TRUE(text.contains("SUCCESS at 2026-03-09T10:15:42.123Z"));
}

TEST(Report, WithoutDataOrSensorStillTwoPages)
{
    if (QString(PDFINFO).isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    ReportInput in;
    in.program = "korvalix 5.9.0";
    in.source = "panel";
    in.channels = 1;
    in.coefficients[0] = {1000, 0, 0, 0, 0};
    Compensation c;
    // One channel compensated at 25, with no model, firmware, table or source file set.
    Compensate(in.coefficients, 25, 1, c);
    in.tl = c.tl;
    in.cf = c.cf;
    in.tl[0][40] = std::numeric_limits<double>::infinity();  // a wild curve is cut off, not drawn
    QTemporaryDir dir;
    const QString pdf = dir.filePath("bare.pdf");
    ASSERT_TRUE(WriteReportPdf(pdf.toStdString(), in).ok());
    EXPECT_TRUE(Poppler(PDFINFO, {pdf}).contains(QRegularExpression(R"(Pages:\s+2\b)")));
    // With no model or firmware given, the report must still name the missing sensor in its text.
    EXPECT_TRUE(Poppler(PDFTOTEXT, {"-raw", pdf, "-"}).contains("no sensor identified"));
}

// Page 2's tables, read back with their layout: the columns fit their cells
// in the report's font, so every word and number stands whole and apart from
// its neighbours, even the longest shortest-exact decimals; drift is rounded
// for reading.
TEST(Report, PageTwoColumnsKeepWordsAndNumbersApart)
{
    if (QString(PDFTOTEXT).isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    ExampleJob job;
    Fill(job);
    ReportInput& in = job.in;
    // Coefficients with long shortest-exact decimals, to make the columns as wide as they can get.
    in.coefficients[0] = {1881.1696332712484, -3.0243928577869790e-06, -0.089822418140940112, 0.00065689818857746643,
                          -2.6361813287363099e-07};
    // The last two are tiny values: 1e-300 and the negative of the smallest normal double.
    in.coefficients[1] = {-1589.7035645446126, 6.1645361326782290, -1.6619849083763097e-06, 1e-300,
                          -2.2250738585072014e-308};
    std::array<ChannelDrift, kMaxChannels> drift{};
    drift[0] = {11.487310883357736, 0.29190000000000001, 3.02};
    drift[1] = {110.98765432109876, 0.0001234567890123, 2.58};
    drift[2] = {2.41, 0.34, 4.11};
    in.drift = drift;
    in.suspectEntries = std::array<int, kMaxChannels>{0, 12, 0, 0, 0, 0};
    in.weighting = "even";
    RecordedAdvice advice;
    advice.cvRms[0] = {68.97168675200983, 8.63674910795565, 3.247508775113772, 3.043127823472938, 3.04812992237595};
    // NaN entries stand for degrees with no CV; only 12.5 of this channel is expected as a word.
    advice.cvRms[1] = {12.5, NAN, NAN, NAN, NAN};
    advice.cvRms[2] = {NAN, NAN, NAN, NAN, NAN};
    advice.recommended = {3, 0, kNoDegree, 0, 0, 0};
    advice.swings = {true, false, false, false, false, false};
    // The coverage 10 appears in the expected words as "10".
    advice.coverage = 10;
    in.advice = advice;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    ASSERT_TRUE(WriteReportPdf(pdf.toStdString(), in).ok());

    // -layout keeps columns where they are drawn, and -f/-l restrict the output to page 2; two
    // cells that touched would come out as one token after the split below.
    const QString text = Poppler(PDFTOTEXT, {"-layout", "-f", "2", "-l", "2", pdf, "-"});
    const QStringList tokens = text.split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts);
    // CV values are rounded to three significant digits: 68.97… gives "69", 8.6367… gives "8.64"
    // and 3.0431… gives "3.04".
    QStringList expected{"channel", "degree", "a0",     "a1",    "a2",      "a3",      "a4",   "set-point",
                         "value",   "drift",  "before", "after", "suspect", "entries", "%",    "12",
                         "advised", "CV",     "RMS,",   "0..4",  "swings",  "69",      "8.64", "3.25",
                         "3.04",    "3.05",   "12.5",   "none",  "yes",     "even",    "10"};
    for (int k = 0; k < 3; ++k) {
        expected << QStringLiteral("CH%1").arg(k);
        for (const double a : in.coefficients[k]) {
            std::string number;
            AppendNumber(number, a);
            expected << QString::fromStdString(number);
        }
    }
    // Drift for reading: three significant digits.
    expected << "11.5"
             << "0.292"
             << "111"
             << "0.000123"
             << "2.41"
             << "0.340";
    for (const QString& word : expected)
        EXPECT_TRUE(tokens.contains(word)) << word.toStdString() << " is not a whole word of page 2:\n"
                                           << text.toStdString();
}

// Page 2 laid out by measured text heights: with six channels, a fit's
// advice, the longest notes and a firmware string that wraps, no text
// touches another (a note once sat over the last row of the drift table),
// and all of it stays within the page.
TEST(Report, PageTwoTextNeverOverlapsWithSixChannelsAndLongNames)
{
    ExampleJob job;
    Fill(job);
    ReportInput& in = job.in;
    in.channels = 6;
    // No measurement table and no measured range, so only the fit and the advice fill the pages.
    in.table = nullptr;
    in.measuredRange = false;
    in.firmware = "LUMAVEX3 V1.07 plant bench north line 4 station 12 with a rather long firmware identity";
    in.sourceFile.path = "/srv/benches/north/line-4/station-12/2026/week-11/thermal-runs/unit-SN-000000000417.dat";
    // Channels 3 to 5 repeat the first three channels' coefficients; Compensate then recomputes
    // the tables for all six.
    for (int k = 3; k < 6; ++k)
        in.coefficients[k] = in.coefficients[k - 3];
    Compensation c;
    Compensate(in.coefficients, 35, 6, c);
    in.tl = c.tl;
    in.setPointValues = c.setPoint.values;
    in.cf = c.cf;
    std::array<ChannelDrift, kMaxChannels> drift{};
    drift.fill({110.98765432109876, 0.0001234567890123, 2.58});
    in.drift = drift;
    in.suspectEntries = std::array<int, kMaxChannels>{0, 12, 0, 100, 0, 7};
    in.weighting = "even";
    RecordedAdvice advice;
    for (auto& cv : advice.cvRms)
        cv = {68.97168675200983, 8.63674910795565, 3.247508775113772, 3.043127823472938, 3.04812992237595};
    advice.recommended = {3, 0, kNoDegree, 4, 1, 2};
    advice.swings = {true, false, true, false, true, false};
    advice.coverage = 70;
    in.advice = advice;

    std::vector<QRectF> text;
    // The second argument collects the rectangle of each text drawn, in the same units as the page
    // rectangle built below.
    ASSERT_FALSE(ReportPdf(in, &text).isEmpty());
    // Guards against a vacuous pass: with too few rectangles collected, the overlap loop would
    // prove nothing.
    ASSERT_GT(text.size(), 100u);
    // Device units per millimetre, since the page constants are in millimetres.
    const double mm = kDpi / 25.4;
    const QRectF page(kMargin * mm, kMargin * mm, (kPageWidth - 2 * kMargin) * mm, (kPageHeight - 2 * kMargin) * mm);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A one-unit slack on every side keeps rounding at the margins from failing the check.
        EXPECT_TRUE(page.adjusted(-1, -1, 1, 1).contains(text[i]))
            << "text " << i << " leaves the page: " << text[i].x() << "," << text[i].y() << " " << text[i].width()
            << "x" << text[i].height();
        // Each pair is checked once, with j starting after i, which makes the check quadratic in
        // the number of texts.
        for (std::size_t j = i + 1; j < text.size(); ++j)
            EXPECT_FALSE(text[i].intersects(text[j])) << "texts " << i << " and " << j << " overlap at y "
                                                      << text[i].y() / mm << " and " << text[j].y() / mm << " mm";
    }
}
