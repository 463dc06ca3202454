// The fuzz entry for the plain-text converter (text/). Kept apart from
// FuzzEntries.h because it builds only where the reader and text/ do.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnock::fuzz {

// The first byte chooses the options (paragraph separator, link targets,
// pictures, hidden text) unless the input starts with "{", then the rest is
// converted by both forms of Convert. Checks: the two forms give the same
// bytes, the output is valid UTF-8 within text::kOutputFactor times the input
// plus text::kOutputSlack, it holds no CR and no control character but tab
// and LF, and nothing but text::Error for a text that is not RTF is thrown.
void TextEntry(const uint8_t* Data, size_t Size);

}  // namespace tarnock::fuzz
