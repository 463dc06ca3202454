// The HTML5 writer's head: the document's information, the body's font
// (decided from the first body text), the style sheet, and the CSS values
// every part writes.
#include "Writer.h"

#include "Safe.h"

#include <cstdio>
#include <string>

namespace tarnock::html5 {
namespace {

// The style sheet's rules for tables, before the document's classes.
constexpr std::string_view kTableSheet =
    "table{border-collapse:collapse}\ntd,th{border:1px solid #aaa;padding:2pt 4pt;vertical-align:top}\n"
    "td>p,th>p{margin:0 0 4pt}\n";

// Text read before the body's font is chosen (see DecideBody); the page is
// held in memory until then, so this bounds what is held.
constexpr size_t kBodyDecisionBytes = 16 * 1024;

}  // namespace

std::string HexColor(const rtf::TColor& C) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s = "#000000";
    const uint8_t v[3] = {C.Red, C.Green, C.Blue};
    for (int i = 0; i < 3; ++i) {
        s[1 + 2 * i] = kHex[v[i] >> 4];
        s[2 + 2 * i] = kHex[v[i] & 15];
    }
    return s;
}

// Half points as CSS points: 21 -> "10.5pt".
std::string Points(int HalfPoints) {
    std::string s = std::to_string(HalfPoints / 2);
    if (HalfPoints % 2) s += ".5";
    return s + "pt";
}

// Twips as CSS points, to a tenth.
std::string TwipsAsPoints(int Twips) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", Twips / 20.0);
    return std::string(buf) + "pt";
}

void AppendDeclaration(std::string& Css, std::string_view Name, const std::string& Value) {
    if (!Css.empty()) Css.push_back(';');
    Css.append(Name);
    Css.push_back(':');
    Css.append(Value);
}

std::string CollapseTitle(std::string_view Text) {
    std::string s;
    bool space = false;
    for (char c : Text) {
        if (c == ' ' || c == '\t' || c == '\n') {
            space = !s.empty();
            continue;
        }
        if (space) s.push_back(' ');
        space = false;
        s.push_back(c);
    }
    return s;
}

std::string FontFamilyValue(const std::string& Name, rtf::TFontFamily Family) {
    // The generic font of each family (rtf::TFontFamily); decorative fonts
    // fall back to the page's own, as CSS's "fantasy" is anybody's guess.
    static constexpr std::string_view kGeneric[] = {"", "serif", "sans-serif", "monospace", "cursive", "", "", ""};
    std::string value = rtf::CssFontFamily(Name);
    const std::string_view generic = kGeneric[size_t(Family) < std::size(kGeneric) ? size_t(Family) : 0];
    if (!value.empty() && !generic.empty()) {
        value.append(", ");
        value.append(generic);
    }
    return value;
}

void THtml5Writer::WriteHead() {
    FHeadWritten = true;
    const std::string head = Head();
    FHeadBytes = head.size();
    FOut.Buffer().insert(0, head);
    Shifted(head.size());
}

void THtml5Writer::DocumentInfo(const rtf::TDocumentInfo& Info) {
    FInfo = Info;
    FTitle = FOptions.Title.empty() ? Info.Title : FOptions.Title;
    if (!FTitle.empty()) DecideTitle();
}

void THtml5Writer::DecideTitle() {
    FTitleDecided = true;
    FInTitleHeading = false;
    if (FHeadEarly && FBodyDecided && !FHeadWritten) WriteHead();
}

