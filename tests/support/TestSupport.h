// Small helpers shared by the test programs: temporary folders, whole-file
// reading and writing, the message of the error a call raises, and readers
// of what goes into FIFOs and sockets.
#pragma once

#include "SysUtils.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tarnock::test {

// A folder of its own, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnock-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string operator/(const std::string& Name) const { return (FPath / Name).string(); }
    const std::filesystem::path& Path() const { return FPath; }
    // The names in the folder, sorted: shows leftovers such as temporary files.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(FPath)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path FPath;
};

inline std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& Path, const std::string& Bytes) {
    std::ofstream out(Path, std::ios::binary);
    out << Bytes;
}

// The message of the Exception that Call raises, or "(no error)".
inline std::string ErrorOf(const std::function<void()>& Call) {
    try {
        Call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

// Everything a FIFO or socket delivers until its writer closes it.
inline std::string ReadUntilClosed(int Fd) {
    std::string bytes;
    char buf[4096];
    ssize_t got;
    while ((got = ::read(Fd, buf, sizeof buf)) > 0) bytes.append(buf, size_t(got));
    ::close(Fd);
    return bytes;
}

// Reads on a thread of its own what a FIFO or a socket delivers while the
// code under test writes into it: Open gives the descriptor and may wait for
// the writer (opening a FIFO for reading, accepting on a socket).
class TReceiver {
public:
    explicit TReceiver(std::function<int()> Open)
        : FThread([this, Open = std::move(Open)] { FBytes = ReadUntilClosed(Open()); }) {}
    ~TReceiver() { Wait(); }
    TReceiver(const TReceiver&) = delete;
    TReceiver& operator=(const TReceiver&) = delete;

    // What was delivered, once the writer has closed it.
    std::string Received() {
        Wait();
        return FBytes;
    }

private:
    void Wait() {
        if (FThread.joinable()) FThread.join();
    }
    std::string FBytes;
    std::thread FThread;  // last: it starts once the rest is there
};

// A Unix socket listening at Path; its node stays when it is closed, and
// then nobody listens.
class TListeningSocket {
public:
    explicit TListeningSocket(const std::string& Path) : FFd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (Path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + Path);
        std::memcpy(address.sun_path, Path.c_str(), Path.size() + 1);
        if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(FFd, 1) != 0)
            throw std::runtime_error("cannot listen at " + Path);
    }
    ~TListeningSocket() {
        if (FFd >= 0) ::close(FFd);
    }
    TListeningSocket(const TListeningSocket&) = delete;
    TListeningSocket& operator=(const TListeningSocket&) = delete;

    // The next connection, waiting for it.
    int Accept() const { return ::accept(FFd, nullptr, nullptr); }

private:
    int FFd;
};

}  // namespace tarnock::test
