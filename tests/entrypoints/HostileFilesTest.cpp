// Files that are not what a writer expects: a NUL byte inside an RTF file,
// output names that are devices, FIFOs or sockets, and writes cut short by a
// signal.
#include "TestSupport.h"
#include "cTarnock.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace tarnock;
using namespace tarnock::test;
using namespace std::string_literals;

namespace {

const std::string kRTF = "{\\rtf1{\\colortbl;}\\pard\\f0 x hello}\r\n";

bool Contains(const std::string& S, const std::string& Part) { return S.find(Part) != std::string::npos; }

// What ConvertRTFFile writes into a special file, and the node after it.
void ExpectWrittenInto(const std::string& Node, const std::string& Name, mode_t Type, std::string Received) {
    struct stat st {};
    ASSERT_EQ(0, ::lstat(Node.c_str(), &st)) << Name;
    EXPECT_EQ(Type, st.st_mode & S_IFMT) << Name << " was replaced";
    EXPECT_TRUE(Contains(Received, "x hello\r\n")) << Name << ": " << Received;
}

// Names in a folder, without "." and "..": one readdir per call, cheap
// enough to poll in a loop.
std::vector<std::string> NamesIn(const std::string& Dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(Dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string n = e->d_name; n != "." && n != "..") names.push_back(n);
        ::closedir(d);
    }
    return names;
}

// Whether the process has a file of Dir open (a named or an unnamed
// temporary file shows as a link into the folder).
bool HoldsFileIn(pid_t Pid, const std::string& Dir) {
    const std::string fds = "/proc/" + std::to_string(Pid) + "/fd";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fds, ec)) {
        const std::string target = fs::read_symlink(e.path(), ec).string();
        if (!ec && target.rfind(Dir + "/", 0) == 0) return true;
    }
    return false;
}

// Forks a writer of a large file into Dir and sends Signal once the writer
// has its temporary file open. Returns the writer's wait status.
int SignalDuringWrite(const TempDir& Dir, int Signal, bool Unnamed) {
    // Made once, before the first fork: the writers share it.
    static const std::string bytes(64u << 20, 'x');
    const pid_t pid = ::fork();
    if (pid == 0) {
        SetUnnamedTemporaryFiles(Unnamed);
        InstallTemporaryFileCleanup();
        try {
            WriteFileAtomically(Dir / "out.html", bytes);
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const std::string dir = Dir.Path().string();
    while (std::chrono::steady_clock::now() < deadline) {
        if (HoldsFileIn(pid, dir)) {
            ::kill(pid, Signal);
            break;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

}  // namespace

// ---- NUL bytes -----------------------------------------------------------------

TEST(NulInFile, TextAfterItIsConverted) {
    TempDir dir;
    WriteFile(dir / "in.rtf", "{\\rtf1\\pard x one\0 two\0\0\nthree\\par}"s);
    TTarnock t;
    t.ConvertRTFFile(dir / "in.rtf", dir / "out.html");
    EXPECT_EQ("x one twothree<BR>\r\n\r\n", ReadFile(dir / "out.html"));
}

// ---- Special files -------------------------------------------------------------

TEST(SpecialFiles, FIFOIsWrittenIntoNotReplaced) {
    TempDir dir;
    ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0600));
    fs::create_symlink(dir / "fifo", dir / "link");
    for (const std::string name : {"fifo", "link"}) {
        WriteFile(dir / "in.rtf", kRTF);
        TReceiver reader([&] { return ::open((dir / "fifo").c_str(), O_RDONLY); });
        TTarnock t;
        EXPECT_EQ(0, t.ConvertRTFFile(dir / "in.rtf", dir / name));
        ExpectWrittenInto(dir / "fifo", name, S_IFIFO, reader.Received());
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
}

TEST(SpecialFiles, SocketIsWrittenIntoNotReplaced) {
    TempDir dir;
    const std::string path = dir / "socket";
    WriteFile(dir / "in.rtf", kRTF);
    TTarnock t;
    {
        TListeningSocket socket(path);
        TReceiver server([&] { return socket.Accept(); });
        t.ConvertRTFFile(dir / "in.rtf", path);
        ExpectWrittenInto(path, "socket", S_IFSOCK, server.Received());
    }

    // Nobody listening: a clear error, and the node stays.
    EXPECT_EQ("Cannot create file \"" + path + "\". Connection refused",
              ErrorOf([&] { t.ConvertRTFFile(dir / "in.rtf", path); }));
    EXPECT_TRUE(fs::is_socket(path));
}

TEST(SpecialFiles, DeviceIsWrittenIntoNotReplaced) {
    TempDir dir;
    // A null device of our own: the system's must never be at stake.
    const std::string null = dir / "null";
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node here";
    const int probe = ::open(null.c_str(), O_WRONLY);
    if (probe < 0) GTEST_SKIP() << "device nodes cannot be opened here";
    ::close(probe);
    WriteFile(dir / "in.rtf", kRTF);
    TTarnock t;
    t.ConvertRTFFile(dir / "in.rtf", null);
    struct stat st {};
    ASSERT_EQ(0, ::lstat(null.c_str(), &st));
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced";
    EXPECT_EQ((std::vector<std::string>{"in.rtf", "null"}), dir.Names());

    // With FailIfFileExists a device counts as an existing file.
    t.FailIfFileExists = true;
    EXPECT_EQ("File exists", ErrorOf([&] { t.ConvertRTFFile(dir / "in.rtf", null); }));
}

// ---- Signals during a write ------------------------------------------------------

TEST(SignalDuringWrite, NamedTemporaryFileIsRemoved) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        WriteFile(dir / "out.html", "old content");
        const int status = SignalDuringWrite(dir, signal, false);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(128 + signal, WEXITSTATUS(status));
        EXPECT_EQ(std::vector<std::string>{"out.html"}, NamesIn(dir.Path().string()));
        EXPECT_EQ("old content", ReadFile(dir / "out.html"));
    }
}

TEST(SignalDuringWrite, UnnamedTemporaryFileLeavesNothing) {
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        const int status = SignalDuringWrite(dir, signal, true);
        if (signal == SIGKILL) {
            EXPECT_TRUE(WIFSIGNALED(status));
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(128 + signal, WEXITSTATUS(status));
        }
        // Where the file system has no unnamed files, SIGKILL leaves the named one.
        if (signal == SIGKILL && !NamesIn(dir.Path().string()).empty())
            GTEST_SKIP() << "no unnamed temporary files on this file system";
        EXPECT_TRUE(NamesIn(dir.Path().string()).empty());
    }
}
