// The Markdown converter: reads a whole RTF document through the rtf/ reader
// and writes CommonMark with the GitHub extensions (tables, strikethrough),
// UTF-8 with LF line ends, for documentation sites, wikis and text pipelines.
//
//   std::string md = tarnock::markdown::Convert(rtf);
//
// What it writes: ATX headings; strong, emphasis and strikethrough as "**",
// "*" and "~~" (as <strong>, <em>, <s> where Markdown's flanking rules would
// not read the delimiters back); underline, subscript and superscript as
// <u>, <sub>, <sup>; nested lists with their start numbers (a run of items
// numbered in letters or roman numerals as the HTML5 converter's list);
// tables of plain grids as pipe tables (the first row as header), and tables
// with merged cells, nested tables or cells of several paragraphs as the
// HTML5 converter's HTML; links (through the same scheme check as the HTML5
// converter), bookmarks as <a id>, footnotes and endnotes as the HTML5
// converter's superscript numbers linking to the notes after the body (any
// renderer shows them, with GitHub's footnotes or without), pictures as
// data: images (or files, see SavePicture), hard line breaks, and block
// quotes for paragraphs whose style is a quote style. Every character Markdown would read as markup in
// the document's text is escaped. The only inline HTML is what the HTML5
// converter makes.
//
// Damaged RTF is read as far as it makes sense; only a text that is not RTF
// at all is an error.
//
// Bounds, whatever the document and the options: the output is at most
// kOutputFactor times the input plus kOutputSlack (a document that would make
// more is written leaner: past a share of that budget runs lose their
// emphasis and links their targets, and the text stays); the sink form needs
// at most 2 times the input plus 64 MB of memory beside the input itself
// (the string form holds its output too).
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnock::markdown {

// The output is at most kOutputFactor times the input plus kOutputSlack.
constexpr size_t kOutputFactor = 16;
constexpr size_t kOutputSlack = 1024 * 1024;

struct TOptions {
    bool Images = true;       // false: every picture is left out
    bool KeepHidden = false;  // true: hidden text (\v) is written too
    // Called as the input is read with the share done (0 to 100); returning
    // false stops the conversion with an Error.
    std::function<bool(int Percent)> Progress;
    // Pictures as files instead of data: URLs: called with each picture's
    // bytes and its type ("image/png", ...), it stores them and returns the
    // address the image links to. Empty: data: URLs.
    std::function<std::string(std::string_view Bytes, std::string_view Type)> SavePicture;
};

// A conversion that cannot be done: the input is not RTF, or it was stopped.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Receives the output in order, one chunk at a time.
using TSink = std::function<void(std::string_view Chunk)>;

// The whole document as Markdown.
std::string Convert(std::string_view Rtf, const TOptions& Options = {});

// The same bytes, handed to Sink in chunks as they are made, so a large
// document needs little memory beyond its input.
void Convert(std::string_view Rtf, const TOptions& Options, const TSink& Sink);

}  // namespace tarnock::markdown
