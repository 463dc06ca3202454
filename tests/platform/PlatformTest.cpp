// String list, integer reading, files and components of the platform layer.
#include "Classes.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace tarnock;
using namespace tarnock::test;
namespace fs = std::filesystem;

// "$FFFFFFFF" reads as -1 because eight hexadecimal digits fill all 32 bits and the top bit
// becomes the sign. Leading zeros don't count against that limit, so the fourteen digits of
// "$00000000000001" still read as 1.
TEST(IntegerReading, ReadsDecimalAndHexadecimal) {
    const struct {
        const char* Text;
        int32_t Value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {"  12", 12},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$FF", 255},
        {"$ff", 255},
        {"xA", 10},
        {"X1f", 31},
        {"0x10", 16},
        {"0XfF", 255},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$00000000000001", 1},
    };
    for (const auto& c : cases) {
        // The start value is the result of none of the cases, so a call that returned true without
        // storing anything would fail the second check.
        int32_t v = 12345;
        EXPECT_TRUE(TryStrToInt(c.Text, v)) << c.Text;
        EXPECT_EQ(c.Value, v) << c.Text;
    }
}

TEST(IntegerReading, RejectsWhatDoesNotRead) {
    // Blanks are accepted before a number but not after it, and a sign may not follow the prefix.
    // 2147483648 and -2147483649 lie one outside the range at either end, and "$100000000" needs a
    // 33rd bit.
    for (const char* text : {"", " ", "-", "+", "$", "0x", "x", "12 ", "1a", "a1", "2147483648", "-2147483649",
                             "$100000000", "$G1", "--1", "$-1", "1.5", "0x-1", " - 1"}) {
        int32_t v = 7;
        EXPECT_FALSE(TryStrToInt(text, v)) << '"' << text << '"';
        EXPECT_EQ(7, v) << "a failed reading leaves the value alone";
    }
    // StrToInt reports the same failures by throwing. The message quotes the text as given, so
    // empty input shows as two quotes with nothing between them.
    EXPECT_EQ("'$zz' is not a valid integer value", ErrorOf([] { StrToInt("$zz"); }));
    EXPECT_EQ("'' is not a valid integer value", ErrorOf([] { StrToInt(""); }));
}

