#include "InputFile.h"

#include "SysUtils.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tarnock {

namespace {

// The size of a huge page on x86-64 and arm64; the memory is taken in
// multiples of it, so that all of it can be huge pages.
constexpr size_t kHugePage = size_t(2) << 20;
// Below this an input stays in ordinary pages. A huge page costs 2 MB of
// memory and the zeroing of all of it (about 0.2 ms); from a quarter of a
// megabyte on, the faults it saves cost more (64 and up at 10 to 15 us each on
// a virtual machine: a 1 MB document read in 4 KB pages spent 3 to 4 ms of its
// 19 ms conversion on them).
constexpr size_t kHugePageFrom = size_t(256) << 10;
// Reads of a stream of unknown size start with this much room and double it.
constexpr size_t kFirstRoom = size_t(64) << 10;

constexpr const char* kNotRegular = "Not a regular file";

size_t RoundUp(size_t Bytes, size_t Unit) { return (Bytes + Unit - 1) / Unit * Unit; }

}  // namespace

TInputBytes::~TInputBytes() { Release(); }

TInputBytes::TInputBytes(TInputBytes&& Other) noexcept
    : FData(std::exchange(Other.FData, nullptr)),
      FSize(std::exchange(Other.FSize, 0)),
      FCapacity(std::exchange(Other.FCapacity, 0)) {}

TInputBytes& TInputBytes::operator=(TInputBytes&& Other) noexcept {
    if (this != &Other) {
        Release();
        FData = std::exchange(Other.FData, nullptr);
        FSize = std::exchange(Other.FSize, 0);
        FCapacity = std::exchange(Other.FCapacity, 0);
    }
    return *this;
}

void TInputBytes::Release() {
    if (FData) ::munmap(FData, FCapacity);
    FData = nullptr;
    FSize = FCapacity = 0;
}

// Room for at least Bytes in all; what is read so far stays.
bool TInputBytes::Reserve(size_t Bytes) {
    if (Bytes <= FCapacity) return true;
    const size_t capacity = Bytes >= kHugePageFrom ? RoundUp(Bytes, kHugePage) : RoundUp(Bytes, 4096);
    void* p = FData ? ::mremap(FData, FCapacity, capacity, MREMAP_MAYMOVE)
                    : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    // Only advice: where huge pages are not offered, ordinary ones do.
    if (capacity >= kHugePageFrom) ::madvise(p, capacity, MADV_HUGEPAGE);
    FData = static_cast<char*>(p);
    FCapacity = capacity;
    return true;
}

bool TInputBytes::ReadAll(int Fd, size_t Limit) {
    Release();
    struct stat st {};
    // A regular file says how large it is; anything else is read in growing
    // pieces. One byte more than the size sees the end in the same pass.
    const size_t expected = ::fstat(Fd, &st) == 0 && S_ISREG(st.st_mode) ? size_t(st.st_size) : 0;
    if (!Reserve(expected > 0 ? expected + 1 : kFirstRoom)) return false;
    for (;;) {
        if (FSize == FCapacity && !Reserve(FCapacity * 2)) return false;
        const ssize_t got = ::read(Fd, FData + FSize, FCapacity - FSize);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        FSize += size_t(got);
        if (FSize > Limit) {
            Release();
            errno = EFBIG;
            return false;
        }
    }
}

TInputBytes TInputBytes::FromFile(const std::string& FileName, TInputKind Kind) {
    const TInputFile file(FileName, Kind);
    TInputBytes bytes;
    if (!bytes.ReadAll(file.Descriptor(), file.Limit())) file.Fail(errno);
    return bytes;
}

std::string ReadInputFile(const std::string& FileName, TInputKind Kind) {
    const TInputFile file(FileName, Kind);
    struct stat st {};
    std::string bytes;
    if (::fstat(file.Descriptor(), &st) == 0 && st.st_size > 0) bytes.reserve(size_t(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.Descriptor(), buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR) continue;
            file.Fail(errno);
        }
        if (got == 0) return bytes;
        bytes.append(buf, size_t(got));
        if (bytes.size() > file.Limit()) file.Fail(EFBIG);
    }
}

TInputFile::TInputFile(const std::string& FileName, TInputKind Kind) : FName(FileName) {
    // The destructor does not run for a constructor that throws.
    auto refuse = [&](const std::string& Reason) {
        if (FFd >= 0) ::close(FFd);
        Throw(Reason);
    };
    const int follow = Kind == TInputKind::RegularNotLink ? O_NOFOLLOW : 0;
    FFd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | follow);
    if (FFd < 0) refuse(follow && errno == ELOOP ? kNotRegular : std::strerror(errno));
    struct stat st {};
    if (::fstat(FFd, &st) != 0) refuse(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) refuse(std::strerror(EISDIR));
    if (S_ISREG(st.st_mode)) {
        FLimit = size_t(st.st_size) + kMaxInputGrowth;
        return;
    }
    if (Kind != TInputKind::Stream || !S_ISFIFO(st.st_mode)) refuse(kNotRegular);
    // A pipe is read as standard input is, its reads waiting for the writer.
    // A FIFO whose first writer has not come yet reads as empty, and opening
    // it again would wait for another writer; poll waits for the first one's
    // bytes (or its end), and from then on reads wait as usual.
    pollfd ready{FFd, POLLIN, 0};
    while (::poll(&ready, 1, -1) < 0)
        if (errno != EINTR) refuse(std::strerror(errno));
    const int flags = ::fcntl(FFd, F_GETFL);
    if (flags < 0 || ::fcntl(FFd, F_SETFL, flags & ~O_NONBLOCK) != 0) refuse(std::strerror(errno));
}

TInputFile::~TInputFile() { ::close(FFd); }

void TInputFile::Fail(int Err) const {
    Throw(Err == EFBIG ? "It grew by more than " + std::to_string(kMaxInputGrowth >> 20) + " MB while it was read"
                       : std::string(std::strerror(Err)));
}

void TInputFile::Throw(const std::string& Reason) const {
    throw Exception("Cannot open file \"" + FName + "\". " + Reason);
}

}  // namespace tarnock
