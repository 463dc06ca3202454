// tarnock --html5, run as a separate process: the bytes are the library's,
// files are replaced only when complete, and the component's options, unknown
// flags and bad input give the tool's messages and exit statuses.
#include "Html5.h"
#include "RunTool.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace tarnock;
using namespace tarnock::test;

namespace {

// The title in \info matters to the comparisons below: a page without one is titled by its input
// file's name, and then html5::Convert(kRtf) with default options would no longer equal what the
// tool writes for in.rtf.
const std::string kRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\info{\\title Caf\\'e9}}\\deflang2057 "
    "Plain {\\b bold} text.\\par\\pard\\qc {\\field{\\*\\fldinst HYPERLINK \"https://example.com/\"}{\\fldrslt a "
    "link}}\\par}";

// Takes the same document along three routes: file to standard output, standard input to standard
// output, and file to file. Each result is compared with a direct call of Convert, so a change in
// the converter's markup does not break this test; only a difference between tool and library
// does.
TEST(Html5Cli, StandardStreamsAndFilesGetTheLibrarysBytes) {
    TempDir dir;
    WriteFile(dir / "in.rtf", kRtf);
    html5::TOptions fragment;
    fragment.Fragment = true;
    fragment.Styles = html5::TStyles::Inline;

    Result r = RunTool({"--html5", dir / "in.rtf"});
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ("", r.Err);
    EXPECT_EQ(html5::Convert(kRtf), r.Out);

    // The second argument is the text given on standard input, which the tool reads because no
    // input file is named.
    r = RunTool({"--html5", "--fragment", "--inline-styles"}, kRtf);
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(html5::Convert(kRtf, fragment), r.Out);

    // Progress goes to standard error, so standard output must stay empty even while the page goes
    // to a file.
    r = RunTool(RunSpec{{"--html5", dir / "in.rtf", "-o", dir / "out.html", "--progress"}, "", "", "", true});
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ("", r.Out);
    EXPECT_NE(std::string::npos, r.Err.find("100%"));
    EXPECT_EQ(html5::Convert(kRtf), ReadFile(dir / "out.html"));
    // The folder's whole listing is compared, so a temporary file left behind after a successful
    // run fails here.
    EXPECT_EQ((std::vector<std::string>{"in.rtf", "out.html"}), dir.Names());
}

// --extract-media: pictures as files named by a hash of their bytes, each
// once, linked relative to the page (here one folder up); a page on standard
// output links relative to the current folder. The page is otherwise the
// library's with SavePicture.
TEST(Html5Cli, ExtractMediaWritesPicturesAsFilesLinkedRelatively) {
    TempDir dir;
    const std::string png = "89504e470d0a1a0a0000000d49484452";
    const std::string gif = "474946383961010001000000";
    // The first two pictures hold the same bytes, but only the first gives a size: 300 by 150
    // twips, at 1440 to the inch and 96 pixels to the inch, is the 20 by 10 expected below. The
    // third has no keyword for its format, so its .gif extension has to come from its bytes.
    WriteFile(dir / "in.rtf", "{\\rtf1 A {\\pict\\pngblip\\picwgoal300\\pichgoal150 " + png +
                                  "} and {\\pict\\pngblip " + png + "} and {\\pict " + gif + "}.\\par}");
    std::filesystem::create_directory(dir.Path() / "pages");
    Result r = RunTool({"--html5", dir / "in.rtf", "-o", dir / "pages/in.html", "--extract-media", dir / "a:media"});
    ASSERT_EQ(0, r.Status) << r.Err;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path() / "a:media"))
        files.push_back(e.path().filename().string());
    // A directory is listed in no fixed order. Sorting goes by the hash at the start of each name,
    // so the .gif comes first only because of these exact bytes; changing either picture, or the
    // hash, can swap the two indexes used below.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(2u, files.size()) << "the same picture twice is one file";
    // The hash takes the first 32 characters of the name, and the rest is the extension. On a
    // shorter name substr would throw.
    EXPECT_EQ(".gif", files[0].substr(32));
    EXPECT_EQ(".png", files[1].substr(32));
    // The length 16 is needed because the bytes include NULs; without it the string would end at
    // the first one.
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), ReadFile(dir / ("a:media/" + files[1])));
    const std::string page = ReadFile(dir / "pages/in.html");
    EXPECT_EQ(std::string::npos, page.find("data:")) << page;
    // The ':' of the folder's name is encoded, so the link has no scheme.
    EXPECT_NE(std::string::npos, page.find("<img src=\"../a%3Amedia/" + files[1] + "\" width=\"20\" height=\"10\""))
        << page;
    EXPECT_NE(std::string::npos, page.find("<img src=\"../a%3Amedia/" + files[0] + "\"")) << page;

    // The last field is the folder the tool runs in. The relative "media" is therefore created
    // under pages, and the link carries no "../".
    r = RunTool(RunSpec{{"--html5", "--fragment", dir / "in.rtf", "--extract-media", "media"}, "", "", dir / "pages"});
    ASSERT_EQ(0, r.Status) << r.Err;
    EXPECT_NE(std::string::npos, r.Out.find("<img src=\"media/" + files[1] + "\"")) << r.Out;
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "pages/media" / files[0]));

    r = RunTool({"--html5", dir / "in.rtf", "--extract-media="});
    EXPECT_EQ(2, r.Status);
    EXPECT_NE(std::string::npos, r.Err.find("--extract-media needs a folder")) << r.Err;
}

