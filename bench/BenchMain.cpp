// tarnock_bench: median MB/s of the baseline scanner, of ConvertRTFString with
// the demo's options (and with toUseCSS added), and of the tarnock tool end to
// end, for each RTF file given; peak memory of the tool; each figure as a ratio
// to the baseline of the same run; and the targets, judged on the first (the
// smallest) and the last (the largest) file.
//
//   tarnock_bench [--runs N] [--tool PATH] [--tool-arg ARG]... [--only SERIES] FILE...
//
// The tool runs as: PATH ARG... FILE -o FILE.html
//
// --print-template writes the demo's HTML template to standard output.
// SERIES is one of baseline, convert, css, tool: that series alone, for
// profiling under callgrind (with --runs 1 the call runs twice, the first
// being the warm-up).
#include "Baseline.h"
#include "BenchCommon.h"
#include "ChildProcess.h"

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

size_t FileSize(const std::string& FileName) {
    struct stat st {};
    return ::stat(FileName.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
}

struct TSizeResult {
    std::string File;
    size_t Bytes = 0;
    int Runs = 0;
    double Baseline = 0, Convert = 0, ConvertCSS = 0, Tool = 0;  // MB/s, 0 = not measured
    std::string ToolError;
    long ToolPeakKB = 0;
    size_t ToolOutputBytes = 0;
};

double ConvertMBps(const std::string& RTF, TTarnockOptions Options, int Runs) {
    TTarnock tarnock;
    SetUpAsDemo(tarnock, Options);
    return MBPerSecond(RTF.size(), Median(TimeRuns(Runs, [&] {
                           std::string html;
                           tarnock.ConvertRTFString(RTF, html);
                       })));
}

std::string Ratio(double Value, double Base) {
    if (Value <= 0 || Base <= 0) return "";
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << Value / Base << "x";
    return s.str();
}

void Row(const std::string& Label, double MBps, const std::string& Note) {
    std::cout << "  " << std::left << std::setw(34) << Label << std::right << std::setw(9) << std::fixed
              << std::setprecision(1) << MBps << " MB/s   " << Note << "\n";
}

struct TTarget {
    std::string What;
    double Value;
    double Limit;
    bool Below;  // the target is Value < Limit (otherwise Value >= Limit)
};

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string tool, only;
    std::vector<std::string> toolArgs;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "tarnock_bench: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--runs")
            runs = std::max(1, std::atoi(value().c_str()));
        else if (a == "--tool")
            tool = value();
        else if (a == "--tool-arg")
            toolArgs.push_back(value());
        else if (a == "--only")
            only = value();
        else if (a == "--print-template") {
            // The demo's template, for the tool's --template.
            std::cout << DemoTemplate();
            return 0;
        } else
            files.push_back(a);
    }
    if (files.empty()) {
        std::cerr << "usage: tarnock_bench [--runs N] [--tool PATH] [--tool-arg ARG]... [--only SERIES] FILE...\n";
        return 2;
    }
    auto wanted = [&](const char* Series) { return only.empty() || only == Series; };
    // Made before any document is read, and only when the tool runs: under
    // callgrind (--only convert) a forked spawner would print a count of its own.
    std::optional<TSpawner> children;
    if (wanted("tool") && !tool.empty()) children.emplace();

    std::vector<TSizeResult> results;
    for (const auto& file : files) {
        TSizeResult r;
        r.File = file;
        const std::string rtf = ReadWholeFile(file);
        r.Bytes = rtf.size();
        // Small documents finish in milliseconds, where the noise is largest:
        // they get more runs.
        r.Runs = only.empty() ? runs * std::clamp(int(10e6 / double(std::max<size_t>(r.Bytes, 1))), 1, 4) : runs;
        std::cout << "== " << file << ": " << std::fixed << std::setprecision(2) << r.Bytes / kMegabyte << " MB, "
                  << r.Runs << " runs" << std::endl;

        if (wanted("baseline")) {
            r.Baseline = MBPerSecond(r.Bytes, Median(TimeRuns(r.Runs, [&] {
                                         std::string html;
                                         BaselineScan(rtf, html);
                                     })));
            Row("baseline scanner", r.Baseline, "");
        }
        try {
            if (wanted("convert")) {
                r.Convert = ConvertMBps(rtf, DemoOptions(), r.Runs);
                Row("ConvertRTFString (demo options)", r.Convert, Ratio(r.Convert, r.Baseline));
            }
            if (wanted("css")) {
                r.ConvertCSS = ConvertMBps(rtf, DemoOptions() + toUseCSS, r.Runs);
                Row("ConvertRTFString +toUseCSS", r.ConvertCSS, Ratio(r.ConvertCSS, r.Baseline));
            }
        } catch (const std::exception& e) {
            std::cout << "  ConvertRTFString failed: " << e.what() << "\n";
        }
        if (wanted("tool") && !tool.empty()) {
            const std::string out = file + ".html";
            std::vector<std::string> argvTool = {tool};
            argvTool.insert(argvTool.end(), toolArgs.begin(), toolArgs.end());
            argvTool.insert(argvTool.end(), {file, "-o", out});
            std::vector<double> seconds;
            children->Run(argvTool);  // warm-up
            for (int i = 0; i < r.Runs; ++i) {
                const TChildRun t = children->Run(argvTool);
                if (t.Status != 0) {
                    r.ToolError = "tool failed with exit status " + std::to_string(t.Status);
                    break;
                }
                seconds.push_back(t.Seconds);
                r.ToolPeakKB = std::max(r.ToolPeakKB, t.PeakKB);
            }
            if (r.ToolError.empty()) {
                r.Tool = MBPerSecond(r.Bytes, Median(seconds));
                r.ToolOutputBytes = FileSize(out);
                Row("tarnock tool end to end", r.Tool, Ratio(r.Tool, r.Baseline));
                const double peakMB = r.ToolPeakKB * 1024.0 / kMegabyte;
                const double io = (r.Bytes + r.ToolOutputBytes) / kMegabyte;
                std::cout << "  " << std::left << std::setw(34) << "tool peak memory" << std::right << std::setw(9)
                          << std::setprecision(1) << peakMB << " MB      " << std::setprecision(2) << peakMB / io
                          << "x (input+output = " << std::setprecision(1) << io << " MB)\n";
            } else {
                std::cout << "  tarnock tool: " << r.ToolError << "\n";
            }
            std::remove(out.c_str());
        }
        std::cout.flush();
        results.push_back(r);
    }

    if (!only.empty() || results.size() < 2) return 0;
    const TSizeResult& small = results.front();
    const TSizeResult& large = results.back();
    std::vector<TTarget> targets;
    const std::string at = " at " + std::to_string(int(std::lround(large.Bytes / kMegabyte))) + " MB";
    const std::string at1 = std::to_string(int(std::lround(small.Bytes / kMegabyte))) + " MB";
    if (large.Baseline > 0) {
        targets.push_back({"ConvertRTFString" + at + " / baseline", large.Convert / large.Baseline, 0.5, false});
        targets.push_back({"  the same, +toUseCSS", large.ConvertCSS / large.Baseline, 0.5, false});
        if (large.Tool > 0)
            targets.push_back({"tool end to end" + at + " / baseline", large.Tool / large.Baseline, 1.0 / 3, false});
    }
    if (small.Convert > 0)
        targets.push_back({"ConvertRTFString MB/s" + at + " / at " + at1, large.Convert / small.Convert, 0.8, false});
    if (small.ConvertCSS > 0)
        targets.push_back({"  the same, +toUseCSS", large.ConvertCSS / small.ConvertCSS, 0.8, false});
    if (small.Tool > 0) targets.push_back({"tool MB/s" + at + " / at " + at1, large.Tool / small.Tool, 0.8, false});
    if (large.ToolPeakKB > 0)
        targets.push_back({"tool peak memory" + at + " / (input+output)",
                           large.ToolPeakKB * 1024.0 / double(large.Bytes + large.ToolOutputBytes), 3.0, true});

    std::cout << "\nTargets\n";
    for (const auto& t : targets) {
        const bool met = t.Below ? t.Value < t.Limit : t.Value >= t.Limit;
        std::cout << "  " << std::left << std::setw(52) << t.What << std::right << std::setw(7) << std::setprecision(2)
                  << t.Value << (t.Below ? "  < " : " >= ") << std::setw(4) << t.Limit << "   "
                  << (met ? "met" : "MISSED") << "\n";
    }
    return 0;
}
