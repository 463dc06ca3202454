#include "OutputFile.h"

#include "SysUtils.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace tarnock {

namespace {

// The signals after which a temporary file is removed: an interrupt at the
// terminal, a polite kill, and a closed terminal.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// ---- Named temporary files that a signal removes ------------------------------

// Writes in progress at once whose named temporary file a signal removes; a
// further one still works, only without that guard.
constexpr int kPendingFileSlots = 16;

// The signal handler reads the table without locks: a slot's path is complete
// before its Ready flag is set, and the flag is cleared before the path changes.
struct TPendingFile {
    std::atomic<bool> Claimed{false};  // a writer owns the slot
    std::atomic<bool> Ready{false};    // Path names a temporary file to remove
    char Path[PATH_MAX] = {};
};
// Zero from the start, with no code run to make it: a program that writes no
// file never touches its pages.
constinit TPendingFile g_pendingFiles[kPendingFileSlots];

std::atomic<bool> g_unnamedAllowed{true};

extern "C" void RemovePendingFilesAndExit(int Signal) {
    // Only async-signal-safe calls here.
    for (auto& f : g_pendingFiles)
        if (f.Ready.load(std::memory_order_acquire)) ::unlink(f.Path);
    ::_exit(128 + Signal);
}

// Holds the cleanup signals back in this thread while it lives, so that a
// file and its entry in the table come and go together.
class TSignalsHeld {
public:
    TSignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kCleanupSignals) sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &FOld);
    }
    ~TSignalsHeld() { pthread_sigmask(SIG_SETMASK, &FOld, nullptr); }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    sigset_t FOld;
};

// One named temporary file in the table, from its creation to its removal or
// its move into place.
class TPendingEntry {
public:
    TPendingEntry() = default;
    ~TPendingEntry() { Clear(); }
    TPendingEntry(const TPendingEntry&) = delete;
    TPendingEntry& operator=(const TPendingEntry&) = delete;

    // Call with the signals held, right after the file was created.
    void Set(const std::string& Path) {
        if (Path.size() >= PATH_MAX) return;
        for (int i = 0; i < kPendingFileSlots && FSlot < 0; ++i)
            if (!g_pendingFiles[i].Claimed.exchange(true)) FSlot = i;
        if (FSlot < 0) return;
        TPendingFile& f = g_pendingFiles[FSlot];
        std::memcpy(f.Path, Path.c_str(), Path.size() + 1);
        f.Ready.store(true, std::memory_order_release);
    }
    // Call with the signals held, right after the name was removed or moved.
    void Clear() {
        if (FSlot < 0) return;
        g_pendingFiles[FSlot].Ready.store(false, std::memory_order_release);
        g_pendingFiles[FSlot].Claimed.store(false);
        FSlot = -1;
    }

private:
    int FSlot = -1;
};

// ---- Writing ------------------------------------------------------------------

// An open descriptor that is closed when it goes (none: -1).
struct TFdCloser {
    int Fd;
    ~TFdCloser() {
        if (Fd >= 0) ::close(Fd);
    }
};

[[noreturn]] void Fail(const std::string& FileName, const std::string& Reason) {
    throw Exception("Cannot create file \"" + FileName + "\". " + Reason);
}
[[noreturn]] void Fail(const std::string& FileName, int Err) { Fail(FileName, std::strerror(Err)); }

// What a file gets: Bytes, then everything in the open file Rest (none: -1),
// then what Produce makes (none: null).
struct TContent {
    std::string_view Bytes;
    int Rest = -1;
    const TContentProducer* Produce = nullptr;
};

// A write of a produced piece that failed, carried out of the producer.
struct TPieceWriteFailed {
    int Err;
};

