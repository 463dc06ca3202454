// The shared corpus of real documents read by the reader: the visible text
// against LibreOffice's (../shared/corpus/expected_text/), scored word by
// word as ../shared/tools/fidelity.py scores it, and the counts of tables,
// rows, cells, list items, headings, pictures and link targets against
// ../shared/corpus/expected_structure/, reported per file.
#include "EventDump.h"
#include "RtfRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace tarnock;

// Two tests run the sorted .rtf files of the corpus through rtf::Read, each with a handler that
// gathers what it needs, and score the result against a reference file with the same stem. The
// text test cuts both texts with Words and compares them with Score; the structure test sets the
// counts and links of TStructure against numbers picked out of the JSON. A file without a
// reference is passed over, and a missing corpus skips the test. Each test prints a score per file
// and then requires a minimum mean.
const fs::path kCorpus = TARNOCK_CORPUS_DIR;

// Files where LibreOffice's reading is plainly wrong, and how: there its text
// (kTextWrong) or its counts (kStructureWrong) are not held against the
// reader; the scores are still printed, and count in the mean text figure.
// The references' own corrections (expected_text/CORRECTIONS.md) leave none
// for the text at present.
const std::map<std::string, std::string> kTextWrong = {};
// Keyed by file name with its extension; the value is printed beside the score. A file listed here
// is left out of both the sum and the count of the structure mean, so it can neither lower nor
// raise it.
const std::map<std::string, std::string> kStructureWrong = {
    {"edge_table_nested.rtf",
     "two tables, where \\itap 1, 2 and 3 nest three: it folds the middle one (\\itap2 with its own "
     "\\nestrow) into the outer cell"},
};

// ---- words, as fidelity.py cuts them (\w+ or one other non-space) ----------

char32_t NextCodePoint(std::string_view S, size_t& I) {
    const unsigned char b = S[I];
    // The lead byte alone decides how many bytes follow; nothing is validated. For E2 80 A2 extra
    // is 2 and the lead leaves 0x2, the next byte makes it 0x80, and the last gives 0x80 << 6 |
    // 0x22 = 0x2022.
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
    ++I;
    for (int k = 0; k < extra && I < S.size(); ++k, ++I) c = (c << 6) | (S[I] & 0x3F);
    return c;
}

// A space ends a word and gives no word itself. What is neither a space nor a word character
// becomes a word of its own, so moving a code point between the two tests changes the word totals.
bool IsSpace(char32_t C) {
    return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == 0xA0 || C == 0x2028 || C == 0x3000 ||
           (C >= 0x2000 && C <= 0x200A);
}

// Approximates \w by ranges. From 0xC0 up a character counts as part of a word unless a line below
// excludes it, so letters of other scripts need no entry.
bool IsWordChar(char32_t C) {
    if (C < 0x80) return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_';
    // Of the Latin-1 signs below 0xC0 just the ordinal indicators, the micro sign, superscript
    // digits and fractions count as word characters.
    if (C < 0xC0)
        return C == 0xAA || C == 0xB5 || C == 0xBA || C == 0xB2 || C == 0xB3 || C == 0xB9 || (C >= 0xBC && C <= 0xBE);
    if (C == 0xD7 || C == 0xF7) return false;
    if (C >= 0x2000 && C <= 0x2BFF) return false;  // punctuation, symbols, arrows, shapes
    if (C >= 0x3000 && C <= 0x303F) return C >= 0x3005 && C <= 0x3007;
    if (C >= 0xE000 && C <= 0xF8FF) return false;  // private use: Symbol font bullets
    if (C >= 0xFE30 && C <= 0xFE4F) return false;
    // The fullwidth digits 0xFF10 to 0xFF19 lie between this range and the next and stay word
    // characters.
    if (C >= 0xFF00 && C <= 0xFF0F) return false;
    if (C >= 0xFF1A && C <= 0xFF20) return false;
    if (C >= 0x1F000) return false;  // emoji and pictographs
    return C != 0xFFFD && C != 0xFEFF;
}

