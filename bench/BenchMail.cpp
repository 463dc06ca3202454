// tarnock_bench_mail: e-mail bodies, the sender's HTML recovered and
// sanitized (mail::Convert, --encapsulated html) beside the RTF side of the
// same bytes written by the HTML5 converter (--encapsulated rtf): median MB/s
// of each for every file given, and the target (the recovered message at
// least as fast as the RTF side).
//
//   tarnock_bench_mail [--runs N] [--only SERIES] FILE...
//
// SERIES is html or rtf: that series alone, for profiling under callgrind
// (with --runs 1 the call runs twice, the first being the warm-up).
#include "BenchCommon.h"
#include "Mail.h"

#include <cstdlib>
#include <iomanip>
#include <iostream>

using namespace tarnock;
using namespace tarnock::bench;

namespace {

void Row(const std::string& Label, double MBps, double Base) {
    std::cout << "  " << std::left << std::setw(40) << Label << std::right << std::setw(9) << std::fixed
              << std::setprecision(1) << MBps << " MB/s";
    if (Base > 0 && MBps > 0) std::cout << "   " << std::setprecision(2) << MBps / Base << "x the RTF side";
    std::cout << "\n";
}

double Series(const std::string& Rtf, html5::TEncapsulated Side, int Runs) {
    html5::TOptions options;
    options.Encapsulated = Side;
    return MBPerSecond(Rtf.size(), Median(TimeRuns(Runs, [&] { mail::Convert(Rtf, options); })));
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string only;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else {
            files.push_back(a);
        }
    }
    if (files.empty() || (!only.empty() && only != "html" && only != "rtf")) {
        std::cerr << "usage: tarnock_bench_mail [--runs N] [--only html|rtf] FILE...\n";
        return 2;
    }
    bool met = true;
    for (const auto& file : files) {
        const std::string rtf = ReadWholeFile(file);
        std::cout << "== " << file << ": " << std::fixed << std::setprecision(2) << rtf.size() / kMegabyte << " MB, "
                  << runs << " runs" << std::endl;
        double side = 0, recovered = 0;
        if (only.empty() || only == "rtf") {
            side = Series(rtf, html5::TEncapsulated::Rtf, runs);
            Row("RTF side (html5::Convert)", side, 0);
        }
        if (only.empty() || only == "html") {
            recovered = Series(rtf, html5::TEncapsulated::Html, runs);
            Row("recovered HTML (mail::Convert)", recovered, side);
        }
        if (side > 0 && recovered > 0) met = met && recovered >= side;
    }
    if (only.empty())
        std::cout << "\nTarget: the recovered message at least as fast as the RTF side: " << (met ? "met" : "MISSED")
                  << "\n";
    return 0;
}
