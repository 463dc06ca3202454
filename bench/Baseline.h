// The baseline scanner: the least work any RTF-to-HTML converter must do, so
// that the converter's speed can be put beside it. One pass, a switch on each
// byte, control words skipped, hex escapes decoded, "&", "<" and ">" escaped,
// the result in one string.
#pragma once

#include <string>
#include <string_view>

namespace tarnock::bench {

void BaselineScan(std::string_view RTF, std::string& HTML);

}  // namespace tarnock::bench
