// The tarnock command-line tool, run as a separate process: options, standard
// input and output, exit statuses with their messages, and output files.
#include "RunTool.h"
#include "TestSupport.h"
#include "cTarnock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Compares what separate runs of the tool print, return and leave on disk with fixed expectations.
// Where whole pages matter, LibraryBytes makes the reference by calling TTarnock inside the test
// process, so a difference points at the tool's own handling and not at the conversion.
// RunComponent is used where the component's output is expected, and RunTool where the choice of
// converter is itself under test. Larger tests walk a table of argument lists and give each case a
// SCOPED_TRACE, so a failure shows its arguments. The expected statuses are 0 for success, 2 for a
// command line that is refused and 1 for work that fails. The tests share nothing but constant
// strings, so they can run in any order.
extern char** environ;

namespace fs = std::filesystem;
using namespace tarnock;
using namespace tarnock::test;

namespace {

const std::string kHello = std::string(TARNOCK_TEST_DATA) + "/cli/hello.rtf";
const std::string kTemplate = std::string(TARNOCK_TEST_DATA) + "/cli/template.html";
// This ending belongs to usage errors in component mode. Errors in the default mode point to plain
// "tarnock --help" instead, so the hint also shows which mode the tool had settled on.
const std::string kHint = "Try 'tarnock --component --help' for more information.\n";

// What ConvertRTFFile writes for the file with the tool's default settings.
std::string LibraryBytes(const std::string& Input, const std::string& Title) {
    TempDir dir;
    TTarnock t;
    // These options, the font size and the content type restate the tool's defaults by hand. If a
    // default changes in the tool, it has to change here as well, or the byte comparisons fail
    // although the conversion is right.
    t.SetOptions({toUseColors, toProcessFontFace, toProcessFontSize, toWrapHTML, toUseTitle, toHyperlinks});
    // The caller passes the title because it depends on how the tool got its input: the file's
    // name without its folder for a file, and an empty string for standard input.
    t.Title = Title;
    t.DefaultFontSize = 10;
    t.MetaContentType = "text/html;CHARSET=iso8859-1";
    t.ConvertRTFFile(Input, dir / "out.html");
    return ReadFile(dir / "out.html");
}

bool Contains(const std::string& S, const std::string& Part) { return S.find(Part) != std::string::npos; }

}  // namespace

// ---- Input and output ----------------------------------------------------------

TEST(CliOutput, FileToStandardOutputIsWhatConvertRTFFileWrites) {
    const Result r = RunComponent({kHello});
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ("", r.Err);
    EXPECT_EQ(LibraryBytes(kHello, "hello.rtf"), r.Out);
    EXPECT_TRUE(Contains(r.Out, "<TITLE>hello.rtf</TITLE>\r\n"));
    // The page has CRLF line breaks. With a fixture free of "\r", those bytes must come from the
    // conversion and cannot be copied from the input.
    EXPECT_FALSE(Contains(ReadFile(kHello), "\r")) << "the fixture should have LF line breaks";
}

// Covers three spellings of the output option, a separate value, "--output=" and a value joined to
// "-o", with the option both before and after the input.
TEST(CliOutput, OutputFileIsWhatConvertRTFFileWrites) {
    TempDir dir;
    for (const auto& args : {std::vector<std::string>{kHello, "-o", dir / "out.html"},
                             std::vector<std::string>{"--output=" + (dir / "out.html"), kHello},
                             std::vector<std::string>{"-o" + (dir / "out.html"), kHello}}) {
        // Without this, a run that wrote nothing could pass on the file left by the spelling
        // before it.
        fs::remove(dir / "out.html");
        const Result r = RunComponent(args);
        EXPECT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Out);
        EXPECT_EQ("", r.Err);
        EXPECT_EQ(LibraryBytes(kHello, "hello.rtf"), ReadFile(dir / "out.html"));
    }
    // The exact listing also catches a temporary file left beside the output.
    EXPECT_EQ(std::vector<std::string>{"out.html"}, dir.Names());
}

