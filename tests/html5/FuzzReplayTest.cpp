// Replays the HTML5 fuzz target's seeds (the shared corpus, under three option
// bytes) and its recorded findings (tests/data/fuzz-regressions/html5-*)
// through Html5Entry, so that make test sees a regression without a fuzzer.
// A broken rule aborts with its name on standard error.
#include "FuzzHtml5.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> Files(const fs::path& Dir, const std::string& Prefix, const std::string& Extension) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(Dir, ec)) return files;
    for (const auto& e : fs::directory_iterator(Dir, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.rfind(Prefix, 0) == 0 &&
            (Extension.empty() || e.path().extension() == Extension))
            files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void Replay(const std::string& Bytes) {
    tarnock::fuzz::Html5Entry(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
}

TEST(Html5FuzzReplay, CorpusUnderThreeOptionSets) {
    const auto files = Files(TARNOCK_CORPUS_DIR, "", ".rtf");
    if (files.empty()) GTEST_SKIP() << "the shared RTF corpus is not at " << TARNOCK_CORPUS_DIR;
    for (const auto& f : files) {
        const std::string bytes = tarnock::test::ReadFile(f.string());
        SCOPED_TRACE(f.string());
        Replay(bytes);
        Replay("\x03" + bytes);  // fragment, inline styles
        Replay("\x64" + bytes);  // no styles, no pictures, hidden text kept
    }
}

TEST(Html5FuzzReplay, Regressions) {
    for (const auto& f : Files(std::string(TARNOCK_TEST_DATA) + "/fuzz-regressions", "html5-", "")) {
        SCOPED_TRACE(f.string());
        Replay(tarnock::test::ReadFile(f.string()));
    }
}

}  // namespace
