// The fuzz entries for e-mail bodies (mail/, rtf/Compressed.h): kept apart
// because they build only where gumbo does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnock::fuzz {

// The first byte chooses the options (fragment, styles, pictures, remote
// images, a picture by content id, the mode) unless the input starts with
// "{"; then the rest is converted as a document by mail::Convert and, wrapped
// as the HTML of a \fromhtml1 body, as a message. Checks: the three forms
// agree, the output is bounded, valid UTF-8, every element closed in order,
// and it holds no script, event attribute, unsafe link or remote load.
void MailEntry(const uint8_t* Data, size_t Size);

// Decompresses the input as a compressed body; with the first byte odd the
// header's compressed size and CRC are made to fit the rest first, so the
// runs themselves are explored. Checks: only TCompressedError is thrown, and
// a body that decompresses has exactly its stated raw size.
void LzfuEntry(const uint8_t* Data, size_t Size);

}  // namespace tarnock::fuzz
