#include "TextOptions.h"

#include "ToolIO.h"

namespace tarnock::cli {
namespace {

// The values of --text-paragraphs.
constexpr struct {
    std::string_view Name;
    text::TParagraphs Paragraphs;
} kParagraphs[] = {{"blank", text::TParagraphs::Blank}, {"line", text::TParagraphs::Line}};

}  // namespace

bool ReadTextFlag(text::TOptions& Options, const std::string& Name, bool Attached,
                  const std::function<std::string()>& Value) {
    if (Name == "text-paragraphs") {
        const std::string value = Value();
        for (const auto& p : kParagraphs)
            if (value == p.Name) {
                Options.Paragraphs = p.Paragraphs;
                return true;
            }
        throw UsageError{"--text-paragraphs takes blank or line, not '" + value + "'"};
    }
    if (Name == "text-links")
        Options.Links = true;
    else if (Name == "text-pictures")
        Options.Pictures = true;
    else if (Name == "keep-hidden")
        Options.KeepHidden = true;
    else if (Name == "keep-comments")
        Options.KeepComments = true;
    else
        return false;
    if (Attached) throw UsageError{"option '--" + Name + "' takes no argument"};
    return true;
}

text::TOptions ParseTextFlags(const std::vector<std::string>& Words) {
    text::TOptions options;
    for (size_t i = 0; i < Words.size(); ++i) {
        const std::string& word = Words[i];
        const size_t eq = word.find('=');
        const bool attached = eq != std::string::npos;
        const std::string name =
            word.compare(0, 2, "--") == 0 ? word.substr(2, attached ? eq - 2 : std::string::npos) : "";
        auto value = [&] {
            if (attached) return word.substr(eq + 1);
            if (i + 1 >= Words.size()) throw UsageError{"option '" + word + "' requires an argument"};
            return Words[++i];
        };
        if (name.empty() || !ReadTextFlag(options, name, attached, value))
            throw UsageError{"unknown option '" + word + "'"};
    }
    return options;
}

}  // namespace tarnock::cli
