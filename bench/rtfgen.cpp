// tarnock_rtfgen SIZE_MB OUTPUT: writes a rich-edit-style RTF document of about
// SIZE_MB megabytes (10^6 bytes), the same bytes on every run.
#include "RtfGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tarnock_rtfgen SIZE_MB OUTPUT\n";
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