// A CR directly followed by LF is one break, but LF followed by CR is two, so "a\n\rb" has an
// empty line in the middle. A break at the very end starts no further line. A NUL ends the text,
// and those cases pass their length because a plain literal would stop at the NUL.
TEST(StringList, SplitsAtEveryKindOfLineBreak) {
    const struct {
        std::string In;
        std::vector<std::string> Lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\n", {"a", ""}},
        {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
        {std::string("\0abc", 4), {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb\r", {"a", "b"}},
        {"\na\r\n", {"", "a"}},
    };
    for (const auto& c : cases) {
        TStringList l;
        l.SetText(c.In);
        // A wrong count has to stop the test here: the loop below runs to l.Count() and would
        // index past the end of c.Lines if the list held more lines than expected.
        ASSERT_EQ(int(c.Lines.size()), l.Count()) << testing::PrintToString(c.In);
        for (int i = 0; i < l.Count(); ++i) EXPECT_EQ(c.Lines[size_t(i)], l[i]);
        EXPECT_EQ(l.Text(), LineRuleText(std::string_view(c.In))) << "the one-pass form gives the same bytes";
        EXPECT_EQ(l.Text(), LineRuleText(std::string(c.In))) << "and so does the form that may skip the copy";
    }
}

TEST(StringList, TextEndsEveryLineWithCrLf) {
    TStringList l;
    EXPECT_EQ("", l.Text());
    l.SetText("one\ntwo\rthree");
    EXPECT_EQ("one\r\ntwo\r\nthree\r\n", l.Text());
    // An empty line still gets its own CRLF, so the text now ends in two of them, while a list
    // with no lines at all gives empty text.
    l.Add("");
    EXPECT_EQ("one\r\ntwo\r\nthree\r\n\r\n", l.Text());
}

// Names returns an empty string both for a line without an equals sign and for one that starts
// with it. Values tells them apart: looking up the empty name passes over "no equals" at index 1
// and finds "=empty name" at index 2.
TEST(StringList, NamesAndValuesIgnoreLetterCase) {
    TStringList l;
    l.SetText("Colour=red\nno equals\n=empty name\ncolour=blue\nkey=a=b");
    EXPECT_EQ("Colour", l.Names(0));
    EXPECT_EQ("", l.Names(1));
    EXPECT_EQ("", l.Names(2));
    EXPECT_EQ("red", l.Values("COLOUR")) << "the first matching line wins";
    EXPECT_EQ("a=b", l.Values("key")) << "the value is what follows the first =";
    EXPECT_EQ("", l.Values("missing"));
    EXPECT_EQ("empty name", l.Values(""));
}

TEST(StringList, StreamsFollowTheLineRule) {
    // The length of 12 keeps the NUL and the seven letters after it in the stream. The CR before
    // the NUL still ends the line "b", and nothing of "ignored" comes out again.
    std::istringstream in(std::string("a\nb\r\0ignored", 12));
    TStringList l;
    l.LoadFromStream(in);
    std::ostringstream out;
    l.SaveToStream(out);
    EXPECT_EQ("a\r\nb\r\n", out.str());
}

TEST(Files, SaveReplacesAtomicallyAndNoReplaceProtects) {
    TempDir dir;
    const std::string file = dir / "out.html";
    TStringList l;
    l.SetText("new");
    l.SaveToFile(file);
    EXPECT_EQ("new\r\n", ReadFile(file));
    l.SetText("newer");
    l.SaveToFile(file);
    EXPECT_EQ("newer\r\n", ReadFile(file));

    // The second argument forbids replacing: the save fails on the existing file, and the read
    // that follows checks that the earlier content survived.
    EXPECT_EQ("File exists", ErrorOf([&] { l.SaveToFile(file, true); }));
    EXPECT_EQ("newer\r\n", ReadFile(file));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));
}

// TLinks::Replace, for names in a folder others can write into: a link at the
// name is replaced, what it names is left alone, and nothing but a regular
// file is written into; through unnamed and named temporary files.
TEST(Files, ReplacingWritesNeverFollowALink) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        // The setting outlasts the call and the loop, so it is put back to true at the end for the
        // tests that run later in the same process.
        SetUnnamedTemporaryFiles(unnamed);
        // Each pass gets a fresh folder, as creating the links and the FIFO again under names
        // already taken would fail.
        TempDir dir;
        WriteFile(dir / "target", "precious");
        fs::create_symlink(dir / "target", dir / "link");
        // The target of this link doesn't exist. A write that followed the link would create
        // "nowhere", which is checked for below.
        fs::create_symlink(dir / "nowhere", dir / "dangling");
        ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0600));
        for (const char* name : {"link", "dangling"}) {
            WriteFileAtomically(dir / name, "new", false, TLinks::Replace);
            EXPECT_FALSE(fs::is_symlink(dir / name)) << name;
            EXPECT_EQ("new", ReadFile(dir / name)) << name;
        }
        EXPECT_EQ("precious", ReadFile(dir / "target"));
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
        // When replacing is forbidden, the link itself counts as the existing file, so it must
        // still be a link after the refusal.
        fs::create_symlink(dir / "target", dir / "kept");
        EXPECT_EQ("File exists", ErrorOf([&] { WriteFileAtomically(dir / "kept", "new", true, TLinks::Replace); }));
        EXPECT_TRUE(fs::is_symlink(dir / "kept"));
        // Nobody reads from this FIFO, so a blocking open for writing would hang the test here
        // instead of giving the error.
        EXPECT_EQ("Cannot create file \"" + (dir / "fifo") + "\". Not a regular file",
                  ErrorOf([&] { WriteFileAtomically(dir / "fifo", "new", false, TLinks::Replace); }));
        // The full listing also shows that neither the successful writes nor the refused ones left
        // a temporary file behind.
        EXPECT_EQ((std::vector<std::string>{"dangling", "fifo", "kept", "link", "target"}), dir.Names());
    }
    SetUnnamedTemporaryFiles(true);
}

