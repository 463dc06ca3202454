// tarnock_bench_html5: the HTML5 converter's figures next to the baseline
// scanner of the same run: median MB/s of html5::Convert in process (the
// string form) and of `tarnock --html5` end to end (into a file with -o, with
// its peak memory, and to standard output as unrtf is run), for each RTF file
// given; unrtf's speed on the first (smallest) file and on the
// last but one; and the targets.
//
//   tarnock_bench_html5 [--runs N] [--tool PATH] [--unrtf PATH] [--only SERIES] FILE...
//
// SERIES is baseline, convert or tool: that series alone, for profiling
// under callgrind (with --runs 1 the call runs twice, the first being the
// warm-up).
#include "Baseline.h"
#include "BenchCommon.h"
#include "ChildProcess.h"
#include "Html5.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

using namespace tarnock;
using namespace tarnock::bench;

namespace {

// The memory target: peak memory of the tool below the input's size plus
// this much.
constexpr double kMemoryAllowanceMB = 32;

struct TResult {
    std::string File;
    size_t Bytes = 0;
    double Baseline = 0, Convert = 0, Tool = 0;  // MB/s; 0: not measured
    double ToolStdout = 0;                       // the tool writing to standard output, as unrtf runs
    long ToolPeakKB = 0;
};

void Row(const std::string& Label, double MBps, double Base) {
    std::cout << "  " << std::left << std::setw(34) << Label << std::right << std::setw(9) << std::fixed
              << std::setprecision(1) << MBps << " MB/s";
    if (Base > 0 && MBps > 0) std::cout << "   " << std::setprecision(2) << MBps / Base << "x";
    std::cout << "\n";
}

struct TTarget {
    std::string What;
    double Value, Limit;
    bool Below;
};

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string tool, unrtf, only;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "tarnock_bench_html5: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--runs")
            runs = std::max(1, std::atoi(value().c_str()));
        else if (a == "--tool")
            tool = value();
        else if (a == "--unrtf")
            unrtf = value();
        else if (a == "--only")
            only = value();
        else
            files.push_back(a);
    }
    if (files.empty()) {
        std::cerr << "usage: tarnock_bench_html5 [--runs N] [--tool PATH] [--unrtf PATH] [--only SERIES] FILE...\n";
        return 2;
    }
    auto wanted = [&](const char* Series) { return only.empty() || only == Series; };
    // Only when children are run: under callgrind (--only convert) a forked
    // spawner would print a second count of its own.
    std::optional<TSpawner> children;
    if ((wanted("tool") && !tool.empty()) || (!unrtf.empty() && only.empty())) children.emplace();

    std::vector<TResult> results;
    for (const auto& file : files) {
        TResult r;
        r.File = file;
        const std::string rtf = ReadWholeFile(file);
        r.Bytes = rtf.size();
        const int n = only.empty() ? runs * std::clamp(int(10e6 / double(std::max<size_t>(r.Bytes, 1))), 1, 4) : runs;
        std::cout << "== " << file << ": " << std::fixed << std::setprecision(2) << r.Bytes / kMegabyte << " MB, " << n
                  << " runs" << std::endl;
        if (wanted("baseline")) {
            r.Baseline = MBPerSecond(r.Bytes, Median(TimeRuns(n, [&] {
                                         std::string html;
                                         BaselineScan(rtf, html);
                                     })));
            Row("baseline scanner", r.Baseline, 0);
        }
        if (wanted("convert")) {
            r.Convert = MBPerSecond(r.Bytes, Median(TimeRuns(n, [&] { html5::Convert(rtf); })));
            Row("html5::Convert (string)", r.Convert, r.Baseline);
        }
        if (wanted("tool") && !tool.empty()) {
            const std::string out = file + ".html";
            const std::vector<std::string> args = {tool, "--html5", file, "-o", out};
            children->Run(args);  // warm-up
            std::vector<double> seconds;
            for (int i = 0; i < n; ++i) {
                const TChildRun t = children->Run(args);
                if (t.Status != 0) {
                    std::cout << "  tarnock --html5 failed with exit status " << t.Status << "\n";
                    seconds.clear();
                    break;
                }
                seconds.push_back(t.Seconds);
                r.ToolPeakKB = std::max(r.ToolPeakKB, t.PeakKB);
            }
            if (!seconds.empty()) {
                r.Tool = MBPerSecond(r.Bytes, Median(seconds));
                Row("tarnock --html5 end to end", r.Tool, r.Baseline);
                std::cout << "  " << std::left << std::setw(34) << "tool peak memory" << std::right << std::setw(9)
                          << std::setprecision(1) << r.ToolPeakKB / 1024.0 << " MB (input " << r.Bytes / 1048576.0
                          << " MB)\n";
            }
            std::remove(out.c_str());
            // The way unrtf is run below: the page to standard output (here
            // /dev/null), no file of its own, no fsync.
            const std::vector<std::string> toStdout = {tool, "--html5", file};
            std::vector<double> stdoutSeconds;
            for (int i = 0; i < n && !seconds.empty(); ++i) {
                const TChildRun t = children->Run(toStdout);
                if (t.Status != 0) {
                    stdoutSeconds.clear();
                    break;
                }
                stdoutSeconds.push_back(t.Seconds);
            }
            if (!stdoutSeconds.empty()) {
                r.ToolStdout = MBPerSecond(r.Bytes, Median(stdoutSeconds));
                Row("tarnock --html5 to standard output", r.ToolStdout, r.Baseline);
            }
        }
        results.push_back(r);
    }

    // unrtf is slow (about 1 MB/s): one run on the smallest file after a
    // warm-up, and one on the middle one (about 10 s at 10 MB), where the
    // tool's figure is no longer mostly its start and the fsync of its write.
    std::vector<std::pair<const TResult*, double>> unrtfMBps;
    if (!unrtf.empty() && only.empty()) {
        std::vector<const TResult*> on = {&results.front()};
        if (results.size() >= 2) on.push_back(&results[results.size() - 2]);
        children->Run({unrtf, "--html", on.front()->File});
        for (const TResult* r : on) {
            const TChildRun t = children->Run({unrtf, "--html", r->File});
            if (t.Status != 0) continue;
            unrtfMBps.emplace_back(r, MBPerSecond(r->Bytes, t.Seconds));
            std::cout << "== unrtf --html on " << r->File << "\n";
            Row("unrtf", unrtfMBps.back().second, 0);
        }
    }

    if (!only.empty() || results.size() < 2) return 0;
    const TResult& large = results.back();
    const TResult& middle = results[results.size() - 2];
    auto mb = [](const TResult& R) { return std::to_string(int(std::lround(R.Bytes / kMegabyte))) + " MB"; };
    std::vector<TTarget> targets;
    for (const TResult* r : {&middle, &large})
        if (r->Tool > 0 && r->Baseline > 0)
            targets.push_back({"tool --html5 at " + mb(*r) + " / baseline", r->Tool / r->Baseline, 0.25, false});
    // unrtf writes to standard output, so the tool is compared doing the
    // same; its -o figure (a file of its own, fsync, rename) is beside it.
    for (const auto& [r, speed] : unrtfMBps) {
        if (speed > 0 && r->ToolStdout > 0)
            targets.push_back(
                {"tool --html5 / unrtf at " + mb(*r) + ", both to stdout", r->ToolStdout / speed, 100, false});
        if (speed > 0 && r->Tool > 0)
            targets.push_back({"  the tool with -o FILE / unrtf at " + mb(*r), r->Tool / speed, 100, false});
    }
    if (middle.Tool > 0 && large.Tool > 0)
        targets.push_back(
            {"tool --html5 MB/s at " + mb(large) + " / at " + mb(middle), large.Tool / middle.Tool, 0.8, false});
    if (large.ToolPeakKB > 0)
        targets.push_back({"tool peak memory at " + mb(large) + " - input, MB",
                           (large.ToolPeakKB * 1024.0 - double(large.Bytes)) / 1048576.0, kMemoryAllowanceMB, true});
    std::cout << "\nTargets (HTML5 converter)\n";
    for (const auto& t : targets) {
        const bool met = t.Below ? t.Value < t.Limit : t.Value >= t.Limit;
        std::cout << "  " << std::left << std::setw(52) << t.What << std::right << std::setw(7) << std::setprecision(2)
                  << t.Value << (t.Below ? "  < " : " >= ") << std::setw(4) << t.Limit << "   "
                  << (met ? "met" : "MISSED") << "\n";
    }
    return 0;
}
