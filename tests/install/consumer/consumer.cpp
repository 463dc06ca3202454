// Converts the RTF file named first into the HTML file named second with the
// installed converter.
#include "cTarnock.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: consumer IN.rtf OUT.html\n");
        return 2;
    }
    using namespace tarnock;
    TTarnock converter;
    converter.SetOptions({toWrapHTML, toUseTitle, toUseColors, toProcessFontFace, toProcessFontSize});
    converter.Title = "Consumer";
    try {
        converter.ConvertRTFFile(argv[1], argv[2]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "consumer: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
