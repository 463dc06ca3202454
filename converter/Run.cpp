// One conversion run: preparation, the two scanner phases, and the assembly of
// the document around the body (replacements, default font, template, head,
// closing tags, tail). Also ReplaceText and RestoreHyperlinks.
#include "Scanner.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace tarnock {

namespace {

constexpr std::string_view kRTFHeader = "{\\rtf1";
constexpr std::string_view kPlaceholder = "%HTML%";

// & < > of a property's text, so the text cannot add markup.
std::string EscapeMarkup(const std::string& S) {
    std::string r;
    r.reserve(S.size());
    for (char c : S) {
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        default: r += c;
        }
    }
    return r;
}

void AppendMeta(std::string& Head, const char* Attribute, const std::string& Content) {
    if (Content.empty()) return;
    Head += "<meta ";
    Head += Attribute;
    Head += " content=\"";
    Head += Content;
    Head += "\">\r\n";
}

}  // namespace

void TTarnock::ConvertRTFString(const std::string& RTF, std::string& HTML) {
    UnpackOptions();
    const TDateTime startTime = Now();
    FConversionTime = 0;
    const uint32_t startTick = GetTickCount();
    FConversionMSec = 0;
    OpenU = OpenB = OpenI = OpenStrike = OpenP = OpenUL = OpenFont = 0;
    NumberSeen = false;

    if (RTF.compare(0, kRTFHeader.size(), kRTFHeader) != 0)
        throw Exception("Tarnock: RTF header is missing. Conversion aborted.");

    TScanner run(*this, RTF);

    HeaderDone = false;
    FontTable.Clear();
    FontTable.Add(std::string());
    if (Flag(toUseDefaultFont)) {
        FontInfo->HTMLSize = MapFontSize(DefaultFontSize);
        FontInfo->FontName = DefaultFontName;
        if (OnGetFontName) OnGetFontName(FontInfo->FontName);
    } else {
        FontInfo->HTMLSize = 2;
        FontInfo->FontName.clear();
    }
    FontInfo->FontIndex = 0;
    FontInfo->CollectFonts = true;
    FontInfo->InColorTable = false;
    ColorTable.Clear();
    ColorTable.Add(std::string());
    IsBold = IsItalic = IsUnderline = IsStrike = IsSub = IsSuper = false;
    InEmbeddedHTML = InList = InListText = Monospace = StyleChanged = SpanOpen = false;
    ParaAlign = 0;
    CurrentColor = 0;
    CSSFontSize.clear();
    CSSFontFamily.clear();
    CSSColor.clear();
    CSSFontWeight.clear();

    run.HeaderPhase();
    run.BodyPhase();
    run.FinishLine();
    std::string body = std::move(run.Output);

    if (Flag(toReplaceStrings)) {
        const int count = FReplaceStrings.Count();
        for (int i = 0; i < count; ++i) {
            const std::string name = FReplaceStrings.Names(i);
            body = ReplaceText(body, name, FReplaceStrings.Values(name), true, true);
        }
    }
    // What surrounds the body: the default-font wrapper inside the template.
    std::string before, after;
    if (Flag(toUseDefaultFont)) {
        before = "<FONT FACE=\"" + FontInfo->FontName + "\" SIZE=" + std::to_string(MapFontSize(DefaultFontSize)) + ">";
        after = "</FONT>";
    }
    const size_t placeholder = Template.find(kPlaceholder);
    if (Flag(toUseTemplate) && placeholder != std::string::npos) {
        // As ReplaceText refuses a new text that holds the pattern. The
        // placeholder holds no "<" or ">", so it cannot span the pieces.
        if (before.find(kPlaceholder) != std::string::npos || body.find(kPlaceholder) != std::string::npos ||
            after.find(kPlaceholder) != std::string::npos)
            throw Exception("Tarnock: recursive string replace");
        before.insert(0, Template, 0, placeholder);
        after.append(Template, placeholder + kPlaceholder.size(), std::string::npos);
    }

    std::string document;
    if (Flag(toWrapHTML)) {
        document = "<HTML>\r\n<HEAD>\r\n";
        if (Flag(toUseCSS)) document += "<style type=\"text/css\">\r\n</style>";
        if (Flag(toUseTitle)) {
            std::string title;
            TextToHTML(EscapeMarkup(Title), title);
            document += "<TITLE>" + title + "</TITLE>\r\n";
        }
        for (int i = 0; i < FHeadtags.Count(); ++i) document += FHeadtags[i] + "\r\n";
        AppendMeta(document, "name=\"author\"", MetaAuthor);
        AppendMeta(document, "http-equiv=\"content-type\"", MetaContentType);
        AppendMeta(document, "name=\"description\"", MetaDescription);
        AppendMeta(document, "name=\"generator\"", MetaGenerator);
        AppendMeta(document, "name=\"keywords\"", MetaKeywords);
        document += "</HEAD>\r\n<BODY";
        if (FBodyOptions.Count() == 0) {
            document += ">";
        } else if (FBodyOptions.Count() == 1) {
            document += " " + FBodyOptions[0] + ">\r\n";
        } else {
            document += " ";
            for (int i = 0; i < FBodyOptions.Count(); ++i) document += FBodyOptions[i] + "\r\n";
            document += ">\r\n";
        }
    }
    // The body was reserved with room to spare: putting the head in front of
    // it moves it within memory it already has instead of copying it anew.
    document += before;
    body.insert(0, document);
    document = std::move(body);
    document += after;

    if (!Flag(toNoClosingTags)) {
        auto close = [&](int32_t& Counter, const char* Tag) {
            for (; Counter > 0; --Counter) document += Tag;
        };
        close(OpenU, "</U>");
        if (!Flag(toUseCSS)) {
            close(OpenB, "</B>");
            close(OpenFont, "</FONT>");
        }
        close(OpenI, "</I>");
        close(OpenStrike, "</STRIKE>");
        close(OpenP, "</P>");
        close(OpenUL, "</UL>");
    }
    document += "\r\n";
    if (Flag(toWrapHTML)) document += "</BODY>\r\n</HTML>";

    if (run.KeepRunning && OnProgress) OnProgress(this, 100, run.KeepRunning);

    FConversionTime = Now() - startTime;
    FConversionMSec = int32_t(uint32_t(GetTickCount() - startTick));
    HTML = std::move(document);
}

