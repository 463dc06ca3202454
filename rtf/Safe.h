// What a document names (link targets, bookmarks, fonts) made safe to put
// into an attribute or a style sheet, for every writer that makes markup of
// a document (the HTML5 writer today). Nothing a document holds can choose a
// script scheme, end an attribute or a CSS declaration, or add markup.
#pragma once

#include "RtfReader.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnock::rtf {

// A link target fit for href, or nothing when it must not be a link: only
// http, https, mailto, ftp and tel, a relative path or a "#" anchor are kept.
// The scheme is judged as a browser would see it and then some: spaces, tabs
// and control characters anywhere, letter case, character references and
// percent-encoding are all looked through, so "  J&#x61;va\tscript%3A" is
// refused. The result still needs attribute escaping; spaces inside it are
// written as %20 and control characters are left out.
std::optional<std::string> SafeUrl(std::string_view Target);

// The bookmark of this document a field links to: that of a HYPERLINK \l
// without a URL, or the one a REF, PAGEREF or NOTEREF field shows (its result
// is the bookmark's text, page or note number), when the document has it
// (TField::AnchorFound); empty for any other field. A link to a bookmark
// that is not there would lead nowhere: its text stays, unlinked.
std::string_view LinkedBookmark(const TField& F);

// An id (and "#" fragment) for a bookmark name: ASCII letters, digits and "_"
// stay, every other byte becomes "-" and two hex digits, so different names
// give different ids and an id never holds a character that needs escaping.
// The converter's own ids contain ":" and can never clash with these.
std::string SafeId(std::string_view Name);

// A font name as a quoted CSS font-family value: only letters, digits,
// spaces, "-", "_", "." and non-ASCII characters are kept, so the name cannot
// end the string, the declaration or the style element. Empty when nothing is
// left, and for a font that draws symbols (Symbol, Wingdings), whose text the
// reader gives as the characters drawn.
std::string CssFontFamily(std::string_view Name);

}  // namespace tarnock::rtf
