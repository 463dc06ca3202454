// The tarnock tool against what breaks tools: special files as output, a
// signal during a large write, a full disk for its own messages, huge tab
// widths, memory running out, cut-off and NUL-ridden input, and text
// arguments in UTF-8.
#include "RunTool.h"
#include "TestSupport.h"
#include "cTarnock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace tarnock;
using namespace tarnock::test;
using namespace std::string_literals;

namespace {

const std::string kHello = std::string(TARNOCK_TEST_DATA) + "/cli/hello.rtf";

bool Contains(const std::string& S, const std::string& Part) { return S.find(Part) != std::string::npos; }

mode_t TypeOf(const std::string& Path) {
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// Whether the process has a file of Dir open: a named temporary file, or an
// unnamed one, whose link reads "<Dir>/#<inode> (deleted)".
bool HoldsFileIn(pid_t Pid, const std::string& Dir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(Pid) + "/fd", ec)) {
        const std::string target = fs::read_symlink(e.path(), ec).string();
        if (!ec && target.rfind(Dir + "/", 0) == 0) return true;
    }
    return false;
}

}  // namespace

// ---- Special files as output -----------------------------------------------------

TEST(CliSpecialFiles, DeviceAndItsLinkAreWrittenIntoNotReplaced) {
    TempDir dir;
    // A null device of our own: the system's /dev/null must never be at stake.
    const std::string null = dir / "null";
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node here";
    fs::create_symlink(null, dir / "link");
    for (const std::string& out : {null, dir / "link"}) {
        const Result r = RunComponent({kHello, "-o", out});
        EXPECT_EQ(0, r.Status) << r.Err;
        EXPECT_EQ(S_IFCHR, TypeOf(null)) << out;
    }
    EXPECT_EQ(S_IFLNK, TypeOf(dir / "link"));
    EXPECT_EQ((std::vector<std::string>{"link", "null"}), dir.Names());
}

TEST(CliSpecialFiles, FIFOIsWrittenIntoNotReplaced) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    std::string received;
    std::thread reader([&] { received = ReadFile(fifo); });
    const Result r = RunComponent({kHello, "-o", fifo});
    reader.join();
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(S_IFIFO, TypeOf(fifo));
    EXPECT_TRUE(Contains(received, "<TITLE>hello.rtf</TITLE>")) << received;
    EXPECT_EQ(std::vector<std::string>{"fifo"}, dir.Names());
}

// ---- A signal during a large write ------------------------------------------------

TEST(CliSignals, SignalDuringALargeWriteLeavesNoTemporaryFile) {
    TempDir in;
    // About 6 MB of HTML: the write lasts long enough to be interrupted.
    std::string rtf = "{\\rtf1\\pard x ";
    for (int i = 0; i < 100'000; ++i) rtf += "a line of plain text, long enough\\par\n";
    rtf += "}";
    WriteFile(in / "big.rtf", rtf);
    // Every signal the tool catches is covered with the file writing itself
    // (tests/entrypoints); here the tool's own handlers are at stake.
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir out;
        WriteFile(out / "out.html", "old content");
        ToolRun run(RunSpec{ComponentArgs({in / "big.rtf", "-o", out / "out.html"}), "", "", ""});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        bool sent = false;
        while (!sent && std::chrono::steady_clock::now() < deadline && !run.Ended()) {
            if (HoldsFileIn(run.Pid(), out.Path().string())) sent = ::kill(run.Pid(), signal) == 0;
        }
        const Result r = run.Wait();
        ASSERT_TRUE(sent) << "the write was not caught: " << r.Err;
        EXPECT_EQ(128 + signal, r.Status);
        EXPECT_EQ(std::vector<std::string>{"out.html"}, out.Names());
        EXPECT_EQ("old content", ReadFile(out / "out.html"));
    }
}

// ---- The tool's own messages and limits -------------------------------------------

TEST(CliLimits, HelpAndVersionIntoAFullDiskFail) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    for (const char* flag : {"--help", "--version"}) {
        const Result r = RunComponent(RunSpec{{flag}, "", "/dev/full", ""});
        EXPECT_EQ(1, r.Status) << flag;
        EXPECT_EQ("tarnock: Cannot write standard output. No space left on device\n", r.Err) << flag;
    }
}

