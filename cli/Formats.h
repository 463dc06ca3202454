// Which of the tool's two converters writes the page, and the flags in
// pandoc's manner that both modes read alike: -t/--to, -f/--from,
// -s/--standalone, --metadata, --component and --html5.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarnock::cli {

enum class TFormat {
    Html5,     // the HTML5 converter: the default, --to html5, --html5
    Html4,     // the component: --to html4, --component, or one of its own options
    Text,      // the plain-text converter: --to text, --to plain
    Markdown,  // the Markdown converter: --to markdown, --to md
};

// The mode the command line asks for: the first of --to, --html5 and
// --component that it names; without one, the component when one of its own
// options is there (-O, --template, ...: they keep working as they always
// did), and the HTML5 converter otherwise. A misused flag is left to the
// mode's parser, which says what is wrong.
TFormat ChooseFormat(int argc, char** argv);

// Reads one of the shared flags, by its long name or its letter (Name "to"
// or "t"): true when Name is one, false for any other. Value gives the
// flag's value (read only by the flags that take one); Attached says whether
// one came with "=". A format that is not Mode's, a value that is refused or
// a value given to a flag without one is a UsageError.
// Title takes --metadata's title; Standalone is set by -s.
bool ReadFormatFlag(TFormat Mode, std::string_view Name, bool Attached, const std::function<std::string()>& Value,
                    std::string& Title, bool& Standalone);

}  // namespace tarnock::cli
