// Converts the e-mail body named first (RTF that wraps a message, compressed
// or not) into an HTML5 page of the sender's message, sanitized, on standard
// output with the installed e-mail library.
#include "Mail.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mail_consumer IN.rtf\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        tarnock::html5::TOptions options;
        options.Title = "Consumer";
        const std::string page = tarnock::mail::Convert(body, options);
        std::fwrite(page.data(), 1, page.size(), stdout);
    } catch (const tarnock::html5::Error& e) {
        std::fprintf(stderr, "mail_consumer: %s\n", e.what());
        return 1;
    }
    return 0;
}
