// The report PDF of a real example file, read back with poppler: two A4
// pages holding the firmware string, the coefficients and the set point.

#include "analysis/compensation.h"
#include "analysis/data_reader.h"
#include "records/file_hash.h"
#include "records/number_text.h"
#include "report/report_pdf.h"
#include "records_support.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

using namespace korvalix;
using namespace korvalix::test;

namespace {

QString Poppler(const char* program, const QStringList& args)
{
    QProcess p;
    p.start(QString::fromUtf8(program), args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct ExampleJob {
    std::unique_ptr<MeasurementTable> table = std::make_unique<MeasurementTable>();
    ReportInput in;
};

void Fill(ExampleJob& job)
{
    const std::string path = KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat";
    ReportInput& in = job.in;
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
    FitAtDegrees(*job.table, in.layout, *in.degrees, in.coefficients);
    Compensation c;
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
    if (QString(PDFTOTEXT).isEmpty() || QString(PDFINFO).isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) missing: tools/setup.sh installs them";
    ExampleJob job;
    Fill(job);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    std::string reason;
    ASSERT_EQ(WriteReportPdf(pdf.toStdString(), job.in, &reason), 0) << reason;

    const QString info = Poppler(PDFINFO, {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Pages:\s+2\b)"))) << info.toStdString();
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
            AppendNumber(number, a);
            EXPECT_TRUE(text.contains(QString::fromStdString(number))) << "CH" << k << " " << number;
        }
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
    Compensate(in.coefficients, 25, 1, c);
    in.tl = c.tl;
    in.cf = c.cf;
    in.tl[0][40] = std::numeric_limits<double>::infinity();  // a wild curve is cut off, not drawn
    QTemporaryDir dir;
    const QString pdf = dir.filePath("bare.pdf");
    ASSERT_EQ(WriteReportPdf(pdf.toStdString(), in), 0);
    EXPECT_TRUE(Poppler(PDFINFO, {pdf}).contains(QRegularExpression(R"(Pages:\s+2\b)")));
    EXPECT_TRUE(Poppler(PDFTOTEXT, {"-raw", pdf, "-"}).contains("no sensor identified"));
}
