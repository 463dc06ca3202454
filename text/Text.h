// The plain-text converter: reads a whole RTF document through the rtf/
// reader and writes the text a reader sees, in reading order, as UTF-8 with
// LF line ends. Meant for search indexers and text pipelines, and so the
// fastest way through a document Tarnock has: no formats are kept, only what
// hides text.
//
//   tarnock::text::TOptions options;
//   options.Paragraphs = tarnock::text::TParagraphs::Line;
//   std::string text = tarnock::text::Convert(rtf, options);
//
// What the text holds:
//   - paragraphs, separated by a blank line (or one line break); paragraphs
//     with no visible text are left out; a line break (\line) is a line break;
//   - list items with their markers as a reader sees them ("1.", "a)", "(iv)",
//     "•", "◦" and "▪" by level), indented by two spaces for each level;
//     consecutive items are never apart by a blank line;
//   - a table row as one line, its cells separated by tabs (a cell's own
//     tabs, line breaks and paragraphs become spaces); tables nested in a
//     cell flow into it, their cells separated by spaces;
//   - footnotes and endnotes as "[1]" in the text, listed at the end (the
//     footnotes first), each as "[1] " and its text;
//   - comments left out, or with TOptions::KeepComments as "[JD1]" (the
//     writer's initials and a number) in the text, listed after the notes,
//     each as "[JD1] " with its author, ": " and its text;
//   - a link's text, followed by " <target>" with TOptions::Links when the
//     target is a web or mail address that passes rtf::SafeUrl;
//   - hidden text (\v) left out unless TOptions::KeepHidden; a note whose
//     mark is hidden is left out whole;
//   - pictures as nothing, or as "[picture]" with TOptions::Pictures.
//
// Damaged RTF is read as far as it makes sense; only a text that is not RTF
// at all (it does not start with "{\rtf", or with a group of control words
// as document fragments do) is an Error.
//
// Bounds a caller can plan for, whatever the document holds and whatever the
// options: the output is at most kOutputFactor times the input plus
// kOutputSlack; the sink forms need at most 4 times the input plus 64 MB of
// memory beside the input itself (the notes' text waits for the end, and the
// reader holds a picture of up to 64 MB while it reports it); the string form
// holds its output too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnock::text {

// The output is at most kOutputFactor times the input plus kOutputSlack.
// Text itself grows at most 3 times (a byte that does not decode becomes
// U+FFFD); a list item's indent and marker add at most 38 bytes to a
// paragraph, which takes at least 6 bytes of input.
constexpr size_t kOutputFactor = 8;
constexpr size_t kOutputSlack = 64 * 1024;

// What separates paragraphs.
enum class TParagraphs : uint8_t {
    Blank,  // an empty line: "First.\n\nSecond.\n"
    Line,   // one line break: "First.\nSecond.\n"
};

struct TOptions {
    TParagraphs Paragraphs = TParagraphs::Blank;
    bool Links = false;         // true: a link's target after its text, " <https://...>"
    bool Pictures = false;      // true: "[picture]" where a picture is; false: nothing
    bool KeepHidden = false;    // true: hidden text (\v) is written too
    bool KeepComments = false;  // true: comments (\annotation) are listed after the notes
    // Called as the input is read with the share done (0 to 100); returning
    // false stops the conversion with an Error.
    std::function<bool(int Percent)> Progress;
};

// A conversion that cannot be done: the input is not RTF, or it was stopped.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Receives the output in order, one chunk at a time.
using TSink = std::function<void(std::string_view Chunk)>;

// The whole text as UTF-8.
std::string Convert(std::string_view Rtf, const TOptions& Options = {});

// The same bytes, handed to Sink in chunks of about 64 KB as they are made,
// so a large document needs little memory beyond its input.
void Convert(std::string_view Rtf, const TOptions& Options, const TSink& Sink);

}  // namespace tarnock::text
