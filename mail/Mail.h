// E-mail bodies: documents that wrap a message (Outlook's and Exchange's
// \fromhtml1 and \fromtext bodies, compressed or not) converted to the
// sender's HTML or text, sanitized, as an HTML5 page or fragment; every other
// document goes to the HTML5 converter (html5/Html5.h) as it is.
//
//   tarnock::html5::TOptions options;            // Encapsulated, AllowRemoteImages, ContentImages
//   std::string page = tarnock::mail::Convert(body, options);
//
// The sender's HTML is parsed as a browser would (gumbo) and written back
// from an allowlist: the elements and attributes the HTML5 writer itself
// writes, tables' presentational attributes as checked CSS, links through
// rtf::SafeUrl, ids and classes behind the page's prefix. Scripts, style
// sheets, event attributes, forms, frames, objects, SVG and MathML never come
// through, and nothing loads from elsewhere unless AllowRemoteImages says so.
// The same bounds hold as for html5::Convert (output at most kOutputFactor
// times the input plus kOutputSlack); a message too deeply nested or too
// large to parse within them renders its RTF instead. Each thread that parsed
// a message keeps up to 8 MB of the parser's memory for its next one.
#pragma once

#include "Html5.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnock::mail {

// The forms of html5/Html5.h, with the same options, errors and output.
// Options.Progress rises from 0 to 100 as there: through reading the RTF,
// parsing the message (one report when the parse is done: the parser itself
// reports nothing) and writing the page; a message that renders its RTF
// instead goes on from the share already reported.
std::string Convert(std::string_view Bytes, const html5::TOptions& Options = {});
void Convert(std::string_view Bytes, const html5::TOptions& Options, const html5::TSink& Sink);
std::string ConvertBodyFirst(std::string_view Bytes, const html5::TOptions& Options, const html5::TSink& Sink);

// HTML of any origin, sanitized as a recovered message is, as a whole page or
// a fragment as Options say; Source is what the prefix of a fragment is
// hashed from (the document the HTML came from). Nothing when it cannot be
// parsed within the bounds (too deeply nested, or too large for the memory a
// parse may take).
std::optional<std::string> SanitizeHtml(std::string_view Html, const html5::TOptions& Options, std::string_view Source);

}  // namespace tarnock::mail
