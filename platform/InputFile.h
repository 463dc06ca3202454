// Whole inputs read into memory for converters that want a document in one
// piece. Standard C++ and POSIX (Linux) only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnock {

// What a named input may be. Every input is opened without blocking (a FIFO
// with no writer does not hang the open) and checked on the open file, so a
// name replaced after an earlier look cannot slip through; a device is never
// read (/dev/zero would be read until memory runs out).
enum class TInputKind {
    // A regular file, or a pipe or FIFO read to its end as standard input is:
    // a name the user gave for the one input of a run.
    Stream,
    // A regular file only, also reached through symbolic links: an input of
    // a batch that the user named.
    Regular,
    // A regular file whose name is no symbolic link: a file found by walking
    // a folder, where anybody who can write in the tree can plant one.
    RegularNotLink,
};

// A regular file is read to at most its size when opened plus this much: a
// file still being written may grow while it is read, but memory for the
// input stays bounded by what the file held when the conversion began.
constexpr size_t kMaxInputGrowth = size_t(16) << 20;

// An input file open for reading as its kind allows; every failure is
// Exception "Cannot open file \"<name>\". <reason>" ("Not a regular file" for
// what the kind refuses).
class TInputFile {
public:
    TInputFile(const std::string& FileName, TInputKind Kind);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    int Descriptor() const { return FFd; }
    // How many bytes a read may take: a regular file's size plus
    // kMaxInputGrowth; a stream has no bound.
    size_t Limit() const { return FLimit; }
    // Reading failed with Err (EFBIG: the file grew past Limit).
    [[noreturn]] void Fail(int Err) const;

private:
    [[noreturn]] void Throw(const std::string& Reason) const;

    std::string FName;
    int FFd = -1;
    size_t FLimit = SIZE_MAX;
};

// A whole file of the kind given, into a string; Exception as TInputFile
// throws.
std::string ReadInputFile(const std::string& FileName, TInputKind Kind);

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

    // A whole file of the kind given; Exception as TInputFile throws.
    static TInputBytes FromFile(const std::string& FileName, TInputKind Kind = TInputKind::Stream);
    // Everything an open descriptor delivers until its end, at most Limit
    // bytes; false with errno set when reading fails (EFBIG: beyond Limit).
    bool ReadAll(int Fd, size_t Limit = SIZE_MAX);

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
