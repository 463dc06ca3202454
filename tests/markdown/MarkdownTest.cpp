// The Markdown converter's API, its bounds for documents built to blow them
// up, the shared corpus through it (rendered by cmark-gfm: safe and closed;
// cmark-gfm's own writer loses escapes in some of it, so the written-again
// check is the case files'), and the tool's --to markdown.
#include "GfmRender.h"
#include "Html5Check.h"
#include "Markdown.h"
#include "MarkupSafety.h"
#include "RunTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace tarnock;
using namespace tarnock::test;

namespace {

constexpr size_t kTarget = 200 * 1024;  // bytes of each hostile document

// Calls Piece with 0, 1, 2 and so on until the text reaches kTarget, so the result overshoots by
// at most one piece and the closing brace. Pieces must add text, or the loop never ends. Only one
// brace is appended, so a group that Head leaves open stays open.
std::string Grow(const std::string& Head, const std::function<std::string(int)>& Piece) {
    std::string rtf = "{\\rtf1\\ansi" + Head;
    for (int i = 0; rtf.size() < kTarget; ++i) rtf += Piece(i);
    return rtf + "}";
}

// Each level's text is two characters long: the placeholder for that level's number, then a dot.
// Numbering starts at 999999990, so the eleventh item would be 1000000000, ten digits, while
// CommonMark takes at most nine in an ordered list marker.
const std::string kLists =
    "{\\*\\listtable{\\list\\listtemplateid1"
    "{\\listlevel\\levelnfc0\\levelstartat999999990{\\leveltext\\'02\\'00.;}}"
    "{\\listlevel\\levelnfc0\\levelstartat999999990{\\leveltext\\'02\\'01.;}}"
    "{\\listlevel\\levelnfc0\\levelstartat999999990{\\leveltext\\'02\\'02.;}}"
    "{\\listlevel\\levelnfc0\\levelstartat999999990{\\leveltext\\'02\\'03.;}}"
    "{\\listlevel\\levelnfc0\\levelstartat999999990{\\leveltext\\'02\\'04.;}}"
    "{\\listlevel\\levelnfc0\\levelstartat999999990{\\leveltext\\'02\\'05.;}}"
    "{\\listlevel\\levelnfc0\\levelstartat999999990{\\leveltext\\'02\\'06.;}}"
    "{\\listlevel\\levelnfc0\\levelstartat999999990{\\leveltext\\'02\\'07.;}}"
    "{\\listlevel\\levelnfc0\\levelstartat999999990{\\leveltext\\'02\\'08.;}}\\listid1}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";

// The same levels numbered in letters: the runs of items go to the HTML5
// writer's lists.
std::string InLetters(std::string Lists) {
    // Adding 8 steps over "levelnfc" to the digit itself, which is overwritten; the next search
    // goes on from there. Lists is a copy, so kLists keeps its decimal levels.
    for (size_t at = 0; (at = Lists.find("levelnfc0", at)) != std::string::npos;) Lists[at += 8] = '4';
    return Lists;
}

TEST(Markdown, BoundedWhateverTheDocument) {
    const struct {
        const char* Name;
        std::string Rtf;
    } hostile[] = {
        {"a format each character", Grow("", [](int i) { return i % 2 ? "{\\b\\i\\strike\\ul\\sub x}" : "y"; })},
        {"formats switched between letters",
         Grow("", [](int i) { return std::string(i % 2 ? "\\b\\i0 " : "\\b0\\i ") + "x"; })},
        {"nine levels of numbered items", Grow(kLists, [](int) { return "\\pard\\ls1\\ilvl8 x\\par"; })},
        {"items in letters at every level",
         Grow(InLetters(kLists), [](int i) { return "\\pard\\ls1\\ilvl" + std::to_string(i % 9) + " x\\par"; })},
        {"markup characters", Grow("", [](int) { return "*_[<|"; })},
        {"bookmarks", Grow("", [](int i) { return "{\\*\\bkmkstart b" + std::to_string(i) + "}"; })},
        {"a link over many paragraphs",
         Grow("{\\field{\\*\\fldinst HYPERLINK \"http://x.org/" + std::string(60000, 'L') + "\"}{\\fldrslt ",
              [](int) { return "x\\par "; })},
        {"notes", Grow("", [](int) { return "a{\\super\\chftn{\\footnote\\pard\\plain\\chftn\\ls1\\ilvl8 *}}"; })},
        {"tables of empty cells", Grow("", [](int) { return "\\trowd\\cellx100\\cellx200\\intbl\\cell\\cell\\row"; })},
        {"nested tables", Grow("",
                               [](int i) {
                                   // The depth climbs from 1 to 60 and then drops back: i = 59
                                   // gives 60, i = 60 gives 1.
                                   return "\\intbl\\itap" + std::to_string(i % 60 + 1) +
                                          " x\\nestcell{\\*\\nesttableprops\\nestrow}";
                               })},
    };
    for (const auto& h : hostile) {
        SCOPED_TRACE(h.Name);
        const std::string md = markdown::Convert(h.Rtf);
        // The bound is linear in the input, so output that repeats a long part for each short
        // piece breaks it. In the link case, writing the 60,000-byte address again for each of
        // some 24,000 paragraphs would give about 1.4 GB from 200 KB of RTF.
        EXPECT_LE(md.size(), markdown::kOutputFactor * h.Rtf.size() + markdown::kOutputSlack);
        std::string chunks;
        // The sink form must deliver the same bytes as the returned string, however they are split
        // into chunks.
        markdown::Convert(h.Rtf, {}, [&](std::string_view Chunk) { chunks.append(Chunk); });
        EXPECT_EQ(md, chunks);
        EXPECT_EQ("", UnsafeMarkup(RenderGfm(md)));
    }
}

TEST(Markdown, RefusesWhatIsNotRtfAndStopsWhenAsked) {
    EXPECT_THROW(markdown::Convert("plain text"), markdown::Error);
    // A fragment of groups is read as a document's body, as by the HTML5 converter.
    EXPECT_EQ("a\n", markdown::Convert("{\\pard a\\par}"));
    markdown::TOptions options;
    std::vector<int> seen;
    // Returning false asks the converter to stop; here that happens at the first report of 50
    // percent or more.
    options.Progress = [&](int Percent) {
        seen.push_back(Percent);
        return Percent < 50;
    };
    const std::string rtf = Grow("", [](int i) { return "word " + std::to_string(i) + "\\par "; });
    // A stopped conversion ends in the same exception type as refused input, not in a shortened
    // result.
    EXPECT_THROW(markdown::Convert(rtf, options), markdown::Error);
    ASSERT_FALSE(seen.empty());
    // The last report must be the one that asked to stop. A last value below 50 would mean the
    // exception had another cause.
    EXPECT_GE(seen.back(), 50);
}

TEST(Markdown, SavePictureGivesTheImagesAddress) {
    const std::string rtf = "{\\rtf1 {\\pict\\pngblip 89504e470d0a1a0a00}\\par}";
    markdown::TOptions options;
    std::string type;
    // The string returned here becomes the image's address in the Markdown.
    options.SavePicture = [&](std::string_view, std::string_view Type) {
        type = Type;
        return std::string("media/a b(1).png");
    };
    // The space and the parentheses are percent-encoded, since in a bare link destination a space
    // ends it and an unbalanced parenthesis can close it. The slash and the dot stay as they are.
    EXPECT_EQ("![](media/a%20b%281%29.png)\n", markdown::Convert(rtf, options));
    EXPECT_EQ("image/png", type);
}

TEST(Markdown, CorpusRendersSafeAndClosed) {
    const std::filesystem::path corpus = TARNOCK_CORPUS_DIR;
    // Without the corpus directory the test is skipped, not failed.
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "the shared corpus is not at " << corpus;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() != ".rtf") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses round the first argument keep this from being parsed as a function
        // declaration.
        const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string md;
        try {
            md = markdown::Convert(rtf);
        } catch (const markdown::Error&) {
            // Only markdown::Error is passed over; another exception type still fails the test.
            continue;  // not RTF
        }
        const std::string html = RenderGfm(md, true);
        EXPECT_EQ("", UnsafeMarkup(html));
        EXPECT_EQ("", UnclosedElements(html));
    }
}

