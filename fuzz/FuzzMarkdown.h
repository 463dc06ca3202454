// The fuzz entry for the Markdown converter (markdown/), rendered by
// cmark-gfm's library. Kept apart from FuzzEntries.h because it builds only
// where the reader, html5/, markdown/ and libcmark-gfm do.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnock::fuzz {

// The first byte chooses the options (pictures, hidden text) unless the input
// starts with "{", then the rest is converted by both forms of Convert.
// Checks: the two forms give the same bytes, within the output's bound,
// valid UTF-8; rendered as GitHub renders it (tables, strikethrough,
// autolinks, footnotes on and off, raw HTML kept) the HTML is as the HTML5
// converter's must be: valid UTF-8, every element closed, and safe (no active
// element, event attribute or unsafe address); nothing but markdown::Error
// for a text that is not RTF is thrown.
void MarkdownEntry(const uint8_t* Data, size_t Size);

}  // namespace tarnock::fuzz
