// The tool's batch mode (-d OUTDIR), run as a separate process: output names
// and folders, failures that do not stop the batch, name clashes refused
// before anything is written, and each output byte for byte what the
// single-file call writes, with one thread or two.
#include "RunTool.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tarnock::test;

namespace {

// The tests do not run the tool on kHello and kSample where they lie: ReadFile copies their bytes
// into a temporary folder, so names, extensions and times can be chosen freely for each case.
const std::string kHello = std::string(TARNOCK_TEST_DATA) + "/cli/hello.rtf";
const std::string kSample = std::string(TARNOCK_SOURCE_DIR) + "/examples/sample.rtf";
// The fault is an escape whose two characters are not hex digits, placed after some good text, so
// reading has begun before it fails. The component reports it as '$zz', the text the failure
// checks look for.
const std::string kDamaged = "{\\rtf1\\pard\\f0 text before the fault \\'zz y}";
// What the component's message adds where the HTML5 converter reads the file.
const std::string kHtml5Hint = " (tarnock --to html5 converts it)\n";
// Ends the error output of a refused command line; BadUsageWritesNothing compares it exactly, line
// break included.
const std::string kHint = "Try 'tarnock --component --help' for more information.\n";

// Runs the tool in Dir with the arguments, in the component's mode unless
// they say --html5; standard input is empty.
Result RunIn(const std::vector<std::string>& Args, const std::string& Dir) {
    // RunSpec is filled by position. The fifth member, left out here, is the flag
    // OneProgressBarForTheBatch sets to run the tool as on a terminal.
    return RunComponent(RunSpec{Args, "", "", Dir});
}

// Every file under Root by relative path, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& Root) {
    // The map keeps paths in byte order, so two trees compare with == and lists of names have a
    // fixed order whatever order the file system gives.
    std::map<std::string, std::string> files;
    // The directory iterator throws on a missing root; an empty map instead lets the caller's own
    // check report that nothing was written.
    if (!fs::exists(Root)) return files;
    // Folders give no entry, so an empty one goes unseen. By default the iterator does not descend
    // into links to folders, but a link to a regular file counts, with the bytes of its target.
    // For Root "out", the file out/sub/b.html becomes "sub/b.html".
    for (const auto& e : fs::recursive_directory_iterator(Root))
        if (e.is_regular_file()) files[e.path().lexically_relative(Root).string()] = ReadFile(e.path().string());
    return files;
}

// What the single-file call writes for Input with the extra arguments.
std::string SingleFileBytes(const std::string& Input, std::vector<std::string> Args, const std::string& Dir) {
    // The reference output goes to a folder apart from Dir, so that making it does not add a file
    // to a tree the test is counting.
    TempDir out;
    // Input may be relative: the tool runs in Dir, so it resolves there just as it did for the
    // batch call.
    Args.insert(Args.end(), {Input, "-o", out / "single.html"});
    const Result r = RunIn(Args, Dir);
    // A failed run gives a text holding the error output instead of bytes, so the caller's
    // comparison fails and shows the reason.
    return r.Status == 0 ? ReadFile(out / "single.html") : "(failed: " + r.Err + ")";
}

// Returns the last line with its line break, or the whole text if there is just one line. Callers
// rely on the break being kept when they compare the result with the full error output.
std::string LastLine(const std::string& Err) {
    // This is the index of the final character, normally the closing line break. The search starts
    // one before it, or it would find that break. For "a\nb\n", end is 3, the search from 2 finds
    // the break at 1, and the result is "b\n".
    const size_t end = Err.empty() ? 0 : Err.size() - 1;
    // The test for zero keeps end - 1 from wrapping round to the largest size_t, which rfind would
    // take as a search from the very end.
    const size_t start = Err.rfind('\n', end == 0 ? 0 : end - 1);
    return Err.substr(start == std::string::npos ? 0 : start + 1);
}

bool Contains(const std::string& S, const std::string& Part) { return S.find(Part) != std::string::npos; }

// Folders that exist already are no error to create_directories, so files made one after another
// can share parents.
void MakeFile(const fs::path& Path, const std::string& Bytes) {
    fs::create_directories(Path.parent_path());
    WriteFile(Path.string(), Bytes);
}

}  // namespace