// A page of many chunks into a file or a pipe: the body waits in a temporary
// file and goes behind the head once its classes are known, replacing an
// older page.
TEST(Html5Cli, LargePageIntoAFileIsTheLibrarysBytes) {
    TempDir dir;
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}";
    // Two fonts and nine sizes, \fs20 to \fs36, give 18 different looks, because 2 and 9 share no
    // factor. The & and < in each line must be escaped in the page.
    for (int i = 0; i < 6000; ++i)
        rtf += "\\pard\\f" + std::to_string(i % 2) + "\\fs" + std::to_string(20 + i % 9 * 2) + " Line " +
               std::to_string(i) + " {\\b bold} & <text>\\par\n";
    rtf += "{\\fs72 A class first used at the end}\\par}";
    WriteFile(dir / "in.rtf", rtf);
    WriteFile(dir / "out.html", "old");
    const Result r = RunTool({"--html5", dir / "in.rtf", "-o", dir / "out.html"});
    EXPECT_EQ(0, r.Status) << r.Err;
    html5::TOptions named;  // the document has no title: the file's name is one
    named.FallbackTitle = "in";
    const std::string page = html5::Convert(rtf, named);
    // Guards the test itself: if the page shrank below this size, it might no longer be written in
    // many chunks.
    EXPECT_GT(page.size(), 256u * 1024);
    EXPECT_EQ(page, ReadFile(dir / "out.html"));
    EXPECT_EQ((std::vector<std::string>{"in.rtf", "out.html"}), dir.Names());
    const Result piped = RunTool({"--html5", dir / "in.rtf"});
    EXPECT_EQ(0, piped.Status) << piped.Err;
    EXPECT_EQ(page, piped.Out);
}

TEST(Html5Cli, OptionsReachTheConverter) {
    TempDir dir;
    WriteFile(dir / "in.rtf", kRtf);
    html5::TOptions o;
    o.Styles = html5::TStyles::None;
    o.Images = false;
    o.KeepHidden = true;
    o.Title = "Given";
    // The mode flag comes after the page flags here, so these must be accepted before the mode is
    // named.
    const Result r =
        RunTool({"--no-styles", "--no-images", "--keep-hidden", "--title", "Given", "--html5", dir / "in.rtf"});
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(html5::Convert(kRtf, o), r.Out);
    EXPECT_NE(std::string::npos, r.Out.find("<title>Given</title>"));
}

// A document with neither a title nor a heading is titled by its file's name
// without the extension, in a batch too; standard input has no name.
TEST(Html5Cli, TheFileNameTitlesAnUntitledPage) {
    TempDir dir;
    const std::string untitled = "{\\rtf1\\ansi Text\\par}";
    // Only the last extension is dropped, so the title keeps the dot in "report.2024".
    WriteFile(dir / "report.2024.rtf", untitled);
    WriteFile(dir / "notes.rtf", "{\\rtf1\\ansi\\pard\\outlinelevel0 Heading\\par}");
    Result r = RunTool({dir / "report.2024.rtf"});
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_NE(std::string::npos, r.Out.find("<title>report.2024</title>"));
    r = RunTool({"--title", "Given", dir / "report.2024.rtf"});
    EXPECT_NE(std::string::npos, r.Out.find("<title>Given</title>"));
    r = RunTool({"-"}, untitled);
    EXPECT_NE(std::string::npos, r.Out.find("<title></title>"));
    // With -d several inputs are allowed, each giving a page named after it in a folder the tool
    // creates. The heading in notes.rtf wins over its file name.
    r = RunTool({"-q", "-d", dir / "out", dir / "report.2024.rtf", dir / "notes.rtf"});
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_NE(std::string::npos, ReadFile(dir / "out/report.2024.html").find("<title>report.2024</title>"));
    EXPECT_NE(std::string::npos, ReadFile(dir / "out/notes.html").find("<title>Heading</title>"));
}