TEST(CliLimits, TabWidthAboveHundredIsBadUsage) {
    Result r = RunComponent({"--tab-width", "101", kHello});
    EXPECT_EQ(2, r.Status);
    EXPECT_EQ(
        "tarnock: --tab-width must be at most 100, not '101'\nTry 'tarnock --component --help' for more information.\n",
        r.Err);
    r = RunComponent({"--tab-width=2147483647", kHello});
    EXPECT_EQ(2, r.Status);
    // Below the range too, as the Python module refuses it.
    for (const auto& [flag, message] :
         {std::pair{"--tab-width=-1", "--tab-width must be at least 0, not '-1'"},
          std::pair{"--default-size=-5", "--default-size must be at least 1, not '-5'"}}) {
        r = RunComponent({flag, kHello});
        EXPECT_EQ(2, r.Status);
        EXPECT_EQ(std::string("tarnock: ") + message + "\nTry 'tarnock --component --help' for more information.\n",
                  r.Err);
    }
    r = RunComponent({"--tab-width", "100", kHello});
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_TRUE(Contains(
        r.Out, "." + [] {
            std::string s;
            for (int i = 0; i < 100; ++i) s += "&nbsp;";
            return s;
        }() + "end"));
}

TEST(CliLimits, RunningOutOfMemorySaysSo) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer ends a process whose allocation fails";
#endif
    TempDir dir;
    WriteFile(dir / "big.rtf", "{\\rtf1\\pard x " + std::string(64u << 20, 'a') + "}");
    // 100 MB of address space: the file fits, its converted copy does not.
    const Result r = RunComponent(RunSpec{{dir / "big.rtf"}, "", "", ""},
                                  {"/bin/sh", "-c", "ulimit -v 100000 && exec \"$0\" \"$@\""});
    EXPECT_EQ(1, r.Status);
    EXPECT_EQ("tarnock: out of memory converting " + (dir / "big.rtf") + "\n", r.Err);
}

// ---- Input ----------------------------------------------------------------------------

