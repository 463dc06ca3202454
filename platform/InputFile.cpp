#include "InputFile.h"

#include "SysUtils.h"

#include <fcntl.h>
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
// Below this an input stays in ordinary pages: a huge page would cost more
// memory than the faults it saves.
constexpr size_t kHugePageFrom = kHugePage;
// Reads of a stream of unknown size start with this much room and double it.
constexpr size_t kFirstRoom = size_t(64) << 10;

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

bool TInputBytes::ReadAll(int Fd) {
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
    }
}

TInputBytes TInputBytes::FromFile(const std::string& FileName) {
    auto fail = [&](int Err) { throw Exception("Cannot open file \"" + FileName + "\". " + std::strerror(Err)); };
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(errno);
    struct TCloser {
        int Fd;
        ~TCloser() { ::close(Fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) fail(EISDIR);
    TInputBytes bytes;
    if (!bytes.ReadAll(fd)) fail(errno);
    return bytes;
}

}  // namespace tarnock
