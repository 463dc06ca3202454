// The plain-text converter beyond its case files: the output's bound and the
// streaming of hostile and large documents, progress, the fuzz entry over the
// corpus, and tarnock --to text as a separate process.
#include "FuzzText.h"
#include "RunTool.h"
#include "TestSupport.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace tarnock;
using namespace tarnock::test;

namespace {

// Counts occurrences that do not overlap: the search goes on behind each find. Piece must not be
// empty, or the search would stay at one place and never end.
size_t Count(const std::string& Text, const std::string& Piece) {
    size_t n = 0;
    for (size_t at = Text.find(Piece); at != std::string::npos; at = Text.find(Piece, at + Piece.size())) ++n;
    return n;
}

std::string Repeat(const std::string& Piece, size_t Times) {
    std::string s;
    s.reserve(Piece.size() * Times);
    for (size_t i = 0; i < Times; ++i) s += Piece;
    return s;
}

// Documents made to multiply the output: each construct's text is what grows
// most per byte of input. Each stays within the bound, under every option.
TEST(TextBounds, HostileDocumentsStayWithinTheBound) {
    // The text stands at level 8, the ninth, so an item asks for 8 indents of two spaces, 16
    // bytes. Numbering starts at 3888, whose roman numeral mmmdccclxxxviii has 15 letters, while
    // an item costs the six bytes of "\par x".
    const std::string deepList =
        "{\\rtf1{\\*\\listtable{\\list\\listid1" + Repeat("{\\listlevel\\levelnfc2\\levelstartat3888}", 9) +
        "}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\pard\\ls1\\ilvl8 " + Repeat("\\par x", 100000) + "}";
    // 20 + 60,000 = 60,020 bytes: written once per paragraph instead of once per link, it would
    // break the bound by far.
    const std::string longUrl = "https://example.com/" + std::string(60000, 'a');
    // One link cut into pieces by its paragraph ends, then 2,000 whole links whose targets are
    // much longer than their text "y". The writer pays for targets from a budget as large as the
    // input.
    const std::string linkOverParagraphs =
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"" + longUrl + "\"}{\\fldrslt " + Repeat("x\\par ", 50000) + "}}" +
        Repeat("{\\field{\\*\\fldinst HYPERLINK \"" + longUrl.substr(0, 200) + "\"}{\\fldrslt y}}", 2000) + "}";
    // A note without text is still listed, so the 11 bytes of "{\footnote}" give a mark in the
    // text, a second one in the list and the line ends between entries.
    const std::string notes = "{\\rtf1 " + Repeat("{\\footnote}{\\footnote\\ftnalt}", 50000) + "}";
    // The 40 initials are part of the mark, so they come out twice for each comment: in the text
    // and at the head of its entry in the list.
    const std::string comments =
        "{\\rtf1 " + Repeat("{\\*\\atnid " + std::string(40, 'J') + "}\\chatn{\\annotation}", 50000) + "}";
    // Code page 65001 is UTF-8, where 0x80 cannot start a character: each of these bytes becomes
    // U+FFFD, three bytes of output.
    const std::string undecodable = "{\\rtf1\\ansi\\ansicpg65001 " + std::string(100000, '\x80') + "}";
    // Seven bytes of input for the nine of "[picture]".
    const std::string pictures = "{\\rtf1 " + Repeat("{\\pict}", 100000) + "}";
    // Rtf refers to the strings above, which must outlive the loop.
    struct Case {
        const char* Name;
        const std::string& Rtf;
    };
    for (const Case& c :
         {Case{"deep list", deepList}, Case{"link over paragraphs", linkOverParagraphs}, Case{"notes", notes},
          Case{"comments", comments}, Case{"undecodable bytes", undecodable}, Case{"pictures", pictures}}) {
        for (const bool all : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (all ? ", every option" : ""));
            text::TOptions options;
            options.Links = options.Pictures = options.KeepHidden = options.KeepComments = all;
            const std::string out = text::Convert(c.Rtf, options);
            // Without options the comments and the pictures leave no text at all, so an empty
            // result is wrong only when everything is shown.
            if (all) {
                EXPECT_GT(out.size(), 0u);
            }
            EXPECT_LE(out.size(), c.Rtf.size() * text::kOutputFactor + text::kOutputSlack);
        }
    }
    // The long link cut by 50,000 paragraph ends names its target once.
    text::TOptions links;
    links.Links = true;
    // The 2,000 short links cannot add to the count, as their targets hold only the first 200
    // bytes of longUrl.
    EXPECT_EQ(1u, Count(text::Convert(linkOverParagraphs, links), longUrl));
}