// Holds both real bold and typed asterisks, so formatting and literal markup characters both pass
// through the tool.
const std::string kRtf = "{\\rtf1\\ansi Plain {\\b bold} *text*.\\par}";

TEST(MarkdownCli, ToMarkdownWritesTheLibrarysBytes) {
    TempDir dir;
    WriteFile(dir / "in.rtf", kRtf);
    for (const char* name : {"markdown", "md"}) {
        Result r = RunTool({"--to", name, dir / "in.rtf"});
        EXPECT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ(markdown::Convert(kRtf), r.Out);
    }
    // No input path is given here; the document is passed as RunTool's second argument.
    Result r = RunTool({"-t", "md", "-o", dir / "out.md"}, kRtf);
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(markdown::Convert(kRtf), ReadFile(dir / "out.md"));
    // Batch mode names its outputs .md.
    r = RunTool({"--to=markdown", "-q", "-d", dir / "out", dir / "in.rtf"});
    EXPECT_EQ(0, r.Status) << r.Err;
    // The output takes the input's base name, in.rtf to in.md, in a directory the test has not
    // created itself.
    EXPECT_EQ(markdown::Convert(kRtf), ReadFile((dir / "out") + "/in.md"));
}

TEST(MarkdownCli, PageFlagsAreRefused) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--to", "markdown", "--fragment"},
             {"--to", "markdown", "--title", "x"},
             {"--to", "markdown", "-s"},
             {"--to", "markdown", "--component"},
         }) {
        const Result r = RunTool(args, kRtf);
        // Status 2 marks a refused command line, as against 1 for a document that cannot be
        // converted.
        EXPECT_EQ(2, r.Status) << args.back();
        EXPECT_NE(std::string::npos, r.Err.find("tarnock")) << r.Err;
    }
    // The converter's own two flags must still be accepted, so the refusals above are not aimed at
    // every extra flag.
    const Result r = RunTool({"--to", "markdown", "--no-images", "--keep-hidden"}, kRtf);
    EXPECT_EQ(0, r.Status) << r.Err;
}

TEST(MarkdownCli, NotRtfIsAnErrorNamingTheInput) {
    TempDir dir;
    WriteFile(dir / "x.rtf", "hello");
    const Result r = RunTool({"--to", "markdown", dir / "x.rtf", "-o", dir / "x.md"});
    EXPECT_EQ(1, r.Status);
    EXPECT_NE(std::string::npos, r.Err.find("x.rtf")) << r.Err;
    // A failed run must not leave an output file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.md"));
}

}  // namespace
