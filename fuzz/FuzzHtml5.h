// The fuzz entry for the HTML5 converter (html5/). Kept apart from
// FuzzEntries.h because it builds only where the reader and html5/ do.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnock::fuzz {

// The first byte chooses the options (fragment, style mode, pictures, hidden
// text) unless the input starts with "{", then the rest is converted by both
// forms of Convert. Checks: the two forms give the same bytes, the output is
// valid UTF-8, every element opened is closed in order, and nothing but
// html5::Error for a text that is not RTF is thrown.
void Html5Entry(const uint8_t* Data, size_t Size);

}  // namespace tarnock::fuzz
