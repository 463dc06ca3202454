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
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnock::html5 {

// Where font family, size and colour go; bold, italic and the like are always
// elements (<strong>, <em>, ...).
enum class TStyles : uint8_t {
    Classes,  // a style sheet in the head, one class per distinct style
    Inline,   // a style attribute on each run
    None,     // left out: purely semantic output
};

struct TOptions {
    bool Fragment = false;              // write only the content of <body>, for embedding in a page
    TStyles Styles = TStyles::Classes;  // how fonts, sizes and colours are written
    bool Images = true;                 // false: every picture is left out
    bool KeepHidden = false;            // true: hidden text (\v) is written too
    std::string Title;                  // <title>; empty: the document's own title, if any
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
