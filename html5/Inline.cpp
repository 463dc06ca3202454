// The HTML5 writer's inline content: text runs and the elements their
// formats ask for (found through a cache of formats), line breaks, links
// and bookmarks.
#include "Writer.h"

#include "Safe.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace tarnock::html5 {
namespace {

// Bookmark ids remembered to keep ids unique. A document naming more than this
// many bookmarks gets ids for the first ones only: the set stays bounded.
constexpr size_t kMaxBookmarks = 100000;

// A 64-bit FNV-1a hash, as 16 hex digits.
std::string HexHash(std::string_view Bytes) {
    uint64_t h = 0xcbf29ce484222325u;
    for (char c : Bytes) h = (h ^ uint8_t(c)) * 0x100000001b3u;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) s[size_t(i)] = kHex[h & 15];
    return s;
}

}  // namespace

std::string IdOfName(std::string_view Name) {
    std::string id = rtf::SafeId(Name);
    if (id.size() <= kMaxIdLength) return id;
    // A readable start, then ":" (which SafeId never writes, so a cut id
    // never equals a whole one) and a hash of the whole name.
    id.resize(kMaxIdLength - 17);
    id.push_back(':');
    id.append(HexHash(Name));
    return id;
}

void THtml5Writer::Text(std::string_view Utf8, const TCharFormat& F) {
    if (!Shown(F)) return;
    if (FHeaderMode != THeaderMode::None) [[unlikely]]
        if (HeaderMuted()) return;
    Progress(Utf8.data());
    if (!FInParagraph) EnsureParagraph();
    if (!FBodyDecided) DecideBody(F, Utf8.size());
    if (!FTitleDecided) TitleText(Utf8);
    SyncInlines(F);
    if (FCollecting) return;
    AppendText(*FDest, Utf8);
    FParaHasContent = true;
}

void THtml5Writer::LineBreak(const TCharFormat& F) {
    if (!Shown(F)) return;
    if (FHeaderMode != THeaderMode::None && HeaderMuted()) return;
    EnsureParagraph();
    if (FInTitleHeading) TitleText(" ");
    SyncInlines(F);
    if (FCollecting) return;
    FDest->append("<br>");
    FParaHasContent = true;
}

void THtml5Writer::FieldStart(const rtf::TField& F) {
    ++FFieldDepth;
    // A page number in a header or footer stands for no page of a web page.
    if (FHeaderMode != THeaderMode::None && F.Kind == rtf::TFieldKind::Page && FPageFieldDepth == 0)
        FPageFieldDepth = FFieldDepth;
    const std::string_view bookmark = rtf::LinkedBookmark(F);
    if ((F.Kind != rtf::TFieldKind::Hyperlink && bookmark.empty()) || FLinkDepth != 0 || !FInParagraph) return;
    // A link cut by paragraph ends starts again in each paragraph with the
    // same target: its href is made once. (Whether a bookmark exists depends
    // on its name only, so the URL and the name say which href a field gets.)
    const bool same = F.Url == FLinkUrl && F.Anchor == FLinkAnchor;
    if (!same) {
        std::optional<std::string> href;
        if (!F.Url.empty()) {
            href = rtf::SafeUrl(F.Url);
            if (href && !F.Anchor.empty()) *href += "#" + IdOf(F.Anchor);
        } else if (!bookmark.empty()) {
            href = "#" + IdOf(bookmark);
        }
        FLinkUrl = F.Url;
        FLinkAnchor = F.Anchor;
        FLinkHref.clear();
        if (href) AppendEscaped(FLinkHref, *href, true);
        FLinkWritten = false;
        FLinkId.clear();
    }
    if (FLinkHref.empty()) return;
    CloseInlines();
    FLinkDepth = FFieldDepth;
    FLinkPending = true;
}

void THtml5Writer::OpenPendingLink() {
    FLinkPending = false;
    if (FCollecting) return;
    // A piece after the first: a long target, or any once the page is
    // written lean, is not written again.
    if (FLinkWritten && (FLinkHref.size() > kMaxRepeatedHref || Lean())) {
        if (FLinkId.empty()) return;  // lean: the piece is plain text
        TBuffer& d = *FDest;
        d.append("<a href=\"#");
        d.append(FLinkId);
        d.append("\">");
        FLinkOpen = true;
        return;
    }
    TBuffer& d = *FDest;
    d.append("<a href=\"");
    d.append(FLinkHref);
    if (!FLinkWritten && FLinkHref.size() > kMaxRepeatedHref) {
        FLinkId = FPrefix + "a:" + std::to_string(++FLinks);
        d.append("\" id=\"");
        d.append(FLinkId);
    }
    d.append("\">");
    FLinkWritten = true;
    FLinkOpen = true;
}

void THtml5Writer::FieldEnd(const rtf::TField&) {
    if (FLinkDepth == FFieldDepth) CloseLink();
    if (FPageFieldDepth == FFieldDepth) FPageFieldDepth = 0;
    if (FFieldDepth > 0) --FFieldDepth;
}

