// What of a caller's bytes is an RTF document, decided once for every writer:
// a document starts with "{\rtf" (after a byte order mark and white space);
// a text that starts with a group of control words is a document fragment
// (pandoc and others write "{\pard ... \par}{\trowd ...}" without a header),
// read as the body of a document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnock::rtf {

// The document to read: Text itself, or for a fragment a copy inside a
// document's braces, kept in Holder. None for a text that is no RTF.
std::optional<std::string_view> DocumentOf(std::string_view Text, std::string& Holder);

// What a writer says of a text that DocumentOf refuses.
inline constexpr std::string_view kNotRtf = "not an RTF document: the text does not start with {\\rtf";

}  // namespace tarnock::rtf
