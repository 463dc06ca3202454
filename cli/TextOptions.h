// The flags of tarnock --to text that shape the text (--text-paragraphs,
// --text-links, --text-pictures, --keep-hidden, --keep-comments), read the same way by the
// tool's command line and by the text case tests.
#pragma once

#include "Text.h"

#include <functional>
#include <string>
#include <vector>

namespace tarnock::cli {

// Takes the long flag "--Name" into Options when it shapes the text and
// returns true; false for any other name. Attached says whether a value came
// with "=" (taken by --text-paragraphs, refused by the others); Value gives
// it, from "=" or the next word. Throws UsageError for a misused flag.
bool ReadTextFlag(text::TOptions& Options, const std::string& Name, bool Attached,
                  const std::function<std::string()>& Value);

// The options that the text flags in Words give, as the tool reads them.
// Throws UsageError for any other word.
text::TOptions ParseTextFlags(const std::vector<std::string>& Words);

}  // namespace tarnock::cli