// With -r the folder gives a.rtf, b.RTF, c.Rtf and bad.rtf, whatever the case of the extension,
// and not notes.txt. The two other inputs are named directly. Of these six, bad.rtf and
// missing.rtf fail, which makes the 4 converted and 2 failed of the summary.
TEST(CliBatch, NestedFoldersWithDamagedFilesKeepGoing) {
    TempDir dir;
    MakeFile(dir.Path() / "in/a.rtf", ReadFile(kHello));
    MakeFile(dir.Path() / "in/sub/b.RTF", ReadFile(kSample));
    MakeFile(dir.Path() / "in/sub/deeper/c.Rtf", ReadFile(kHello));
    MakeFile(dir.Path() / "in/sub/bad.rtf", kDamaged);
    MakeFile(dir.Path() / "in/sub/notes.txt", "not RTF, not converted");
    MakeFile(dir.Path() / "loose/not-rtf.txt", ReadFile(kHello));  // named on the command line: converted
    const Result r =
        RunIn({"-d", "out", "-r", "in", "loose/not-rtf.txt", "missing.rtf", "-j", "2"}, dir.Path().string());
    // The exit status is 1 when the batch ran but some file failed; refused arguments give 2 and a
    // clean batch 0.
    EXPECT_EQ(1, r.Status);
    EXPECT_EQ("", r.Out);
    // The two failures are looked for separately, so the test does not depend on which of them the
    // two threads report first.
    EXPECT_TRUE(Contains(r.Err, "tarnock: in/sub/bad.rtf: '$zz' is not a valid integer value" + kHtml5Hint)) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "tarnock: missing.rtf: Cannot open file \"missing.rtf\". No such file or directory\n"))
        << r.Err;
    // A find result of 0 means "starts with". The summary goes on with figures that vary from run
    // to run, so the tests compare its counts and leave the rest.
    EXPECT_EQ(0u, LastLine(r.Err).find("tarnock: 4 converted, 2 failed, ")) << r.Err;
    EXPECT_TRUE(Contains(LastLine(r.Err), " MB/s\n")) << r.Err;

    const auto out = Tree(dir.Path() / "out");
    // An .rtf extension in any of these spellings is replaced by .html, while another one stays
    // and gets .html added. The single folder "in" is the top of the outputs, and a file named
    // directly loses its folder: loose/not-rtf.txt becomes not-rtf.txt.html.
    const std::map<std::string, std::string> inputs = {
        {"a.html", "in/a.rtf"},
        {"sub/b.html", "in/sub/b.RTF"},
        {"sub/deeper/c.html", "in/sub/deeper/c.Rtf"},
        {"not-rtf.txt.html", "loose/not-rtf.txt"},
    };
    // Equal sizes here and each expected name found below together prove that the two sets of
    // names are the same, so an output for notes.txt would be caught too.
    ASSERT_EQ(inputs.size(), out.size()) << "no output for failed files, no temporary files";
    for (const auto& [name, input] : inputs) {
        // This must be an ASSERT: the next line calls at(), which throws for a missing name.
        ASSERT_TRUE(out.count(name)) << name;
        EXPECT_EQ(SingleFileBytes(input, {}, dir.Path().string()), out.at(name)) << name;
    }
}

TEST(CliBatch, OneThreadAndTwoGiveTheSingleFileBytes) {
    const fs::path corpus = TARNOCK_CORPUS_DIR;
    // The corpus lies outside the test's own data, so a machine without it skips the test instead
    // of failing it.
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "the shared corpus is absent: " << corpus;
    const std::vector<std::vector<std::string>> optionSets = {
        {"-O", "usecss,usetitle,wraphtml,hyperlinks", "--title", "T"},
#ifdef TARNOCK_HAVE_HTML5
        {"--html5", "--inline-styles"},
#endif
    };
    for (const auto& options : optionSets) {
        SCOPED_TRACE(testing::PrintToString(options));
        TempDir dir;
        std::map<std::string, std::string> byThreads[2];
        for (int threads : {1, 2}) {
            std::vector<std::string> args = options;
            const std::string out = "out" + std::to_string(threads);
            // Each thread count has its own output folder, so the second run starts from nothing
            // and cannot pass on files the first one left.
            args.insert(args.end(), {"-j", std::to_string(threads), "-d", out, "-r", corpus.string()});
            const Result r = RunIn(args, dir.Path().string());
            // The exit status is deliberately left out: corpus files that cannot be converted
            // would make it 1, and the test compares the outputs that were written.
            EXPECT_EQ(0u, LastLine(r.Err).find("tarnock: ")) << r.Err;
            byThreads[threads - 1] = Tree(dir.Path() / out);
        }
        // Without this lower bound, two empty trees would be equal and the test would pass having
        // compared nothing.
        EXPECT_GT(byThreads[0].size(), 20u);
        EXPECT_EQ(byThreads[0], byThreads[1]);
        for (const auto& [name, bytes] : byThreads[1]) {
            // Outputs in sub-folders are compared between the two thread counts above, but not
            // with the single-file call.
            if (name.find('/') != std::string::npos) continue;
            // Cuts the five characters of ".html" to get back to the input: "x.html" gives "x",
            // then x.rtf in the corpus. This needs top-level corpus files to spell the extension
            // in lower case where file names are case-sensitive.
            const std::string input = (corpus / name.substr(0, name.size() - 5)).string() + ".rtf";
            EXPECT_EQ(SingleFileBytes(input, options, dir.Path().string()), bytes) << name;
        }
    }
}

