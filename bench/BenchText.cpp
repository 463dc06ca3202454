// tarnock_bench_text: the plain-text converter's figures next to the baseline
// scanner of the same run: median MB/s of text::Convert in process (the
// string form) and of `tarnock --to text` end to end (into a file with -o,
// with its peak memory), for each RTF file given; then the targets.
//
//   tarnock_bench_text [--runs N] [--tool PATH] [--only SERIES] FILE...
//
// SERIES is baseline, convert or tool: that series alone, for profiling
// under callgrind (with --runs 1 the call runs twice, the first being the
// warm-up).
#include "Baseline.h"
#include "BenchCommon.h"
#include "ChildProcess.h"
#include "Text.h"

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <optional>

using namespace tarnock;
using namespace tarnock::bench;

namespace {

// The target: text::Convert at 10 MB at least this share of the baseline's speed.
constexpr double kConvertShare = 0.5;

void Row(const std::string& Label, double MBps, double Base) {
    std::cout << "  " << std::left << std::setw(34) << Label << std::right << std::setw(9) << std::fixed
              << std::setprecision(1) << MBps << " MB/s";
    if (Base > 0 && MBps > 0) std::cout << "   " << std::setprecision(2) << MBps / Base << "x";
    std::cout << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string tool, only;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--tool" && i + 1 < argc)
            tool = argv[++i];
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else
            files.push_back(a);
    }
    if (files.empty()) {
        std::cerr << "usage: tarnock_bench_text [--runs N] [--tool PATH] [--only SERIES] FILE...\n";
        return 2;
    }
    auto wanted = [&](const char* Series) { return only.empty() || only == Series; };
    std::optional<TSpawner> children;
    if (wanted("tool") && !tool.empty()) children.emplace();

    std::optional<double> share10;  // text::Convert / baseline at the 10 MB document
    for (const auto& file : files) {
        const std::string rtf = ReadWholeFile(file);
        const size_t bytes = rtf.size();
        const int n = only.empty() ? runs * std::clamp(int(10e6 / double(std::max<size_t>(bytes, 1))), 1, 4) : runs;
        std::cout << "== " << file << ": " << std::fixed << std::setprecision(2) << bytes / kMegabyte << " MB, " << n
                  << " runs" << std::endl;
        double baseline = 0, convert = 0;
        if (wanted("baseline")) {
            baseline = MBPerSecond(bytes, Median(TimeRuns(n, [&] {
                                       std::string html;
                                       BaselineScan(rtf, html);
                                   })));
            Row("baseline scanner", baseline, 0);
        }
        if (wanted("convert")) {
            convert = MBPerSecond(bytes, Median(TimeRuns(n, [&] { text::Convert(rtf); })));
            Row("text::Convert (string)", convert, baseline);
        }
        if (baseline > 0 && convert > 0 && std::lround(bytes / kMegabyte) == 10) share10 = convert / baseline;
        if (wanted("tool") && !tool.empty()) {
            const std::string out = file + ".txt";
            const std::vector<std::string> args = {tool, "--to", "text", file, "-o", out};
            children->Run(args);  // warm-up
            std::vector<double> seconds;
            long peakKB = 0;
            for (int i = 0; i < n; ++i) {
                const TChildRun t = children->Run(args);
                if (t.Status != 0) {
                    std::cout << "  tarnock --to text failed with exit status " << t.Status << "\n";
                    seconds.clear();
                    break;
                }
                seconds.push_back(t.Seconds);
                peakKB = std::max(peakKB, t.PeakKB);
            }
            if (!seconds.empty()) {
                Row("tarnock --to text end to end", MBPerSecond(bytes, Median(seconds)), baseline);
                std::cout << "  " << std::left << std::setw(34) << "tool peak memory" << std::right << std::setw(9)
                          << std::setprecision(1) << peakKB / 1024.0 << " MB (input " << bytes / 1048576.0 << " MB)\n";
            }
            std::remove(out.c_str());
        }
    }
    if (share10) {
        std::cout << "\nTarget (text converter)\n  " << std::left << std::setw(52)
                  << "text::Convert at 10 MB / baseline" << std::right << std::setw(7) << std::setprecision(2)
                  << *share10 << " >= " << kConvertShare << "   " << (*share10 >= kConvertShare ? "met" : "MISSED")
                  << "\n";
    }
    return 0;
}
