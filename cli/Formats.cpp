/*
 * Works on the command line in two passes that share one table of format names. The first scans
 * all the words before any parser runs, only to pick the converter, and reports no errors. The
 * second is called by a mode's parser flag by flag; it stores the shared settings and throws when
 * a flag contradicts the converter already picked.
 */
#include "Formats.h"

#include "ToolIO.h"

#include <optional>

namespace tarnock::cli {
namespace {

// The values of --to, with the mode that writes each.
constexpr struct {
    std::string_view Name;
    TFormat Format;
} kFormats[] = {{"html5", TFormat::Html5}, {"html", TFormat::Html5}, {"html4", TFormat::Html4},
                {"text", TFormat::Text},   {"plain", TFormat::Text}, {"markdown", TFormat::Markdown},
                {"md", TFormat::Markdown}};

// The component's own options: any of them asks for the component.
constexpr std::string_view kComponentOptions[] = {
    "options", "template",    "default-font",      "default-size",     "tab-width",      "body-option",   "head-tag",
    "replace", "meta-author", "meta-content-type", "meta-description", "meta-generator", "meta-keywords", "version",
};

// The long flags of either mode that take a value (besides the component's
// options but --version), so that their value is never read as a flag.
constexpr std::string_view kValueFlags[] = {"output", "title", "prefix", "extract-media", "output-dir",
                                            "jobs",   "to",    "from",   "metadata",      "text-paragraphs"};
// Letters whose value may be glued on or stand in the next word; the scan has to step over that
// word.
constexpr std::string_view kShortValueFlags = "oOdjtf";

// The match is exact, including case; an unknown name gives nullopt, and each caller decides
// whether that is an error.
std::optional<TFormat> FormatNamed(std::string_view Name) {
    for (const auto& f : kFormats)
        if (Name == f.Name) return f.Format;
    return std::nullopt;
}

std::string_view ModeName(TFormat Format) {
    switch (Format) {
        case TFormat::Html5: return "the HTML5 converter (--to html5)";
        case TFormat::Text: return "the text converter (--to text)";
        case TFormat::Markdown: return "the Markdown converter (--to markdown)";
        default: return "the component (--to html4)";
    }
}

}  // namespace

// A format flag returns at once, while a component option is only remembered. So "--template x
// --to html5" still gives Html5, and the component wins only when the scan ends without a format.
TFormat ChooseFormat(int argc, char** argv) {
    bool componentOption = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        // A lone "-" and an empty word are inputs, not flags; skipping them also makes arg[1]
        // below valid.
        if (arg.size() < 2 || arg[0] != '-') continue;
        const std::string_view next = i + 1 < argc ? std::string_view(argv[i + 1]) : std::string_view();
        if (arg[1] != '-') {
            const char c = arg[1];
            if (kShortValueFlags.find(c) == std::string_view::npos) continue;
            // "-tmd" carries its value "md" in the same word; "-t md" takes it from the next one,
            // which is then skipped.
            const std::string_view value = arg.size() > 2 ? arg.substr(2) : next;
            if (arg.size() == 2) ++i;
            if (c == 'O') componentOption = true;
            if (c == 't' && FormatNamed(value)) return *FormatNamed(value);
            continue;
        }
        const size_t eq = arg.find('=');
        // For "--to=md" eq is 4, so the name is the 2 characters from index 2, "to", and the value
        // is "md".
        const std::string_view name = arg.substr(2, eq == std::string_view::npos ? std::string_view::npos : eq - 2);
        if (name == "html5") return TFormat::Html5;
        if (name == "component") return TFormat::Html4;
        const std::string_view value = eq != std::string_view::npos ? arg.substr(eq + 1) : next;
        bool takesValue = false;
        for (auto flag : kValueFlags) takesValue = takesValue || name == flag;
        for (auto flag : kComponentOptions) {
            if (name != flag) continue;
            componentOption = true;
            // "version" selects the component but has no value, so the word after it must still be
            // scanned.
            takesValue = takesValue || flag != "version";
        }
        // Without this step the title in "--title --component" would be taken for a flag and
        // switch the converter.
        if (takesValue && eq == std::string_view::npos) ++i;
        if (name == "to" && FormatNamed(value)) return *FormatNamed(value);
    }
    return componentOption ? TFormat::Html4 : TFormat::Html5;
}

bool ReadFormatFlag(TFormat Mode, std::string_view Name, bool Attached, const std::function<std::string()>& Value,
                    std::string& Title, bool& Standalone) {
    // Catches a later flag that disagrees with the first one: after "--to html5", "--to text"
    // throws here, while repeating the same format passes.
    auto requireMode = [&](TFormat Format) {
        if (Format != Mode)
            throw UsageError{std::string(ModeName(Format)) + " and " + std::string(ModeName(Mode)) +
                             " cannot go together"};
    };
    if (Name == "to" || Name == "t") {
        const std::string format = Value();
        if (const auto known = FormatNamed(format)) {
            requireMode(*known);
            return true;
        }
        throw UsageError{"unknown output format '" + format + "' (html5, markdown, text or html4)"};
    }
    if (Name == "from" || Name == "f") {
        const std::string format = Value();
        if (format != "rtf") throw UsageError{"unknown input format '" + format + "' (only rtf is read)"};
        return true;
    }
    if (Name == "metadata") {
        const std::string pair = Value();
        constexpr std::string_view kTitle = "title=";
        // A pair shorter than the prefix fails the comparison too; "title=" alone passes and sets
        // an empty title.
        if (pair.compare(0, kTitle.size(), kTitle) != 0)
            throw UsageError{"--metadata takes title=TEXT, not '" + pair + "'"};
        Title = pair.substr(kTitle.size());
        return true;
    }
    if (Name == "standalone" || Name == "s")
        Standalone = true;
    else if (Name == "html5")
        requireMode(TFormat::Html5);
    else if (Name == "component")
        requireMode(TFormat::Html4);
    else
        return false;
    // Only the switches get this far, since flags with a value have returned above;
    // "--standalone=x" is refused here.
    if (Attached) throw UsageError{"option '--" + std::string(Name) + "' takes no argument"};
    return true;
}

}  // namespace tarnock::cli
