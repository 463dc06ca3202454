// The fuzz entry for the rich edit control's RTF reader (qtplatform/RtfReader.h,
// standard C++). Kept apart from FuzzEntries.h because it builds only where
// the reader does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnock::fuzz {

// Reads the bytes as RTF and checks the events: runs of text are never empty,
// sizes, indents and list levels stay within the reader's limits, the
// document ends exactly once and nothing follows its end, and nothing throws.
void RtfReaderEntry(const uint8_t* Data, size_t Size);

}  // namespace tarnock::fuzz
