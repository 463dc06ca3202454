/*
 * Turns text flags into fields of a text::TOptions. ReadTextFlag handles one flag and keeps no
 * state, so a later --text-paragraphs replaces an earlier one; ParseTextFlags applies it to each
 * flag that ReadFlagWords finds in a list of words.
 */
#include "TextOptions.h"

#include "FlagWords.h"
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
        // The match is exact: "line" selects Line, while "Line" or an empty value falls through to
        // the throw.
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
    // Reached only by the flags without a value, as --text-paragraphs has returned or thrown by
    // now. "--text-links=yes" ends here.
    if (Attached) throw UsageError{"option '--" + Name + "' takes no argument"};
    return true;
}

text::TOptions ParseTextFlags(const std::vector<std::string>& Words) {
    text::TOptions options;
    ReadFlagWords(Words, [&](const std::string& Name, bool Attached, const std::function<std::string()>& Value) {
        return ReadTextFlag(options, Name, Attached, Value);
    });
    return options;
}

}  // namespace tarnock::cli
