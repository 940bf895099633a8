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

#include "analysis/job.h"
#include "bench/monitoring_file.h"
#include "records/job_record.h"
#include "report/report_input.h"
#include "report/report_pdf.h"

namespace {

using namespace korvalix;
using Clock = std::chrono::steady_clock;

// Takes the element at size/2 of a sorted copy, so for an even count it is the upper middle one (4
// runs give index 2); every caller passes 11, 200 or 21 runs, never none.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the work back to back and returns each run's time in milliseconds on the steady clock, so
// one slow run shows in the worst figure but barely moves the median.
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

}  // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is built, because the platform is read when the application is
    // constructed; offscreen lets the benchmark run without a display unless the caller chose a
    // platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The process id in the folder name keeps two benchmark runs at once apart; the folder is
    // removed at the end.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_records_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    // One job of the full-size file, as both programs build it.
    const std::string data = (folder / "monitoring.dat").string();
    // The data file must exist before LoadDataFile reads it into the table the job points at; the
    // set point is resolved before the report input is taken from the job.
    bench::WriteMonitoringFile(data, kTableRows);
    const TablePtr table = NewTable();
    Job job;
    job.table = table.get();
    LoadDataFile(job, data, 200, kDefaultFitDegrees);
    SetSetPoint(job, {false, 35});
    const auto hash = Time(11, [&] { HashSourceFile(job); });
    std::printf("SHA-256 of the %d-row data file (%.1f MB): median %.2f ms\n", table->RowCount,
                std::filesystem::file_size(data) / 1e6, Median(hash));

    const std::string journal = (folder / "journal.jsonl").string();
    JournalRecord record = UploadRecordOf(job, {"korvalix 5.9.0", "LUMAVEX3 V1.07", "127.0.0.1:10001", {}, {}, {}});
    FinishUploadRecord(record, UploadResult::Success, {}, 3);
    std::printf("journal record: %zu bytes\n", JournalLine(record).size());
    // The result is discarded, so a failing append still counts its time; the journal grows by one
    // record per run, 200 in all.
    const auto append = Time(200, [&] { (void)AppendJournalRecord(journal, record); });
    std::printf("journal append incl. fsync (200 runs): median %.3f ms, worst %.3f ms\n", Median(append),
                *std::max_element(append.begin(), append.end()));

    const ReportInput in = ReportInputOf(job, "korvalix 5.9.0", "LUMAVEX3 V1.07", std::nullopt);
    const std::string pdf = (folder / "report.pdf").string();
    // Every run writes the same path; the size printed is that of the file left by the last run.
    const auto report = Time(21, [&] { (void)WriteReportPdf(pdf, in); });
    std::printf("report of %d rows x 3 channels, drawn and written (PDF %.0f kB, 21 runs): median %.1f ms\n",
                table->RowCount, std::filesystem::file_size(pdf) / 1e3, Median(report));
    // Deletes the data file, the journal and the report together.
    std::filesystem::remove_all(folder);
    return 0;
}