TEST(Html5Cli, FailuresLeaveTheOldFile) {
    TempDir dir;
    WriteFile(dir / "in.rtf", kRtf);
    WriteFile(dir / "bad.rtf", "not rtf at all");
    WriteFile(dir / "out.html", "old");
    struct Case {
        std::vector<std::string> Args;
        std::string Err;
    };
    const Case cases[] = {
        {{"--html5", dir / "bad.rtf", "-o", dir / "out.html"},
         "tarnock: " + (dir / "bad.rtf") + ": not an RTF document: the text does not start with {\\rtf\n"},
        {{"--html5", dir / "missing.rtf", "-o", dir / "out.html"}, "tarnock: Cannot open file \""},
        {{"--html5", "--no-overwrite", dir / "in.rtf", "-o", dir / "out.html"},
         "tarnock: Cannot write file \"" + (dir / "out.html") + "\". File exists\n"},
    };
    // The cases share one folder, so each also relies on the one before having left out.html as it
    // was. Status 1 marks a failed conversion, against 2 for bad usage.
    for (const auto& c : cases) {
        const Result r = RunTool(c.Args);
        EXPECT_EQ(1, r.Status);
        // Matched as a prefix, since the message expected for the missing file stops before its
        // name.
        EXPECT_EQ(0u, r.Err.find(c.Err)) << r.Err;
        EXPECT_EQ("old", ReadFile(dir / "out.html"));
        EXPECT_EQ((std::vector<std::string>{"bad.rtf", "in.rtf", "out.html"}), dir.Names());
    }
}

TEST(Html5Cli, BadUsage) {
    const std::string hint = "Try 'tarnock --help' for more information.\n";
    // None of the files named here is created, so the arguments must be refused before any input
    // is opened. In the third case the mode comes after the option it rules out, so that check has
    // to wait until the whole line is read.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--html5", "-O", "usecss"}, "tarnock: option '-O' is for the component (--to html4) only\n"},
        {{"--html5", "--template", "t.html"}, "tarnock: option '--template' is for the component (--to html4) only\n"},
        {{"--default-font=Arial", "-t", "html5"},
         "tarnock: option '--default-font' is for the component (--to html4) only\n"},
        {{"--html5", "--inline-styles", "--no-styles"},
         "tarnock: option '--no-styles' conflicts with the other style option\n"},
        {{"--html5", "--shiny"}, "tarnock: unknown option '--shiny'\n"},
        {{"--html5", "--fragment=yes"}, "tarnock: option '--fragment' takes no argument\n"},
        {{"--html5", "--title"}, "tarnock: option '--title' requires an argument\n"},
        {{"--html5", "a.rtf", "b.rtf"}, "tarnock: more than one input file ('a.rtf' and 'b.rtf')\n"},
    };
    for (const auto& [args, message] : cases) {
        const Result r = RunTool(args);
        EXPECT_EQ(2, r.Status) << message;
        EXPECT_EQ(message + hint, r.Err);
        EXPECT_EQ("", r.Out);
    }
}

TEST(Html5Cli, OnlyTheFlagChoosesTheMode) {
    TempDir dir;
    WriteFile(dir / "in.rtf", kRtf);
    // "--html5" as the value of --title is a title, and after "--" a file name.
    Result r = RunTool({"--component", "--title", "--html5", dir / "in.rtf"});
    EXPECT_EQ(0, r.Status) << r.Err;
    // The upper-case tag shows that the component wrote the page; the HTML5 converter writes
    // <title>.
    EXPECT_NE(std::string::npos, r.Out.find("<TITLE>--html5</TITLE>"));
    r = RunTool({dir / "in.rtf", "--", "--html5"});
    EXPECT_EQ(2, r.Status);
    EXPECT_EQ(0u, r.Err.find("tarnock: more than one input file"));
}

TEST(Html5Cli, HelpDescribesTheMode) {
    const Result html5 = RunTool({"--html5", "--help"});
    EXPECT_EQ(0, html5.Status);
    EXPECT_EQ(0u, html5.Out.find("Usage: tarnock [OPTION]... [INPUT]\n"));
    EXPECT_NE(std::string::npos, html5.Out.find("tarnock --component --help"));
    // Help is the same with and without the flag, as HTML5 is the default mode.
    EXPECT_EQ(html5.Out, RunTool({"--help"}).Out) << "the default mode's help";
    const Result component = RunTool({"--component", "--help"});
    EXPECT_EQ(0u, component.Out.find("Usage: tarnock --component [OPTION]... [INPUT]\n"));
}

}  // namespace
