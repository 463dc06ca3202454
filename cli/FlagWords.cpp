/*
 * Splits option words into name and attached value and offers each to the caller's reader, which
 * pulls a separate value on demand.
 */
#include "FlagWords.h"

#include "ToolIO.h"

namespace tarnock::cli {

void ReadFlagWords(const std::vector<std::string>& Words, const TFlagReader& Read) {
    for (size_t i = 0; i < Words.size(); ++i) {
        const std::string& word = Words[i];
        const size_t eq = word.find('=');
        const bool attached = eq != std::string::npos;
        const std::string name =
            word.compare(0, 2, "--") == 0 ? word.substr(2, attached ? eq - 2 : std::string::npos) : "";
        // Taking the next word moves the loop's own index, so a value is not read again as an
        // option.
        auto value = [&] {
            if (attached) return word.substr(eq + 1);
            if (i + 1 >= Words.size()) throw UsageError{"option '" + word + "' requires an argument"};
            return Words[++i];
        };
        if (name.empty() || !Read(name, attached, value)) throw UsageError{"unknown option '" + word + "'"};
    }
}

}  // namespace tarnock::cli
