// Writes 100,000 comment rows into an .xlsx workbook through the export's writer and through
// libxlsxwriter alone (the same cells, in its default and its constant-memory mode), each in a
// child process of its own so that its peak memory can be measured, and prints time and memory.
//
//   bench_workbook [rows] [runs]

#include "app/stats/CommentTally.h"
#include "app/workbook/CommentWorkbook.h"
#include "app/workbook/ExportFilter.h"
#include "bench/support/PlainWorkbook.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <initializer_list>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Row = std::vector<std::string>;

// A comment-list row as the collection fills it; made on the fly so no variant holds the list.
Row MakeRow(int i)
{
    // Built by appending: GCC 12 warns wrongly (-Wrestrict) about "literal" + std::string at -O3.
    const auto join = [](std::initializer_list<std::string_view> parts) {
        std::string text;
        for (const auto part : parts)
            text += part;
        return text;
    };
    // Row numbers start at 1, so i = 0 gives "1"; the header fills the row above.
    const std::string n = std::to_string(i + 1);
    // For i = 0 the cells begin with "1" and the UID is "9100000000000000". The `LL` factor keeps
    // the product from overflowing int once i passes about 271,000. Minutes run from 10 to 59 and
    // seconds from 10 to 58, so both have two digits without padding. The filler shrinks as n
    // grows, which keeps the sec_uid cell at 52 characters in every row.
    return {n,
            join({"样例用户", n, "🌸"}),
            join({"9", std::to_string(100000000000000LL + i * 7919LL)}),
            (i % 3 == 0) ? "IP属地：浙江" : "IP属地：北京",
            join({"MS4wLjABAAAA", std::string(40 - n.size(), 'x'), n}),
            join({"样例评论", n, "：今天去杭州西湖玩，拍得真好😀👍 订单号 12345678901234567890"}),
            join({"2024-03-09 16:", std::to_string(10 + i % 50), ":", std::to_string(10 + i % 49)})};
}

// With `summary`, the rows are counted as the export counts them and the sheet "统计" is added.
bool WriteWithCommentWorkbook(const std::string& path, int rows, bool summary)
{
    korvex::app::ExportFilter filter("", true, false);
    korvex::app::CommentWorkbook workbook;
    korvex::stats::CommentTally tally;
    if (!workbook.Open(path))
        return false;
    for (int i = 0; i < rows; ++i) {
        const Row row = MakeRow(i);
        // A row the filter turns away is neither written nor counted, and that is no failure. The
        // filter's cost is part of this variant's time.
        if (!filter.Passes(row))
            continue;
        if (!workbook.AddRow(row))
            return false;
        // Only the summary variant pays for counting, so the difference between the two variants
        // is the price of the tally and the extra sheet.
        if (summary)
            tally.Add(row[korvex::app::kCommentRegionColumn], row[korvex::app::kCommentTimeColumn]);
    }
    // The summary has to go in before Close; without `summary` the result is Close's alone.
    return (!summary || workbook.AddSummary(tally)) && workbook.Close();
}

// Baseline: the cost of making the rows with nothing written, which the time of every other
// variant also contains. Summing the length of the 内容 cell (index 5) makes the result depend on
// the rows built.
bool OnlyMakeRows(int rows)
{
    std::size_t bytes = 0;
    for (int i = 0; i < rows; ++i)
        bytes += MakeRow(i)[5].size();
    return bytes > 0;
}

// The child: runs one variant and prints its time in seconds.
int RunChild(const std::string& variant, int rows, const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    // A variant name that matches no branch leaves this false, so the child exits with 1.
    bool ok = false;
    if (variant == "rows-only")
        ok = OnlyMakeRows(rows);
    else if (variant == "CommentWorkbook")
        ok = WriteWithCommentWorkbook(path, rows, false);
    else if (variant == "CommentWorkbook+summary")
        ok = WriteWithCommentWorkbook(path, rows, true);
    else if (variant == "libxlsxwriter")
        ok = korvex::bench::WriteWithLibxlsxwriter(path, rows, MakeRow, false);
    else if (variant == "libxlsxwriter-constant-memory")
        ok = korvex::bench::WriteWithLibxlsxwriter(path, rows, MakeRow, true);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // In the child, stdout is the pipe to the parent, which parses this text as one number. Print
    // nothing else here; success travels separately in the exit code.
    std::printf("%.6f\n", elapsed.count());
    return ok ? 0 : 1;
}

// What one child process yields; the defaults stand for a run that could not be started.
struct Measurement {
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKilobytes = 0;
    bool ok = false;
};

