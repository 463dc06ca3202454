// The flags of tarnock --html5 that shape the page (--fragment,
// --inline-styles, --no-styles, --no-images, --no-headers, --keep-hidden,
// --show-revisions, --keep-comments, --title, --prefix, --encapsulated, --allow-remote-images), read
// the same way by the tool's command line and by the HTML5 case tests.
#pragma once

#include "Html5.h"

#include <functional>
#include <string>
#include <vector>

namespace tarnock::cli {

// Reads page flags into Options, one by one, among the tool's other flags.
class TPageFlags {
public:
    explicit TPageFlags(html5::TOptions& Options) : FOptions(Options) {}

    // Takes the long flag "--Name" when it shapes the page and returns true;
    // false for any other name. Attached says whether a value came with "="
    // (taken by --title, --prefix and --encapsulated, refused by the others); Value gives them their
    // value, from "=" or the next word. Throws UsageError for a misused flag
    // or two style flags that disagree.
    bool Read(const std::string& Name, bool Attached, const std::function<std::string()>& Value);

private:
    html5::TOptions& FOptions;
    bool FStyleChosen = false;
};

// The options that the page flags in Words give, as the tool reads them
// ("--title TEXT" or "--title=TEXT", --prefix alike). Throws UsageError for any other word.
html5::TOptions ParsePageFlags(const std::vector<std::string>& Words);

}  // namespace tarnock::cli
