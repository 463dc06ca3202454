/*
 * Turns page flags into fields of an html5::TOptions. TPageFlags::Read takes one flag per call and
 * answers false for a name it does not know, so a caller can go on to its other flags. The object
 * remembers between calls that a style was chosen, so one object must read the whole command line
 * for a conflict to be seen. ParsePageFlags runs such an object over a list of words.
 */
#include "Html5Options.h"

#include "FlagWords.h"
#include "ToolIO.h"

#include <string_view>
#include <utility>

namespace tarnock::cli {

bool TPageFlags::Read(const std::string& Name, bool Attached, const std::function<std::string()>& Value) {
    auto setStyles = [&](html5::TStyles Styles) {
        // Repeating one style flag passes, but "--inline-styles --no-styles" throws at the second,
        // since None differs from the Inline already chosen. FStyleChosen keeps the default style
        // from counting as a choice.
        if (FStyleChosen && FOptions.Styles != Styles)
            throw UsageError{"option '--" + Name + "' conflicts with the other style option"};
        FOptions.Styles = Styles;
        FStyleChosen = true;
    };
    if (Name == "title") {
        FOptions.Title = Value();
        return true;
    }
    if (Name == "prefix") {
        FOptions.Prefix = Value();
        return true;
    }
    if (Name == "encapsulated") {
        static constexpr std::pair<std::string_view, html5::TEncapsulated> kModes[] = {
            {"auto", html5::TEncapsulated::Auto},
            {"html", html5::TEncapsulated::Html},
            {"rtf", html5::TEncapsulated::Rtf}};
        // Value may consume the next word, so it is called only once the name has matched, and
        // just once.
        const std::string mode = Value();
        for (const auto& [name, value] : kModes)
            if (mode == name) {
                FOptions.Encapsulated = value;
                return true;
            }
        throw UsageError{"--encapsulated takes auto, html or rtf, not '" + mode + "'"};
    }
    if (Name == "fragment")
        FOptions.Fragment = true;
    else if (Name == "inline-styles")
        setStyles(html5::TStyles::Inline);
    else if (Name == "no-styles")
        setStyles(html5::TStyles::None);
    else if (Name == "no-images")
        FOptions.Images = false;
    else if (Name == "no-headers")
        FOptions.Headers = false;
    else if (Name == "keep-hidden")
        FOptions.KeepHidden = true;
    else if (Name == "show-revisions")
        FOptions.ShowRevisions = true;
    else if (Name == "keep-comments")
        FOptions.KeepComments = true;
    else if (Name == "allow-remote-images")
        FOptions.AllowRemoteImages = true;
    else
        return false;
    // Stands after the chain so that an unknown name with "=" still returns false instead of
    // throwing here.
    if (Attached) throw UsageError{"option '--" + Name + "' takes no argument"};
    return true;
}

html5::TOptions ParsePageFlags(const std::vector<std::string>& Words) {
    html5::TOptions options;
    TPageFlags flags(options);
    ReadFlagWords(Words, [&](const std::string& Name, bool Attached, const std::function<std::string()>& Value) {
        return flags.Read(Name, Attached, Value);
    });
    return options;
}

}  // namespace tarnock::cli
