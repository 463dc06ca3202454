// tarnock_rtfgen SIZE_MB OUTPUT: writes a rich-edit-style RTF document of about
// SIZE_MB megabytes (10^6 bytes), the same bytes on every run.
// tarnock_rtfgen --set COUNT MIN_KB MAX_KB FOLDER: writes COUNT such documents
// of MIN_KB to MAX_KB kilobytes (10^3 bytes) each, spread evenly, as
// FOLDER/doc-NNNNN.rtf, each with a seed of its own, the same on every run.
#include "RtfGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// The generator's own pseudo-random sequence is not needed here: sizes only
// have to be spread and repeatable.
uint64_t NextRandom(uint64_t& State) {
    State = State * 6364136223846793005ull + 1442695040888963407ull;
    return State >> 33;
}

// About the longest paragraph the generator writes.
constexpr long kParagraphAllowance = 600;

int WriteSet(int argc, char** argv) {
    char* end = nullptr;
    const long count = argc == 6 ? std::strtol(argv[2], &end, 10) : 0;
    const long minKB = argc == 6 ? std::strtol(argv[3], nullptr, 10) : 0;
    const long maxKB = argc == 6 ? std::strtol(argv[4], nullptr, 10) : 0;
    if (count <= 0 || count > 1000000 || minKB <= 0 || maxKB < minKB || maxKB > 100000) {
        std::cerr << "usage: tarnock_rtfgen --set COUNT MIN_KB MAX_KB FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[5];
    std::filesystem::create_directories(folder);
    uint64_t state = 20240611;
    for (long i = 0; i < count; ++i) {
        // The generator stops at the first paragraph past the target, so the
        // targets end a paragraph's length short of the largest size.
        const long span = (maxKB - minKB) * 1000 - kParagraphAllowance;
        const size_t target = size_t(minKB * 1000 + (span > 0 ? long(NextRandom(state) % uint64_t(span + 1)) : 0));
        const std::string rtf = tarnock::bench::GenerateRichEditRTF(target, 1000 + uint64_t(i));
        char name[32];
        std::snprintf(name, sizeof name, "doc-%05ld.rtf", i);
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(rtf.data(), std::streamsize(rtf.size()));
        if (!out.flush()) {
            std::cerr << "tarnock_rtfgen: cannot write \"" << (folder / name).string() << "\"\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--set") return WriteSet(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: tarnock_rtfgen SIZE_MB OUTPUT\n       tarnock_rtfgen --set COUNT MIN_KB MAX_KB FOLDER\n";
        return 2;
    }
    char* end = nullptr;
    const double megabytes = std::strtod(argv[1], &end);
    if (end == argv[1] || *end != '\0' || !(megabytes > 0) || megabytes > 4096) {
        std::cerr << "tarnock_rtfgen: bad size \"" << argv[1] << "\"\n";
        return 2;
    }
    const std::string rtf = tarnock::bench::GenerateRichEditRTF(size_t(megabytes * 1e6));
    const std::string tmp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(rtf.data(), std::streamsize(rtf.size()));
        if (!out.flush()) {
            std::cerr << "tarnock_rtfgen: cannot write \"" << tmp << "\"\n";
            std::remove(tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::cerr << "tarnock_rtfgen: cannot create \"" << argv[2] << "\"\n";
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
