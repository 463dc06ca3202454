// The fuzz entry for the RTF reader library (rtf/RtfReader.h). Kept apart from
// FuzzEntries.h because the converter's entries do not need the reader.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnock::fuzz {

// Reads the bytes as RTF and checks the events against the reader's contract:
// blocks start and end in order (paragraphs, tables, rows, cells, notes), inline
// events are inside paragraphs, fields end inside theirs, every text is valid
// UTF-8 without controls, sizes, indents, depths and list levels stay within
// the reader's limits, the document ends exactly once, and nothing throws.
void RtfReaderEntry(const uint8_t* Data, size_t Size);

}  // namespace tarnock::fuzz
