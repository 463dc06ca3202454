// tarnock_bench_rtf: median MB/s of the RTF reader library (rtf/) with a
// handler that does nothing, beside the baseline scanner, for each RTF file.
//
//   tarnock_bench_rtf [--runs N] [--only baseline|read] FILE...
//
// --only runs that series alone, for counting instructions under callgrind
// (with --runs 1 the call runs twice, the first being the warm-up).
#include "Baseline.h"
#include "BenchCommon.h"
#include "RtfReader.h"

#include <cstdlib>
#include <iomanip>
#include <iostream>

using namespace tarnock;
using namespace tarnock::bench;

namespace {

// Reads the whole document and looks at nothing: what the reader itself costs.
struct TNothing : rtf::THandler {};

// Kept apart (and not inlined) so that callgrind can count it alone.
[[gnu::noinline]] void ReadWithNothing(std::string_view Rtf) {
    TNothing nothing;
    rtf::Read(Rtf, nothing);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string only;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else
            files.push_back(a);
    }
    if (files.empty()) {
        std::cerr << "usage: tarnock_bench_rtf [--runs N] [--only baseline|read] FILE...\n";
        return 2;
    }
    std::cout << std::fixed << std::setprecision(1);
    for (const auto& file : files) {
        const std::string rtf = ReadWholeFile(file);
        std::string html;
        double base = 0, read = 0;
        if (only.empty() || only == "baseline")
            base = MBPerSecond(rtf.size(), Median(TimeRuns(runs, [&] { BaselineScan(rtf, html); })));
        if (only.empty() || only == "read")
            read = MBPerSecond(rtf.size(), Median(TimeRuns(runs, [&] { ReadWithNothing(rtf); })));
        if (!only.empty()) continue;
        std::cout << "  " << std::left << std::setw(28) << file.substr(file.find_last_of('/') + 1) << std::right
                  << " baseline " << std::setw(7) << base << " MB/s   reader " << std::setw(7) << read << " MB/s   "
                  << std::setprecision(2) << (base > 0 ? read / base : 0) << "x baseline\n"
                  << std::setprecision(1);
    }
}