TEST(CliOutput, StandardInputHasAnEmptyTitle) {
    // No argument and "-" both mean standard input. There is no file name to take a title from, so
    // the title element is expected to be present but empty.
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"-"}}) {
        const Result r = RunComponent(args, ReadFile(kHello));
        EXPECT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ(LibraryBytes(kHello, ""), r.Out);
        EXPECT_TRUE(Contains(r.Out, "<TITLE></TITLE>"));
    }
}

TEST(CliOutput, DoubleDashEndsTheOptions) {
    TempDir dir;
    // The name is chosen to be misread: "-o" accepts a joined value, so without "--" the argument
    // "-odd.rtf" would mean an output file named "dd.rtf". It is passed relative to the working
    // directory given in RunSpec, because a full path would start with a slash and test nothing.
    fs::copy_file(kHello, dir / "-odd.rtf");
    const Result r = RunComponent(RunSpec{{"--", "-odd.rtf"}, "", "", dir.Path().string()});
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(LibraryBytes(kHello, "-odd.rtf"), r.Out);
}

// A bar on a terminal; a file or pipe gets no "\r" (a line every few
// seconds, none for a short document), and -q silences the bar too.
TEST(CliOutput, ProgressBarOnlyOnATerminal) {
    // The last RunSpec field asks for a terminal. The bar goes to standard error, so standard
    // output must still match the reference byte for byte.
    Result r = RunComponent(RunSpec{{"--progress", kHello}, "", "", "", true});
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(LibraryBytes(kHello, "hello.rtf"), r.Out);
    EXPECT_EQ(0u, r.Err.find("\r[")) << r.Err;
    EXPECT_TRUE(Contains(r.Err, " 10%"));
    // The text "] 100%" and its newline are seven characters, so this compares the very end of the
    // output: the bar must finish at 100% and end its line.
    EXPECT_EQ("] 100%\n", r.Err.substr(r.Err.size() - 7)) << r.Err;

    for (const auto& args :
         {std::vector<std::string>{"--progress", kHello}, std::vector<std::string>{"--progress", "-q", kHello}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        // The size picks the terminal: two arguments run without one, where no bar belongs, and
        // the three with "-q" run on one, where a bar would be drawn if "-q" did not silence it.
        // Adding an argument to either list changes this choice.
        r = RunComponent(RunSpec{args, "", "", "", args.size() == 3});
        EXPECT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);
        EXPECT_EQ(LibraryBytes(kHello, "hello.rtf"), r.Out);
    }
}

TEST(CliOutput, HelpAndVersion) {
    for (const char* flag : {"-h", "--help"}) {
        // An input file is named as well, to show that help wins: the output has to start with the
        // usage text, and the status is 0.
        const Result r = RunComponent({flag, kHello});
        EXPECT_EQ(0, r.Status);
        EXPECT_EQ(0u, r.Out.find("Usage: tarnock --component [OPTION]... [INPUT]\n"));
        EXPECT_TRUE(Contains(r.Out, "--no-overwrite"));
        EXPECT_EQ("", r.Err);
    }
    const Result v = RunComponent({"--version"});
    EXPECT_EQ(0, v.Status);
    EXPECT_EQ(TTarnock().Version() + "\n", v.Out);
    EXPECT_EQ("", v.Err);
}

// ---- Choosing the converter -----------------------------------------------------

