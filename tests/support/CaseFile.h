// Case files: small documents with the output they must give, as data. The
// reader's events (tests/rtf/cases) and the HTML5 pages (tests/html5/cases)
// are written the same way, and both runners read them through this parser.
//
// A file holds several examples, each under a heading line "=== NAME" (NAME of
// letters, digits and "_"; the test is FILE_NAME). Under the heading:
//
//   # comment lines: why the example is there
//   the RTF, as many lines as it takes
//   ---
//   the expected output, as many lines as it takes
//   options: flags of the tool            (optional, HTML5 cases only)
//
// The RTF and the expected output are their lines, each ended by a newline;
// blank lines before the RTF or at the end of an example are not part of it,
// so examples may be set apart by one. Lines above the first heading are blank or comments on the
// whole file. Neither the RTF nor an expected output can hold a line that is
// exactly "---", starts with "=== " or, in the output, starts with "options:".
//
// With TARNOCK_BLESS=1 in the environment a runner writes what it got as the
// expected output of a failing example (review the diff before committing).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarnock::test {

struct TCase {
    std::string Name;  // FILE_HEADING: the test's name
    std::string Path;  // the file it comes from
    std::string Why;   // the comment lines, without their "# "
    std::string Rtf;
    std::string Expected;
    std::string Options;  // the options line after "options:", trimmed
    bool HasOptions = false;
    std::string Error;  // the file breaks the format here; the case fails with it
    // Where Expected lies in the file, for blessing.
    size_t ExpectedBegin = 0;
    size_t ExpectedEnd = 0;
};

// How gtest shows a case in a test's name: its file.
inline void PrintTo(const TCase& C, std::ostream* Out) { *Out << std::filesystem::path(C.Path).filename().string(); }

