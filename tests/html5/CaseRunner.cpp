// Runs one case file of tests/html5/cases: the RTF, a line "---", the HTML the
// converter must write, and a last line "options: ..." with the tool's flags
// (--fragment, --inline-styles, --no-styles, --no-images, --keep-hidden,
// --title=TEXT to the end of the line). Every form of Convert must give the
// expected bytes, valid UTF-8 with every element closed. Exit status 0 when
// they do; else the difference on standard error.
//
//   html5_case CASE.txt            checks the case
//   html5_case --bless CASE.txt    writes what the converter gives as the
//                                  expected HTML (review the diff before
//                                  committing it)
#include "Html5.h"
#include "Html5Check.h"
#include "Output.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

using namespace tarnock::html5;

int Fail(const std::string& Message) {
    std::cerr << Message << "\n";
    return 1;
}

// Shows where two texts part, with the full texts after it.
std::string Difference(const std::string& Expected, const std::string& Got) {
    size_t at = 0;
    while (at < Expected.size() && at < Got.size() && Expected[at] == Got[at]) ++at;
    return "first difference at byte " + std::to_string(at) + "\n--- expected:\n" + Expected + "\n--- got:\n" + Got +
           "\n--- expected from there: " + Expected.substr(at, 80) + "\n--- got from there:      " + Got.substr(at, 80);
}

}  // namespace

int main(int argc, char** argv) {
    const bool bless = argc == 3 && std::string(argv[1]) == "--bless";
    if (argc != 2 && !bless) return Fail("usage: html5_case [--bless] CASE.txt");
    const std::string path = argv[argc - 1];
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot read " + path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const size_t sep = text.find("\n---\n");
    const size_t optionsAt = text.rfind("\noptions:");
    if (sep == std::string::npos || optionsAt == std::string::npos || optionsAt < sep)
        return Fail("a case is RTF, a line \"---\", the expected HTML and a last line \"options: ...\"");
    const std::string rtf = text.substr(0, sep);
    const std::string expected = text.substr(sep + 5, optionsAt + 1 - (sep + 5));
    std::string options = text.substr(optionsAt + 9);
    while (!options.empty() && (options.back() == '\n' || options.back() == '\r')) options.pop_back();

    TOptions o;
    size_t pos = 0;
    while (pos < options.size()) {
        while (pos < options.size() && options[pos] == ' ') ++pos;
        if (pos >= options.size()) break;
        if (options.compare(pos, 8, "--title=") == 0) {
            o.Title = options.substr(pos + 8);
            break;
        }
        const size_t end = std::min(options.find(' ', pos), options.size());
        const std::string flag = options.substr(pos, end - pos);
        pos = end;
        if (flag == "--fragment")
            o.Fragment = true;
        else if (flag == "--inline-styles")
            o.Styles = TStyles::Inline;
        else if (flag == "--no-styles")
            o.Styles = TStyles::None;
        else if (flag == "--no-images")
            o.Images = false;
        else if (flag == "--keep-hidden")
            o.KeepHidden = true;
        else
            return Fail("unknown flag in the options line: " + flag);
    }

    std::string got;
    try {
        got = Convert(rtf, o);
    } catch (const Error& e) {
        got = std::string("error: ") + e.what() + "\n";
    }
    if (bless && got != expected) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << rtf << "\n---\n" << got << "options:" << text.substr(optionsAt + 9);
        if (!out) return Fail("cannot write " + path);
        std::cerr << "blessed " << path << "\n";
    } else if (got != expected) {
        return Fail(Difference(expected, got));
    }
    if (got.rfind("error: ", 0) == 0) return 0;

    std::string chunks;
    Convert(rtf, o, [&](std::string_view Chunk) { chunks.append(Chunk); });
    if (chunks != got) return Fail("the sink form gives other bytes:\n" + Difference(got, chunks));
    std::string body;
    const std::string head = ConvertBodyFirst(rtf, o, [&](std::string_view Chunk) { body.append(Chunk); });
    if (head + body != got) return Fail("the body-first form gives other bytes:\n" + Difference(got, head + body));
    if (!IsValidUtf8(got)) return Fail("the output is not valid UTF-8");
    const std::string unclosed = tarnock::test::UnclosedElements(got);
    if (!unclosed.empty()) return Fail("not well formed: " + unclosed);
    return 0;
}