TEST(CliInput, HexEscapeCutOffByTheEndSaysWhere) {
    TempDir dir;
    const std::string atEnd = "Range check error: the hex escape at offset 14 runs past the end of the file";
    const struct {
        std::string RTF, Message;
    } cases[] = {
        {"{\\rtf1\\pard x\\'4", atEnd},
        {"{\\rtf1\\pard x\\'4\r\n", atEnd},
        {"{\\rtf1\\pard x\\'\n", atEnd},
        {"{\\rtf1\\pard x\\'4\0"s, atEnd},
        {"{\\rtf1\\pard\0 x\\'"s, "Range check error: the hex escape at offset 15 runs past the end of the file"},
        // A broken escape that the end of the file did not cut off; the CR
        // in its message is shown escaped.
        {"{\\rtf1\\pard x\\'4\n}", "'$4\\r' is not a valid integer value"},
        {"{\\rtf1\\pard x\\'zz", "'$zz' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.RTF));
        WriteFile(dir / "in.rtf", c.RTF);
        for (const auto& [r, source] : {std::pair{RunComponent({dir / "in.rtf"}), dir / "in.rtf"},
                                        std::pair{RunComponent({}, c.RTF), std::string("standard input")}}) {
            EXPECT_EQ(1, r.Status);
            EXPECT_EQ("tarnock: " + source + ": " + c.Message + " (tarnock --to html5 converts it)\n", r.Err);
        }
    }
    // An escaped backslash before the quote: text, not an escape.
    const Result r = RunComponent({"-O", ""}, "{\\rtf1\\pard x y\\\\'");
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ("x y\\'\r\n", r.Out);
}

TEST(CliInput, TextAfterANulByteIsConverted) {
    const Result r = RunComponent({"-O", ""}, "{\\rtf1\\pard x one\0two\\par three}"s);
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ("x onetwo<BR>\r\nthree\r\n", r.Out);
}

// Input files are opened without blocking and read only when they are what the
// mode takes: in a batch a regular file (a FIFO would block the batch, a
// device such as /dev/zero would be read until memory runs out); a name given
// for one file may also be a pipe, read to its end as standard input is.
TEST(CliInput, OnlyRegularFilesOrANamedPipeAreRead) {
    TempDir dir;
    const std::string fifo = dir / "fifo.rtf";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const std::string refused = "Not a regular file";
    const struct {
        std::vector<std::string> Args;
        std::string Err;  // the first line; a batch adds its summary
    } cases[] = {
        {{"-d", dir / "out", fifo}, "tarnock: " + fifo + ": Cannot open file \"" + fifo + "\". " + refused},
        {{"--html5", "-d", dir / "out", fifo}, "tarnock: " + fifo + ": Cannot open file \"" + fifo + "\". " + refused},
        {{"-d", dir / "out", "/dev/null"}, "tarnock: /dev/null: Cannot open file \"/dev/null\". " + refused},
        {{"/dev/null"}, "tarnock: Cannot open file \"/dev/null\". " + refused},
        {{"--html5", "/dev/null"}, "tarnock: Cannot open file \"/dev/null\". " + refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        // Nobody writes into the FIFO: an open that waits for a writer hangs.
        const Result r = RunComponent(RunSpec{c.Args, "", "", ""}, {"/usr/bin/timeout", "20"});
        EXPECT_EQ(1, r.Status);
        EXPECT_EQ(0u, r.Err.find(c.Err + "\n")) << r.Err;
    }
    EXPECT_FALSE(fs::exists(dir / "out/fifo.html"));

    for (const bool html5 : {false, true}) {
        std::thread writer([&] { WriteFile(fifo, ReadFile(kHello)); });
        const Result r =
            RunComponent(html5 ? std::vector<std::string>{"--html5", fifo} : std::vector<std::string>{fifo});
        writer.join();
        EXPECT_EQ(0, r.Status) << r.Err;
        EXPECT_TRUE(Contains(r.Out, "Hello")) << r.Out;
    }
}

// ---- The body spool ---------------------------------------------------------------------

// With /tmp read-only (a mount namespace of the test's own) the page is made
// all the same: its body spools in TMPDIR or beside the output file, and on
// standard output without any temporary file it is made in two passes.
TEST(CliSpool, ReadOnlyTmpStillConverts) {
    const std::string readOnlyTmp = "mount -t tmpfs -o ro tmpfs /tmp && exec \"$@\"";
    const Wrapper probe = {"/usr/bin/unshare", "-rm", "/bin/sh", "-c", readOnlyTmp, "sh"};
    if (RunComponent(RunSpec{{"--version"}, "", "", ""}, probe).Status != 0)
        GTEST_SKIP() << "no user and mount namespaces here";
    TempDir dir;
    // Named as the file it copies: an untitled page takes its file's name.
    fs::copy_file(kHello, dir / "hello.rtf");
    fs::create_directory(dir / "spool");
    const std::string expected = RunComponent({"--html5", kHello}).Out;
    // The tool's folder is the working one: /tmp is hidden from it, so its
    // paths are relative.
    for (const std::string tmpdir : {"", "TMPDIR=spool"}) {
        for (const bool toFile : {true, false}) {
            SCOPED_TRACE(tmpdir + (toFile ? " to a file" : " to standard output"));
            Wrapper run = {"/usr/bin/env"};
            run.insert(run.end(), {tmpdir.empty() ? "-u" : tmpdir});
            if (tmpdir.empty()) run.push_back("TMPDIR");
            run.insert(run.end(), probe.begin(), probe.end());
            std::vector<std::string> args = {"--html5", "hello.rtf"};
            if (toFile) args.insert(args.end(), {"-o", "out.html"});
            const Result r = RunComponent(RunSpec{args, "", "", dir.Path().string()}, run);
            EXPECT_EQ(0, r.Status) << r.Err;
            EXPECT_EQ(expected, toFile ? ReadFile(dir / "out.html") : r.Out);
            EXPECT_TRUE(fs::is_empty(dir / "spool"));
            fs::remove(dir / "out.html");
            EXPECT_EQ((std::vector<std::string>{"hello.rtf", "spool"}), dir.Names());
        }
    }
}

// ---- Names in messages ------------------------------------------------------------------

// A control character in a name is shown escaped, so that a file name cannot
// forge a line of the tool's own or drive the terminal.
TEST(CliMessages, ControlCharactersInNamesAreEscaped) {
    TempDir dir;
    const std::string forged = "evil\ntarnock: 9 converted, 0 failed\x1b[2K\r.rtf";
    const std::string shown = "evil\\ntarnock: 9 converted, 0 failed\\x1b[2K\\r.rtf";
    WriteFile(dir / forged, "{\\rtf1\\pard x \\'zz}");
    const std::string missing = "gone\x1b]0;title\x07\t.rtf";
    const std::string missingShown = "gone\\x1b]0;title\\x07\\t.rtf";
    const std::string hint = "Try 'tarnock --component --help' for more information.\n";
    const struct {
        std::vector<std::string> Args;
        std::string Err;
        bool Summary;  // a batch that ran adds its summary line
    } cases[] = {
        {{"-d", "out", forged},
         "tarnock: " + shown + ": '$zz' is not a valid integer value (tarnock --to html5 converts it)\n",
         true},
        {{"--html5", "-d", "out", missing},
         "tarnock: " + missingShown + ": Cannot open file \"" + missingShown + "\". No such file or directory\n",
         true},
        {{missing}, "tarnock: Cannot open file \"" + missingShown + "\". No such file or directory\n", false},
        {{"--html5", missing},
         "tarnock: Cannot open file \"" + missingShown + "\". No such file or directory\n",
         false},
        {{"-d", "out", "a\nb", "a\nb"},
         "tarnock: 'a\\nb' and 'a\\nb' would both be written to 'out/a\\nb.html'\n" + hint,
         false},
        {{"x\n", "y"}, "tarnock: more than one input file ('x\\n' and 'y')\n" + hint, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        const Result r = RunComponent(RunSpec{c.Args, "", "", dir.Path().string()});
        EXPECT_NE(0, r.Status);
        EXPECT_EQ(0u, r.Err.find(c.Err)) << r.Err;
        const std::string rest = r.Err.substr(std::min(c.Err.size(), r.Err.size()));
        if (c.Summary) {
            EXPECT_EQ(0u, rest.find("tarnock: 0 converted, 1 failed, ")) << r.Err;
            EXPECT_EQ(1, std::count(rest.begin(), rest.end(), '\n')) << r.Err;
        }
    }
}

// ---- Text arguments ------------------------------------------------------------------

TEST(CliText, UTF8ArgumentsKeepTheirCharacters) {
    TempDir dir;
    fs::copy_file(kHello, dir / "café.rtf");
    struct Case {
        std::vector<std::string> Args;
        std::vector<std::string> Has;
    } cases[] = {
        {{dir / "café.rtf"}, {"<TITLE>caf&#233;.rtf</TITLE>\r\n<meta"}},
        {{"--title", "Ünïcode € <&>", "--head-tag", "<X>", kHello},
         {"<TITLE>&#220;n&#239;code &#8364; &lt;&amp;&gt;</TITLE>\r\n<X>\r\n<meta"}},
        {{"--title", "caf\xe9", kHello}, {"<TITLE>caf&eacute;</TITLE>"}},
        {{"-O", "usecss,usetitle,wraphtml", "--title", "é", kHello}, {"</style><TITLE>&#233;</TITLE>\r\n<meta"}},
        {{"-O", "wraphtml", "--title", "é", kHello}, {"<HEAD>\r\n<meta"}},
        {{"--meta-author", "Zoë \"Z\"", "--meta-keywords", "a\"b", kHello},
         {"<meta name=\"author\" content=\"Zo&#235; &quot;Z&quot;\">",
          "<meta name=\"keywords\" content=\"a&quot;b\">"}},
        {{"--default-font", "Fo\"nt é", "-O", "usedefaultfont", kHello}, {"<FONT FACE=\"Fo&quot;nt &#233;\" SIZE="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        const Result r = RunComponent(c.Args);
        ASSERT_EQ(0, r.Status) << r.Err;
        for (const auto& s : c.Has) EXPECT_TRUE(Contains(r.Out, s)) << "missing " << s << " in\n" << r.Out;
        EXPECT_FALSE(Contains(r.Out, "&Atilde;"));
    }
}
