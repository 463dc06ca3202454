// tarnock_rtfgen SIZE_MB OUTPUT: writes a rich-edit-style RTF document of about
// SIZE_MB megabytes (10^6 bytes), the same bytes on every run.
// tarnock_rtfgen --set COUNT MIN_KB MAX_KB FOLDER: writes COUNT such documents
// of MIN_KB to MAX_KB kilobytes (10^3 bytes) each, spread evenly, as
// FOLDER/doc-NNNNN.rtf, each with a seed of its own, the same on every run.
// tarnock_rtfgen --pictures SIZE_MB OUTPUT: a document of about SIZE_MB
// megabytes that is mostly Windows metafile pictures (shapes, text and a
// bitmap each, as hex), for the picture converter's speed on large documents.
// tarnock_rtfgen --mail SIZE_MB OUTPUT: an e-mail body of about SIZE_MB
// megabytes as Outlook stores it (the sender's HTML wrapped in RTF).
#include "MailGenerator.h"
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

// Little-endian words of a metafile.
void Put16(std::string& Out, int V) {
    Out.push_back(char(V & 0xFF));
    Out.push_back(char((V >> 8) & 0xFF));
}
void Put32(std::string& Out, uint32_t V) {
    Put16(Out, int(V & 0xFFFF));
    Put16(Out, int(V >> 16));
}
void Record(std::string& Out, int Function, const std::string& Params) {
    Put32(Out, uint32_t(3 + Params.size() / 2));
    Put16(Out, Function);
    Out += Params;
}

// A Windows metafile of a frame, a brush and a pen, a polygon of Points
// points, an ellipse, a line of text and a 16 x 16 bitmap; the shapes move
// with Seed.
std::string Metafile(uint64_t& Seed, int Points) {
    std::string body, p;
    auto params = [&p](std::initializer_list<int> Words) {
        p.clear();
        for (int w : Words) Put16(p, w);
        return p;
    };
    Record(body, 0x020B, params({0, 0}));                 // window origin
    Record(body, 0x020C, params({1000, 2000}));           // window extent (y, x)
    Record(body, 0x02FC, params({0, 0x4080, 0x00, 0}));   // brush: style, colour, hatch
    Record(body, 0x02FA, params({0, 10, 0, 0x2000, 0}));  // pen: style, width, colour
    Record(body, 0x012D, params({0}));
    Record(body, 0x012D, params({1}));
    std::string poly;
    Put16(poly, Points);
    for (int i = 0; i < Points; ++i) {
        Put16(poly, int(NextRandom(Seed) % 2000));
        Put16(poly, int(NextRandom(Seed) % 1000));
    }
    Record(body, 0x0324, poly);
    const int x = int(NextRandom(Seed) % 1500);
    Record(body, 0x0418, params({900, x + 400, 100, x}));  // ellipse: bottom, right, top, left
    const std::string text = "Figure & <caption>";
    std::string out;
    Put16(out, int(text.size()));
    out += text;
    Put16(out, 500);
    Put16(out, 100);
    Record(body, 0x0521, out);
    std::string dib;
    for (int v : {40, 0, 16, 0, 16, 0}) Put16(dib, v);                        // size, width, height (32-bit each)
    for (int v : {1, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) Put16(dib, v);  // planes, depth, the rest 0
    for (int i = 0; i < 16 * 16 * 3; ++i) dib.push_back(char(NextRandom(Seed)));
    std::string stretch;
    Put32(stretch, 0x00CC0020);
    for (int v : {0, 16, 16, 0, 0, 400, 400, 600, 1600}) Put16(stretch, v);
    stretch += dib;
    Record(body, 0x0F43, stretch);
    Record(body, 0x0000, "");
    std::string header;
    for (int v : {1, 9, 0x300}) Put16(header, v);
    Put32(header, uint32_t(9 + body.size() / 2));
    Put16(header, 2);
    Put32(header, 0);
    Put16(header, 0);
    return header + body;
}

int WriteMail(int argc, char** argv) {
    const double megabytes = argc == 4 ? std::strtod(argv[2], nullptr) : 0;
    if (!(megabytes > 0) || megabytes > 4096) {
        std::cerr << "usage: tarnock_rtfgen --mail SIZE_MB OUTPUT\n";
        return 2;
    }
    const std::string rtf = tarnock::bench::GenerateOutlookMail(size_t(megabytes * 1e6));
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(rtf.data(), std::streamsize(rtf.size()));
    if (!out.flush()) {
        std::cerr << "tarnock_rtfgen: cannot write \"" << argv[3] << "\"\n";
        return 1;
    }
    return 0;
}

int WritePictures(int argc, char** argv) {
    const double megabytes = argc == 4 ? std::strtod(argv[2], nullptr) : 0;
    if (!(megabytes > 0) || megabytes > 4096) {
        std::cerr << "usage: tarnock_rtfgen --pictures SIZE_MB OUTPUT\n";
        return 2;
    }
    const size_t target = size_t(megabytes * 1e6);
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n";
    static constexpr char kHex[] = "0123456789abcdef";
    uint64_t seed = 20261215;
    for (int n = 1; rtf.size() < target; ++n) {
        rtf += "\\pard Figure " + std::to_string(n) +
               ": {\\pict\\wmetafile8\\picw3528\\pich1764\\picwgoal2000\\pichgoal1000\n";
        const std::string wmf = Metafile(seed, 50 + int(NextRandom(seed) % 200));
        for (size_t i = 0; i < wmf.size(); ++i) {
            rtf.push_back(kHex[uint8_t(wmf[i]) >> 4]);
            rtf.push_back(kHex[uint8_t(wmf[i]) & 15]);
            if (i % 64 == 63) rtf.push_back('\n');
        }
        rtf += "}\\par\n";
    }
    rtf += "}\n";
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(rtf.data(), std::streamsize(rtf.size()));
    if (!out.flush()) {
        std::cerr << "tarnock_rtfgen: cannot write \"" << argv[3] << "\"\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--set") return WriteSet(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--pictures") return WritePictures(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--mail") return WriteMail(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: tarnock_rtfgen SIZE_MB OUTPUT\n       tarnock_rtfgen --set COUNT MIN_KB MAX_KB FOLDER\n"
                     "       tarnock_rtfgen --pictures SIZE_MB OUTPUT\n       tarnock_rtfgen --mail SIZE_MB OUTPUT\n";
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
