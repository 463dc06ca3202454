// Whole inputs read into memory for converters that want a document in one
// piece. Standard C++ and POSIX (Linux) only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnock {

// The bytes of one whole file or stream, in memory taken from the system for
// them alone. Large inputs go into huge pages where the system offers them:
// on a virtual machine the page faults of ordinary pages are most of the time
// spent reading a file, and a huge page takes one where a small page takes 512.
class TInputBytes {
public:
    TInputBytes() = default;
    ~TInputBytes();
    TInputBytes(TInputBytes&& Other) noexcept;
    TInputBytes& operator=(TInputBytes&& Other) noexcept;
    TInputBytes(const TInputBytes&) = delete;
    TInputBytes& operator=(const TInputBytes&) = delete;

    // A whole file; Exception "Cannot open file \"<name>\". <reason>" as
    // ReadFileBytes throws.
    static TInputBytes FromFile(const std::string& FileName);
    // Everything an open descriptor delivers until its end; false with errno
    // set when reading fails.
    bool ReadAll(int Fd);

    std::string_view View() const { return {FData, FSize}; }
    operator std::string_view() const { return View(); }
    size_t size() const { return FSize; }

private:
    bool Reserve(size_t Bytes);
    void Release();

    char* FData = nullptr;
    size_t FSize = 0, FCapacity = 0;
};

}  // namespace tarnock
