// A deterministic generator of RTF in the form Windows' rich edit control
// writes: a font and a colour table, then paragraphs with runs of bold, italic
// and underline, font, size and colour switches, centred paragraphs, bulleted
// lists with \pntext, hex escapes, tabs, typographic quotes and anchors typed
// as text. The same size and seed always give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnock::bench {

// Returns a document of at least TargetBytes bytes (it stops at the first
// paragraph boundary past the target, so it is at most one paragraph longer).
std::string GenerateRichEditRTF(size_t TargetBytes, uint64_t Seed = 20240611);

}  // namespace tarnock::bench
