// Which bytes are an RTF document; see Document.h.
#include "Document.h"

namespace tarnock::rtf {

std::optional<std::string_view> DocumentOf(std::string_view Text, std::string& Holder) {
    size_t i = 0;
    if (Text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;  // a byte order mark some editors add
    while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t' || Text[i] == '\r' || Text[i] == '\n')) ++i;
    if (Text.substr(i, 5) == "{\\rtf") return Text;
    if (Text.substr(i, 2) == "{\\" && i + 2 < Text.size() &&
        ((Text[i + 2] >= 'a' && Text[i + 2] <= 'z') || Text[i + 2] == '*')) {
        Holder.reserve(Text.size() + 16);
        Holder.assign("{\\rtf1\\ansi ");
        Holder.append(Text.substr(i));
        Holder.append("}");
        return std::string_view(Holder);
    }
    return std::nullopt;
}

}  // namespace tarnock::rtf
