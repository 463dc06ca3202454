// Replays the fuzzers' seed corpus and the inputs of faults the fuzzers found
// through the same entry functions, so that make test catches a regression
// without running a fuzzer. Seeds: every file under tests/data and the shared
// RTF corpus when it is there. Regressions: tests/data/fuzz-regressions, each
// file named after its target ("convert-...", "stringlist-...",
// "strtoint-...", "rtfreader-...").
#include "FuzzEntries.h"
#include "TestSupport.h"
#include "cTarnock.h"
#ifdef TARNOCK_FUZZ_RTFREADER
#include "FuzzRtfReader.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace tarnock;
using namespace tarnock::fuzz;

namespace {

using TEntry = std::function<void(const uint8_t*, size_t)>;

// Thrown by the handler that SetUp installs. It derives from std::logic_error so that the catch of
// std::exception in Replay receives it, with the broken rule's text as what().
struct TRuleBroken : std::logic_error {
    using std::logic_error::logic_error;
};

// Larger files are left out without a message; one of exactly 2,000,000 bytes still counts.
constexpr uintmax_t kMaxSeedBytes = 2'000'000;

// A missing folder gives an empty list rather than an error, so each caller decides whether that
// is a failure, a skip or nothing to add.
std::vector<fs::path> FilesUnder(const fs::path& Dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(Dir, ec)) return files;
    for (const auto& e : fs::recursive_directory_iterator(Dir, ec))
        if (e.is_regular_file() && e.file_size() <= kMaxSeedBytes) files.push_back(e.path());
    // Directory iteration has no fixed order; sorting makes each run replay the files in the same
    // sequence.
    std::sort(files.begin(), files.end());
    return files;
}

// Reports an exception as a non-fatal failure labelled with What, so one bad input does not keep
// the following ones from running. A crash still ends the whole test program.
void Replay(const TEntry& Entry, const std::string& Input, const std::string& What) {
    try {
        // The size travels with the pointer, so NUL bytes inside the input count as data and an
        // empty input arrives with size 0.
        Entry(reinterpret_cast<const uint8_t*>(Input.data()), Input.size());
    } catch (const std::exception& e) {
        ADD_FAILURE() << What << ": " << e.what();
    }
}

// The option sets each seed is converted under, besides the demo's.
const std::vector<std::pair<uint32_t, uint8_t>>& OptionSets() {
    // In each pair the first number holds one bit per option, at the position of its enum value,
    // and the second is the host settings byte: 0x1E sets bits 1 to 4, 0x61 sets bits 0, 5 and 6.
    static const std::vector<std::pair<uint32_t, uint8_t>> sets = {
        {0xFFFFFFFF, 0xFF},  // every option SetOptions takes, every host setting
        {1u << toUseCSS | 1u << toUsePar | 1u << toUseColors | 1u << toProcessFontFace | 1u << toProcessFontSize |
             1u << toReplaceStrings | 1u << toWrapHTML,
         0x1E},
        {1u << toTextOnly | 1u << toEmbeddedHTML | 1u << toHyperlinks | 1u << toNoISOCodes | 1u << toUseTemplate, 0x61},
    };
    return sets;
}

// Converts each file four times: once from its bare bytes, then once for each of the three option
// sets, which ConvertInput combines with the same bytes.
void ReplayConvert(const std::vector<fs::path>& Files) {
    for (const auto& f : Files) {
        const std::string bytes = test::ReadFile(f.string());
        Replay(ConvertEntry, bytes, f.string());
        // The label gives both numbers in decimal, so a failure under the first set reads "with
        // options 4294967295/255".
        for (const auto& [options, host] : OptionSets())
            Replay(ConvertEntry, ConvertInput(options, host, bytes),
                   f.string() + " with options " + std::to_string(options) + "/" + std::to_string(host));
    }
}

class FuzzReplay : public ::testing::Test {
protected:
    void SetUp() override {
        // Throwing carries a broken rule out of the entry function to Replay, which knows the
        // input's name. The entries must therefore run inside Replay.
        SetFailureHandler([](const std::string& Rule) { throw TRuleBroken(Rule); });
    }
    // gtest calls this after a failed or skipped test body too, so the throwing handler does not
    // stay installed beyond the test.
    void TearDown() override { SetFailureHandler(nullptr); }

