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

namespace {

// ---- Which typed tags are safe to restore ------------------------------------

// The attributes a restored tag may carry besides its first (href or src).
constexpr std::string_view kAnchorAttributes[] = {"name", "target", "title"};
constexpr std::string_view kImageAttributes[] = {"alt", "width", "height", "border", "title"};
// The schemes a link or image may name; a target without one is relative.
constexpr std::string_view kSafeSchemes[] = {"http", "https", "mailto", "ftp"};

// A target with a safe scheme, or relative: no scheme before a "/", "?" or "#".
// Anything else before the first ":" (javascript, data, a space or an entity
// in front of a scheme) is refused.
bool SafeTarget(std::string_view Target) {
    const size_t colon = Target.find(':');
    if (colon == std::string_view::npos) return true;
    const std::string_view scheme = Target.substr(0, colon);
    if (scheme.find_first_of("/?#") != std::string_view::npos) return true;
    for (const auto safe : kSafeSchemes)
        if (SameText(scheme, safe)) return true;
    return false;
}

// A value that cannot reach out of its attribute: no real tag inside it (the
// text was escaped, so a "<" or ">" comes from a control word) and no control
// character, which browsers drop from a link's target.
bool SafeValue(std::string_view Value) {
    for (const char c : Value)
        if (c == '<' || c == '>' || uint8_t(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// Reads an attribute value at Text[Pos]: in double or single quotes, or
// unquoted up to the next space. An unquoted value is not empty (a browser
// would take the next attribute as the value) and holds no quote or
// backtick, which would start a value of its own.
bool ReadValue(std::string_view Text, size_t& Pos, std::string_view& Value) {
    if (Pos < Text.size() && (Text[Pos] == '"' || Text[Pos] == '\'')) {
        const size_t close = Text.find(Text[Pos], Pos + 1);
        if (close == std::string_view::npos) return false;
        Value = Text.substr(Pos + 1, close - Pos - 1);
        Pos = close + 1;
    } else {
        const size_t end = std::min(Text.find(' ', Pos), Text.size());
        Value = Text.substr(Pos, end - Pos);
        Pos = end;
        if (Value.empty() || Value.find_first_of("\"'`") != std::string_view::npos) return false;
    }
    return SafeValue(Value);
}

// Whether the attribute text of a typed tag (what follows "href=" or "src="
// up to the tag's "&gt;") is a safe target followed only by allowed
// attributes with values, separated by spaces; a "/" may close the tag.
template <size_t N>
bool SafeTypedTag(std::string_view Text, const std::string_view (&Allowed)[N]) {
    size_t pos = 0;
    std::string_view value;
    if (!ReadValue(Text, pos, value) || !SafeTarget(value)) return false;
    while (pos < Text.size()) {
        const size_t start = pos;
        while (pos < Text.size() && Text[pos] == ' ') ++pos;
        if (pos == Text.size() || Text.substr(pos) == "/") return true;
        if (pos == start) return false;  // glued to the value before it
        const size_t eq = Text.find('=', pos);
        if (eq == std::string_view::npos) return false;
        const std::string_view name = Text.substr(pos, eq - pos);
        if (std::none_of(std::begin(Allowed), std::end(Allowed), [&](auto a) { return SameText(name, a); }))
            return false;
        pos = eq + 1;
        if (!ReadValue(Text, pos, value)) return false;
    }
    return true;
}

// The first hit of one pattern at or after a position that only moves
// forward: each hit is searched for once, so every search of a line together
// reads it a bounded number of times.
class TForwardSearch {
public:
    TForwardSearch(const std::string& Line, std::string_view Pattern) : FLine(Line), FPattern(Pattern) {}
    size_t From(size_t Position) {
        if (!FSearched || (FHit != std::string::npos && FHit < Position)) {
            FHit = FindNoCase(FLine, FPattern, Position);
            FSearched = true;
        }
        return FHit;
    }

private:
    const std::string& FLine;
    std::string_view FPattern;
    size_t FHit = std::string::npos;
    bool FSearched = false;
};

}  // namespace

std::string RestoreHyperlinks(const std::string& Line) {
    struct TEdit {
        size_t At, Length;
        const char* Text;
    };
    constexpr std::string_view kAnchor = "&lt;a href=", kImage = "&lt;img src=", kGt = "&gt;",
                               kAnchorEnd = "&lt;/a&gt;";
    // Pass one: find what to turn back; letter case does not matter. Every
    // search moves forward, so the pass is linear in the line.
    TForwardSearch anchors(Line, kAnchor), anchorGts(Line, kGt), anchorEnds(Line, kAnchorEnd);
    std::vector<TEdit> edits;

    // Anchors: each uses the first "&gt;" after its own opening and needs a
    // closing tag after that, before the next anchor opens; its attributes
    // must be safe. Otherwise it stays escaped.
    for (size_t open = anchors.From(0); open != std::string::npos;) {
        const size_t attributes = open + kAnchor.size();
        const size_t nextOpen = anchors.From(attributes);
        const size_t gt = anchorGts.From(attributes);
        const size_t end = gt == std::string::npos ? gt : anchorEnds.From(gt + kGt.size());
        if (end != std::string::npos && end < nextOpen &&
            SafeTypedTag(std::string_view(Line).substr(attributes, gt - attributes), kAnchorAttributes)) {
            edits.push_back({open, kAnchor.size(), "<a href="});
            edits.push_back({gt, kGt.size(), ">"});
            edits.push_back({end, kAnchorEnd.size(), "</a>"});
        }
        open = nextOpen;
    }
    const size_t anchorEdits = edits.size();

    // Images: the first "&gt;" after the opening that no anchor has used, with
    // no other image opening and no restored anchor in between; the
    // attributes must be safe.
    TForwardSearch images(Line, kImage), imageGts(Line, kGt);
    auto usedByAnchor = [&](size_t At) {
        // The anchor edits are in order of position.
        const auto after = std::upper_bound(edits.begin(), edits.begin() + ptrdiff_t(anchorEdits), At,
                                            [](size_t A, const TEdit& E) { return A < E.At; });
        return after != edits.begin() && At < (after - 1)->At + (after - 1)->Length;
    };
    auto anchorWithin = [&](size_t From, size_t To) {
        const auto first = std::lower_bound(edits.begin(), edits.begin() + ptrdiff_t(anchorEdits), From,
                                            [](const TEdit& E, size_t A) { return E.At < A; });
        return first != edits.begin() + ptrdiff_t(anchorEdits) && first->At < To;
    };
    for (size_t open = images.From(0); open != std::string::npos;) {
        const size_t attributes = open + kImage.size();
        size_t gt = imageGts.From(attributes);
        while (gt != std::string::npos && usedByAnchor(gt)) gt = imageGts.From(gt + kGt.size());
        // Without a "&gt;" here no later image has one either.
        if (gt == std::string::npos) break;
        const size_t nextOpen = images.From(attributes);
        if (nextOpen > gt && !anchorWithin(attributes, gt) &&
            SafeTypedTag(std::string_view(Line).substr(attributes, gt - attributes), kImageAttributes)) {
            edits.push_back({open, kImage.size(), "<img src="});
            edits.push_back({gt, kGt.size(), ">"});
        }
        open = nextOpen;
    }
    if (edits.empty()) return Line;

    // Pass two: copy the line with the edits applied, in order of position.
    std::inplace_merge(edits.begin(), edits.begin() + ptrdiff_t(anchorEdits), edits.end(),
                       [](const TEdit& a, const TEdit& b) { return a.At < b.At; });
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
