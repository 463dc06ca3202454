// Converts the RTF file named first into an HTML5 page on standard output
// with the installed HTML5 converter; built with pkg-config alone.
#include "Html5.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: html5_consumer IN.rtf\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        tarnock::html5::TOptions options;
        options.Title = "Consumer";
        const std::string page = tarnock::html5::Convert(rtf, options);
        std::fwrite(page.data(), 1, page.size(), stdout);
    } catch (const tarnock::html5::Error& e) {
        std::fprintf(stderr, "html5_consumer: %s\n", e.what());
        return 1;
    }
    return 0;
}