void THtml5Writer::BookmarkStart(std::string_view Name, const TCharFormat& F) {
    // A header's bookmarks are no places of the page (and one left out would
    // have taken its name from the body's).
    if (FBookmarks.size() >= kMaxBookmarks || !Shown(F) || FHeaderMode != THeaderMode::None) return;
    EnsureParagraph();
    std::string id = IdOf(Name);
    if (!FBookmarks.insert(id).second) return;
    TBuffer& d = *FDest;
    d.append("<span id=\"");
    d.append(id);
    d.append("\"></span>");
    FParaHasContent = true;
}

void THtml5Writer::ForgetUnusedTags() {
    std::deque<TInline> kept;
    std::unordered_map<std::string, const TInline*> index;
    auto keep = [&](TInlineList& List) {
        for (size_t i = 0; i < List.size(); ++i) {
            auto [it, added] = index.try_emplace(List[i]->Open, nullptr);
            if (added) {
                kept.push_back(*List[i]);
                it->second = &kept.back();
            }
            List[i] = it->second;
        }
    };
    for (auto& e : FCache) keep(e.Inlines);
    keep(FInlines);
    keep(FSaved.Inlines);
    FTags = std::move(kept);  // the elements move with their blocks: the pointers stay good
    FTagIndex = std::move(index);
}

const TInline* THtml5Writer::Intern(std::string Open, std::string_view Name) {
    if (FTags.size() >= kMaxInlineTags) ForgetUnusedTags();
    auto [it, added] = FTagIndex.try_emplace(Open, nullptr);
    if (added) {
        FTags.push_back({std::move(Open), "</" + std::string(Name) + ">"});
        it->second = &FTags.back();
    }
    return it->second;
}

void THtml5Writer::DesiredInlines(const TCharFormat& F, bool InHeading, TInlineList& Out) {
    Out.clear();
    // Revisions outermost: a change that runs over several formats stays one element.
    if (FOptions.ShowRevisions) {
        if (F.Deleted) Out.push_back(Intern("<del>", "del"));
        if (F.Inserted) Out.push_back(Intern("<ins>", "ins"));
    }
    if (FOptions.Styles != TStyles::None && !FLean) {
        std::string css;
        if (!F.FontName.empty() && F.FontName != FBodyFont) {
            const std::string family = FontFamilyValue(F.FontName, F.FontFamily);
            if (!family.empty()) AppendDeclaration(css, "font-family", family);
        }
        if (F.FontSize != FBodySize) AppendDeclaration(css, "font-size", Points(F.FontSize));
        if (F.HasColor) AppendDeclaration(css, "color", HexColor(F.Color));
        if (F.HasBackground) AppendDeclaration(css, "background-color", HexColor(F.Background));
        if (F.Caps) AppendDeclaration(css, "text-transform", "uppercase");
        if (F.SmallCaps) AppendDeclaration(css, "font-variant", "small-caps");
        if (F.Raise != 0) AppendDeclaration(css, "vertical-align", Points(F.Raise));
        if (!css.empty()) {
            std::string open = "<span";
            StyleAttribute(open, css);
            open.push_back('>');
            Out.push_back(Intern(std::move(open), "span"));
        }
    }
    if (F.HasHighlight) {
        std::string open = "<mark";
        const rtf::TColor yellow{255, 255, 0};
        if (!(F.Highlight == yellow) && FOptions.Styles != TStyles::None && !FLean) {
            std::string css;
            AppendDeclaration(css, "background-color", HexColor(F.Highlight));
            StyleAttribute(open, css);
        }
        open.push_back('>');
        Out.push_back(Intern(std::move(open), "mark"));
    }
    // Headings are bold already: bold in one says nothing more.
    if (F.Bold && !InHeading) Out.push_back(Intern("<strong>", "strong"));
    if (F.Italic) Out.push_back(Intern("<em>", "em"));
    if (F.Underline) Out.push_back(Intern("<u>", "u"));
    if (F.Strike) Out.push_back(Intern("<s>", "s"));
    if (F.Vertical == rtf::TVertical::Sub) Out.push_back(Intern("<sub>", "sub"));
    if (F.Vertical == rtf::TVertical::Super) Out.push_back(Intern("<sup>", "sup"));
}

void THtml5Writer::SyncInlinesLean(const TCharFormat& F) { SyncInlines(F); }

void THtml5Writer::CloseInlines() {
    TBuffer& d = *FDest;
    while (!FInlines.empty()) {
        AppendTag(d, FInlines.back()->CloseBlock, FInlines.back()->Close);
        FInlines.pop_back();
    }
    FInlinesSynced = false;
}

void THtml5Writer::GoLean() {
    FLean = true;
    FWatchLean = false;
    for (auto& e : FCache) e.Valid = false;
    ForgetMemo();
    for (auto& t : FParaTags) t.Valid = false;
    FCurrent = nullptr;
    FInlinesSynced = false;
}

void THtml5Writer::CloseLink() {
    // The link may have shown nothing (its start tag still waiting), or its
    // piece may be plain text (lean): it ends all the same.
    FLinkPending = false;
    FLinkDepth = 0;
    if (!FLinkOpen) return;
    CloseInlines();
    FDest->append("</a>");
    FLinkOpen = false;
}

}  // namespace tarnock::html5