namespace casefile {

inline std::string Read(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr std::string_view kHeading = "=== ";
constexpr std::string_view kSeparator = "---";
constexpr std::string_view kOptions = "options:";

inline bool IsName(std::string_view Name) {
    return !Name.empty() && std::all_of(Name.begin(), Name.end(), [](char C) {
        return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
    });
}

inline std::string_view Trim(std::string_view S) {
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r')) S.remove_suffix(1);
    return S;
}

}  // namespace casefile

// The examples of one file's Text; Stem names the file in the tests' names.
// A file that breaks the format gives a case with Error set, so that the
// fault shows as a failing test rather than as missing ones.
inline std::vector<TCase> ParseCases(const std::string& Text, const std::string& Stem, const std::string& Path) {
    using namespace casefile;
    std::vector<TCase> cases;
    enum class TPart { Preamble, Why, Rtf, Expected, AfterOptions } part = TPart::Preamble;
    size_t lineNo = 0;
    size_t expectedBlankFrom = 0;  // where the output's trailing blank lines begin, or npos
    auto fail = [&](const std::string& Message) {
        TCase bad;
        bad.Name = Stem + "_line" + std::to_string(lineNo);
        bad.Path = Path;
        bad.Error = Path + ":" + std::to_string(lineNo) + ": " + Message;
        cases.push_back(bad);
        return cases;
    };
    auto finish = [&]() -> std::string {
        if (cases.empty() || part == TPart::Preamble) return "";
        TCase& c = cases.back();
        if (part == TPart::Why || part == TPart::Rtf) return "example " + c.Name + " has no \"---\" line";
        if (c.Why.empty()) return "example " + c.Name + " has no comment saying why it is there";
        if (part != TPart::Expected) return "";
        if (expectedBlankFrom != std::string::npos) c.ExpectedEnd = expectedBlankFrom;
        c.Expected = Text.substr(c.ExpectedBegin, c.ExpectedEnd - c.ExpectedBegin);
        if (!c.Expected.empty() && c.Expected.back() != '\n') c.Expected += '\n';
        return "";
    };
    size_t at = 0;
    while (at < Text.size()) {
        ++lineNo;
        const size_t end = std::min(Text.find('\n', at), Text.size());
        const std::string_view line = std::string_view(Text).substr(at, end - at);
        const size_t next = std::min(end + 1, Text.size());
        if (line.substr(0, kHeading.size()) == kHeading) {
            if (const std::string error = finish(); !error.empty()) return fail(error);
            const std::string_view name = Trim(line.substr(kHeading.size()));
            if (!IsName(name)) return fail("a heading names its example in letters, digits and \"_\"");
            TCase c;
            c.Name = Stem + "_" + std::string(name);
            c.Path = Path;
            for (const TCase& other : cases)
                if (other.Name == c.Name) return fail("two examples named " + std::string(name));
            cases.push_back(c);
            part = TPart::Why;
            at = next;
            continue;
        }
        switch (part) {
            case TPart::Preamble:
                if (!Trim(line).empty() && line[0] != '#') return fail("text before the first \"=== NAME\" heading");
                break;
            case TPart::Why:
                if (line.substr(0, 1) == "#") {
                    cases.back().Why += std::string(Trim(line.substr(1))) + "\n";
                    break;
                }
                if (Trim(line).empty()) break;  // the RTF starts at its first line of text
                part = TPart::Rtf;
                [[fallthrough]];
            case TPart::Rtf:
                if (line == kSeparator) {
                    part = TPart::Expected;
                    cases.back().ExpectedBegin = cases.back().ExpectedEnd = next;
                    expectedBlankFrom = std::string::npos;
                } else {
                    cases.back().Rtf.append(Text, at, next - at);
                    if (end == Text.size()) cases.back().Rtf += '\n';
                }
                break;
            case TPart::Expected: {
                TCase& c = cases.back();
                if (line.substr(0, kOptions.size()) == kOptions) {
                    if (const std::string error = finish(); !error.empty()) return fail(error);
                    c.Options = std::string(Trim(line.substr(kOptions.size())));
                    c.HasOptions = true;
                    part = TPart::AfterOptions;
                    break;
                }
                if (Trim(line).empty()) {
                    if (expectedBlankFrom == std::string::npos) expectedBlankFrom = at;
                } else {
                    expectedBlankFrom = std::string::npos;
                }
                c.ExpectedEnd = next;
                break;
            }
            case TPart::AfterOptions:
                if (!Trim(line).empty()) return fail("only blank lines may follow the options line");
                break;
        }
        at = next;
    }
    if (const std::string error = finish(); !error.empty()) return fail(error);
    if (cases.empty()) return fail("no \"=== NAME\" heading");
    return cases;
}

// Every example of the *.txt files in Dir, by file name and then in the order
// of the file.
inline std::vector<TCase> ReadCases(const std::filesystem::path& Dir) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(Dir))
        if (e.path().extension() == ".txt") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<TCase> cases;
    for (const auto& f : files) {
        const auto some = ParseCases(casefile::Read(f.string()), f.stem().string(), f.string());
        cases.insert(cases.end(), some.begin(), some.end());
    }
    return cases;
}

// Whether the runner should write what it got as the expected output.
inline bool Blessing() {
    const char* bless = std::getenv("TARNOCK_BLESS");
    return bless && std::string_view(bless) == "1";
}

// Writes Got as C's expected output in its file. The file is read again, so
// that examples blessed one after the other all land.
inline void Bless(const TCase& C, const std::string& Got) {
    const std::string stem = std::filesystem::path(C.Path).stem().string();
    std::string text = casefile::Read(C.Path);
    for (const TCase& now : ParseCases(text, stem, C.Path)) {
        if (now.Name != C.Name || !now.Error.empty()) continue;
        text.replace(now.ExpectedBegin, now.ExpectedEnd - now.ExpectedBegin, Got);
        std::ofstream(C.Path, std::ios::binary | std::ios::trunc) << text;
        return;
    }
}

}  // namespace tarnock::test
