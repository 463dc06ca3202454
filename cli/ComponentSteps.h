// The tool's steps around the component converter: arguments as HTML text,
// the input's line rule, the cut-off escape message.
//
// The tarnock tool (and through it the batch mode) and the Python module both
// convert with ConvertComponent, so the module's bytes are the tool's bytes.
// What stays with the tool: reading files, writing the output, the progress
// bar and --no-overwrite.
#pragma once

#include "cTarnock.h"

#include <string>

namespace tarnock::cli {

// The option set a conversion uses unless the caller replaces it.
inline const TTarnockOptions kDefaultOptions = {toUseColors, toProcessFontFace, toProcessFontSize,
                                                toWrapHTML,  toUseTitle,        toHyperlinks};
inline constexpr const char* kDefaultContentType = "text/html;CHARSET=iso8859-1";
// Every tab writes TabWidth "&nbsp;": beyond a line's width it only inflates
// the page (a width of 2^31 asked for gigabytes per tab). Callers refuse more.
inline constexpr int32_t kMaxTabWidth = 100;

// A conversion's settings as the user gives them: text in UTF-8 (or any
// bytes), the template as read from its file.
struct TComponentSettings {
    TTarnockOptions Options = kDefaultOptions;
    std::string Title;
    std::string Template;
    std::string DefaultFontName;
    int32_t DefaultFontSize = 10;
    int32_t TabWidth = 0;
    TStringList BodyOptions, Headtags, ReplaceStrings;
    std::string MetaAuthor, MetaDescription, MetaGenerator, MetaKeywords;
    std::string MetaContentType = kDefaultContentType;
    TProgressEvent OnProgress;
};

// Converts the RTF bytes as ConvertRTFFile reads and writes a file: NUL bytes
// dropped, the string list's line rule on the way in and out. Raises the
// converter's Exception on failure; a hex escape cut off by the end of the
// input is reported with its offset.
std::string ConvertComponent(const TComponentSettings& Settings, std::string Rtf);

}  // namespace tarnock::cli