TEST(Files, ErrorsNameTheFile) {
    TempDir dir;
    TStringList l;
    // The messages consist of what was attempted, the name as it was passed in, and the system's
    // reason, which differs for a missing file, a directory in the way and a missing parent
    // folder.
    EXPECT_EQ("Cannot open file \"" + (dir / "missing.rtf") + "\". No such file or directory",
              ErrorOf([&] { l.LoadFromFile(dir / "missing.rtf"); }));
    fs::create_directory(dir / "sub");
    EXPECT_FALSE(FileExists(dir / "sub")) << "a directory is not a file";
    EXPECT_EQ("Cannot create file \"" + (dir / "sub") + "\". Is a directory",
              ErrorOf([&] { l.SaveToFile(dir / "sub"); }));
    EXPECT_EQ("Cannot create file \"" + (dir / "nodir/x") + "\". No such file or directory",
              ErrorOf([&] { l.SaveToFile(dir / "nodir/x"); }));
}

// Bytes that show where a piece went missing or twice.
std::string Pattern(size_t Size) {
    std::string s(Size, ' ');
    // Steps of seven letters run through the whole alphabet before repeating, and every 4096 bytes
    // the sequence moves on by one more. Byte 0 is 'a' and byte 1 is 'h'; byte 4096 is 'v', where
    // without the extra step it would be 'u'.
    for (size_t i = 0; i < Size; ++i) s[i] = char('a' + (i * 7 + i / 4096) % 26);
    return s;
}

// A head and the rest of the output in an open file (larger than one piece
// of the copy loop, its offset anywhere): into new and replaced files
// through unnamed and named temporary files, into a FIFO (which the kernel
// copies into) and into a socket (which it must not).
TEST(Files, HeadAndTheRestOfAnOpenFile) {
    TempDir dir;
    const std::string rest = Pattern(300000);
    std::FILE* restFile = std::tmpfile();
    ASSERT_NE(nullptr, restFile);
    ASSERT_EQ(rest.size(), std::fwrite(rest.data(), 1, rest.size(), restFile));
    // The copies read through the descriptor and bypass the stdio buffer, so bytes still held
    // there would be missing from the output.
    ASSERT_EQ(0, std::fflush(restFile));
    const int fd = fileno(restFile);
    // An offset that is neither the start nor the end shows that copying ignores it: the outputs
    // must hold all 300000 bytes, and the offset must still be 17 after the file writes.
    ASSERT_EQ(17, ::lseek(fd, 17, SEEK_SET));
    for (bool unnamed : {true, false}) {
        SetUnnamedTemporaryFiles(unnamed);
        const std::string file = dir / (unnamed ? "unnamed.html" : "named.html");
        WriteFileAtomically(file, "<head>", fd);
        EXPECT_EQ("<head>" + rest, ReadFile(file));
        // The file exists by now, so this call replaces it, and with an empty head the result is
        // exactly the open file's content.
        WriteFileAtomically(file, "", fd);
        EXPECT_EQ(rest, ReadFile(file));
        EXPECT_EQ("File exists", ErrorOf([&] { WriteFileAtomically(file, "<head>", fd, true); }));
        EXPECT_EQ(rest, ReadFile(file));
    }
    SetUnnamedTemporaryFiles(true);
    EXPECT_EQ((std::vector<std::string>{"named.html", "unnamed.html"}), dir.Names());
    EXPECT_EQ(17, ::lseek(fd, 0, SEEK_CUR));

    ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0600));
    // Opening a FIFO for reading waits until a writer opens it too. The open is therefore handed
    // to the receiver, since done directly here it would block before the write below could start.
    TReceiver reader([&] { return ::open((dir / "fifo").c_str(), O_RDONLY); });
    WriteFileAtomically(dir / "fifo", "<head>", fd);
    EXPECT_EQ("<head>" + rest, reader.Received());

    // The listener has to exist before the write, because connecting to a socket path that nobody
    // listens on is refused.
    TListeningSocket socket(dir / "socket");
    TReceiver server([&] { return socket.Accept(); });
    WriteFileAtomically(dir / "socket", "<head>", fd);
    EXPECT_EQ("<head>" + rest, server.Received());
    // This also closes fd, which belongs to restFile, so it has to come after the last write that
    // copies from it.
    std::fclose(restFile);
}