// Writes all of Bytes; false with errno set when a write fails.
bool WriteBytes(int Fd, std::string_view Bytes, bool Socket) {
    size_t done = 0;
    while (done < Bytes.size()) {
        // A socket whose reader went away is an error of this write, not a
        // signal that ends the process.
        const ssize_t put = Socket ? ::send(Fd, Bytes.data() + done, Bytes.size() - done, MSG_NOSIGNAL)
                                   : ::write(Fd, Bytes.data() + done, Bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(put);
    }
    return true;
}

// Errors of copy_file_range and sendfile that only say they cannot copy
// between these two files: the next way is tried.
bool CannotCopyHere(int Err) {
    return Err == EINVAL || Err == EXDEV || Err == ENOSYS || Err == EOPNOTSUPP || Err == EBADF;
}

// Appends everything in From, from its start, to Fd; false with errno set.
// The kernel copies between files (copy_file_range) and into anything but a
// socket (sendfile, which would raise SIGPIPE on a socket whose reader went
// away); what it cannot copy is read and written here, until From ends.
bool CopyRest(int Fd, int From, bool Socket) {
    struct stat st {};
    if (::fstat(From, &st) != 0) return false;
    const off_t size = st.st_size;
    off_t at = 0;
    for (int way = Socket ? 2 : 0; way < 2 && at < size; ++way) {
        while (at < size) {
            const size_t left = size_t(size - at);
            const ssize_t put =
                way == 0 ? ::copy_file_range(From, &at, Fd, nullptr, left, 0) : ::sendfile(Fd, From, &at, left);
            if (put > 0) continue;
            if (put < 0 && errno == EINTR) continue;
            if (put < 0 && !CannotCopyHere(errno)) return false;
            break;  // this way cannot go on (or the file ended early): the next one goes on from here
        }
    }
    // pread keeps From's own offset for the caller.
    char buf[1 << 16];
    for (;;) {
        const ssize_t got = ::pread(From, buf, sizeof buf, at);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        if (!WriteBytes(Fd, std::string_view(buf, size_t(got)), Socket)) return false;
        at += got;
    }
}

// How much produced output may wait in the page cache before its writeback
// is started: a file that is flushed to disk at the end then waits only for
// its last stretch, the rest went out while the producer worked.
constexpr size_t kWritebackStep = size_t(1) << 20;

// Runs the producer into Fd; false with errno set when a write fails. The
// producer's own exceptions go on to the caller. Durable: Fd is a regular file
// that will be flushed, whose writeback starts as it fills.
bool WriteProduced(int Fd, const TContentProducer& Produce, bool Socket, bool Durable) {
    off_t written = 0, started = 0;
    try {
        Produce([&](std::string_view Piece) {
            if (!WriteBytes(Fd, Piece, Socket)) throw TPieceWriteFailed{errno};
            written += off_t(Piece.size());
            if (Durable && size_t(written - started) >= kWritebackStep) {
                // Only a hint: where it fails, the final flush does it all.
                ::sync_file_range(Fd, started, written - started, SYNC_FILE_RANGE_WRITE);
                started = written;
            }
        });
    } catch (const TPieceWriteFailed& e) {
        errno = e.Err;
        return false;
    }
    return true;
}

// Writes the whole content; false with errno set when a write fails.
// Durable: Fd is a regular file that is flushed to disk next.
bool WriteAll(int Fd, const TContent& Content, bool Socket, bool Durable = false) {
    return WriteBytes(Fd, Content.Bytes, Socket) && (Content.Rest < 0 || CopyRest(Fd, Content.Rest, Socket)) &&
           (!Content.Produce || WriteProduced(Fd, *Content.Produce, Socket, Durable));
}

int ConnectSocket(const std::string& Path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (Path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, Path.c_str(), Path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// A device, FIFO or socket is written into as it is: replacing it would put a
// regular file where the system expects the node (as root, /dev/null).
void WriteIntoSpecialFile(const std::string& FileName, const std::string& Target, bool Socket,
                          const TContent& Content) {
    const int fd = Socket ? ConnectSocket(Target) : ::open(Target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) Fail(FileName, errno);
    if (!WriteAll(fd, Content, Socket)) {
        const int err = errno;
        ::close(fd);
        Fail(FileName, err);
    }
    if (::close(fd) != 0) Fail(FileName, errno);
}

std::string FolderOf(const std::string& Path) {
    const size_t slash = Path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : Path.substr(0, slash);
}

// A fresh name beside the target for a temporary file.
std::string TemporaryName(const std::string& Target) {
    static std::atomic<unsigned> serial{0};
    return Target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
}

// Writes, keeps the permission bits of a replaced file, and flushes to disk;
// false with errno set on failure.
bool FillTemporary(int Fd, const TContent& Content, const struct stat* Replaced) {
    if (Replaced && ::fchmod(Fd, Replaced->st_mode & 07777) != 0) return false;
    return WriteAll(Fd, Content, false, true) && ::fsync(Fd) == 0;
}

// Moves a complete named temporary file into place and takes its entry out of
// the table. With NoReplace the move never replaces an existing name, so a
// file that appeared since the caller's check is never overwritten; where the
// file system cannot rename that way, link() gives the same guarantee.
void MoveIntoPlace(const std::string& FileName, const std::string& Tmp, const std::string& Target, bool NoReplace,
                   TPendingEntry& Entry) {
    TSignalsHeld held;
    int err = 0;
    if (NoReplace) {
        if (::renameat2(AT_FDCWD, Tmp.c_str(), AT_FDCWD, Target.c_str(), RENAME_NOREPLACE) != 0) {
            err = errno;
            if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP)
                err = ::link(Tmp.c_str(), Target.c_str()) == 0 ? 0 : errno;
            ::unlink(Tmp.c_str());
        }
    } else if (::rename(Tmp.c_str(), Target.c_str()) != 0) {
        err = errno;
        ::unlink(Tmp.c_str());
    }
    Entry.Clear();
    if (err == EEXIST && NoReplace) throw Exception("File exists");
    if (err != 0) Fail(FileName, err);
}

// The write through an unnamed temporary file. Returns false, having left
// nothing behind, when the file system offers none or cannot give it a name;
// the caller then writes through a named one. A producer runs only once: when
// its content is already made by then, Made is the unnamed file that holds it,
// for the caller to copy and close (else -1).
bool WriteThroughUnnamed(const std::string& FileName, const std::string& Target, const TContent& Content,
                         const struct stat* Replaced, bool NoReplace, int& Made) {
    Made = -1;
    if (!g_unnamedAllowed.load()) return false;
    const int fd = ::open(FolderOf(Target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    TFdCloser closer{fd};
    if (!FillTemporary(fd, Content, Replaced)) Fail(FileName, errno);
    const auto noName = [&] {
        if (Content.Produce) std::swap(Made, closer.Fd);
        return false;
    };

    // The file gets its name through its entry in /proc; linking never
    // replaces a name, so a new file is in place at once.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, Target.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) return noName();
    if (NoReplace) throw Exception("File exists");
    // An existing file is replaced by a rename, from a name of its own.
    for (int attempt = 0;; ++attempt) {
        const std::string tmp = TemporaryName(Target);
        TPendingEntry entry;
        {
            TSignalsHeld held;
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                entry.Set(tmp);
            } else if (errno != EEXIST || attempt >= 100) {
                return noName();
            } else {
                continue;
            }
        }
        MoveIntoPlace(FileName, tmp, Target, false, entry);
        return true;
    }
}

void WriteContent(const std::string& FileName, const TContent& Content, bool NoReplace, TLinks Links) {
    if (FileName.empty()) Fail(FileName, ENOENT);

    std::string target = FileName;
    struct stat st {};
    bool exists;
    if (Links == TLinks::Follow) {
        // A symbolic link is written through: the file it names is replaced
        // and the link stays. A dangling link is replaced itself.
        if (::lstat(FileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            if (char* real = ::realpath(FileName.c_str(), nullptr)) {
                target = real;
                std::free(real);
            }
        }
        exists = ::stat(target.c_str(), &st) == 0;
    } else {
        // The name itself: a link there is replaced like a file (the moves
        // below act on names, never on what a link names), and nothing else
        // than a regular file is written into.
        exists = ::lstat(FileName.c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
        if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) Fail(FileName, "Not a regular file");
    }
    if (exists && S_ISDIR(st.st_mode)) Fail(FileName, EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        if (NoReplace) throw Exception("File exists");
        if (Content.Produce) {
            // Produced whole first, so that a failing producer sends nothing.
            const int spool = OpenTemporaryFile();
            if (spool < 0) Fail(FileName, errno);
            TFdCloser closer{spool};
            if (!WriteAll(spool, Content, false)) Fail(FileName, errno);
            WriteIntoSpecialFile(FileName, target, S_ISSOCK(st.st_mode), TContent{{}, spool});
            return;
        }
        WriteIntoSpecialFile(FileName, target, S_ISSOCK(st.st_mode), Content);
        return;
    }
    const struct stat* replaced = exists ? &st : nullptr;
    int made = -1;
    if (WriteThroughUnnamed(FileName, target, Content, replaced, NoReplace, made)) return;
    const TFdCloser madeCloser{made};
    const TContent content = made >= 0 ? TContent{{}, made} : Content;

    // A named temporary file in the target's folder, so the final rename stays
    // on one file system and is atomic. It is created under a fresh name with
    // O_EXCL and mode 0666, so the kernel applies the umask (changing the
    // process-wide umask to read it would race with other threads).
    TPendingEntry entry;
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        tmp = TemporaryName(target);
        TSignalsHeld held;
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            entry.Set(tmp);
        else if (errno != EEXIST || attempt >= 100)
            Fail(FileName, errno);
    }
    bool filled;
    try {
        filled = FillTemporary(fd, content, replaced);
    } catch (...) {
        // The producer failed: the half-made file goes.
        TSignalsHeld held;
        ::close(fd);
        ::unlink(tmp.c_str());
        entry.Clear();
        throw;
    }
    const int err = filled ? 0 : errno;
    if (::close(fd) != 0 || !filled) {
        const int closeErr = filled ? errno : err;
        TSignalsHeld held;
        ::unlink(tmp.c_str());
        entry.Clear();
        Fail(FileName, closeErr);
    }
    MoveIntoPlace(FileName, tmp, target, NoReplace, entry);
}

// An unnamed temporary file in Folder, or -1 with errno set.
int OpenUnnamedIn(const std::string& Folder) {
    int fd = ::open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    // No O_TMPFILE on this file system: a named file, removed at once (and by
    // a signal that comes between).
    std::string name = (Folder.empty() ? std::string(".") : Folder) + "/tarnock-XXXXXX";
    TSignalsHeld held;
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

}  // namespace

int OpenTemporaryFile(const std::string& NearFile) {
    std::string folders[3];
    size_t count = 0;
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) folders[count++] = tmpdir;
    folders[count++] = "/tmp";
    if (!NearFile.empty()) folders[count++] = FolderOf(NearFile);
    int fd = -1;
    for (size_t i = 0; i < count && fd < 0; ++i) fd = OpenUnnamedIn(folders[i]);
    return fd;
}

void WriteFileAtomically(const std::string& FileName, std::string_view Bytes, bool NoReplace, TLinks Links) {
    WriteContent(FileName, TContent{Bytes}, NoReplace, Links);
}

void WriteFileAtomically(const std::string& FileName, std::string_view Head, int Rest, bool NoReplace, TLinks Links) {
    WriteContent(FileName, TContent{Head, Rest}, NoReplace, Links);
}

void WriteFileAtomically(const std::string& FileName, const TContentProducer& Produce, bool NoReplace, TLinks Links) {
    WriteContent(FileName, TContent{{}, -1, &Produce}, NoReplace, Links);
}

bool WriteHeadAndRest(int Fd, std::string_view Head, int Rest) { return WriteAll(Fd, TContent{Head, Rest}, false); }

void InstallTemporaryFileCleanup() {
    struct sigaction action {};
    action.sa_handler = RemovePendingFilesAndExit;
    sigemptyset(&action.sa_mask);
    for (int s : kCleanupSignals) sigaddset(&action.sa_mask, s);
    for (int s : kCleanupSignals) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &action, nullptr);
    }
}

void SetUnnamedTemporaryFiles(bool Allowed) { g_unnamedAllowed.store(Allowed); }

}  // namespace tarnock
