// The records: one journal append including its sync to the disk, and one
// compensation report (full-size monitoring file, three channels) drawn and
// written. Prints medians; never fails.

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

#include "analysis/compensation.h"
#include "analysis/data_reader.h"
#include "bench/monitoring_file.h"
#include "records/file_hash.h"
#include "records/journal.h"
#include "report/report_pdf.h"

namespace {

using namespace korvalix;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename Work>
std::vector<double> Time(int runs, Work&& work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return ms;
}

JournalRecord Record()
{
    JournalRecord r;
    r.program = "korvalix 5.9.0";
    r.firmware = "LUMAVEX3 V1.07";
    r.model = 200;
    r.link = "127.0.0.1:10001";
    r.source = "data_file";
    r.dataFile = {"/bench/run.dat", std::string(64, 'a')};
    r.channels = 3;
    r.degrees = kDefaultFitDegrees;
    r.tablesComputed = true;
    for (int k = 0; k < 3; ++k) {
        r.coefficients[k] = {2043.6634781234567, -0.1234567890123, 1e-3, -2.5e-7, 1.0 / 3.0};
        for (int i = 0; i < 100; ++i)
            r.cf[k][i] = static_cast<std::uint16_t>(1000 + i);
    }
    r.result = UploadResult::Success;
    r.tablesWritten = r.tablesTotal = 3;
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_records_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    const std::string journal = (folder / "journal.jsonl").string();
    const JournalRecord record = Record();
    std::printf("journal record: %zu bytes\n", JournalLine(record).size());
    const auto append = Time(200, [&] { AppendJournalRecord(journal, record); });
    std::printf("journal append incl. fsync (200 runs): median %.3f ms, worst %.3f ms\n", Median(append),
                *std::max_element(append.begin(), append.end()));

    const std::string data = (folder / "monitoring.dat").string();
    bench::WriteMonitoringFile(data, kTableRows);
    auto table = std::make_unique<MeasurementTable>();
    ReportInput in;
    ApplySensorModel(200, in.layout);
    ApplyMonitoringVariant(200, in.layout);
    ReadDataFile(data, 200, in.layout, *table);
    in.program = "korvalix 5.9.0";
    in.firmware = "LUMAVEX3 V1.07";
    in.model = 200;
    in.source = "data_file";
    in.channels = 3;
    in.degrees = kDefaultFitDegrees;
    in.table = table.get();
    in.measuredRange = true;
    in.temperatureMin = 10;
    in.temperatureMax = 80;
    FitAtDegrees(*table, in.layout, kDefaultFitDegrees, in.coefficients);
    Compensation c;
    Compensate(in.coefficients, 35, 3, c);
    in.tl = c.tl;
    in.setPointTemperature = c.setPoint.temperature;
    in.setPointValues = c.setPoint.values;
    in.cf = c.cf;
    in.cfEntries = in.layout.CfSendCount;
    const auto hash = Time(11, [&] { in.sourceFile = {data, FileSha256(data)}; });
    std::printf("SHA-256 of the %d-row data file (%.1f MB): median %.2f ms\n", table->RowCount,
                std::filesystem::file_size(data) / 1e6, Median(hash));
    const std::string pdf = (folder / "report.pdf").string();
    const auto report = Time(21, [&] { WriteReportPdf(pdf, in); });
    std::printf("report of %d rows x 3 channels, drawn and written (PDF %.0f kB, 21 runs): median %.1f ms\n",
                table->RowCount, std::filesystem::file_size(pdf) / 1e3, Median(report));
    std::filesystem::remove_all(folder);
    return 0;
}