// Output made while it is written: the pieces land in order (more of them
// than one writeback step), a producer that fails leaves no file and an
// existing one as it was, through unnamed and named temporary files; a FIFO
// gets nothing from a failed producer and everything from one that finishes.
TEST(Files, ProducedOutputIsWrittenWholeOrNotAtAll) {
    TempDir dir;
    const std::string piece = Pattern(70000);
    // Forty pieces of 70000 bytes make 2800000 bytes in all. The pieces are identical, so the
    // comparison with the whole shows a lost or cut piece by its length.
    const auto produce = [&](const TPieceWriter& Write) {
        for (int i = 0; i < 40; ++i) Write(piece);
    };
    // One piece is written before the throw, so there is partial output that has to be discarded.
    const auto fail = [&](const TPieceWriter& Write) {
        Write(piece);
        throw Exception("conversion failed");
    };
    std::string whole;
    for (int i = 0; i < 40; ++i) whole += piece;
    for (bool unnamed : {true, false}) {
        SetUnnamedTemporaryFiles(unnamed);
        const std::string file = dir / (unnamed ? "unnamed.txt" : "named.txt");
        // The order matters: the producer first fails where no file exists, which must leave none,
        // and fails again after a good write, which must leave that content in place.
        EXPECT_EQ("conversion failed", ErrorOf([&] { WriteFileAtomically(file, fail); }));
        EXPECT_FALSE(fs::exists(file));
        WriteFileAtomically(file, produce);
        EXPECT_EQ(whole, ReadFile(file));
        EXPECT_EQ("conversion failed", ErrorOf([&] { WriteFileAtomically(file, fail); }));
        EXPECT_EQ(whole, ReadFile(file));
        EXPECT_EQ("File exists", ErrorOf([&] { WriteFileAtomically(file, produce, true); }));
    }
    SetUnnamedTemporaryFiles(true);
    EXPECT_EQ((std::vector<std::string>{"named.txt", "unnamed.txt"}), dir.Names());

    ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0600));
    // One reader covers both calls. Had the failed producer's first piece been passed on, the
    // received bytes would contain the pattern and not just "made".
    TReceiver reader([&] { return ::open((dir / "fifo").c_str(), O_RDONLY); });
    EXPECT_EQ("conversion failed", ErrorOf([&] { WriteFileAtomically(dir / "fifo", fail); }));
    WriteFileAtomically(dir / "fifo", [](const TPieceWriter& Write) { Write("made"); });
    EXPECT_EQ("made", reader.Received());
}

// Whole inputs: a file large enough for huge pages, an empty one, a stream
// longer than the first room it gets, and the errors of ReadFileBytes.
TEST(Files, InputBytesReadsFilesAndStreams) {
    TempDir dir;
    // The size is five bytes past 3 MiB, so the data does not end on a page boundary.
    const std::string large = Pattern((size_t(3) << 20) + 5);
    WriteFile(dir / "large", large);
    EXPECT_EQ(large, std::string(TInputBytes::FromFile(dir / "large").View()));
    WriteFile(dir / "empty", "");
    EXPECT_EQ(0u, TInputBytes::FromFile(dir / "empty").size());

    int pipeFds[2];
    ASSERT_EQ(0, ::pipe(pipeFds));
    const std::string streamed = Pattern(200000);
    // The writing needs its own thread because 200000 bytes exceed the usual capacity of a pipe,
    // and the write would block with nobody reading. Closing the write end afterwards gives
    // ReadAll its end of input.
    std::thread writer([&] {
        EXPECT_EQ(ssize_t(streamed.size()), ::write(pipeFds[1], streamed.data(), streamed.size()));
        ::close(pipeFds[1]);
    });
    TInputBytes fromPipe;
    EXPECT_TRUE(fromPipe.ReadAll(pipeFds[0]));
    writer.join();
    ::close(pipeFds[0]);
    EXPECT_EQ(streamed, std::string(fromPipe.View()));

    EXPECT_EQ("Cannot open file \"" + (dir / "missing.rtf") + "\". No such file or directory",
              ErrorOf([&] { TInputBytes::FromFile(dir / "missing.rtf"); }));
    EXPECT_EQ("Cannot open file \"" + dir.Path().string() + "\". Is a directory",
              ErrorOf([&] { TInputBytes::FromFile(dir.Path().string()); }));
}