std::string ReplaceText(const std::string& S, const std::string& OldPattern, const std::string& NewPattern,
                        bool IgnoreCase, bool ReplaceAll) {
    if (!OldPattern.empty() && NewPattern.find(OldPattern) != std::string::npos)
        throw Exception("Tarnock: recursive string replace");
    if (OldPattern.empty()) return S;

    // Search a lower-cased copy when letter case does not matter; positions
    // are the same in both.
    const std::string lowered = IgnoreCase ? LowerCase(S) : std::string();
    const std::string& haystack = IgnoreCase ? lowered : S;
    const std::string pattern = IgnoreCase ? LowerCase(OldPattern) : OldPattern;

    std::string r;
    size_t from = 0;
    size_t at = haystack.find(pattern);
    if (at == std::string::npos) return S;
    r.reserve(S.size());
    while (at != std::string::npos) {
        r.append(S, from, at - from);
        r += NewPattern;
        from = at + OldPattern.size();
        if (!ReplaceAll) break;
        at = haystack.find(pattern, from);
    }
    r.append(S, from, std::string::npos);
    return r;
}

namespace {

// The first place from From on where Line holds Pattern, comparing with A..Z
// folded to a..z. Pattern is lower-case and starts with "&", which memchr finds.
size_t FindNoCase(const std::string& Line, std::string_view Pattern, size_t From) {
    while (From < Line.size()) {
        const void* hit = std::memchr(Line.data() + From, Pattern[0], Line.size() - From);
        if (!hit) break;
        const size_t at = size_t(static_cast<const char*>(hit) - Line.data());
        if (Line.size() - at < Pattern.size()) break;
        size_t i = 1;
        while (i < Pattern.size() && LowerAscii(Line[at + i]) == Pattern[i]) ++i;
        if (i == Pattern.size()) return at;
        From = at + 1;
    }
    return std::string::npos;
}

}  // namespace

bool HoldsTypedTags(const std::string& Text, size_t From) {
    return FindNoCase(Text, "&lt;a href=", From) != std::string::npos ||
           FindNoCase(Text, "&lt;img src=", From) != std::string::npos;
}

std::string RestoreHyperlinks(const std::string& Line) {

    struct TEdit {
        size_t At, Length;
        const char* Text;
    };
    // Pass one: find what to turn back; letter case does not matter.
    auto find = [&](std::string_view Pattern, size_t From) { return FindNoCase(Line, Pattern, From); };
    std::vector<TEdit> edits;
    constexpr std::string_view kAnchor = "&lt;a href=", kImage = "&lt;img src=", kGt = "&gt;",
                               kAnchorEnd = "&lt;/a&gt;";

    // Anchors: each uses the first "&gt;" after its own opening and needs a
    // closing tag after that; otherwise it stays escaped.
    // The closing tag must come before the next anchor opens.
    for (size_t open = find(kAnchor, 0); open != std::string::npos;) {
        const size_t nextOpen = find(kAnchor, open + kAnchor.size());
        const size_t gt = find(kGt, open + kAnchor.size());
        const size_t end = gt == std::string::npos ? gt : find(kAnchorEnd, gt + kGt.size());
        if (end == std::string::npos || end > nextOpen) {
            open = nextOpen;
            continue;
        }
        edits.push_back({open, kAnchor.size(), "<a href="});
        edits.push_back({gt, kGt.size(), ">"});
        edits.push_back({end, kAnchorEnd.size(), "</a>"});
        open = find(kAnchor, end + kAnchorEnd.size());
    }
    // Images: the first "&gt;" after the opening that no anchor has used.
    size_t next = 0;
    for (size_t open = find(kImage, 0); open != std::string::npos; open = find(kImage, next)) {
        size_t gt = find(kGt, open + kImage.size());
        while (gt != std::string::npos) {
            bool used = false;
            for (const auto& e : edits)
                if (gt >= e.At && gt < e.At + e.Length) used = true;
            if (!used) break;
            gt = find(kGt, gt + kGt.size());
        }
        next = open + 1;
        if (gt == std::string::npos) continue;
        edits.push_back({open, kImage.size(), "<img src="});
        edits.push_back({gt, kGt.size(), ">"});
        next = gt + kGt.size();
    }
    if (edits.empty()) return Line;

    // Pass two: copy the line with the edits applied, in order of position.
    std::sort(edits.begin(), edits.end(), [](const TEdit& a, const TEdit& b) { return a.At < b.At; });
    std::string r;
    r.reserve(Line.size());
    size_t from = 0;
    for (const auto& e : edits) {
        if (e.At < from) continue;  // overlaps an edit already made
        r.append(Line, from, e.At - from);
        r += e.Text;
        from = e.At + e.Length;
    }
    r.append(Line, from, std::string::npos);
    return r;
}

}  // namespace tarnock
