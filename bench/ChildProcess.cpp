/*
 * Runs programs and measures each one, either directly or through a forked helper process. The
 * constructor starts the helper, which loops in Serve; Run writes a request down one pipe and
 * blocks on the other until the helper has passed the arguments to RunChild and sent back the
 * result. Requests and replies alternate, so the helper runs one program at a time.
 */
#include "ChildProcess.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tarnock::bench {

TChildRun RunChild(const std::vector<std::string>& Argv) {
    std::vector<char*> args;
    for (const auto& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The clock starts before fork, so Seconds covers process creation and loading as well as the
    // program's own work.
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        if (FILE* devnull = std::fopen("/dev/null", "w")) {
            dup2(fileno(devnull), STDOUT_FILENO);
            dup2(fileno(devnull), STDERR_FILENO);
        }
        // execv returns only on failure and doesn't search PATH, so the first argument must be a
        // path to the program. 127 is the status shells use for a command not found.
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0) throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
    TChildRun r;
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.PeakKB = usage.ru_maxrss;
    // An exit status of 3 stays 3; an end by signal 9 becomes 137.
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

namespace {

// Whole reads and writes on a pipe; false when the other end is gone.
bool PipeWrite(int Fd, const void* Data, size_t Size) {
    const char* p = static_cast<const char*>(Data);
    while (Size > 0) {
        const ssize_t n = ::write(Fd, p, Size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        Size -= size_t(n);
    }
    return true;
}
bool PipeRead(int Fd, void* Data, size_t Size) {
    char* p = static_cast<char*>(Data);
    while (Size > 0) {
        const ssize_t n = ::read(Fd, p, Size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        Size -= size_t(n);
    }
    return true;
}

}  // namespace

TSpawner::TSpawner() {
    if (::pipe(FRequest) != 0 || ::pipe(FReply) != 0) throw std::runtime_error("pipe failed");
    FPid = fork();
    if (FPid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    // The helper drops its copies of the parent's pipe ends. If it kept the write end of FRequest,
    // its own read would never see end of file and Serve would not return.
    if (FPid == 0) {
        ::close(FRequest[1]);
        ::close(FReply[0]);
        Serve();
        _exit(0);
    }
    ::close(FRequest[0]);
    ::close(FReply[1]);
}

// The request pipe must close before the wait: that ends the helper's read, Serve returns and
// waitpid can finish.
TSpawner::~TSpawner() {
    ::close(FRequest[1]);
    ::close(FReply[0]);
    ::waitpid(FPid, nullptr, 0);
}

// A request is the argument count, then each argument as its length and
// bytes; the reply is the TChildRun.
TChildRun TSpawner::Run(const std::vector<std::string>& Argv) {
    // Counts and sizes travel as raw memory, which works because both ends are the same program
    // image after fork.
    const uint32_t count = uint32_t(Argv.size());
    bool sent = PipeWrite(FRequest[1], &count, sizeof count);
    for (const auto& a : Argv) {
        const uint32_t size = uint32_t(a.size());
        sent = sent && PipeWrite(FRequest[1], &size, sizeof size) && PipeWrite(FRequest[1], a.data(), a.size());
    }
    TChildRun r;
    if (!sent || !PipeRead(FReply[0], &r, sizeof r)) throw std::runtime_error("the spawner went away");
    return r;
}

void TSpawner::Serve() {
    for (;;) {
        uint32_t count = 0;
        if (!PipeRead(FRequest[0], &count, sizeof count)) return;
        std::vector<std::string> argv(count);
        for (auto& a : argv) {
            uint32_t size = 0;
            if (!PipeRead(FRequest[0], &size, sizeof size)) return;
            a.resize(size);
            if (!PipeRead(FRequest[0], a.data(), size)) return;
        }
        const TChildRun r = RunChild(argv);
        if (!PipeWrite(FReply[1], &r, sizeof r)) return;
    }
}

}  // namespace tarnock::bench
