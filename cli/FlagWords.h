// Option words ("--name", "--name=value", "--name value") read one by one,
// as the flag readers of the tool's modes and their case tests do.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarnock::cli {

// Reads a list of option words ("--name", "--name=value" or "--name" then
// its value) into Read(Name, Attached, Value), which says whether it knows
// Name and calls Value() for the option's value. Throws UsageError for a
// word no option takes, or a value missing at the end.
using TFlagReader =
    std::function<bool(const std::string& Name, bool Attached, const std::function<std::string()>& Value)>;
void ReadFlagWords(const std::vector<std::string>& Words, const TFlagReader& Read);

}  // namespace tarnock::cli