// What each kind of input reads: a device never (a link to /dev/zero in place
// of a file would be read until memory runs out), a link only where links are
// followed, a FIFO only as a stream; no open waits for a FIFO's writer.
TEST(Files, InputKindsDecideWhatIsRead) {
    TempDir dir;
    WriteFile(dir / "file", "bytes");
    fs::create_symlink(dir / "file", dir / "link");
    fs::create_symlink("/dev/zero", dir / "zero");
    ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0600));
    // These strings serve as expected bytes or as the reason in the error message; the empty one
    // marks a combination that is not tried.
    const std::string ok = "bytes", no = "Not a regular file", skip;
    const struct {
        std::string Name;
        std::string Stream, Regular, RegularNotLink;  // the bytes, or the reason
    } cases[] = {
        {dir / "file", ok, ok, ok}, {dir / "link", ok, ok, no},   {dir / "zero", no, no, no},
        {"/dev/null", no, no, no},  {dir / "fifo", skip, no, no},  // a stream waits for its writer
    };
    for (const auto& c : cases) {
        const std::pair<TInputKind, std::string> kinds[] = {{TInputKind::Stream, c.Stream},
                                                            {TInputKind::Regular, c.Regular},
                                                            {TInputKind::RegularNotLink, c.RegularNotLink}};
        for (const auto& [kind, expected] : kinds) {
            // Opening the FIFO as a stream would wait for a writer, and this test has none.
            if (expected.empty()) continue;
            SCOPED_TRACE(c.Name + " as kind " + std::to_string(int(kind)));
            const std::string want = expected == ok ? ok : "Cannot open file \"" + c.Name + "\". " + expected;
            // The structured binding is copied into an ordinary capture, as not every compiler
            // lets a lambda capture one by reference. Result and error message come back as the
            // same string type, so one comparison covers both outcomes.
            const auto read = [&, kind = kind](auto Read) {
                try {
                    return Read(c.Name, kind);
                } catch (const Exception& e) {
                    return e.Message();
                }
            };
            EXPECT_EQ(want, read([](const std::string& N, TInputKind K) { return ReadInputFile(N, K); }));
            // The bytes are copied into a string while the temporary TInputBytes still exists; a
            // returned view would outlive it.
            EXPECT_EQ(want, read([](const std::string& N, TInputKind K) {
                          return std::string(TInputBytes::FromFile(N, K).View());
                      }));
        }
    }
}

TEST(Component, OwnerFreesWhatItOwns) {
    // The counter is static because a local class cannot use the automatic variables of the
    // function around it.
    static int alive = 0;
    struct TCounted : TComponent {
        explicit TCounted(TComponent* Owner) : TComponent(Owner) { ++alive; }
        ~TCounted() override { --alive; }
    };
    {
        TComponent owner(nullptr);
        new TCounted(&owner);
        auto* second = new TCounted(&owner);
        EXPECT_EQ(2, owner.ComponentCount());
        // Unless the destructor took the component off the list, the owner would delete it a
        // second time at the end of the block. The first component is freed by the owner alone,
        // which brings the counter to zero.
        delete second;  // leaves its owner's list
        EXPECT_EQ(1, owner.ComponentCount());
    }
    EXPECT_EQ(0, alive);
}

TEST(Clock, DaysAndTicks) {
    const TDateTime now = Now();
    EXPECT_GT(now, 46000.0) << "days since 1899-12-30; 46000 is in 2025";
    const uint32_t a = GetTickCount();
    const uint32_t b = GetTickCount();
    // Unsigned subtraction gives the right distance even when the counter wraps between the calls:
    // from 0xFFFFFFFE to 1 is 3.
    EXPECT_LE(uint32_t(b - a), 1000u);
}

TEST(ProcessMessages, RunsTheInstalledHook) {
    int calls = 0;
    // The hook is shared by the whole process, so this test relies on no earlier one having left
    // its own installed.
    EXPECT_FALSE(HasProcessMessagesHook());
    ProcessMessages();  // no hook: nothing happens
    // A lambda without captures converts to a plain function pointer, so the counter travels
    // through the context pointer instead.
    SetProcessMessagesHook([](void* c) { ++*static_cast<int*>(c); }, &calls);
    ProcessMessages();
    ProcessMessages();
    // The hook holds the address of a local variable and has to be removed before the test
    // returns. Of the four calls, only the two made while it was installed count.
    SetProcessMessagesHook(nullptr, nullptr);
    ProcessMessages();
    EXPECT_EQ(2, calls);
}