// Starts this same program again with "--child", reads the printed time through a pipe and
// collects the exit status and resource usage. wait4 reports on this child alone, whereas
// RUSAGE_CHILDREN would mix the peaks of all earlier variants.
Measurement RunVariant(const char* self, const std::string& variant, int rows, const std::string& path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    // Made before the fork, so the child has only system calls left to do before exec.
    const std::string rowText = std::to_string(rows);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(self, self, "--child", variant.c_str(), rowText.c_str(), path.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the flush of stdio buffers copied from the
        // parent, which would otherwise send table text into the pipe.
        _exit(127);
    }
    // The parent has to drop its write end, or the read loop below would never see end of file.
    close(fds[1]);
    std::string output;
    char buffer[256];
    // Reads until the child closes its end by exiting, and only then waits for it, so a full pipe
    // cannot block the child.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Measurement measurement;
    // A child killed by a signal, for example when memory runs out, has not "exited" and counts as
    // failed.
    measurement.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    measurement.seconds = std::atof(output.c_str());
    // Linux gives ru_maxrss in kilobytes; main divides by 1024 for MiB.
    measurement.peakKilobytes = usage.ru_maxrss;
    // User plus system time: 1 s 250000 us and 0 s 900000 us give 1 + 1.15 = 2.15 s.
    measurement.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return measurement;
}

}  // namespace

int main(int argc, char** argv)
{
    // The five arguments are those RunVariant passes: program, "--child", variant, rows, path. Any
    // other call is the measuring parent.
    if (argc == 5 && std::string(argv[1]) == "--child")
        return RunChild(argv[2], std::atoi(argv[3]), argv[4]);

    const int rows = std::max(0, argc > 1 ? std::atoi(argv[1]) : 100000);
    // At least one run, since the median below indexes into the times; text that is no number
    // reads as 0 and so becomes 1.
    const int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);
    std::string pattern = (fs::temp_directory_path() / "korvex-bench-workbook-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    const fs::path folder = pattern;

    std::printf("Writing %d comment rows (7 text cells each), median of %d runs, one child process per run\n", rows,
                runs);
    // Wall time is measured inside the child around the writing only; CPU time covers the whole child.
    std::printf("%-32s %10s %12s %14s %12s\n", "variant", "seconds", "CPU seconds", "peak RSS MiB", "file MiB");
    // These names must match the branches in RunChild and the comparisons after the runs.
    const char* variants[] = {"rows-only", "CommentWorkbook", "CommentWorkbook+summary", "libxlsxwriter",
                              "libxlsxwriter-constant-memory"};
    double writerSeconds = 0;
    double summarySeconds = 0;
    double rawSeconds = 0;
    double constantSeconds = 0;
    bool allOk = true;
    for (const char* variant : variants) {
        std::vector<double> times;
        std::vector<double> cpuTimes;
        long peak = 0;
        std::uintmax_t fileBytes = 0;
        for (int run = 0; run < runs; ++run) {
            const fs::path path = folder / (std::string(variant) + ".xlsx");
            const Measurement m = RunVariant(argv[0], variant, rows, path.string());
            allOk = allOk && m.ok;
            times.push_back(m.seconds);
            cpuTimes.push_back(m.cpuSeconds);
            peak = std::max(peak, m.peakKilobytes);
            std::error_code ignored;
            // "rows-only" writes no file and shows 0. Removing the file after each run means the
            // size belongs to the latest run.
            fileBytes = fs::exists(path) ? fs::file_size(path, ignored) : 0;
            fs::remove(path, ignored);
        }
        std::sort(times.begin(), times.end());
        std::sort(cpuTimes.begin(), cpuTimes.end());
        // With 3 runs this is index 1, the middle; with 4 it is index 2, the upper of the two
        // middle ones. Wall and CPU times are sorted apart, so their medians may come from
        // different runs.
        const double median = times[times.size() / 2];
        if (std::string(variant) == "CommentWorkbook")
            writerSeconds = median;
        if (std::string(variant) == "CommentWorkbook+summary")
            summarySeconds = median;
        if (std::string(variant) == "libxlsxwriter")
            rawSeconds = median;
        if (std::string(variant) == "libxlsxwriter-constant-memory")
            constantSeconds = median;
        std::printf("%-32s %10.3f %12.3f %14.1f %12.2f\n", variant, median, cpuTimes[cpuTimes.size() / 2],
                    static_cast<double>(peak) / 1024.0, static_cast<double>(fileBytes) / 1048576.0);
    }
    // A missing or zero time prints 0.00 instead of dividing by zero.
    std::printf("time ratio CommentWorkbook / libxlsxwriter default mode: %.2f\n",
                rawSeconds > 0 ? writerSeconds / rawSeconds : 0.0);
    std::printf("time ratio CommentWorkbook / libxlsxwriter constant-memory mode: %.2f\n",
                constantSeconds > 0 ? writerSeconds / constantSeconds : 0.0);
    std::printf("time ratio CommentWorkbook+summary / libxlsxwriter constant-memory mode: %.2f (the summary adds %.3f s)\n",
                constantSeconds > 0 ? summarySeconds / constantSeconds : 0.0, summarySeconds - writerSeconds);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (!allOk)
        std::printf("some runs failed\n");
    return allOk ? 0 : 1;
}
