// Runs the built tarnock tool as a separate process for the tool's tests:
// standard input from a string, standard output and error captured.
#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <string>
#include <vector>

extern char** environ;

namespace tarnock::test {

struct Result {
    int Status = -1;  // the exit status, or 128 + the signal that ended it
    std::string Out, Err;
};

struct RunSpec {
    std::vector<std::string> Args;
    std::string Stdin;
    std::string StdoutPath;         // where standard output goes; empty: captured
    std::string WorkDir;            // empty: the test's own
    bool StderrOnTerminal = false;  // standard error a terminal (a pseudo-terminal), not a file
};

// A program that runs the tool: its path and first arguments, which the
// tool's path and arguments follow. Empty: the tool runs directly.
using Wrapper = std::vector<std::string>;

// One run of the tool, started by the constructor; Wait() gives its result.
class ToolRun {
public:
    explicit ToolRun(const RunSpec& Spec, const Wrapper& Runner = {}) : FCaptured(Spec.StdoutPath.empty()) {
        WriteFile(FIo / "stdin", Spec.Stdin);
        FOutPath = FCaptured ? FIo / "stdout" : Spec.StdoutPath;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, (FIo / "stdin").c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, FOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int terminal = -1;
        if (Spec.StderrOnTerminal) {
            // Output processing off, so that the tool's "\n" is not read back as "\r\n".
            FMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
            if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
                ADD_FAILURE() << "no pseudo-terminal";
            else
                terminal = ::open(::ptsname(FMaster), O_RDWR | O_NOCTTY);
            termios mode{};
            if (terminal >= 0 && ::tcgetattr(terminal, &mode) == 0) {
                mode.c_oflag &= ~tcflag_t(OPOST);
                ::tcsetattr(terminal, TCSANOW, &mode);
            }
            posix_spawn_file_actions_adddup2(&actions, terminal, 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, (FIo / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        if (!Spec.WorkDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, Spec.WorkDir.c_str());

        std::vector<std::string> args = Runner;
        args.push_back(TARNOCK_CLI);
        args.insert(args.end(), Spec.Args.begin(), Spec.Args.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string program = Runner.empty() ? TARNOCK_CLI : Runner[0];
        const int err = posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (terminal >= 0) ::close(terminal);
        if (err != 0) {
            ADD_FAILURE() << "cannot start " << TARNOCK_CLI;
            FPid = 0;
        }
    }
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;
    ~ToolRun() {
        if (FPid > 0) Wait();
        if (FMaster >= 0) ::close(FMaster);
    }

    pid_t Pid() const { return FPid; }

    // Whether the process has ended (it stays there for Wait to collect).
    bool Ended() const {
        siginfo_t info{};
        return FPid <= 0 || (::waitid(P_PID, id_t(FPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0);
    }

    Result Wait() {
        Result r;
        if (FPid <= 0) return r;
        int status = 0;
        ::waitpid(FPid, &status, 0);
        FPid = 0;
        r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (FCaptured) r.Out = ReadFile(FOutPath);
        if (FMaster < 0) {
            r.Err = ReadFile(FIo / "stderr");
            return r;
        }
        // What the tool wrote to the terminal waits there; with the tool gone,
        // the read ends with EIO.
        char buf[4096];
        for (ssize_t got; (got = ::read(FMaster, buf, sizeof buf)) > 0;) r.Err.append(buf, size_t(got));
        return r;
    }

private:
    TempDir FIo;
    bool FCaptured;
    std::string FOutPath;
    int FMaster = -1;  // the terminal's other end, when standard error is one
    pid_t FPid = 0;
};

// Runs the tool with the arguments, feeding Stdin and capturing its output.
inline Result RunTool(const RunSpec& Spec, const Wrapper& Runner = {}) { return ToolRun(Spec, Runner).Wait(); }

inline Result RunTool(std::vector<std::string> Args, std::string Stdin = "") {
    return RunTool(RunSpec{std::move(Args), std::move(Stdin), "", ""});
}

// The arguments for the component converter's mode: "--component" first,
// unless they ask for the HTML5 converter (--html5) themselves.
inline std::vector<std::string> ComponentArgs(std::vector<std::string> Args) {
    for (const auto& a : Args)
        if (a == "--html5") return Args;
    Args.insert(Args.begin(), "--component");
    return Args;
}

// RunTool in the component converter's mode (ComponentArgs).
inline Result RunComponent(RunSpec Spec, const Wrapper& Runner = {}) {
    Spec.Args = ComponentArgs(std::move(Spec.Args));
    return RunTool(Spec, Runner);
}
inline Result RunComponent(std::vector<std::string> Args, std::string Stdin = "") {
    return RunComponent(RunSpec{std::move(Args), std::move(Stdin), "", ""});
}

}  // namespace tarnock::test