void THtml5Writer::TitleText(std::string_view Utf8) {
    if (FInTitleHeading) {
        FHeadingTitle.append(Utf8.substr(0, kMaxHeadingTitle - std::min(kMaxHeadingTitle, FHeadingTitle.size())));
        if (FHeadingTitle.size() < kMaxHeadingTitle) return;
        // Cut before the last character when it is not ASCII: it may be cut short.
        while (!FHeadingTitle.empty() && (uint8_t(FHeadingTitle.back()) & 0xC0) == 0x80) FHeadingTitle.pop_back();
        if (!FHeadingTitle.empty() && uint8_t(FHeadingTitle.back()) >= 0xC0) FHeadingTitle.pop_back();
        FTitle = CollapseTitle(FHeadingTitle);
        FHeadingTitle.clear();
        DecideTitle();
        return;
    }
    FTextBeforeTitle += Utf8.size();
    if (FTextBeforeTitle >= kTitleDecisionBytes) DecideTitle();
}

void THtml5Writer::DecideBody(const TCharFormat& F, size_t Bytes) {
    const bool ordinary = FInParagraph && !FInNote && FHeaderMode == THeaderMode::None && FPara.HeadingLevel == 0 &&
                          FPara.List == rtf::TListKind::None && FPara.TableDepth == 0 &&
                          (FPara.Align == rtf::TAlign::Left || FPara.Align == rtf::TAlign::Justify);
    FTextBeforeBody += Bytes;
    if (!ordinary && FTextBeforeBody < kBodyDecisionBytes) return;
    FBodyDecided = true;
    for (auto& e : FCache) e.Valid = false;  // their declarations were made without the body's font
    ForgetMemo();
    FCurrent = nullptr;
    FInlinesSynced = false;
    if (ordinary) {  // a fragment's body text takes the font of the page it goes into
        FBodyFont = F.FontName;
        FBodyFamily = F.FontFamily;
        FBodySize = F.FontSize;
    }
    if (FHeadEarly && !FHeadWritten && FTitleDecided) WriteHead();
}

std::string THtml5Writer::Head() const {
    std::string h;
    if (!FOptions.Fragment) {
        const std::string_view lang = rtf::LanguageTag(FInfo.Language);
        h.append("<!DOCTYPE html>\n<html");
        if (!lang.empty()) {
            h.append(" lang=\"");
            AppendEscaped(h, lang, true);
            h.push_back('"');
        }
        h.append(">\n<head>\n<meta charset=\"utf-8\">\n");
        h.append("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
        h.append("<title>");
        AppendEscaped(h, FTitle.empty() ? FOptions.FallbackTitle : FTitle, false);
        h.append("</title>\n");
        const std::pair<const char*, const std::string*> metas[] = {
            {"author", &FInfo.Author}, {"description", &FInfo.Subject}, {"keywords", &FInfo.Keywords}};
        for (const auto& [name, value] : metas) {
            if (value->empty()) continue;
            h.append("<meta name=\"");
            h.append(name);
            h.append("\" content=\"");
            AppendEscaped(h, *value, true);
            h.append("\">\n");
        }
    }
    std::string body;  // the body's own font and size
    if (FOptions.Styles != TStyles::None && !FOptions.Fragment) {
        if (!FBodyFont.empty()) {
            const std::string family = FontFamilyValue(FBodyFont, FBodyFamily);
            if (!family.empty()) AppendDeclaration(body, "font-family", family);
        }
        if (FBodySize > 0) AppendDeclaration(body, "font-size", Points(FBodySize));
    }
    if (FOptions.Styles == TStyles::Classes && (!body.empty() || !FStyles.Empty() || FStyles.HasTables)) {
        h.append("<style>\n");
        if (!body.empty()) h.append("body{" + body + "}\n");
        // The reader gives no cell borders; a thin grid reads as most
        // documents' tables do.
        if (FStyles.HasTables) h.append(kTableSheet);
        FStyles.WriteSheet(h, FPrefix);
        h.append("</style>\n");
    }
    if (!FOptions.Fragment) {
        h.append("</head>\n<body");
        if (FOptions.Styles == TStyles::Inline && !body.empty()) {
            h.append(" style=\"");
            AppendEscaped(h, body, true);
            h.push_back('"');
        }
        h.append(">\n");
    }
    return h;
}

}  // namespace tarnock::html5
