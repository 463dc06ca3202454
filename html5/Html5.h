// The HTML5 converter: reads a whole RTF document through the rtf/ reader and
// writes semantic, well-formed, UTF-8 HTML5 that is safe to put on a web page
// whatever the document holds.
//
//   tarnock::html5::TOptions options;
//   options.Fragment = true;
//   std::string html = tarnock::html5::Convert(rtf, options);
//
// Damaged RTF is read as far as it makes sense; only a text that is not RTF at
// all (it does not start with "{\rtf") is an error.
//
// Bounds a caller can plan for, whatever the document holds and whatever the
// options: the output is at most 16 times the input plus 1 MB (a document
// that would make more is written leaner: past a share of that budget runs
// lose their fonts, sizes and colours, and keep their text and elements);
// the sink forms need at most 2 times the input plus 64 MB of memory beside
// the input itself (the string form holds its output too).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnock::html5 {

// Where font family, size and colour go; bold, italic and the like are always
// elements (<strong>, <em>, ...).
enum class TStyles : uint8_t {
    Classes,  // a style sheet in the head, one class per distinct declaration: class="t-s3 t-s7"
    Inline,   // a style attribute on each run
    None,     // left out: purely semantic output
};

// How a document that wraps an e-mail (Outlook's \fromhtml1 and \fromtext
// bodies) is read. Honoured by the entry points of mail/Mail.h; the ones here
// always render the document's RTF.
enum class TEncapsulated : uint8_t {
    Auto,  // the sender's HTML or text, recovered and sanitized, when the document carries one
    Html,  // only the sender's HTML; a \fromtext document renders its RTF
    Rtf,   // the RTF as written, whatever it wraps
};

// The longest prefix TOptions::Prefix may be: it is written in every class
// name of every run, so it counts in the output's bound.
constexpr size_t kMaxPrefix = 16;

// The output is at most kOutputFactor times the input plus kOutputSlack.
constexpr size_t kOutputFactor = 16;
constexpr size_t kOutputSlack = 1024 * 1024;

struct TOptions {
    bool Fragment = false;              // write only the content of <body>, for embedding in a page
    TStyles Styles = TStyles::Classes;  // how fonts, sizes and colours are written
    bool Images = true;                 // false: every picture is left out
    bool KeepHidden = false;            // true: hidden text (\v) is written too
    bool Headers = true;                // false: the page header and footer are left out
    // true: revision marks are shown, deleted text (\deleted) as <del> and
    // inserted text (\revised) as <ins>; false: deleted text is left out and
    // inserted text is ordinary text.
    bool ShowRevisions = false;
    // true: comments (\annotation) are written as notes are, a mark in the
    // text ("[JD1]": the writer's initials and a number) linking to a
    // comments section after the body, each comment with its author and a
    // link back; false: they are left out.
    bool KeepComments = false;
    // <title>; empty: the document's own title (\title), else the text of
    // its first heading, else FallbackTitle.
    std::string Title;
    // The title of a document without one: the tool and the Python module's
    // file functions give the input file's name without its extension.
    std::string FallbackTitle;
    // Put in front of every id and class the converter writes, so that
    // bookmark names never become global names of the page and several
    // documents on one page (or the page's own CSS) never meet: an ASCII
    // letter, then up to kMaxPrefix - 1 letters, digits, "-" or "_" (anything
    // else is an Error). Empty: "t-" for a whole page; for a fragment "t",
    // a hash of the document's bytes and "-", so two different documents
    // get different prefixes.
    std::string Prefix;
    // Called as the input is read with the share done (0 to 100); returning
    // false stops the conversion with an Error.
    std::function<bool(int Percent)> Progress;
    // Pictures as files instead of data: URLs: called with each picture's
    // bytes and its type ("image/png", "image/jpeg", "image/gif"; only
    // pictures whose bytes are of that type), it stores them and returns the
    // address the img element links to, written escaped. Empty: data: URLs.
    std::function<std::string(std::string_view Bytes, std::string_view Type)> SavePicture;
    // E-mail bodies (mail/Mail.h): which side of the document is read, whether
    // images of a recovered message may load from other hosts (false: they
    // become their alt text or a placeholder naming the host), and the
    // message's own pictures by content id ("cid:ID" sources; the bytes of a
    // PNG, JPEG or GIF image), which become data: URLs or SavePicture's files.
    TEncapsulated Encapsulated = TEncapsulated::Auto;
    bool AllowRemoteImages = false;
    std::map<std::string, std::string, std::less<>> ContentImages;
};

// A conversion that cannot be done: the input is not RTF, or it was stopped.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Receives the output in order, one chunk at a time.
using TSink = std::function<void(std::string_view Chunk)>;

// The whole page (or fragment) as UTF-8.
std::string Convert(std::string_view Rtf, const TOptions& Options = {});

// The same bytes, handed to Sink in chunks as they are made, so a large
// document needs little memory beyond its input.
void Convert(std::string_view Rtf, const TOptions& Options, const TSink& Sink);

// The same bytes in the other order, reading the document once whatever the
// options: everything after the head goes to Sink in chunks as it is made,
// and the head (the page up to <body>, or a fragment's style sheet) is
// returned once the body is done. The head followed by the chunks is the
// page; for a caller that can put the head in front afterwards, as a file.
std::string ConvertBodyFirst(std::string_view Rtf, const TOptions& Options, const TSink& Sink);

}  // namespace tarnock::html5
