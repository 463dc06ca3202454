// Compressed RTF, the form Outlook and Exchange store a message body in
// (the PR_RTF_COMPRESSED property): a 16-byte header (the compressed size,
// the raw size, the magic "LZFu" or "MELA", a CRC) and either LZ77-style
// runs over a 4096-byte dictionary ("LZFu") or the RTF as it is ("MELA").
//
//   std::string holder;
//   std::string_view rtf = tarnock::rtf::DecompressIfCompressed(bytes, holder);
//
// The tool, the library and the bindings take such bodies by their magic, so
// a folder of them converts like a folder of RTF files.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnock::rtf {

// The largest raw size a compressed body may state: far beyond any message
// body (Exchange caps messages at tens of megabytes), and small enough that
// a header that lies cannot make the reader allocate more.
constexpr size_t kMaxDecompressedBytes = 256 * 1024 * 1024;

// A compressed body that cannot be read: its CRC does not match, a size in
// its header lies, or its runs end early or point outside what was written.
class TCompressedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether Bytes start with a compressed RTF header (the magic at offset 8).
bool IsCompressed(std::string_view Bytes);

// The RTF of a compressed body. Throws TCompressedError.
std::string Decompress(std::string_view Bytes);

// Bytes themselves when they are not compressed, else their RTF, kept in
// Holder. Throws TCompressedError.
std::string_view DecompressIfCompressed(std::string_view Bytes, std::string& Holder);

}  // namespace tarnock::rtf
