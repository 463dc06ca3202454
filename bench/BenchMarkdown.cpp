// tarnock_bench_markdown: the Markdown converter's figures next to the
// baseline scanner and the HTML5 converter of the same run: median MB/s of
// markdown::Convert and html5::Convert in process (the string forms), for
// each RTF file given.
//
//   tarnock_bench_markdown [--runs N] [--only SERIES] FILE...
//
// SERIES is baseline, markdown or html5: that series alone, for profiling
// under callgrind (with --runs 1 the call runs twice, the first being the
// warm-up).
#include "Baseline.h"
#include "BenchCommon.h"
#include "Html5.h"
#include "Markdown.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <iostream>

using namespace tarnock;
using namespace tarnock::bench;

namespace {

void Row(const std::string& Label, double MBps, double Base) {
    std::cout << "  " << std::left << std::setw(34) << Label << std::right << std::setw(9) << std::fixed
              << std::setprecision(1) << MBps << " MB/s";
    if (Base > 0 && MBps > 0) std::cout << "   " << std::setprecision(2) << MBps / Base << "x";
    std::cout << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string only;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--runs" || a == "--only") && i + 1 < argc) {
            (a == "--runs" ? runs = std::max(1, std::atoi(argv[++i])) : (only = argv[++i], 0));
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        std::cerr << "usage: tarnock_bench_markdown [--runs N] [--only SERIES] FILE...\n";
        return 2;
    }
    auto wanted = [&](const char* Series) { return only.empty() || only == Series; };
    for (const auto& file : files) {
        const std::string rtf = ReadWholeFile(file);
        const int n =
            only.empty() ? runs * std::clamp(int(10e6 / double(std::max<size_t>(rtf.size(), 1))), 1, 4) : runs;
        std::cout << "== " << file << ": " << std::fixed << std::setprecision(2) << rtf.size() / kMegabyte << " MB, "
                  << n << " runs" << std::endl;
        double base = 0;
        if (wanted("baseline")) {
            base = MBPerSecond(rtf.size(), Median(TimeRuns(n, [&] {
                                   std::string out;
                                   BaselineScan(rtf, out);
                               })));
            Row("baseline scanner", base, 0);
        }
        if (wanted("markdown"))
            Row("markdown::Convert (string)",
                MBPerSecond(rtf.size(), Median(TimeRuns(n, [&] { markdown::Convert(rtf); }))), base);
        if (wanted("html5"))
            Row("html5::Convert (string)", MBPerSecond(rtf.size(), Median(TimeRuns(n, [&] { html5::Convert(rtf); }))),
                base);
    }
    return 0;
}
