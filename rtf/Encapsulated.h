// E-mail bodies that Outlook and Exchange wrap in RTF: a "\fromhtml1"
// document carries the sender's HTML (the tags in {\*\htmltag N ...} groups,
// the text between them, and an RTF rendering of it all between \htmlrtf and
// \htmlrtf0, which a reader of the HTML skips); a "\fromtext" document carries
// plain text the same way. This pass recovers what the sender wrote, apart
// from the reader (rtf/RtfReader.h), so that documents without either word
// cost the reader nothing.
//
//   if (tarnock::rtf::EncapsulationOf(rtf) == tarnock::rtf::TEncapsulation::Html)
//       std::string html = tarnock::rtf::Deencapsulate(rtf);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarnock::rtf {

enum class TEncapsulation : uint8_t {
    None,  // an ordinary document
    Html,  // \fromhtml1: the sender's HTML
    Text,  // \fromtext: the sender's plain text
};

// The words that mark an encapsulating document come in its header, before
// any text; this many bytes are looked at, at most.
constexpr size_t kEncapsulationHeaderBytes = 4096;

// What Rtf encapsulates, judged from its header.
TEncapsulation EncapsulationOf(std::string_view Rtf);

// The encapsulated HTML or text of Rtf as UTF-8: the content of the
// \*\htmltag groups (of a \*\mhtmltag group instead, where one stands beside
// it) and the text outside \htmlrtf regions, with \par and \line as CR LF,
// \tab as a tab, \'xx in the code page of the current font (inside tags the
// document's), \u as the character. Other destinations (fonts, colours,
// styles, pictures, field instructions, unknown \* groups) are skipped. The
// result is at most 3 times the size of Rtf and always valid UTF-8; damaged
// input is read as far as it makes sense and never throws.
std::string Deencapsulate(std::string_view Rtf);

// The same, calling Progress with how many bytes of Rtf have been read every
// kDeencapsulateProgressBytes or so; what Progress throws leaves Deencapsulate.
constexpr size_t kDeencapsulateProgressBytes = 64 * 1024;
std::string Deencapsulate(std::string_view Rtf, const std::function<void(size_t Read)>& Progress);

}  // namespace tarnock::rtf