    static std::vector<fs::path> Corpus() { return FilesUnder(TARNOCK_CORPUS_DIR); }
    // The walk is recursive, so the files in fuzz-regressions also serve as seeds for the other
    // tests, whatever their prefix.
    static std::vector<fs::path> TestData() { return FilesUnder(TARNOCK_TEST_DATA); }
};

TEST_F(FuzzReplay, ConvertTestData) {
    const auto files = TestData();
    // Without this check an empty folder would let the test pass with nothing converted.
    ASSERT_FALSE(files.empty()) << "no files under " << TARNOCK_TEST_DATA;
    ReplayConvert(files);
}

TEST_F(FuzzReplay, ConvertSharedCorpus) {
    const auto files = Corpus();
    if (files.empty()) GTEST_SKIP() << "the shared RTF corpus is not at " << TARNOCK_CORPUS_DIR;
    ReplayConvert(files);
}

TEST_F(FuzzReplay, StringListSeeds) {
    auto files = TestData();
    const auto corpus = Corpus();
    // An absent corpus adds nothing here, and the test goes on with the test data alone.
    files.insert(files.end(), corpus.begin(), corpus.end());
    for (const auto& f : files) Replay(StringListEntry, test::ReadFile(f.string()), f.string());
    for (const std::string s : {"", "\r", "\n", "\r\n", "a\rb\nc\r\nd", "a\r\n\r\n", "\r\r\n\n", "x=1\nX=2\n=3"})
        Replay(StringListEntry, s, "text \"" + s + "\"");
    // The explicit length 5 keeps the bytes after the NUL; built from the bare literal, the string
    // would end after "a".
    Replay(StringListEntry, std::string("a\0b\nc", 5), "text with a NUL");
}

TEST_F(FuzzReplay, StrToIntCasesAndSeedLines) {
    // No expected values are listed: a case passes when the entry throws nothing. Several sit on
    // either side of a 32-bit limit, such as 2147483647 and 2147483648, or $FFFFFFFF and
    // $100000000.
    for (const std::string s : {"",
                                " ",
                                "0",
                                "-0",
                                "+7",
                                " 12",
                                "12 ",
                                "2147483647",
                                "2147483648",
                                "-2147483648",
                                "-2147483649",
                                "$FFFFFFFF",
                                "$100000000",
                                "0x7fffffff",
                                "0X",
                                "x",
                                "X1f",
                                "$",
                                "-$1",
                                "1e3",
                                "00000000000000000042",
                                "$000000000000000001",
                                "--1",
                                "+-1",
                                "0x-1",
                                " -12"})
        Replay(StrToIntEntry, s, "text \"" + s + "\"");
    // Every word of the test data: control-word parameters and the like.
    for (const auto& f : TestData()) {
        // Words are split at white space only, so "{\rtf1\pard x" gives "{\rtf1\pard" and "x",
        // braces and backslashes included.
        std::istringstream words(test::ReadFile(f.string()));
        std::string w;
        while (words >> w) Replay(StrToIntEntry, w, f.string() + ": \"" + w + "\"");
    }
}

#ifdef TARNOCK_FUZZ_RTFREADER
TEST_F(FuzzReplay, RtfReaderSeeds) {
    auto files = TestData();
    const auto corpus = Corpus();
    files.insert(files.end(), corpus.begin(), corpus.end());
    for (const auto& f : files) Replay(RtfReaderEntry, test::ReadFile(f.string()), f.string());
}
#endif

// Inputs that once broke a rule or crashed, replayed through their own target.
TEST_F(FuzzReplay, Regressions) {
    // The prefixes include the hyphen and none begins another, so a file runs through one target
    // at most. A name that matches none is neither replayed nor counted.
    const std::vector<std::pair<std::string, TEntry>> targets = {
        {"convert-", ConvertEntry},
        {"stringlist-", StringListEntry},
        {"strtoint-", StrToIntEntry},
#ifdef TARNOCK_FUZZ_RTFREADER
        {"rtfreader-", RtfReaderEntry},
#endif
    };
    int replayed = 0;
    for (const auto& f : FilesUnder(fs::path(TARNOCK_TEST_DATA) / "fuzz-regressions")) {
        const std::string name = f.filename().string();
        for (const auto& [prefix, entry] : targets) {
            if (name.starts_with(prefix)) {
                Replay(entry, test::ReadFile(f.string()), f.string());
                ++replayed;
            }
        }
    }
    // The count includes replays that failed, so the skip appears only when no file matched a
    // target.
    if (replayed == 0) GTEST_SKIP() << "no fuzz regressions recorded";
}

}  // namespace
