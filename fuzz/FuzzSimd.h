// The fuzz entry comparing the reader's scanning kernels (rtf/Scan.h). Kept
// apart from FuzzEntries.h because it builds only where the reader and html5/
// do.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnock::fuzz {

// Runs every form of the scanning kernels that this build and processor run
// on the input: their stop bits and hex pairs must match the scalar form's,
// and the input converted to HTML5 (or refused) must give the same bytes
// whichever form reads it.
void SimdEntry(const uint8_t* Data, size_t Size);

}  // namespace tarnock::fuzz
