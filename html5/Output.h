// The output of one conversion: markup and escaped text appended in runs to a
// buffer, which goes to the caller's sink in chunks of about kChunkBytes when
// the converter says a chunk may go (FlushIfFull), or is kept whole for the
// string form of Convert.
//
// Every byte of document text passes through one 256-entry table: characters
// that HTML gives a meaning to become references, characters that an HTML
// parser reports as errors are dropped, and anything that is not valid UTF-8
// becomes U+FFFD, so the output is valid UTF-8 whatever the caller hands in.
#pragma once

#include "Html5.h"
#include "OutBuffer.h"
#include "ShortBytes.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace tarnock::html5 {

// Output is handed to a sink in pieces of about this size: large enough that
// a sink writing to a file makes few system calls, small enough to be
// nothing next to the input.
constexpr size_t kChunkBytes = 64 * 1024;

// Copies N bytes; short copies (most of them: tags, words) inline.
using rtf::CopyShort;

// The page and its side buffers (notes, headers) are built in the shared
// output buffer.
using TBuffer = rtf::TOutBuffer;

// Appends Utf8 to Out escaped as TOutput::Text or TOutput::Attribute does,
// for text built apart from the main output (a head, a tag).
void AppendEscaped(TBuffer& Out, std::string_view Utf8, bool InAttribute);
void AppendEscaped(std::string& Out, std::string_view Utf8, bool InAttribute);

class TOutput {
public:
    // Sink null: everything is kept and Take() returns it.
    explicit TOutput(const TSink* Sink) : FSink(Sink) {}

    // Markup this converter built itself, written as it is.
    void Raw(std::string_view Markup) { FBuffer.append(Markup); }
    void Raw(char C) { FBuffer.push_back(C); }
    // Document text between elements: & < > escaped.
    void Text(std::string_view Utf8) { AppendEscaped(FBuffer, Utf8, false); }
    // Document text inside a double-quoted attribute value: " ' escaped too.
    void Attribute(std::string_view Utf8) { AppendEscaped(FBuffer, Utf8, true); }

    // Room for Bytes more bytes, for callers that know their size.
    void Reserve(size_t Bytes) { FBuffer.reserve(FBuffer.size() + Bytes); }
    // Hands what is buffered to the sink once there is a chunk's worth.
    void FlushIfFull() {
        if (FSink && FBuffer.size() >= kChunkBytes) Flush();
    }
    // Hands the first Bytes of what is buffered to the sink once they are a
    // chunk's worth, keeping the rest; returns how many went (0 or Bytes).
    size_t FlushPartIfFull(size_t Bytes) {
        if (!FSink || Bytes < kChunkBytes || Bytes > FBuffer.size()) return 0;
        FFlushed += Bytes;
        (*FSink)(std::string_view(FBuffer).substr(0, Bytes));
        FBuffer.erase(0, Bytes);
        return Bytes;
    }
    // Hands what is buffered to the sink.
    void Flush() {
        if (FSink && !FBuffer.empty()) {
            FFlushed += FBuffer.size();
            (*FSink)(std::string_view(FBuffer));
            FBuffer.clear();
        }
    }
    // Everything written (no sink only).
    std::string Take() { return std::string(std::string_view(FBuffer)); }
    TBuffer& Buffer() { return FBuffer; }
    // Bytes made so far: handed to the sink or buffered.
    size_t Written() const { return FFlushed + FBuffer.size(); }

private:
    TBuffer FBuffer;
    size_t FFlushed = 0;
    const TSink* FSink;
};

// Whether Bytes is valid UTF-8 (used by tests and the fuzz target).
bool IsValidUtf8(std::string_view Bytes);

}  // namespace tarnock::html5
