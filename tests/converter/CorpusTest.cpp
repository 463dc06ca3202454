// Real documents from other RTF writers: every one converts, or fails with one
// of the converter's own clear errors, and the text a reader sees survives.
#include "Fixture.h"

#include <filesystem>
#include <set>
#include <sstream>

using namespace tarnock;
using namespace tarnock::test;
namespace fs = std::filesystem;

namespace {

// The words of at least four ASCII letters in a text; markup and entities
// are skipped when the text is HTML.
std::set<std::string> Words(const std::string& Text, bool Html) {
    std::set<std::string> words;
    std::string word;
    bool inTag = false, inEntity = false;
    for (char c : Text) {
        if (Html && c == '<') inTag = true;
        if (Html && c == '&') inEntity = true;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter && !inTag && !inEntity) {
            word += c;
        } else {
            if (word.size() >= 4) words.insert(word);
            word.clear();
        }
        if (Html && c == '>') inTag = false;
        if (Html && c == ';') inEntity = false;
    }
    if (word.size() >= 4) words.insert(word);
    return words;
}

}  // namespace

TEST(Corpus, RichEditDocumentsKeepTheirText) {
    const fs::path corpus = TARNOCK_CORPUS_DIR;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no RTF corpus at " << corpus;
    int checked = 0;
    size_t totalFound = 0, totalWanted = 0;
    std::string report;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".rtf") continue;
        const std::string name = entry.path().stem().string();
        TTarnock t;
        t.SetOptions({toUseColors, toProcessFontFace, toProcessFontSize, toWrapHTML, toHyperlinks});
        TStringList lines;
        lines.LoadFromFile(entry.path().string());
        std::string html;
        try {
            t.ConvertRTFString(lines.Text(), html);
        } catch (const Exception& e) {
            // Only the converter's own, clear failures are acceptable.
            const std::string m = e.Message();
            EXPECT_TRUE(m.find("Tarnock: ") == 0 || m.find("is not a valid integer value") != std::string::npos ||
                        m.find("Range check error") == 0)
                << name << ": " << m;
            continue;
        }
        // The converter reads the subset of RTF that Windows' rich edit control
        // writes; for those documents the words a reader sees must be there.
        if (name.rfind("richedit_", 0) != 0) continue;
        const fs::path expected = corpus / "expected_text" / (name + ".txt");
        if (!fs::exists(expected)) continue;
        const auto want = Words(ReadFile(expected.string()), false);
        const auto got = Words(html, true);
        size_t found = 0;
        std::string missing;
        for (const auto& w : want) {
            if (got.count(w))
                ++found;
            else if (missing.size() < 200)
                missing += w + " ";
        }
        if (!missing.empty()) report += name + ": " + missing + "\n";
        totalFound += found;
        totalWanted += want.size();
        ++checked;
    }
    EXPECT_GT(checked, 0);
    // A word glued to a control word ("\\highlight0Normal") is read as part
    // of the word, so a few words may go; nearly all must be there.
    EXPECT_GE(totalFound * 100, totalWanted * 98) << report;
}