// The HTML5 converter unless the command line names the component or uses one
// of its options; pandoc's -t, -f, -s and --metadata in either mode.
TEST(CliFormats, HTML5IsTheDefaultAndTheComponentOneFlagAway) {
    const std::string html5 = "<!DOCTYPE html>", component = "<HTML>\r\n";
    // Each case leaves out the input, which the loop appends. In the last case "--html5" follows
    // "--title" and is taken as its value, so it must end up as the page title and not change the
    // converter.
    struct Case {
        std::vector<std::string> Args;
        std::string Starts;  // the page's first bytes
        std::string Has;
    } cases[] = {
        {{}, html5, "Hello"},
        {{"--html5"}, html5, ""},
        {{"-t", "html5", "-f", "rtf", "-s"}, html5, ""},
        {{"--to=html", "--from=rtf", "--standalone"}, html5, ""},
        {{"--metadata", "title=Mine"}, html5, "<title>Mine</title>"},
        {{"--fragment"}, "<style>", "<p>Hello"},
        {{"--component"}, component, "<TITLE>hello.rtf</TITLE>"},
        {{"--to", "html4", "-s"}, component, ""},
        {{"-thtml4", "--metadata=title=Mine"}, component, "<TITLE>Mine</TITLE>"},
        {{"--title", "Mine", "--tab-width", "3"}, component, "<TITLE>Mine</TITLE>"},
        {{"-O", "wraphtml"}, "<HTML>", ""},
        {{"--meta-author", "Ann"}, component, "content=\"Ann\""},
        {{"--component", "--title", "--html5"}, component, "<TITLE>--html5</TITLE>"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.Args;
        args.push_back(kHello);
        SCOPED_TRACE(testing::PrintToString(args));
        const Result r = RunTool(args);
        ASSERT_EQ(0, r.Status) << r.Err;
        // Finding the text at offset 0 makes this a prefix test; a match further into the page
        // does not count.
        EXPECT_EQ(0u, r.Out.find(c.Starts)) << r.Out;
        // An empty Has is found in any string, so such cases check the start of the page alone.
        EXPECT_TRUE(Contains(r.Out, c.Has)) << r.Out;
    }
    // Choosing the component through "--to html4" must give the same bytes as the library, not
    // merely a similar page.
    EXPECT_EQ(LibraryBytes(kHello, "hello.rtf"), RunTool({"--to", "html4", kHello}).Out);

    const std::string html5Hint = "Try 'tarnock --help' for more information.\n";
    // For two clashing converters the message names the later one first, and the hint follows the
    // earlier one: "--html5 --to html4" ends with the HTML5 hint, "--component --html5" with the
    // component's. An error in another option still gets the component's hint when "--component"
    // comes after it, as the "--from=html" case shows.
    const std::pair<std::vector<std::string>, std::string> bad[] = {
        {{"--to", "markdown", "--html5"},
         "the HTML5 converter (--to html5) and the Markdown converter (--to markdown) cannot go together\n" +
             html5Hint},
        {{"-t", "text", "-O", "usecss"}, "option '-O' is for the component (--to html4) only\n" + html5Hint},
        {{"--to", "docx"}, "unknown output format 'docx' (html5, markdown, text or html4)\n" + html5Hint},
        {{"-f", "docx"}, "unknown input format 'docx' (only rtf is read)\n" + html5Hint},
        {{"--from=html", "--component"}, "unknown input format 'html' (only rtf is read)\n" + kHint},
        {{"--html5", "--to", "html4"},
         "the component (--to html4) and the HTML5 converter (--to html5) cannot go together\n" + html5Hint},
        {{"--component", "--html5"},
         "the HTML5 converter (--to html5) and the component (--to html4) cannot go together\n" + kHint},
        {{"-s", "--fragment"}, "--standalone and --fragment cannot go together\n" + html5Hint},
        {{"--to", "html4", "--fragment"}, "option '--fragment' is for the HTML5 converter (--to html5) only\n" + kHint},
        {{"--metadata", "author=Ann"}, "--metadata takes title=TEXT, not 'author=Ann'\n" + html5Hint},
        {{"--standalone=yes"}, "option '--standalone' takes no argument\n" + html5Hint},
        {{"--to"}, "option '--to' requires an argument\n" + html5Hint},
    };
    for (const auto& [args, message] : bad) {
        SCOPED_TRACE(testing::PrintToString(args));
        // A valid document waits on standard input, so the refusal must come from the arguments.
        // The empty output below shows that it was not converted anyway.
        const Result r = RunTool(args, ReadFile(kHello));
        EXPECT_EQ(2, r.Status);
        EXPECT_EQ("tarnock: " + message, r.Err);
        EXPECT_EQ("", r.Out);
    }
}

// ---- Options ---------------------------------------------------------------------

TEST(CliOptions, ShapeTheDocument) {
    // Has lists texts the page must contain and HasNot texts it must not. "-O" replaces the
    // default options instead of adding to them, so "-O wraphtml" loses the title and the fonts.
    // Option names match in any case, with or without "to", and spaces and a trailing comma are
    // ignored. The pairs with "--replace" and "--template" show that giving a value does not
    // switch its feature on: "Hello=Bye" changes nothing until "replacestrings" is set. A tab
    // width of 3 turns the fixture's tab into three "&nbsp;".
    struct Case {
        std::vector<std::string> Args;
        std::vector<std::string> Has, HasNot;
    } cases[] = {
        {{},
         {"<HTML>\r\n<HEAD>\r\n<TITLE>", "<meta http-equiv=\"content-type\" content=\"text/html;CHARSET=iso8859-1\">",
          "FF0000", "<B>", "\t"},
         {"<style", "<meta name="}},
        {{"-O", ""}, {"Hello"}, {"<HTML>", "<FONT", "<TITLE>"}},
        {{"--options="}, {"Hello"}, {"<HTML>"}},
        {{"-O", "usecss,wraphtml"}, {"<style type=\"text/css\">"}, {"<TITLE>"}},
        {{"--options=toUseCSS,toWrapHTML"}, {"<style type=\"text/css\">"}, {"<TITLE>"}},
        {{"-OWRAPhtml"}, {"<HTML>"}, {"<TITLE>", "<FONT"}},
        {{"-O", " usetitle , WrapHTML ,"}, {"<TITLE>hello.rtf</TITLE>"}, {}},
        {{"-O", "wraphtml", "-O", "textonly"}, {"Hello"}, {"<HTML>", "<B>"}},
        {{"--title", "Mine"}, {"<TITLE>Mine</TITLE>"}, {"hello.rtf"}},
        {{"--title=Mine"}, {"<TITLE>Mine</TITLE>"}, {}},
        {{"--head-tag", "<A>", "--head-tag", "<B>"}, {"</TITLE>\r\n<A>\r\n<B>\r\n<meta"}, {}},
        {{"--body-option", "X=1"}, {"<BODY X=1>\r\n"}, {}},
        {{"--body-option", "A", "--body-option", "B"}, {"<BODY A\r\nB\r\n>\r\n"}, {}},
        {{"--replace", "Hello=Bye", "--replace", "Second=2nd", "-O", "replacestrings"},
         {"Bye", "2nd line"},
         {"Hello", "Second"}},
        {{"--replace", "Hello=Bye"}, {"Hello"}, {"Bye"}},
        {{"--meta-author", "Ann", "--meta-description", "D", "--meta-generator", "G", "--meta-keywords", "K",
          "--meta-content-type", "text/plain"},
         {"<meta name=\"author\" content=\"Ann\">\r\n<meta http-equiv=\"content-type\" content=\"text/plain\">\r\n"
          "<meta name=\"description\" content=\"D\">\r\n<meta name=\"generator\" content=\"G\">\r\n"
          "<meta name=\"keywords\" content=\"K\">\r\n"},
         {}},
        {{"--meta-content-type", ""}, {"<HTML>"}, {"<meta"}},
        {{"--template", kTemplate, "-O", "usetemplate"}, {"<DIV class=\"page\">\r\n[", "]\r\n</DIV>\r\n"}, {"<HTML>"}},
        {{"--template", kTemplate}, {"Hello"}, {"<DIV"}},
        {{"--default-font", "Verdana", "--default-size", "$C", "-O", "usedefaultfont"},
         {"<FONT FACE=\"Verdana\" SIZE="},
         {}},
        {{"--tab-width", "3"}, {".&nbsp;&nbsp;&nbsp;end"}, {"\t"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.Args;
        args.push_back(kHello);
        SCOPED_TRACE(testing::PrintToString(args));
        const Result r = RunComponent(args);
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ("", r.Err);
        for (const auto& s : c.Has) EXPECT_TRUE(Contains(r.Out, s)) << "missing " << s << " in\n" << r.Out;
        for (const auto& s : c.HasNot) EXPECT_FALSE(Contains(r.Out, s)) << "unexpected " << s << " in\n" << r.Out;
    }
}

// ---- Exit statuses -----------------------------------------------------------------

TEST(CliExit, BadUsageIsStatusTwoWithAHint) {
    // These are errors the command line alone reveals: "a.rtf" and "b.rtf" do not exist, yet the
    // complaint is about their number. Numbers must be whole and fit the integer type, so "3 "
    // with its trailing space and 99999999999 are both refused. An unsupported option is reported
    // under its full name, "pictures" as toPictures, while an unknown one is repeated as typed.
    struct Case {
        std::vector<std::string> Args;
        std::string Message;
    } cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--frobnicate=1"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-hx"}, "unknown option '-hx'"},
        {{"-O", "nosuch"}, "unknown option name 'nosuch'"},
        {{"-O", "usecss,to"}, "unknown option name 'to'"},
        {{"-O", "usecss,pictures"}, "toPictures is unsupported"},
        {{"--options=toHTMLTables"}, "toHTMLTables is unsupported"},
        {{"--default-size", "ten"}, "'ten' is not a valid integer value"},
        {{"--tab-width", "3 "}, "'3 ' is not a valid integer value"},
        {{"--tab-width", "99999999999"}, "'99999999999' is not a valid integer value"},
        {{"--title"}, "option '--title' requires an argument"},
        {{"-o"}, "option '-o' requires an argument"},
        {{"--progress=yes"}, "option '--progress' takes no argument"},
        {{"--replace", "novalue"}, "--replace expects NAME=VALUE, not 'novalue'"},
        {{"a.rtf", "b.rtf"}, "more than one input file ('a.rtf' and 'b.rtf')"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // The output option comes first for two reasons. The case's own arguments stay last, which
        // "--title" and "-o" need in order to lack a value, and a tool that opened its output too
        // early would leave a file for the check after the loop to find.
        std::vector<std::string> args = {"-o", dir / "out.html"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        const Result r = RunComponent(args, ReadFile(kHello));
        EXPECT_EQ(2, r.Status);
        EXPECT_EQ("tarnock: " + c.Message + "\n" + kHint, r.Err);
        EXPECT_EQ("", r.Out);
    }
    EXPECT_TRUE(dir.Names().empty());
}

// Here the command line is valid and the work fails, hence status 1 and no usage hint. Faults in
// the document are prefixed with their source, such as "standard input", while a file that cannot
// be opened or created is named within the message itself.
TEST(CliExit, FailureIsStatusOneWithTheMessage) {
    TempDir dir;
    struct Case {
        std::vector<std::string> Args;
        std::string Stdin, Message;
    } cases[] = {
        // The component's own words once, and a hint where the HTML5 converter
        // reads the document.
        {{}, "hello\n", "standard input: RTF header is missing"},
        {{"-o", dir / "out.html"}, "{\\RTF1}", "standard input: RTF header is missing"},
        {{}, "{\\rtf1 no paragraph}", "standard input: RTF header is not terminated (tarnock --to html5 converts it)"},
        {{"-o", dir / "out.html"},
         "{\\rtf0\\pard x}",
         "standard input: RTF header is missing (tarnock --to html5 converts it)"},
        {{dir / "missing.rtf"}, "", "Cannot open file \"" + (dir / "missing.rtf") + "\". No such file or directory"},
        {{dir.Path().string()}, "", "Cannot open file \"" + dir.Path().string() + "\". Is a directory"},
        {{"--template", dir / "missing.html", kHello},
         "",
         "Cannot open file \"" + (dir / "missing.html") + "\". No such file or directory"},
        {{"-o", dir / "folder/out.html", kHello},
         "",
         "Cannot create file \"" + (dir / "folder/out.html") + "\". No such file or directory"},
        {{"-o", dir.Path().string(), kHello}, "", "Cannot create file \"" + dir.Path().string() + "\". Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        const Result r = RunComponent(c.Args, c.Stdin);
        EXPECT_EQ(1, r.Status);
        EXPECT_EQ("tarnock: " + c.Message + "\n", r.Err);
        EXPECT_EQ("", r.Out);
    }
    // One listing after the loop covers all cases: no output file, no temporary file, and no
    // "folder" created to make the missing path work.
    EXPECT_TRUE(dir.Names().empty());
}

TEST(CliExit, FailedWriteToStandardOutputIsStatusOne) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // The third RunSpec field sends standard output to /dev/full, where writes fail for lack of
    // space. The conversion itself succeeds, so the status must come from noticing the failed
    // write.
    const Result r = RunComponent(RunSpec{{kHello}, "", "/dev/full", ""});
    EXPECT_EQ(1, r.Status);
    EXPECT_EQ("tarnock: Cannot write standard output. No space left on device\n", r.Err);
}

// ---- Output files ----------------------------------------------------------------------

TEST(CliFiles, NoOverwriteKeepsAnExistingFile) {
    TempDir dir;
    const std::string out = dir / "out.html";
    WriteFile(out, "old content");
    // An existing file is a failure found while working, not bad usage, so the status is 1 and no
    // hint follows.
    Result r = RunComponent({"--no-overwrite", "-o", out, kHello});
    EXPECT_EQ(1, r.Status);
    EXPECT_EQ("tarnock: Cannot write file \"" + out + "\". File exists\n", r.Err);
    EXPECT_EQ("old content", ReadFile(out));

    r = RunComponent({"-o", out, kHello});
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(LibraryBytes(kHello, "hello.rtf"), ReadFile(out));

    // With the file gone, the same arguments must succeed: the option refuses an existing file,
    // not writing as such.
    fs::remove(out);
    r = RunComponent({"--no-overwrite", "-o", out, kHello});
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(LibraryBytes(kHello, "hello.rtf"), ReadFile(out));

    // Standard output is never refused.
    r = RunComponent({"--no-overwrite", kHello});
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(std::vector<std::string>{"out.html"}, dir.Names());
}

// Fails twice on the same document, first with no output file and then over an existing one. The
// first run must create nothing, and the second must leave the old content as it was.
TEST(CliFiles, FailedConversionLeavesNoPartialFile) {
    TempDir dir;
    const std::string out = dir / "out.html";
    // The fault comes late enough for the progress bar to have been drawn.
    WriteFile(dir / "bad.rtf", "{\\rtf1\\pard\\f0 text before the fault, long enough for a report \\'zz y}");
    Result r = RunComponent({"-o", out, dir / "bad.rtf"});
    EXPECT_EQ(1, r.Status);
    // The escape \'zz is read as a hexadecimal number, which is why the message shows its digits
    // as "$zz".
    const std::string message =
        "tarnock: " + (dir / "bad.rtf") + ": '$zz' is not a valid integer value (tarnock --to html5 converts it)\n";
    EXPECT_EQ(message, r.Err);
    EXPECT_EQ((std::vector<std::string>{"bad.rtf"}), dir.Names());

    WriteFile(out, "old content");
    // This run has a terminal and "--progress", so the bar is already on the line when the fault
    // is met.
    r = RunComponent(RunSpec{{"--progress", "-o", out, dir / "bad.rtf"}, "", "", "", true});
    EXPECT_EQ(1, r.Status);
    // The bar's line is ended before the message.
    EXPECT_EQ("\n" + message, r.Err.substr(r.Err.find('\n'))) << r.Err;
    EXPECT_EQ("old content", ReadFile(out));
    EXPECT_EQ((std::vector<std::string>{"bad.rtf", "out.html"}), dir.Names());
}
