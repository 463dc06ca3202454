// CSS of a message checked declaration by declaration (internal to mail/):
// only properties that shape text, boxes and tables, and only values made of
// words, numbers, colours and lengths, so that nothing a message's style says
// can load, run or escape its attribute.
#pragma once

#include <string>
#include <string_view>

namespace tarnock::mail {

// The declarations of a style attribute that pass, as "name:value;..." with
// names in lower case; appended to Out (after a ";" when Out is not empty).
void AppendCheckedStyle(std::string_view Style, std::string& Out);

// One declaration, checked the same way; false when it is dropped.
bool AppendCheckedDeclaration(std::string_view Name, std::string_view Value, std::string& Out);

}  // namespace tarnock::mail
