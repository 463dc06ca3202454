/*
 * Runs one input through the scalar scanning kernels, then through each other available form, and
 * aborts at the first result that differs. SetScanPath changes shared state that Run reads through
 * ScanKernels, so the path must be set before each Run.
 */
#include "FuzzSimd.h"

#include "Html5.h"
#include "Scan.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace tarnock::fuzz {

namespace {

[[noreturn]] void Broken(const char* What, const char* Path) {
    std::fprintf(stderr, "scan forms disagree: %s: %s against scalar\n", What, Path);
    std::abort();
}

std::string PageOf(std::string_view Rtf) {
    try {
        return html5::Convert(Rtf);
    } catch (const html5::Error& e) {
        // A refusal becomes a comparable string, so the forms must also refuse with the same
        // message.
        return std::string("error: ") + e.what();
    }
}

struct TResults {
    std::vector<uint64_t> Bits;
    std::vector<unsigned char> Pairs;
    std::string Page;
};

TResults Run(const unsigned char* P, size_t N) {
    const rtf::TScanKernels& k = rtf::ScanKernels();
    TResults r;
    // One bit per input byte, rounded up to whole words: 65 bytes take two, none take zero.
    r.Bits.resize((N + 63) / 64);
    k.StopBits(P, N, r.Bits.data());
    r.Pairs.resize(N / 2);
    // The returned count trims the buffer, so unused room is not compared.
    r.Pairs.resize(k.HexPairs(P, N, r.Pairs.data()));
    r.Page = PageOf(std::string_view(reinterpret_cast<const char*>(P), N));
    return r;
}

}  // namespace

void SimdEntry(const uint8_t* Data, size_t Size) {
    const std::vector<rtf::TScanPath> paths = rtf::AvailableScanPaths();
    rtf::SetScanPath(rtf::TScanPath::Scalar);
    const TResults scalar = Run(Data, Size);
    for (rtf::TScanPath path : paths) {
        if (path == rtf::TScanPath::Scalar) continue;
        rtf::SetScanPath(path);
        const TResults other = Run(Data, Size);
        const char* name = rtf::ScanKernels().Name;
        if (other.Bits != scalar.Bits) Broken("stop bits", name);
        if (other.Pairs != scalar.Pairs) Broken("hex pairs", name);
        if (other.Page != scalar.Page) Broken("HTML5 page", name);
    }
}

}  // namespace tarnock::fuzz