// The sink form hands the text over in chunks as it is made, however long
// the document; the notes follow the body.
TEST(TextBounds, TheSinkGetsChunksAsTheyAreMade) {
    // A paragraph gives 43 bytes of text and two line ends, so 40,000 of them make about 1.8 MB,
    // or some 27 chunks of 64 KB. That is why more than 20 are expected below.
    const std::string rtf = "{\\rtf1 Note\\chftn{\\footnote The note.}\\par " +
                            Repeat("A paragraph of some length, {\\b bold} and plain.\\par\n", 40000) + "}";
    std::vector<size_t> sizes;
    std::string whole;
    text::Convert(rtf, {}, [&](std::string_view Chunk) {
        sizes.push_back(Chunk.size());
        whole += Chunk;
    });
    EXPECT_EQ(text::Convert(rtf), whole);
    EXPECT_GT(sizes.size(), 20u);
    // The body is handed over at paragraph or row ends, so a chunk may pass 64 KB by a little;
    // twice that leaves room.
    EXPECT_LT(*std::max_element(sizes.begin(), sizes.end()), 128u * 1024);
    // The 16 bytes are the line end that closes the body, the blank line, the 13 bytes of the
    // note's entry and its own line end.
    EXPECT_EQ("\n\n[1] The note.\n", whole.substr(whole.size() - 16));
}

// The writer reports a percentage only when it changes, and Finish adds the 100 if reading ended
// below it; hence a sorted list that ends in 100.
TEST(TextApi, ProgressIsReportedAndCanStop) {
    const std::string rtf = "{\\rtf1 " + Repeat("Some text.\\par ", 20000) + "}";
    std::vector<int> seen;
    text::TOptions options;
    options.Progress = [&](int Percent) {
        seen.push_back(Percent);
        return true;
    };
    text::Convert(rtf, options);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(100, seen.back());
    // The first report of 50 or more returns false, which the writer turns into an Error thrown
    // out of Convert.
    options.Progress = [](int Percent) { return Percent < 50; };
    try {
        text::Convert(rtf, options);
        ADD_FAILURE() << "a conversion whose progress says stop went on";
    } catch (const text::Error& e) {
        EXPECT_STREQ("the conversion was stopped", e.what());
    }
}

void Replay(const std::string& Bytes) { fuzz::TextEntry(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()); }

// Nothing is compared here: a file fails the test by a crash or by an exception that leaves the
// fuzz entry.
TEST(TextFuzzReplay, CorpusUnderTwoOptionSets) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With ec, a missing folder gives an empty range instead of an exception, so the test is
    // skipped below.
    for (const auto& e : std::filesystem::directory_iterator(TARNOCK_CORPUS_DIR, ec))
        if (e.path().extension() == ".rtf") files.push_back(e.path());
    if (files.empty()) GTEST_SKIP() << "the shared RTF corpus is not at " << TARNOCK_CORPUS_DIR;
    // Directory order is unspecified; sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        const std::string bytes = ReadFile(f.string());
        SCOPED_TRACE(f.string());
        Replay(bytes);
        Replay("\x0f" + bytes);  // one line per paragraph, targets, pictures, hidden text
    }
}

// ---- tarnock --to text --------------------------------------------------------

const std::string kRtf =
    "{\\rtf1\\ansi Caf\\'e9 {\\v hidden} {\\field{\\*\\fldinst HYPERLINK \"https://example.com/\"}{\\fldrslt "
    "link}}\\par Second{\\pict\\pngblip 00}\\par}";

