// The growing byte buffer every writer appends its output to. A writer
// appends short pieces (a tag, a few words of text) hundreds of thousands of
// times per megabyte, and std::string's append is a call into the library
// each time: these appends are inline. Its members are named as
// std::string's, whose subset it offers. Internal to the libraries; not
// installed.
#pragma once

#include "ShortBytes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace tarnock::rtf {

class TOutBuffer {
public:
    // Pieces up to this many bytes may take AppendInline (most runs of text
    // are a few words long); longer ones take append.
    static constexpr size_t kInlineRun = 64;

    TOutBuffer() = default;
    TOutBuffer(const TOutBuffer&) = delete;
    TOutBuffer& operator=(const TOutBuffer&) = delete;

    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    const char* data() const { return FData.get(); }
    operator std::string_view() const { return {FData.get(), FSize}; }

    // Room for Bytes more bytes at the end: returns where they go.
    char* Extend(size_t Bytes) {
        if (FCapacity - FSize < Bytes) Grow(Bytes);
        char* at = FData.get() + FSize;
        FSize += Bytes;
        return at;
    }
    void append(std::string_view S) { CopyShort(Extend(S.size()), S.data(), S.size()); }
    void append(size_t Count, char C) { std::memset(Extend(Count), C, Count); }
    void push_back(char C) { *Extend(1) = C; }

    // Whether a piece of N bytes may take AppendInline: it is short, and
    // there is room for it.
    bool FitsInline(size_t N) const { return N <= kInlineRun && FCapacity - FSize >= N; }
    // Appends a piece that FitsInline without any call, so that a writer's
    // hot loop that uses it stays a leaf function.
    void AppendInline(std::string_view S) {
        const size_t n = S.size();
        char* to = FData.get() + FSize;
        FSize += n;
        if (n <= 16) return CopyShort(to, S.data(), n);
        // 17..64 bytes: 16-byte pieces from the front and one that ends at the end.
        for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(to + i, S.data() + i, 16);
        std::memcpy(to + n - 16, S.data() + n - 16, 16);
    }

    void reserve(size_t Bytes) {
        if (Bytes > FCapacity) Grow(Bytes - FSize);
    }
    // Shortens the buffer (never lengthens it).
    void resize(size_t Size) {
        if (Size < FSize) FSize = Size;
    }
    void clear() { FSize = 0; }
    void insert(size_t At, std::string_view S) {
        if (S.empty()) return;  // an empty buffer may have no storage to move within
        if (At > FSize) At = FSize;
        const size_t tail = FSize - At;
        Extend(S.size());
        std::memmove(FData.get() + At + S.size(), FData.get() + At, tail);
        std::memcpy(FData.get() + At, S.data(), S.size());
    }
    void erase(size_t At, size_t Count) {
        if (At >= FSize) return;
        Count = std::min(Count, FSize - At);
        std::memmove(FData.get() + At, FData.get() + At + Count, FSize - At - Count);
        FSize -= Count;
    }
    bool EndsWith(std::string_view S) const {
        return FSize >= S.size() && std::memcmp(FData.get() + FSize - S.size(), S.data(), S.size()) == 0;
    }

private:
    [[gnu::noinline]] void Grow(size_t Bytes) {
        // Doubling keeps appends amortised constant. The new bytes are left
        // uninitialised, as make_unique_for_overwrite would, which the
        // WebAssembly build's libc++ (LLVM 14, emscripten 3.1.6) does not have.
        const size_t capacity = std::max(FSize + Bytes, std::max<size_t>(FCapacity * 2, 256));
        std::unique_ptr<char[]> data(new char[capacity]);
        if (FSize) std::memcpy(data.get(), FData.get(), FSize);
        FData = std::move(data);
        FCapacity = capacity;
    }

    std::unique_ptr<char[]> FData;
    size_t FSize = 0, FCapacity = 0;
};

}  // namespace tarnock::rtf
