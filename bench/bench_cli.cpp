// korvalix-cli as a production line runs it: whole processes, start included.
//   --version against a program that only creates a QCoreApplication (41 runs each, median)
//   fit of a 32767-row monitoring file (41 runs, median)
//   batch over 200 generated 2000-row files with --jobs 1 and --jobs 2
//   journal over 1 GB of junk lines (text and --json): time and peak memory
// Prints wall and processor times; never fails on a figure. `bench_cli start`
// stops after --version and fit, for a quick look.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "analysis/measurement_table.h"
#include "bench/monitoring_file.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct ProcessTime {
    double wallMs = 0, cpuMs = 0;
    double peakMb = 0;  // the largest resident size the process reached
    int status = -1;
};

// Runs the program with standard output (and standard error, when asked) to
// /dev/null and waits for it.
ProcessTime Run(const std::vector<std::string>& args, bool quiet = false)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ProcessTime t;
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return t;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    t.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    t.cpuMs =
        (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    t.peakMb = usage.ru_maxrss / 1024.0;
    t.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return t;
}

struct Medians {
    double wall, cpu, best;
    int status;
};

Medians Repeat(int runs, const std::vector<std::string>& args)
{
    std::vector<double> wall, cpu;
    int status = 0;
    for (int i = 0; i < runs; ++i) {
        const ProcessTime t = Run(args);
        wall.push_back(t.wallMs);
        cpu.push_back(t.cpuMs);
        status = std::max(status, t.status);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2], wall.front(), status};
}

}  // namespace

int main(int argc, char** argv)
{
    const bool startOnly = argc > 1 && std::string(argv[1]) == "start";
    const std::string cli = KORVALIX_CLI_PATH;
    {
        // Taken in turns, so that both see the same machine.
        const std::vector<std::string> version{cli, "--version"}, bare{BARE_CORE_PROGRAM_PATH};
        Repeat(3, version);
        Repeat(3, bare);
        std::vector<double> v, b, vc, bc;
        for (int i = 0; i < 41; ++i) {
            const ProcessTime tv = Run(version), tb = Run(bare);
            v.push_back(tv.wallMs);
            vc.push_back(tv.cpuMs);
            b.push_back(tb.wallMs);
            bc.push_back(tb.cpuMs);
        }
        for (auto* list : {&v, &b, &vc, &bc})
            std::sort(list->begin(), list->end());
        const std::size_t m = v.size() / 2;
        std::printf("start: korvalix-cli --version (41 runs): median %.1f ms wall, %.1f ms processor\n", v[m], vc[m]);
        std::printf("       a program that only creates a QCoreApplication: median %.1f ms wall, %.1f ms processor\n",
                    b[m], bc[m]);
        std::printf("       --version / QCoreApplication program: %.2f x wall, %.2f x processor [target <= 1.2 x]\n",
                    v[m] / b[m], vc[m] / bc[m]);
    }
    const fs::path folder = fs::temp_directory_path() / ("korvalix-bench-cli-" + std::to_string(::getpid()));
    fs::create_directories(folder);

    const fs::path big = folder / "monitoring_32767.dat";
    const std::size_t size = korvalix::bench::WriteMonitoringFile(big, korvalix::kTableRows);
    std::printf("fit: %s, %.1f MB, %d rows x 32 columns, model 200\n", big.c_str(), size / 1e6, korvalix::kTableRows);
    const std::vector<std::string> fit{cli, "fit", big.string(), "--model", "200"};
    Repeat(3, fit);  // page cache warm
    const Medians f = Repeat(41, fit);
    std::printf(
        "  whole process (41 runs): median %.1f ms wall, %.1f ms processor, best %.1f ms, exit %d [target <= 25 ms]\n",
        f.wall, f.cpu, f.best, f.status);
    const Medians h = Repeat(41, {cli, "--help"});
    std::printf("  start alone (--help):    median %.1f ms wall, %.1f ms processor\n", h.wall, h.cpu);
    if (startOnly) {
        fs::remove_all(folder);
        return 0;
    }

    // On disk every output file is synced before its rename, so the batch waits
    // for the disk; in memory (/dev/shm) the figure is the processor's alone.
    constexpr int kFiles = 200, kRows = 2000;
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i) {
        const fs::path p = folder / ("run" + std::to_string(i) + ".dat");
        korvalix::bench::WriteMonitoringFile(p, kRows, 1000u + i);
        files.push_back(p.string());
    }
    std::printf("batch: %d files x %d rows, equation file + CF CSV each, summary CSV\n", kFiles, kRows);
    std::vector<fs::path> outputs{folder / "out"};
    if (fs::is_directory("/dev/shm"))
        outputs.push_back(fs::path("/dev/shm") / ("korvalix-bench-cli-" + std::to_string(::getpid())));
    for (const fs::path& out : outputs) {
        std::printf("  into %s\n", out.c_str());
        double perSecond[3] = {};
        for (int jobs : {1, 2}) {
            std::vector<std::string> args{cli, "batch"};
            args.insert(args.end(), files.begin(), files.end());
            for (const std::string& a :
                 {std::string("--model"), std::string("200"), std::string("--setpoint"), std::string("auto"),
                  std::string("--out"), out.string(), std::string("--jobs"), std::to_string(jobs)})
                args.push_back(a);
            Repeat(1, args);
            const Medians b = Repeat(5, args);
            perSecond[jobs] = kFiles / (b.wall / 1e3);
            std::printf("    --jobs %d (5 runs): median %.0f ms wall, %.0f ms processor, %.0f files/s, exit %d\n", jobs,
                        b.wall, b.cpu, perSecond[jobs], b.status);
        }
        std::printf("    --jobs 2 / --jobs 1: %.2f x\n", perSecond[2] / perSecond[1]);
        fs::remove_all(out);
    }

    // A journal that is junk from end to end: lines of text, torn records,
    // JSON that is no object. Read in one pass, each line skipped and counted.
    {
        const fs::path junk = folder / "junk.jsonl";
        std::string block;
        const char* lines[] = {"not a record at all, a line of someone else's log\n",
                               "{\"version\":1,\"time\":\"2026-03-09T10:15:42.123Z\",\"firmware\":\"LUMAVEX\n",
                               "[1,2,3,4,5,6,7,8,9,10]\n", "{\"a\":[1,2,3],\"b\":{\"c\":\"d\"}\n"};
        for (int i = 0; block.size() < (std::size_t{1} << 20); ++i)
            block += lines[i % 4];
        std::FILE* out = std::fopen(junk.c_str(), "wb");
        std::size_t written = 0;
        while (out && written < (std::size_t{1} << 30))
            written += std::fwrite(block.data(), 1, block.size(), out);
        if (out)
            std::fclose(out);
        std::printf("journal: %.2f GB of junk lines, standard output and error to /dev/null\n", written / 1e9);
        for (const bool json : {false, true}) {
            std::vector<std::string> args{cli, "journal", "--journal", junk.string()};
            if (json)
                args.push_back("--json");
            const ProcessTime t = Run(args, true);
            std::printf("  %-6s %.1f s wall, %.1f s processor, %.1f MB peak resident, exit %d\n",
                        json ? "--json" : "text", t.wallMs / 1e3, t.cpuMs / 1e3, t.peakMb, t.status);
        }
    }
    fs::remove_all(folder);
    return 0;
}