// The cases share one folder, which works because each must leave it as it was; a case that wrote
// something would also make the later checks fail.
TEST(CliBatch, BadUsageWritesNothing) {
    TempDir dir;
    MakeFile(dir.Path() / "a/x.rtf", ReadFile(kHello));
    MakeFile(dir.Path() / "b/x.RTF", ReadFile(kHello));
    MakeFile(dir.Path() / "b/y.rtf", ReadFile(kHello));
    MakeFile(dir.Path() / "c/y.rtf", ReadFile(kHello));
    MakeFile(dir.Path() / "d/b/y.rtf", ReadFile(kHello));
    // The clashes follow from the naming rules. a/x.rtf and b/x.RTF both lose folder and extension
    // and become x.html. The folders b and d/b, given together, both keep the name b. The folder b
    // alone is the top, so its x.RTF meets a/x.rtf. An input given twice clashes with itself.
    struct Case {
        std::vector<std::string> Args;
        std::string Message;
    } cases[] = {
        {{"-d", "out", "a/x.rtf", "b/x.RTF"}, "'a/x.rtf' and 'b/x.RTF' would both be written to 'out/x.html'"},
        {{"-d", "out", "a/x.rtf", "a/x.rtf"}, "'a/x.rtf' and 'a/x.rtf' would both be written to 'out/x.html'"},
        {{"-d", "out", "-r", "b", "d/b"}, "'b/y.rtf' and 'd/b/y.rtf' would both be written to 'out/b/y.html'"},
        {{"-d", "out", "-r", "b", "a/x.rtf"}, "'b/x.RTF' and 'a/x.rtf' would both be written to 'out/x.html'"},
        {{"-d", "out", "a"}, "'a' is a folder (-r converts the files in it)"},
        {{"-d", "out", "-", "a/x.rtf"}, "standard input cannot be part of a batch (-d)"},
        {{"-d", "out"}, "-d needs at least one INPUT"},
        {{"-d", "out", "-j", "300", "a/x.rtf"}, "-j expects a number of threads from 1 to 256, not 300"},
        {{"-d", "out", "-j", "-1", "a/x.rtf"}, "-j expects a number of threads from 1 to 256, not -1"},
        {{"-d", "out", "-j", "0", "a/x.rtf"}, "-j expects a number of threads from 1 to 256, not 0"},
        {{"-d", "out", "-j", "two", "a/x.rtf"}, "'two' is not a valid integer value"},
        {{"-d", "out", "-o", "x.html", "a/x.rtf"}, "-o and -d cannot go together"},
        {{"-r", "a"}, "-r and -j go with -d OUTDIR"},
        {{"-j2", "a/x.rtf"}, "-r and -j go with -d OUTDIR"},
        {{"--follow-links", "a/x.rtf"}, "--follow-links goes with -d OUTDIR -r"},
        {{"--follow-links", "-d", "out", "a/x.rtf"}, "--follow-links goes with -d OUTDIR -r"},
        {{"--skip-existing", "a/x.rtf"}, "--skip-existing and --update go with -d OUTDIR"},
        {{"--update", "-d", "out", "--skip-existing", "a/x.rtf"}, "--skip-existing and --update cannot go together"},
        {{"a/x.rtf", "b/y.rtf"}, "more than one input file ('a/x.rtf' and 'b/y.rtf')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        const Result r = RunIn(c.Args, dir.Path().string());
        EXPECT_EQ(2, r.Status);
        // The whole error output is compared, so one message and the hint must be all there is,
        // with no summary or report on a file.
        EXPECT_EQ("tarnock: " + c.Message + "\n" + kHint, r.Err);
        EXPECT_EQ("", r.Out);
        // Not even the empty output folder may be made, so the arguments and name clashes must be
        // checked before it is created.
        EXPECT_FALSE(fs::exists(dir.Path() / "out"));
        // This is the path the case with both -o and -d names for its output.
        EXPECT_FALSE(fs::exists(dir.Path() / "x.html"));
    }
}

TEST(CliBatch, NoOverwriteKeepsExistingFilesAndConvertsTheRest) {
    TempDir dir;
    MakeFile(dir.Path() / "a.rtf", ReadFile(kHello));
    MakeFile(dir.Path() / "b.rtf", ReadFile(kHello));
    MakeFile(dir.Path() / "out/a.html", "old content");
    const Result r = RunIn({"--no-overwrite", "-d", "out", "a.rtf", "b.rtf"}, dir.Path().string());
    // With --no-overwrite an existing output is a failure and sets the status, unlike
    // --skip-existing, which counts it as skipped and leaves the status at 0.
    EXPECT_EQ(1, r.Status);
    EXPECT_TRUE(Contains(r.Err, "tarnock: a.rtf: Cannot write file \"out/a.html\". File exists\n")) << r.Err;
    EXPECT_EQ(0u, LastLine(r.Err).find("tarnock: 1 converted, 1 failed, ")) << r.Err;
    EXPECT_EQ("old content", ReadFile(dir / "out/a.html"));
    EXPECT_EQ(SingleFileBytes("b.rtf", {}, dir.Path().string()), ReadFile(dir / "out/b.html"));
    // Just a.html and b.html: the refused file must leave no temporary file beside the old one.
    EXPECT_EQ(2u, Tree(dir.Path() / "out").size());

    // Without the flag an existing file is replaced.
    const Result again = RunIn({"-d", "out", "a.rtf"}, dir.Path().string());
    EXPECT_EQ(0, again.Status) << again.Err;
    EXPECT_EQ(SingleFileBytes("a.rtf", {}, dir.Path().string()), ReadFile(dir / "out/a.html"));
}

// Re-runs in both modes: --skip-existing leaves every output there,
// --update only those at least as new as their input; either way a file left
// is counted as skipped, not failed, and its input's bytes are not in the MB.
TEST(CliBatch, ReRunsSkipOutputsThatAreThere) {
    for (const std::vector<std::string>& mode : {std::vector<std::string>{}, std::vector<std::string>{"--html5"}}) {
        SCOPED_TRACE(testing::PrintToString(mode));
        TempDir dir;
        MakeFile(dir.Path() / "old.rtf", ReadFile(kSample));
        MakeFile(dir.Path() / "new.rtf", ReadFile(kHello));
        MakeFile(dir.Path() / "fresh.rtf", ReadFile(kHello));
        MakeFile(dir.Path() / "out/old.html", "kept");
        MakeFile(dir.Path() / "out/new.html", "stale");
        // Times are set as distances from one moment, so the test needs no waiting and does not
        // depend on how finely the file system records them.
        const auto now = fs::file_time_type::clock::now();
        // old.rtf is two hours old and its output one, so --update keeps that output. new.rtf was
        // written just now and its output is set three hours back, so --update converts it again.
        // fresh.rtf has no output and is converted either way.
        fs::last_write_time(dir.Path() / "old.rtf", now - std::chrono::hours(2));
        fs::last_write_time(dir.Path() / "out/old.html", now - std::chrono::hours(1));
        fs::last_write_time(dir.Path() / "out/new.html", now - std::chrono::hours(3));
        struct Case {
            std::string Flag;
            std::string Summary;
            std::map<std::string, bool> Kept;  // output: left as it was
        } cases[] = {
            {"--skip-existing",
             "tarnock: 1 converted, 2 skipped, 0 failed, ",
             {{"old.html", true}, {"new.html", true}}},
            {"--update", "tarnock: 2 converted, 1 skipped, 0 failed, ", {{"old.html", true}, {"new.html", false}}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Flag);
            // Puts back the state the case before may have changed. Writing gives the file the
            // current time, so the time must be set back after it; otherwise the output would be
            // as new as its input and --update would skip it.
            WriteFile(dir / "out/new.html", "stale");
            fs::last_write_time(dir.Path() / "out/new.html", now - std::chrono::hours(3));
            // Removing a file that is not there is no error, which is the situation in the first
            // case.
            fs::remove(dir.Path() / "out/fresh.html");
            std::vector<std::string> args = mode;
            args.insert(args.end(), {c.Flag, "-d", "out", "old.rtf", "new.rtf", "fresh.rtf"});
            const Result r = RunIn(args, dir.Path().string());
            EXPECT_EQ(0, r.Status) << r.Err;
            EXPECT_EQ(0u, LastLine(r.Err).find(c.Summary)) << r.Err;
            // Holds only if the output is a single line, so skipped files must not be reported one
            // by one.
            EXPECT_EQ(r.Err, LastLine(r.Err)) << "nothing but the summary";
            EXPECT_EQ("kept", ReadFile(dir / "out/old.html"));
            // Compares the expected flag with whether the old text is still there, so one line
            // checks both the kept and the replaced output.
            EXPECT_EQ(c.Kept.at("new.html"), ReadFile(dir / "out/new.html") == "stale");
            EXPECT_EQ(SingleFileBytes("fresh.rtf", mode, dir.Path().string()), ReadFile(dir / "out/fresh.html"));
        }
        // Every output there: nothing converted, no megabytes counted.
        std::vector<std::string> args = mode;
        // fresh.rtf is left out, so both inputs have an output. The 0.0 MB checked below shows
        // that skipped input is not counted.
        args.insert(args.end(), {"--skip-existing", "-d", "out", "old.rtf", "new.rtf"});
        const Result r = RunIn(args, dir.Path().string());
        EXPECT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ(0u, r.Err.find("tarnock: 0 converted, 2 skipped, 0 failed, 0.0 MB in ")) << r.Err;
    }
}

// Folders given together keep their names at the top of their outputs; one
// folder alone is the top itself.
TEST(CliBatch, SeveralFoldersKeepTheirNames) {
    TempDir dir;
    MakeFile(dir.Path() / "a/x.rtf", ReadFile(kHello));
    MakeFile(dir.Path() / "b/x.rtf", ReadFile(kSample));
    MakeFile(dir.Path() / "b/sub/y.rtf", ReadFile(kHello));
    MakeFile(dir.Path() / "z.rtf", ReadFile(kHello));
    // Outputs are listed in the byte order of Tree, hence b/sub/y.html before b/x.html. The folder
    // written "b/" must give the same top name as "b" would.
    struct Case {
        std::vector<std::string> Inputs;
        std::vector<std::string> Outputs;
    } cases[] = {
        {{"a", "b/", "z.rtf"}, {"a/x.html", "b/sub/y.html", "b/x.html", "z.html"}},
        {{"b"}, {"sub/y.html", "x.html"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Inputs));
        // Files from the case before would otherwise appear in this one's list of names.
        fs::remove_all(dir.Path() / "out");
        std::vector<std::string> args = {"-d", "out", "-r"};
        args.insert(args.end(), c.Inputs.begin(), c.Inputs.end());
        const Result r = RunIn(args, dir.Path().string());
        EXPECT_EQ(0, r.Status) << r.Err;
        std::vector<std::string> names;
        for (const auto& [name, bytes] : Tree(dir.Path() / "out")) names.push_back(name);
        EXPECT_EQ(c.Outputs, names);
    }
    // The last case has left its outputs in place. b/x.rtf holds the sample and a/x.rtf the other
    // text, so the bytes show which input out/x.html came from.
    EXPECT_EQ(SingleFileBytes("b/x.rtf", {}, dir.Path().string()), ReadFile(dir / "out/x.html"));
}

TEST(CliBatch, UnwritableOutputFolder) {
    TempDir dir;
    MakeFile(dir.Path() / "in/a.rtf", ReadFile(kHello));
    MakeFile(dir.Path() / "in/sub/b.rtf", ReadFile(kHello));
    MakeFile(dir.Path() / "blocked", "a file where a folder should be");

    // The output folder cannot be made: no file is tried.
    Result r = RunIn({"-d", "blocked/out", "-r", "in"}, dir.Path().string());
    EXPECT_EQ(1, r.Status);
    // Exact equality shows that the batch stops here, with neither a message for a file nor a
    // summary.
    EXPECT_EQ("tarnock: Cannot create folder \"blocked/out\". Not a directory\n", r.Err);

    // A sub-folder cannot be made: that file fails, the others go on.
    MakeFile(dir.Path() / "out/sub", "a file where a folder should be");
    r = RunIn({"-d", "out", "-r", "in"}, dir.Path().string());
    EXPECT_EQ(1, r.Status);
    // The text stops before the system's reason, which this check leaves open.
    EXPECT_TRUE(Contains(r.Err, "tarnock: in/sub/b.rtf: Cannot create folder \"out/sub\". ")) << r.Err;
    EXPECT_EQ(0u, LastLine(r.Err).find("tarnock: 1 converted, 1 failed, ")) << r.Err;
    EXPECT_TRUE(fs::exists(dir.Path() / "out/a.html"));

    // A folder without write permission (only where permissions hold).
    if (::geteuid() != 0) {
        fs::create_directories(dir.Path() / "locked");
        // Read and execute let the tool enter and list the folder, but not create a file in it.
        fs::permissions(dir.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        r = RunIn({"-d", "locked", "in/a.rtf"}, dir.Path().string());
        // Restored straight after the run and before the checks, so the folder does not stay
        // locked whatever they find.
        fs::permissions(dir.Path() / "locked", fs::perms::owner_all);
        EXPECT_EQ(1, r.Status);
        EXPECT_TRUE(Contains(r.Err, "tarnock: in/a.rtf: Cannot create file \"locked/a.html\". Permission denied\n"))
            << r.Err;
        EXPECT_TRUE(fs::is_empty(dir.Path() / "locked"));
    }
}

// One bar for the batch on a terminal; elsewhere no bar, and with -q only
// the failures.
TEST(CliBatch, OneProgressBarForTheBatch) {
    TempDir dir;
    MakeFile(dir.Path() / "a.rtf", ReadFile(kHello));
    MakeFile(dir.Path() / "b.rtf", kDamaged);
    // One thread takes the inputs in turn, so the bar and the message for b.rtf come in a
    // predictable order.
    const std::vector<std::string> args = {"--progress", "-d", "out", "a.rtf", "b.rtf", "-j", "1"};
    // The final true runs the tool as on a terminal, where the bar is drawn.
    Result r = RunComponent(RunSpec{args, "", "", dir.Path().string(), true});
    EXPECT_EQ(1, r.Status);
    // The bar starts with a carriage return, so each drawing overwrites the one before on the same
    // line.
    EXPECT_EQ(0u, r.Err.find("\r[")) << r.Err;
    // The line break in front shows that the message starts on a line of its own and not behind
    // the bar.
    EXPECT_TRUE(Contains(r.Err, "\ntarnock: b.rtf: '$zz' is not a valid integer value" + kHtml5Hint)) << r.Err;
    // The failed file counts as done, so the bar still reaches 2/2 and 100%.
    EXPECT_TRUE(Contains(r.Err, "] 100%  2/2 files")) << r.Err;
    EXPECT_EQ(0u, LastLine(r.Err).find("tarnock: 1 converted, 1 failed, ")) << r.Err;

    const std::string failure = "tarnock: b.rtf: '$zz' is not a valid integer value" + kHtml5Hint;
    r = RunIn(args, dir.Path().string());
    EXPECT_EQ(1, r.Status);
    // Starting with the failure means that no bar came first, although --progress is among the
    // arguments.
    EXPECT_EQ(0u, r.Err.find(failure)) << r.Err;
    EXPECT_EQ(0u, LastLine(r.Err).find("tarnock: 1 converted, 1 failed, ")) << r.Err;

    for (const char* quiet : {"-q", "--quiet"}) {
        std::vector<std::string> quietArgs = args;
        quietArgs.push_back(quiet);
        // Run as on a terminal, where a bar would otherwise be drawn, so the exact comparison
        // below shows that quiet mode overrides --progress and drops the summary.
        r = RunComponent(RunSpec{quietArgs, "", "", dir.Path().string(), true});
        EXPECT_EQ(1, r.Status);
        EXPECT_EQ(failure, r.Err);
    }
}

// With OUTDIR inside the input tree, whoever can write there can plant links:
// at an output file, where an output folder goes, to a file or a folder
// outside the tree. None is followed, for reading or writing: a link at an
// output path is replaced itself, a link where a folder goes fails that file.
// --follow-links walks links to files and folders (each folder once).
TEST(CliBatch, LinksAreNotFollowedUnlessAsked) {
    for (const std::vector<std::string>& mode : {std::vector<std::string>{}, std::vector<std::string>{"--html5"}}) {
        SCOPED_TRACE(testing::PrintToString(mode));
        TempDir dir;
        const fs::path in = dir.Path() / "in", outside = dir.Path() / "outside";
        MakeFile(in / "a.rtf", ReadFile(kHello));
        MakeFile(in / "sub/c.rtf", ReadFile(kHello));
        MakeFile(outside / "secret.rtf", ReadFile(kSample));
        MakeFile(outside / "victim.html", "precious");
        // A relative link target is resolved from the folder that holds the link, so links in "in"
        // go up one level and those in in/out go up two.
        fs::create_symlink("../outside/secret.rtf", in / "link.rtf");
        fs::create_symlink("../outside", in / "linkdir");
        // Points at the folder it lies in; a walk that followed it without remembering folders
        // would go round in circles.
        fs::create_symlink(".", in / "loop");
        fs::create_directories(in / "out");
        // This link sits exactly where the output of a.rtf goes, and the next one where the output
        // folder for sub/c.rtf goes.
        fs::create_symlink("../../outside/victim.html", in / "out/a.html");
        fs::create_symlink("../../outside", in / "out/sub");

        std::vector<std::string> args = mode;
        args.insert(args.end(), {"-d", "in/out", "-r", "in"});
        Result r = RunIn(args, dir.Path().string());
        EXPECT_EQ(1, r.Status);
        EXPECT_TRUE(Contains(r.Err, "tarnock: in/sub/c.rtf: Cannot create folder \"in/out/sub\". ")) << r.Err;
        // a.rtf is converted and sub/c.rtf fails. link.rtf, linkdir and loop count as neither,
        // since the walk passes them over.
        EXPECT_EQ(0u, LastLine(r.Err).find("tarnock: 1 converted, 1 failed, ")) << r.Err;
        EXPECT_EQ("precious", ReadFile(outside / "victim.html"));
        EXPECT_EQ(2u, Tree(outside).size()) << "nothing written outside the tree";
        // The output must now be a regular file in place of the link; the unchanged victim.html
        // above shows that the write did not go through it.
        EXPECT_FALSE(fs::is_symlink(in / "out/a.html"));
        EXPECT_EQ(SingleFileBytes("in/a.rtf", mode, dir.Path().string()), ReadFile(in / "out/a.html"));
        EXPECT_TRUE(fs::is_symlink(in / "out/sub"));
        EXPECT_FALSE(fs::exists(in / "out/link.html"));
        EXPECT_FALSE(fs::exists(in / "out/linkdir"));

        // This link leads to the same folder as linkdir. As each folder is walked once, leaving it
        // would make it uncertain under which name secret.rtf is found.
        fs::remove(in / "out/sub");
        args = mode;
        args.insert(args.end(), {"--follow-links", "-d", "out2", "-r", "in"});
        r = RunIn(args, dir.Path().string());
        EXPECT_EQ(0, r.Status) << r.Err;
        const auto out2 = Tree(dir.Path() / "out2");
        // Followed links keep their own names in the outputs, and loop adds nothing because its
        // folder has been walked already. The parentheses round the vector are needed, or the
        // macro would split its arguments at the commas in the braces.
        EXPECT_EQ((std::vector<std::string>{"a.html", "link.html", "linkdir/secret.html", "sub/c.html"}), [&] {
            std::vector<std::string> names;
            for (const auto& [name, bytes] : out2) names.push_back(name);
            return names;
        }());
        // The comparison above does not stop the test when it fails, so this guard keeps at() from
        // throwing on a missing name.
        if (out2.count("link.html")) {
            EXPECT_EQ(SingleFileBytes("in/link.rtf", mode, dir.Path().string()), out2.at("link.html"));
        }
    }
}
