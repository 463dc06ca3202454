// The tool's steps around the component converter (ComponentSteps.h).
#include "ComponentSteps.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnock::cli {

namespace {

// ---- Text from the user ----------------------------------------------------------
//
// The converter's strings are 8-bit and never decoded, but arguments, file names
// and Python's strings usually come in UTF-8: a character beyond ASCII becomes a numeric
// character reference, which means the same character whatever the page's
// character set. Arguments that are not UTF-8 pass as the bytes they are.

// The code points of S, or nothing when S is not well-formed UTF-8.
std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view S) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < S.size();) {
        const uint8_t lead = uint8_t(S[i]);
        const int extra = lead < 0x80             ? 0
                          : (lead & 0xE0) == 0xC0 ? 1
                          : (lead & 0xF0) == 0xE0 ? 2
                          : (lead & 0xF8) == 0xF0 ? 3
                                                  : -1;
        if (extra < 0 || S.size() - i <= size_t(extra)) return std::nullopt;
        char32_t c = extra == 0 ? lead : char32_t(lead & (0x3F >> extra));
        for (int k = 1; k <= extra; ++k) {
            const uint8_t b = uint8_t(S[i + size_t(k)]);
            if ((b & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (c < kSmallest[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
        out.push_back(c);
        i += size_t(extra) + 1;
    }
    return out;
}

bool IsAscii(std::string_view S) {
    for (char c : S)
        if (uint8_t(c) >= 0x80) return false;
    return true;
}

// S for HTML: UTF-8 beyond ASCII as character references, and the ASCII
// characters in Escapes as the entities beside them.
std::string HtmlText(const std::string& S, std::initializer_list<std::pair<char, const char*>> Escapes) {
    const auto decoded = IsAscii(S) ? std::nullopt : DecodeUtf8(S);
    std::string r;
    auto append = [&](char32_t C) {
        for (const auto& [c, entity] : Escapes)
            if (C == char32_t(uint8_t(c))) {
                r += entity;
                return;
            }
        if (decoded && C >= 0x80)
            r += "&#" + std::to_string(uint32_t(C)) + ";";
        else
            r += char(C);
    };
    if (decoded)
        for (char32_t c : *decoded) append(c);
    else
        for (char c : S) append(char32_t(uint8_t(c)));
    return r;
}

// A value for a quoted attribute (a meta tag's content, the default font's
// FACE): a quote can no longer end it.
std::string AttributeText(const std::string& S) { return HtmlText(S, {{'"', "&quot;"}}); }

// ---- Reading the RTF ------------------------------------------------------------

// A hex escape cut off by the end of the file (its backslash and quote, and at
// most one digit before the final line break): the line rule's CR LF would be
// read as its digits. The offset of its quote in the file, and the error the
// conversion then raises.
struct TCutOffEscape {
    size_t Offset;
    std::string Message;
};

std::optional<TCutOffEscape> FindCutOffEscape(const std::string& Bytes) {
    // The positions of the last bytes that are neither NUL (dropped) nor a
    // line break.
    size_t last[3];
    int found = 0;
    for (size_t i = Bytes.size(); i-- > 0 && found < 3;) {
        const char c = Bytes[i];
        if (c == '\0' || ((c == '\r' || c == '\n') && found == 0)) continue;
        last[found++] = i;
    }
    // "\'" at the end, or "\'" and one character.
    for (int digits = 0; digits <= 1 && digits + 1 < found; ++digits) {
        const size_t quote = last[digits], slash = last[digits + 1];
        if (Bytes[quote] != '\'' || Bytes[slash] != '\\') continue;
        // The backslash begins a word only when the backslashes before it
        // pair up as escaped ones.
        size_t run = 1;
        for (size_t i = slash; i-- > 0 && (Bytes[i] == '\\' || Bytes[i] == '\0');)
            if (Bytes[i] == '\\') ++run;
        if (run % 2 == 0) return std::nullopt;
        const std::string read = (digits == 1 ? std::string(1, Bytes[last[0]]) : std::string()) + "\r\n";
        return TCutOffEscape{quote, "'$" + read.substr(0, 2) + "' is not a valid integer value"};
    }
    return std::nullopt;
}

}  // namespace

std::string ConvertComponent(const TComponentSettings& S, std::string Rtf) {
    TTarnock converter;
    converter.SetOptions(S.Options);
    converter.SetHeadtags(S.Headtags);
    if (IsAscii(S.Title) || !DecodeUtf8(S.Title) || !S.Options.Contains(toUseTitle)) {
        converter.Title = S.Title;
    } else {
        // The converter would write each byte of the UTF-8 title as a Latin-1
        // entity; the TITLE element is written here instead, where the
        // converter would: first in the head, before the head lines.
        converter.SetOptions(S.Options - toUseTitle);
        TStringList head;
        head.Add("<TITLE>" + HtmlText(S.Title, {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}}) + "</TITLE>");
        for (int i = 0; i < S.Headtags.Count(); ++i) head.Add(S.Headtags[i]);
        converter.SetHeadtags(head);
    }
    converter.Template = S.Template;
    converter.DefaultFontName = AttributeText(S.DefaultFontName);
    converter.DefaultFontSize = S.DefaultFontSize;
    converter.TabWidth = S.TabWidth;
    converter.SetBodyOptions(S.BodyOptions);
    converter.SetReplaceStrings(S.ReplaceStrings);
    converter.MetaAuthor = AttributeText(S.MetaAuthor);
    converter.MetaContentType = AttributeText(S.MetaContentType);
    converter.MetaDescription = AttributeText(S.MetaDescription);
    converter.MetaGenerator = AttributeText(S.MetaGenerator);
    converter.MetaKeywords = AttributeText(S.MetaKeywords);
    converter.OnProgress = S.OnProgress;

    // Read as ConvertRTFFile reads a file: with the string list's line rule,
    // a NUL byte dropped.
    const std::optional<TCutOffEscape> cutOff = FindCutOffEscape(Rtf);
    Rtf = LineRuleTextWithoutNul(std::move(Rtf));
    std::string html;
    try {
        converter.ConvertRTFString(Rtf, html);
    } catch (const Exception& e) {
        if (cutOff && e.Message() == cutOff->Message)
            RaiseRangeError("the hex escape at offset " + std::to_string(cutOff->Offset) +
                            " runs past the end of the file");
        throw;
    }
    Rtf = std::string();
    return LineRuleText(std::move(html));
}

}  // namespace tarnock::cli
