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
}

void THtml5Writer::DecideBody(const TCharFormat& F, size_t Bytes) {
    const bool ordinary = FInParagraph && !FInNote && FHeaderMode == THeaderMode::None && FPara.HeadingLevel == 0 &&
                          FPara.List == rtf::TListKind::None && FPara.TableDepth == 0 &&
                          (FPara.Align == rtf::TAlign::Left || FPara.Align == rtf::TAlign::Justify);
    FTextBeforeBody += Bytes;
    if (!ordinary && FTextBeforeBody < kBodyDecisionBytes) return;
    FBodyDecided = true;
    for (auto& e : FCache) e.Valid = false;  // their declarations were made without the body's font
    FCurrent = nullptr;
    FInlinesSynced = false;
    if (ordinary) {  // a fragment's body text takes the font of the page it goes into
        FBodyFont = F.FontName;
        FBodySize = F.FontSize;
    }
    if (FHeadEarly && !FHeadWritten) WriteHead();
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
        AppendEscaped(h, FTitle, false);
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
            const std::string family = rtf::CssFontFamily(FBodyFont);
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