// "don't stop" gives four words: don, ', t and stop. Both texts must be cut by this same function
// for their scores to mean anything.
std::vector<std::string> Words(std::string_view Text) {
    std::vector<std::string> words;
    size_t i = 0;
    std::string word;
    while (i < Text.size()) {
        const size_t start = i;
        const char32_t c = NextCodePoint(Text, i);
        // A byte order mark is dropped without ending the word around it, so one at the start of a
        // file adds no word.
        if (c == 0xFEFF) continue;
        if (IsWordChar(c)) {
            word.append(Text.substr(start, i - start));
            continue;
        }
        // The pending word goes in before the character that ended it, which keeps the text's
        // order. After the move its content is unspecified, so clear() is needed before it is used
        // again.
        if (!word.empty()) words.push_back(std::move(word)), word.clear();
        if (!IsSpace(c)) words.emplace_back(Text.substr(start, i - start));
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// 2 * matching words / all words, matching words as the longest common
// subsequence (difflib's blocks come close to it on texts like these).
double Score(const std::vector<std::string>& A, const std::vector<std::string>& B) {
    // Two empty texts agree fully; without this the division at the end would be 0 / 0.
    if (A.empty() && B.empty()) return 1.0;
    // Two rows of the usual table are enough: prev[j] is the best match between the words of A
    // handled so far and the first j words of B. Element 0 stays zero in both rows.
    std::vector<int> prev(B.size() + 1), cur(B.size() + 1);
    for (size_t i = 1; i <= A.size(); ++i) {
        for (size_t j = 1; j <= B.size(); ++j)
            cur[j] = A[i - 1] == B[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
        std::swap(prev, cur);
    }
    // The last swap left the finished row in prev. With 4 words against 5 and 4 of them matching,
    // the score is 8 / 9, about 0.89.
    return 2.0 * prev[B.size()] / double(A.size() + B.size());
}

// ---- structure ---------------------------------------------------------------

struct TStructure : rtf::THandler {
    // The keys are those looked up in the expected JSON, since the test pairs the two maps by
    // name.
    std::map<std::string, int> Counts{{"table", 0}, {"tr", 0}, {"td", 0}, {"ul_li", 0},
                                      {"ol_li", 0}, {"h", 0},  {"img", 0}};
    std::multiset<std::string> Links;
    // Depth of open notes. Paragraphs and pictures inside a note are not counted; tables, rows,
    // cells and links are.
    int Note = 0;

    void TableStart(int) override { ++Counts["table"]; }
    void RowStart(const rtf::TTableRow&) override { ++Counts["tr"]; }
    void CellStart(const rtf::TTableRow&, int) override { ++Counts["td"]; }
    void ParagraphStart(const rtf::TParaFormat& F) override {
        // Comes before the note test, because fields are carried from paragraph to paragraph
        // inside notes too.
        ParagraphStartHook();
        if (Note) return;
        // A heading that is also a list item counts under both.
        if (F.HeadingLevel) ++Counts["h"];
        if (F.List == rtf::TListKind::Bullet || F.List == rtf::TListKind::NoMarker)
            ++Counts["ul_li"];
        else if (F.List != rtf::TListKind::None)
            ++Counts["ol_li"];
    }
    void Picture(const rtf::TPicture&) override {
        if (!Note) ++Counts["img"];
    }
    // One link however many paragraphs its text runs over: a field still
    // open at a paragraph's end starts again after the next one's start.
    void FieldStart(const rtf::TField& F) override {
        // Before any text in the new paragraph, as many starts as there were fields ended at the
        // last paragraph's end are taken as continuations. A link over two paragraphs thus enters
        // Links at its first start, while its second start just raises FResumed to 1.
        if (FAfterStart && FResumed < FCarried.size()) {
            ++FResumed;
            FOpen.push_back(F.Url);
            return;
        }
        FAfterStart = false;
        // Pushed for continued and new fields alike, since FieldEnd pops one entry for each end
        // event.
        FOpen.push_back(F.Url);
        // Links is a multiset, so two separate links to one address count as two.
        if (F.Kind == rtf::TFieldKind::Hyperlink && !F.Url.empty()) Links.insert(F.Url);
    }
    void FieldEnd(const rtf::TField&) override {
        FEnded.push_back(FOpen.back());
        FOpen.pop_back();
    }
    void Text(std::string_view, const rtf::TCharFormat&) override {
        FAfterStart = false;
        // Text after a field's end shows that the field was over before the paragraph's end, so it
        // must not be carried.
        FEnded.clear();
    }
    void ParagraphEnd(const rtf::TParaFormat&) override {
        FCarried = FEnded;  // fields ended right before the paragraph's end
        FEnded.clear();
    }
    void NoteStart(const rtf::TNote&) override { ++Note; }
    void NoteEnd(const rtf::TNote&) override { --Note; }
    void ParagraphStartHook() {
        FAfterStart = true;
        FResumed = 0;
    }

private:
    // FOpen is the stack of open fields, FEnded those ended since the last text, and FCarried
    // those that ended right at the previous paragraph's end.
    std::vector<std::string> FOpen, FEnded, FCarried;
    bool FAfterStart = false;
    size_t FResumed = 0;
};

// The counts of an expected_structure file ("counts": {"table": 1, ...}) and its links.
std::map<std::string, int> ExpectedCounts(const std::string& Json) {
    std::map<std::string, int> counts;
    for (const char* key : {"table", "tr", "td", "ul_li", "ol_li", "h", "img"}) {
        // A plain search for the quoted key and its colon, not a JSON parse: the quotes keep "h"
        // from matching inside a longer key. A key that is not found stays out of the map and is
        // not compared.
        const std::string k = std::string("\"") + key + "\":";
        const size_t at = Json.find(k);
        if (at != std::string::npos) counts[key] = std::atoi(Json.c_str() + at + k.size());
    }
    return counts;
}

size_t ExpectedLinks(const std::string& Json) {
    const size_t at = Json.find("\"links\":");
    if (at == std::string::npos) return 0;
    const size_t open = Json.find('[', at), close = Json.find(']', at);
    size_t n = 0;
    // Two quotes make one string: ["a", "b"] has four, hence 2. This relies on links that hold
    // neither a quote nor a closing bracket.
    for (size_t i = open; i < close; ++i) n += Json[i] == '"';
    return n / 2;
}

// 3 against 4 gives 0.75 and 0 against 5 gives 0. Equal counts return first, so two zeros never
// reach the division.
double CountScore(int A, int B) { return A == B ? 1.0 : 1.0 - std::abs(A - B) / double(std::max(A, B)); }

std::vector<fs::path> CorpusFiles() {
    std::vector<fs::path> files;
    if (!fs::is_directory(kCorpus)) return files;
    for (const auto& e : fs::directory_iterator(kCorpus))
        if (e.path().extension() == ".rtf") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the printed reports comparable between runs.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(RtfCorpus, VisibleTextMatchesLibreOffice) {
    const auto files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
    double sum = 0;
    int scored = 0;
    std::cout << std::fixed << std::setprecision(3);
    for (const auto& f : files) {
        const fs::path expected = kCorpus / "expected_text" / (f.stem().string() + ".txt");
        if (!fs::exists(expected)) continue;
        tarnock::testing::TVisibleText text;
        rtf::Read(tarnock::testing::ReadFile(f.string()), text);
        const double score = Score(Words(tarnock::testing::ReadFile(expected.string())), Words(text.Out));
        const auto wrong = kTextWrong.find(f.filename().string());
        std::cout << "  " << std::left << std::setw(44) << f.filename().string() << score
                  << (wrong != kTextWrong.end() ? "  (LibreOffice wrong: " + wrong->second + ")" : "") << "\n";
        if (wrong == kTextWrong.end()) {
            EXPECT_GE(score, 0.85) << f.filename().string() << ": far from what LibreOffice reads";
        }
        sum += score;
        ++scored;
    }
    // Guards the division below, and makes a corpus without any reference text fail instead of
    // passing unseen.
    ASSERT_GT(scored, 0);
    std::cout << "  mean text fidelity " << sum / scored << " over " << scored << " files\n";
    EXPECT_GE(sum / scored, 0.96);
}

TEST(RtfCorpus, StructureMatchesLibreOffice) {
    const auto files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
    double sum = 0;
    int scored = 0;
    std::cout << std::fixed << std::setprecision(2);
    for (const auto& f : files) {
        const fs::path expected = kCorpus / "expected_structure" / (f.stem().string() + ".json");
        if (!fs::exists(expected)) continue;
        TStructure got;
        rtf::Read(tarnock::testing::ReadFile(f.string()), got);
        const std::string json = tarnock::testing::ReadFile(expected.string());
        const auto want = ExpectedCounts(json);
        const int wantLinks = int(ExpectedLinks(json)), gotLinks = int(got.Links.size());
        std::string line;
        double fileSum = 0;
        int features = 0;
        for (const auto& [key, n] : want) {
            const int have = got.Counts[key];
            // A feature absent on both sides is left out, so that agreeing zeros don't lift the
            // score. One table of one and three rows of four give (1 + 0.75) / 2 = 0.875.
            if (n || have) {
                fileSum += CountScore(n, have);
                ++features;
            }
            if (n != have) line += " " + key + " " + std::to_string(have) + "/" + std::to_string(n);
        }
        if (wantLinks || gotLinks) {
            fileSum += CountScore(wantLinks, gotLinks);
            ++features;
            if (wantLinks != gotLinks) line += " links " + std::to_string(gotLinks) + "/" + std::to_string(wantLinks);
        }
        const double score = features ? fileSum / features : 1.0;
        const auto wrong = kStructureWrong.find(f.filename().string());
        std::cout << "  " << std::left << std::setw(44) << f.filename().string() << score
                  << (line.empty() ? "" : "  read/expected:" + line)
                  << (wrong != kStructureWrong.end() ? "  (LibreOffice wrong: " + wrong->second + ")" : "") << "\n";
        if (wrong == kStructureWrong.end()) {
            sum += score;
            ++scored;
        }
    }
    ASSERT_GT(scored, 0);
    std::cout << "  mean structure agreement " << sum / scored << " over " << scored << " files\n";
    EXPECT_GE(sum / scored, 0.9);
}

}  // namespace