// The literals pin the text itself, and the comparison with text::Convert ties the flags to the
// library's options. By default the hidden word goes but the spaces on both sides stay, hence two
// spaces after "Café".
TEST(TextCli, StreamsAndFilesGetTheLibrarysBytes) {
    TempDir dir;
    WriteFile(dir / "in.rtf", kRtf);
    text::TOptions all;
    all.Paragraphs = text::TParagraphs::Line;
    all.Links = all.Pictures = all.KeepHidden = true;

    Result r = RunTool({"--to", "text", dir / "in.rtf"});
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ("Café  link\n\nSecond\n", r.Out);
    r = RunTool({"-t", "plain", "--text-paragraphs", "line", "--text-links", "--text-pictures", "--keep-hidden"}, kRtf);
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(text::Convert(kRtf, all), r.Out);
    EXPECT_EQ("Café hidden link <https://example.com/>\nSecond[picture]\n", r.Out);

    WriteFile(dir / "out.txt", "old");
    r = RunTool({"--to=text", dir / "in.rtf", "-o", dir / "out.txt", "--text-paragraphs=line"});
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ("", r.Out);
    EXPECT_EQ("Café  link\nSecond\n", ReadFile(dir / "out.txt"));
    // The old file was replaced, and no temporary file stays beside it.
    EXPECT_EQ((std::vector<std::string>{"in.rtf", "out.txt"}), dir.Names());
}

// The output's name swaps the extension for .txt, also when it is written .RTF. The test does not
// create the out folder.
TEST(TextCli, BatchModeWritesTxt) {
    TempDir dir;
    WriteFile(dir / "a.rtf", kRtf);
    WriteFile(dir / "b.RTF", "{\\rtf1 B\\par}");
    const Result r = RunTool({"--to", "text", "-q", "-d", dir / "out", dir / "a.rtf", dir / "b.RTF"});
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(text::Convert(kRtf), ReadFile(dir / "out/a.txt"));
    EXPECT_EQ("B\n", ReadFile(dir / "out/b.txt"));
}

// Status 2 stands for a wrong command line, 1 for a document that cannot be converted. Err is only
// a part of the expected message.
TEST(TextCli, MisusedFlagsAndBadInput) {
    TempDir dir;
    WriteFile(dir / "in.rtf", kRtf);
    WriteFile(dir / "bad.rtf", "not rtf");
    WriteFile(dir / "out.txt", "old");
    struct Case {
        std::vector<std::string> Args;
        int Status;
        std::string Err;
    };
    const Case cases[] = {
        {{"--to", "text", "--fragment", dir / "in.rtf"}, 2, "option '--fragment' is for --to html5 only"},
        {{"--to", "text", "--extract-media", "m", dir / "in.rtf"},
         2,
         "option '--extract-media' is for --to html5 only"},
        {{"--text-links", dir / "in.rtf"}, 2, "option '--text-links' is for --to text only"},
        {{"--to", "text", "--text-paragraphs=double", dir / "in.rtf"}, 2, "--text-paragraphs takes blank or line"},
        {{"--to", "text", "--text-links=yes", dir / "in.rtf"}, 2, "option '--text-links' takes no argument"},
        {{"--to", "text", "--component", dir / "in.rtf"}, 2, "cannot go together"},
        {{"--to", "text", dir / "bad.rtf", "-o", dir / "out.txt"}, 1, "not an RTF document"},
    };
    for (const Case& c : cases) {
        // The last argument but one names the case in a failure, such as "--fragment"; every case
        // needs at least two arguments.
        SCOPED_TRACE(c.Args[c.Args.size() - 2]);
        const Result r = RunTool(c.Args);
        EXPECT_EQ(c.Status, r.Status);
        EXPECT_NE(std::string::npos, r.Err.find(c.Err)) << r.Err;
        EXPECT_EQ("", r.Out);
    }
    // The last case names out.txt as its output: a refused document must leave the earlier
    // contents alone.
    EXPECT_EQ("old", ReadFile(dir / "out.txt"));
}

}  // namespace
