// The HTML5 converter: one handler of the reader's events that writes
// elements as the events come, keeping every element it opens on a stack of
// its own so that the output nests properly whatever the document's groups
// did.
//
// Where output goes: into one buffer (the page), or, between a note's start
// and end, into the notes buffer written after the body. The page buffer goes
// to the sink between blocks only, never inside a table, whose cells learn
// their rowspan when the rows below them are read.
//
// The head comes before the body but depends on it: the style sheet holds the
// classes the body uses, and the body's font is that of the first body text. The
// string form inserts the head in front of the body at the end; the sink
// form with a style sheet reads the document twice, first only to collect
// the classes (nothing of the first pass is kept but the classes), and writes
// the head as soon as the body's font is known in the second. The body-first
// form reads it once: the body streams, and the head is made at the end.
#include "Html5.h"

#include "Output.h"
#include "RtfReader.h"
#include "Safe.h"
#include "Styles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnock::html5 {
namespace {

using rtf::TCharFormat;
using rtf::TParaFormat;

// Pixels per twip as CSS counts them (96 px to the inch, 1440 twips).
constexpr int kTwipsPerPixel = 15;
// HTML has six heading levels; deeper outline levels become h6.
constexpr int kMaxHeading = 6;
// The style sheet's rules for tables, before the document's classes.
constexpr std::string_view kTableSheet =
    "table{border-collapse:collapse}\ntd,th{border:1px solid #aaa;padding:2pt 4pt;vertical-align:top}\n"
    "td>p,th>p{margin:0 0 4pt}\n";
// Text read before the body's font is chosen (see DecideBody); the page is
// held in memory until then, so this bounds what is held.
constexpr size_t kBodyDecisionBytes = 16 * 1024;
// Bookmark ids remembered to keep ids unique. A document naming more than this
// many bookmarks gets ids for the first ones only: the set stays bounded.
constexpr size_t kMaxBookmarks = 100000;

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

// An inline element: its start tag and its name. Each distinct one is made
// once (TWriter::Intern); the inline stack and the format cache point to it,
// so elements compare by address.
struct TInline {
    std::string Open;   // "<strong>", "<span class=\"s2\">"
    std::string Close;  // "</strong>"
};

// Formats whose inline elements are remembered, in a table indexed by a hash
// of the format: a document switches among a few formats, and working out a
// format's elements builds its declarations and looks up its class.
constexpr size_t kFormatCache = 64;

// What of a format chooses its inline elements, packed into two words so
// that formats compare in a few instructions (a document changes format
// every few dozen bytes); the font name's bytes are compared apart. A colour
// that is not set is left out, as it is not written.
struct TLook {
    uint64_t Fields = 0;  // size, bold ... small capitals, highlight
    uint64_t Colors = 0;  // colour, background, which are set, heading, font name's length
    bool operator==(const TLook&) const = default;
};

constexpr uint64_t Rgb(bool Set, const rtf::TColor& C) {
    return Set ? uint64_t(C.Red) << 16 | uint64_t(C.Green) << 8 | C.Blue : 0;
}

// The font name's length as far as the look keeps it; longer names still
// compare in full.
constexpr size_t kLookFontLength = 0xFFF;

TLook LookOf(const TCharFormat& F, bool InHeading) {
    const uint64_t flags = uint64_t(F.Bold) | uint64_t(F.Italic) << 1 | uint64_t(F.Underline) << 2 |
                           uint64_t(F.Strike) << 3 | uint64_t(uint8_t(F.Vertical) & 3) << 4 | uint64_t(F.Caps) << 6 |
                           uint64_t(F.SmallCaps) << 7;
    TLook k;
    k.Fields = uint64_t(uint32_t(F.FontSize)) | flags << 32 | Rgb(F.HasHighlight, F.Highlight) << 40;
    k.Colors = Rgb(F.HasColor, F.Color) | Rgb(F.HasBackground, F.Background) << 24 | uint64_t(F.HasColor) << 48 |
               uint64_t(F.HasBackground) << 49 | uint64_t(F.HasHighlight) << 50 | uint64_t(InHeading) << 51 |
               uint64_t(std::min(F.FontName.size(), kLookFontLength)) << 52;
    return k;
}

// Inline elements in nesting order, outermost first: those a format asks for,
// or those open. A format asks for at most one of each kind (span, mark,
// strong, em, u, s, and sub or sup), so they fit in place, without the heap.
class TInlineList {
public:
    static constexpr size_t kCapacity = 8;
    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    const TInline* operator[](size_t I) const { return FItems[I]; }
    const TInline* back() const { return FItems[FSize - 1]; }
    void push_back(const TInline* Item) { FItems[FSize++] = Item; }
    void pop_back() { --FSize; }
    void resize(size_t Size) { FSize = Size; }  // never longer
    void clear() { FSize = 0; }

private:
    std::array<const TInline*, kCapacity> FItems{};
    size_t FSize = 0;
};

struct TFormatEntry {
    TLook Look;
    TCharFormat Format;
    bool Valid = false;
    TInlineList Inlines;
};

// Whether N bytes are equal; short ones (font names) by two overlapping
// words, without a call.
inline bool SameBytes(const char* A, const char* B, size_t N) {
    if (N > 16) return std::memcmp(A, B, N) == 0;
    if (N >= 8) {
        uint64_t a1, a2, b1, b2;
        std::memcpy(&a1, A, 8);
        std::memcpy(&b1, B, 8);
        std::memcpy(&a2, A + N - 8, 8);
        std::memcpy(&b2, B + N - 8, 8);
        return a1 == b1 && a2 == b2;
    }
    if (N >= 4) {
        uint32_t a1, a2, b1, b2;
        std::memcpy(&a1, A, 4);
        std::memcpy(&b1, B, 4);
        std::memcpy(&a2, A + N - 4, 4);
        std::memcpy(&b2, B + N - 4, 4);
        return a1 == b1 && a2 == b2;
    }
    for (size_t i = 0; i < N; ++i)
        if (A[i] != B[i]) return false;
    return true;
}

bool SameFont(const std::string& A, const std::string& B) {
    return A.size() == B.size() && SameBytes(A.data(), B.data(), A.size());
}

// The cache slot of a look: a hash of its words and the font name's first
// letter.
size_t FormatSlot(const TLook& K, const std::string& FontName) {
    const uint64_t first = uint8_t(*FontName.c_str());  // NUL for an empty name
    return size_t(((K.Fields ^ (K.Colors + first) * 0xC2B2AE3D27D4EB4Fu) * 0x9E3779B97F4A7C15u) >> 40) % kFormatCache;
}

// What shapes the start tag of a paragraph that is no list item: its
// heading level, alignment and (outside tables) indents. A document uses a
// handful; each one's tag is made once.
struct TParaLook {
    int Level = 0;  // heading level up to kMaxHeading; 0 or less: a paragraph
    rtf::TAlign Align = rtf::TAlign::Left;
    int Left = 0, Right = 0, First = 0;
    bool operator==(const TParaLook&) const = default;
};

struct TParaTag {
    TParaLook Look;
    bool Valid = false;
    bool Bare = false;  // "<p>" with no attributes
    std::string Open;   // "<p>", "<h2 class=\"s4\">"
};

// Paragraph tags remembered, in a table indexed by a hash of the look.
constexpr size_t kParaTagCache = 16;

size_t ParaSlot(const TParaLook& L) {
    const uint64_t h = (uint64_t(uint32_t(L.Left)) << 32 | uint32_t(L.First)) * 0x9E3779B97F4A7C15u ^
                       (uint64_t(uint32_t(L.Right)) << 8 | uint64_t(uint8_t(L.Align)) << 4 | uint32_t(L.Level & 15)) *
                           0xC2B2AE3D27D4EB4Fu;
    return size_t(h >> 40) % kParaTagCache;
}

// End tags of paragraphs and headings, by heading level.
constexpr std::string_view kParaClose[kMaxHeading + 1] = {"</p>\n",  "</h1>\n", "</h2>\n", "</h3>\n",
                                                          "</h4>\n", "</h5>\n", "</h6>\n"};

// A list open in a container: <ul> or <ol>, and whether an <li> is open in it.
struct TListFrame {
    int Id = 0;
    int Level = 0;
    rtf::TListKind Kind = rtf::TListKind::None;
    bool ItemOpen = false;
};

// Where blocks go: the body, a table cell or a note. Lists open and close
// within one container.
struct TContainer {
    std::vector<TListFrame> Lists;
};

// A vertical merge waiting for the rows below it: where its rowspan goes and
// how many rows it spans so far.
struct TRowSpan {
    size_t At = 0;  // offset in the page buffer, right after "<td"
    int Rows = 1;
};

struct TTable {
    size_t Start = 0;                               // offset of "<table>" in the page buffer
    std::vector<TRowSpan> Spans;                    // every vertical merge of the table
    std::vector<std::pair<int, size_t>> OpenSpans;  // (right edge, index into Spans) still growing
    bool RowOpen = false, CellOpen = false;
    std::string_view CellClose;  // "</td>" or "</th>"
    bool CellSkipped = false;    // the current cell is merged into another and writes no td
    size_t CellStart = 0;        // offset where the current cell's output begins
    size_t CellContent = 0;      // offset after its start tag
    int CellParagraphs = 0;      // paragraphs written in it
    size_t FirstParagraph = 0;   // offset of the first one's "<p>" (when it has no attributes)
    bool FirstBare = false;      // the first paragraph's start tag is a bare "<p>"
};

const char* ListTag(rtf::TListKind Kind) {
    return Kind == rtf::TListKind::Bullet || Kind == rtf::TListKind::NoMarker ? "ul" : "ol";
}

// The type attribute of an ordered list's kind ("" for decimal).
const char* ListType(rtf::TListKind Kind) {
    switch (Kind) {
        case rtf::TListKind::LowerAlpha: return "a";
        case rtf::TListKind::UpperAlpha: return "A";
        case rtf::TListKind::LowerRoman: return "i";
        case rtf::TListKind::UpperRoman: return "I";
        default: return "";
    }
}

// The rule that draws an ordered list's numbers as the document sets them
// off ("1)", "(a)", "1"), for its class in the style sheet: HTML's own
// marker is always "1."; browsers without ::marker content keep that.
std::string MarkerDeclarations(rtf::TListKind Kind, rtf::TListPunct Punct) {
    static constexpr const char* kBefore[] = {"", "", "\"(\" ", ""};  // by TListPunct
    static constexpr const char* kAfter[] = {"", " \") \"", " \") \"", " \" \""};
    const char* counter = "decimal";
    switch (Kind) {
        case rtf::TListKind::LowerAlpha: counter = "lower-alpha"; break;
        case rtf::TListKind::UpperAlpha: counter = "upper-alpha"; break;
        case rtf::TListKind::LowerRoman: counter = "lower-roman"; break;
        case rtf::TListKind::UpperRoman: counter = "upper-roman"; break;
        default: break;
    }
    return std::string("content:") + kBefore[int(Punct)] + "counter(list-item," + counter + ")" + kAfter[int(Punct)];
}

// What a picture's bytes are, by their signature; the kind the document
// names must agree.
const char* ImageType(const rtf::TPicture& P) {
    const std::string_view b = P.Bytes;
    const bool png = b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
    const bool jpeg = b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF";
    const bool gif = b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a");
    switch (P.Kind) {
        case rtf::TPictureKind::Png: return png ? "image/png" : nullptr;
        case rtf::TPictureKind::Jpeg: return jpeg ? "image/jpeg" : nullptr;
        case rtf::TPictureKind::Other: return gif ? "image/gif" : nullptr;
        default: return nullptr;
    }
}

const char* KindName(rtf::TPictureKind Kind) {
    switch (Kind) {
        case rtf::TPictureKind::Png: return "PNG";
        case rtf::TPictureKind::Jpeg: return "JPEG";
        case rtf::TPictureKind::Emf: return "EMF";
        case rtf::TPictureKind::Wmf: return "WMF";
        case rtf::TPictureKind::Pict: return "Mac PICT";
        case rtf::TPictureKind::Bitmap: return "bitmap";
        default: return "unknown";
    }
}

void AppendBase64(TBuffer& Out, std::string_view Bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* s = reinterpret_cast<const unsigned char*>(Bytes.data());
    const size_t n = Bytes.size();
    char* o = Out.Extend((n + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = uint32_t(s[i]) << 16 | uint32_t(s[i + 1]) << 8 | s[i + 2];
        *o++ = kDigits[v >> 18];
        *o++ = kDigits[(v >> 12) & 63];
        *o++ = kDigits[(v >> 6) & 63];
        *o++ = kDigits[v & 63];
    }
    if (i < n) {
        const uint32_t v = uint32_t(s[i]) << 16 | (i + 1 < n ? uint32_t(s[i + 1]) << 8 : 0);
        *o++ = kDigits[v >> 18];
        *o++ = kDigits[(v >> 12) & 63];
        *o++ = i + 1 < n ? kDigits[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
}

class TWriter final : public rtf::THandler {
public:
    // How the writer works: as the single pass of the string form, as the
    // pass that only collects classes, as the pass that streams after the
    // head, or as the single pass that streams the body and leaves the head
    // to the caller.
    enum class TPass { Whole, Collect, Stream, BodyFirst };

    TWriter(std::string_view Rtf, const TOptions& Options, TOutput& Out, TStyleRegistry& Styles, TPass Pass,
            int ProgressFrom, int ProgressTo)
        : FRtf(Rtf),
          FOptions(Options),
          FOut(Out),
          FStyles(Styles),
          FCollecting(Pass == TPass::Collect),
          FHeadEarly(Pass == TPass::Stream),
          FHeadLast(Pass == TPass::BodyFirst),
          FProgressFrom(ProgressFrom),
          FProgressTo(ProgressTo) {
        FContainers.emplace_back();
        FDest = &FOut.Buffer();
    }

    // The head, in front of everything written so far: once the body's font
    // is known when streaming, else at the end.
    void WriteHead() {
        FHeadWritten = true;
        FOut.Buffer().insert(0, Head());
    }
    // The head as the document read so far makes it.
    std::string Head() const;

    // ---- the reader's events -------------------------------------------------
    void DocumentInfo(const rtf::TDocumentInfo& Info) override {
        FInfo = Info;
        FTitle = FOptions.Title.empty() ? Info.Title : FOptions.Title;
    }

    void ParagraphStart(const TParaFormat& F) override {
        if (FInParagraph) ParagraphEnd(FPara);
        if (!FTables.empty() && FDest == &FOut.Buffer() && !FTables.back().CellOpen) {
            // Text in a table outside any cell: it gets a cell of its own.
            static const rtf::TTableRow kNoRow;
            CellStart(kNoRow, -1);
        }
        FPara = F;
        FInParagraph = true;
        FParaHasContent = false;
        TBuffer& d = *FDest;
        TContainer& c = FContainers.back();
        if (F.List != rtf::TListKind::None) {
            OpenListItem(c, F);
            FParaStart = d.size();
            FParaClose = {};
            return;
        }
        CloseLists(c);
        FParaStart = d.size();
        const TParaTag& tag = ParaTagOf(F);
        d.append(tag.Open);
        FParaClose = kParaClose[tag.Look.Level > 0 ? tag.Look.Level : 0];
        if (!FTables.empty() && FDest == &FOut.Buffer()) {
            TTable& t = FTables.back();
            if (t.CellParagraphs == 0) {
                t.FirstParagraph = FParaStart;
                t.FirstBare = tag.Bare;
            }
        }
        if (FNoteFirstParagraph) {
            FNoteFirstParagraph = false;
            d.append("<a href=\"#");
            d.append(NoteId(true));
            d.append("\">");
            d.append(std::to_string(FNote.Number));
            d.append("</a> ");
            FParaHasContent = true;
        }
    }

    void ParagraphEnd(const TParaFormat&) override {
        if (!FInParagraph) return;
        CloseInlines();
        CloseLink();
        FInParagraph = false;
        TBuffer& d = *FDest;
        if (FParaClose.empty()) {  // a list item: it stays open for items nested in it
        } else if (!FParaHasContent) {
            d.resize(FParaStart);
        } else {
            d.append(FParaClose);
            if (!FTables.empty() && FDest == &FOut.Buffer()) ++FTables.back().CellParagraphs;
        }
        if (FCollecting && FTables.empty()) d.clear();
        MaybeFlush();
    }

    void Text(std::string_view Utf8, const TCharFormat& F) override {
        if (F.Hidden && !FOptions.KeepHidden) return;
        Progress(Utf8.data());
        if (!FInParagraph) EnsureParagraph();
        if (!FBodyDecided) DecideBody(F, Utf8.size());
        SyncInlines(F);
        if (FCollecting) return;
        AppendEscaped(*FDest, Utf8, false);
        FParaHasContent = true;
    }

    void LineBreak(const TCharFormat& F) override {
        if (F.Hidden && !FOptions.KeepHidden) return;
        EnsureParagraph();
        SyncInlines(F);
        FDest->append("<br>");
        FParaHasContent = true;
    }

    void TableStart(int) override {
        if (FInParagraph) ParagraphEnd(FPara);
        CloseLists(FContainers.back());
        if (FDest != &FOut.Buffer()) return;  // tables in notes are not reported; be safe all the same
        FStyles.HasTables = true;
        TTable t;
        t.Start = FDest->size();
        FTables.push_back(std::move(t));
        FDest->append("<table>\n");
    }

    void TableEnd(int) override {
        if (FTables.empty() || FDest != &FOut.Buffer()) return;
        if (FInParagraph) ParagraphEnd(FPara);
        EndRow();
        FDest->append("</table>\n");
        TTable t = std::move(FTables.back());
        FTables.pop_back();
        ApplyRowSpans(t);
        if (FCollecting && FTables.empty()) FDest->clear();
        MaybeFlush();
    }

    void RowStart(const rtf::TTableRow&) override {
        if (FTables.empty() || FDest != &FOut.Buffer()) return;
        EndRow();
        FDest->append("<tr>");
        FTables.back().RowOpen = true;
    }

    void RowEnd(const rtf::TTableRow&) override {
        if (FTables.empty() || FDest != &FOut.Buffer()) return;
        EndRow();
    }

    void CellStart(const rtf::TTableRow& Row, int Index) override {
        if (FTables.empty() || FDest != &FOut.Buffer()) return;
        if (FInParagraph) ParagraphEnd(FPara);
        EndCell();
        TTable& t = FTables.back();
        TBuffer& d = *FDest;
        if (!t.RowOpen) {
            d.append("<tr>");
            t.RowOpen = true;
        }
        t.CellStart = d.size();
        t.CellParagraphs = 0;
        t.CellSkipped = false;
        const rtf::TCellDef* def = Index >= 0 && size_t(Index) < Row.Cells.size() ? &Row.Cells[size_t(Index)] : nullptr;
        t.CellClose = Row.Header ? "</th>" : "</td>";
        d.append(Row.Header ? "<th" : "<td");
        if (def) {
            // Vertical merges: a first cell waits for the cells below it.
            auto open = std::find_if(t.OpenSpans.begin(), t.OpenSpans.end(),
                                     [&](const auto& S) { return S.first == def->RightEdge; });
            if (def->VerticalMerge == rtf::TMerge::Continue && open != t.OpenSpans.end()) {
                ++t.Spans[open->second].Rows;
                t.CellSkipped = true;
            } else {
                if (open != t.OpenSpans.end()) t.OpenSpans.erase(open);
                if (def->VerticalMerge == rtf::TMerge::First) {
                    t.Spans.push_back({d.size(), 1});
                    t.OpenSpans.emplace_back(def->RightEdge, t.Spans.size() - 1);
                }
            }
            if (def->HorizontalMerge == rtf::TMerge::Continue) t.CellSkipped = true;
            if (def->HorizontalMerge == rtf::TMerge::First) {
                int span = 1;
                for (size_t k = size_t(Index) + 1;
                     k < Row.Cells.size() && Row.Cells[k].HorizontalMerge == rtf::TMerge::Continue; ++k)
                    ++span;
                if (span > 1) {
                    d.append(" colspan=\"");
                    d.append(std::to_string(span));
                    d.push_back('"');
                }
            }
            if (def->HasShading && FOptions.Styles != TStyles::None) {
                std::string css;
                AppendDeclaration(css, "background-color", HexColor(def->Shading));
                StyleAttribute(d, css);
            }
        }
        d.push_back('>');
        t.CellContent = d.size();
        t.CellOpen = true;
        FContainers.emplace_back();
    }

    void CellEnd(const rtf::TTableRow&, int) override {
        if (FTables.empty() || FDest != &FOut.Buffer()) return;
        if (FInParagraph) ParagraphEnd(FPara);
        EndCell();
    }

    void FieldStart(const rtf::TField& F) override {
        ++FFieldDepth;
        if (F.Kind != rtf::TFieldKind::Hyperlink || FLinkDepth != 0 || !FInParagraph) return;
        std::optional<std::string> href;
        if (!F.Url.empty()) {
            href = SafeUrl(F.Url);
            if (href && !F.Anchor.empty()) *href += "#" + SafeId(F.Anchor);
        } else if (!F.Anchor.empty()) {
            href = "#" + SafeId(F.Anchor);
        }
        if (!href) return;
        CloseInlines();
        FLinkDepth = FFieldDepth;
        TBuffer& d = *FDest;
        d.append("<a href=\"");
        AppendEscaped(d, *href, true);
        d.append("\">");
        FLinkOpen = true;
    }

    void FieldEnd(const rtf::TField&) override {
        if (FLinkDepth == FFieldDepth) CloseLink();
        if (FFieldDepth > 0) --FFieldDepth;
    }

    void BookmarkStart(std::string_view Name) override {
        if (FBookmarks.size() >= kMaxBookmarks) return;
        EnsureParagraph();
        std::string id = SafeId(Name);
        if (!FBookmarks.insert(id).second) return;
        TBuffer& d = *FDest;
        d.append("<span id=\"");
        d.append(id);
        d.append("\"></span>");
        FParaHasContent = true;
    }

    void Picture(const rtf::TPicture& P) override {
        if (!FOptions.Images) return;
        EnsureParagraph();
        TBuffer& d = *FDest;
        FParaHasContent = true;
        const char* type = P.Dropped ? nullptr : ImageType(P);
        if (!type) {
            d.append("<!-- picture left out: ");
            d.append(KindName(P.Kind));
            if (P.Dropped)
                d.append(", too large");
            else if (P.Kind == rtf::TPictureKind::Png || P.Kind == rtf::TPictureKind::Jpeg)
                d.append(", its bytes are no such picture");
            if (P.Width > 0 && P.Height > 0) {
                d.append(", ");
                d.append(std::to_string(P.Width / kTwipsPerPixel));
                d.append(" x ");
                d.append(std::to_string(P.Height / kTwipsPerPixel));
                d.append(" px");
            }
            d.append(" -->");
            return;
        }
        if (FCurrent) {
            const TCharFormat format = FCurrent->Format;
            SyncInlines(format);
        }
        if (FCollecting) return;
        d.append("<img src=\"data:");
        d.append(type);
        d.append(";base64,");
        AppendBase64(d, P.Bytes);
        d.push_back('"');
        if (P.Width > 0 && P.Height > 0) {
            d.append(" width=\"");
            d.append(std::to_string(std::max(1, P.Width / kTwipsPerPixel)));
            d.append("\" height=\"");
            d.append(std::to_string(std::max(1, P.Height / kTwipsPerPixel)));
            d.push_back('"');
        }
        d.append(" alt=\"\">");
    }

    void NoteStart(const rtf::TNote& N) override {
        if (FInNote) {  // the reader never nests notes; be safe all the same
            ++FNoteDepth;
            return;
        }
        FNote = N;
        FInNote = true;
        const std::string ref = NoteId(true), note = NoteId(false);
        TBuffer& d = *FDest;
        if (FInParagraph) {
            d.append("<sup id=\"");
            d.append(ref);
            d.append("\">");
            if (!FLinkOpen) {
                d.append("<a href=\"#");
                d.append(note);
                d.append("\">");
            }
            d.append(std::to_string(N.Number));
            if (!FLinkOpen) d.append("</a>");
            d.append("</sup>");
            FParaHasContent = true;
        }
        // The referring paragraph's state waits while the note is written.
        FSaved = TParaState{FPara,     FInParagraph, FParaHasContent, FParaStart, FParaClose,
                            FLinkOpen, FLinkDepth,   FFieldDepth,     FInlines};
        FInlines.clear();
        FInlinesSynced = false;
        FInParagraph = false;
        FLinkOpen = false;
        FLinkDepth = 0;
        FFieldDepth = 0;
        TBuffer& notes = N.Kind == rtf::TNoteKind::Endnote ? FEndnotes : FFootnotes;
        notes.append("<div class=\"note\" id=\"");
        notes.append(note);
        notes.append("\">\n");
        FDest = &notes;
        FContainers.emplace_back();
        FNoteFirstParagraph = true;
    }

    void NoteEnd(const rtf::TNote&) override {
        if (FNoteDepth > 0) {
            --FNoteDepth;
            return;
        }
        if (!FInNote) return;
        if (FInParagraph) ParagraphEnd(FPara);
        CloseLists(FContainers.back());
        if (FContainers.size() > 1) FContainers.pop_back();
        if (FNoteFirstParagraph) {  // a note without paragraphs still links back
            FNoteFirstParagraph = false;
            FDest->append("<p><a href=\"#");
            FDest->append(NoteId(true));
            FDest->append("\">");
            FDest->append(std::to_string(FNote.Number));
            FDest->append("</a></p>\n");
        }
        FDest->append("</div>\n");
        if (FCollecting) FDest->clear();
        FDest = &FOut.Buffer();
        FInNote = false;
        FPara = FSaved.Para;
        FInParagraph = FSaved.InParagraph;
        FParaHasContent = FSaved.HasContent;
        FParaStart = FSaved.Start;
        FParaClose = FSaved.Close;
        FLinkOpen = FSaved.LinkOpen;
        FLinkDepth = FSaved.LinkDepth;
        FFieldDepth = FSaved.FieldDepth;
        FInlines = FSaved.Inlines;
        FInlinesSynced = false;
    }

    void DocumentEnd(const TParaFormat&) override {
        if (FInNote) {
            FNoteDepth = 0;
            NoteEnd(FNote);
        }
        if (FInParagraph) ParagraphEnd(FPara);
        while (!FTables.empty()) TableEnd(0);
        for (auto& c : FContainers) CloseLists(c);
        TBuffer& d = FOut.Buffer();
        if (!FFootnotes.empty() || !FEndnotes.empty()) {
            if (!FFootnotes.empty()) {
                d.append("<section class=\"footnotes\">\n<hr>\n");
                d.append(FFootnotes);
                d.append("</section>\n");
            }
            if (!FEndnotes.empty()) {
                d.append("<section class=\"endnotes\">\n<hr>\n");
                d.append(FEndnotes);
                d.append("</section>\n");
            }
        }
        if (FCollecting) d.clear();
    }

    // The page's end, after the reader is done.
    void Finish() {
        if (FOptions.Progress && FLastPercent < FProgressTo && !FOptions.Progress(FProgressTo))
            throw Error("the conversion was stopped");
        if (!FHeadWritten && !FHeadLast) WriteHead();
        if (!FOptions.Fragment) FOut.Raw("</body>\n</html>\n");
    }

private:
    struct TParaState {
        TParaFormat Para;
        bool InParagraph = false, HasContent = false;
        size_t Start = 0;
        std::string_view Close;
        bool LinkOpen = false;
        int LinkDepth = 0, FieldDepth = 0;
        TInlineList Inlines;
    };

    std::string NoteId(bool Reference) const {
        const bool end = FNote.Kind == rtf::TNoteKind::Endnote;
        return std::string(end ? (Reference ? "enref:" : "en:") : (Reference ? "fnref:" : "fn:")) +
               std::to_string(FNote.Number);
    }

    // class="tkN" or style="..." for a list of declarations, as the options
    // say; nothing for an empty list.
    template <class TOut>
    void StyleAttribute(TOut& D, const std::string& Css) {
        if (Css.empty() || FOptions.Styles == TStyles::None) return;
        if (FOptions.Styles == TStyles::Classes) {
            D.append(" class=\"");
            D.append(FStyles.ClassOf(Css));
        } else {
            D.append(" style=\"");
            AppendEscaped(D, Css, true);
        }
        D.push_back('"');
    }

    // The body's font and size are those of the first text of an ordinary
    // paragraph (left-aligned or justified body text, not in a heading, list,
    // table or note): runs in them name neither. Runs before it name both,
    // which is right whatever the body's turn out to be. A document without
    // such text within kBodyDecisionBytes of text gets no body font.
    void DecideBody(const TCharFormat& F, size_t Bytes) {
        const bool ordinary = FInParagraph && !FInNote && FPara.HeadingLevel == 0 &&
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

    // Inline content outside a paragraph (the reader never sends it, but the
    // output stays well formed if it did) gets a paragraph of its own.
    void EnsureParagraph() {
        if (!FInParagraph) ParagraphStart(TParaFormat{});
    }

    // The start tag of a paragraph that is no list item, made on a miss.
    const TParaTag& ParaTagOf(const TParaFormat& F) {
        TParaLook look;
        look.Level = std::min(F.HeadingLevel, kMaxHeading);
        look.Align = F.Align;
        if (F.TableDepth == 0) {  // a cell's paragraphs leave the indents to the table
            look.Left = F.LeftIndent;
            look.Right = F.RightIndent;
            look.First = F.FirstIndent;
        }
        TParaTag& tag = FParaTags[ParaSlot(look)];
        if (tag.Valid && tag.Look == look) return tag;
        tag.Look = look;
        tag.Valid = true;
        std::string css;
        switch (look.Align) {
            case rtf::TAlign::Center: AppendDeclaration(css, "text-align", "center"); break;
            case rtf::TAlign::Right: AppendDeclaration(css, "text-align", "right"); break;
            case rtf::TAlign::Justify: AppendDeclaration(css, "text-align", "justify"); break;
            default: break;
        }
        if (look.Left > 0) AppendDeclaration(css, "margin-left", TwipsAsPoints(look.Left));
        if (look.Right > 0) AppendDeclaration(css, "margin-right", TwipsAsPoints(look.Right));
        if (look.First != 0 && look.Left + look.First >= 0)
            AppendDeclaration(css, "text-indent", TwipsAsPoints(look.First));
        tag.Open = "<";
        if (look.Level > 0)
            tag.Open.append({'h', char('0' + look.Level)});
        else
            tag.Open.push_back('p');
        const size_t bare = tag.Open.size();
        StyleAttribute(tag.Open, css);
        tag.Bare = tag.Open.size() == bare && look.Level == 0;
        tag.Open.push_back('>');
        return tag;
    }

    // Ends the open cell of the innermost table, if any.
    void EndCell() {
        TTable& t = FTables.back();
        if (!t.CellOpen) return;
        t.CellOpen = false;
        CloseLists(FContainers.back());
        if (FContainers.size() > 1) FContainers.pop_back();
        TBuffer& d = *FDest;
        // A cell merged into another writes nothing, unless it holds text.
        if (t.CellSkipped && d.size() == t.CellContent) {
            d.resize(t.CellStart);
            while (!t.Spans.empty() && t.Spans.back().At >= t.CellStart) t.Spans.pop_back();
            std::erase_if(t.OpenSpans, [&](const auto& S) { return S.second >= t.Spans.size(); });
            return;
        }
        // A cell of one plain paragraph holds its text without the <p>.
        if (t.CellParagraphs == 1 && t.FirstBare && t.FirstParagraph == t.CellContent &&
            d.size() >= t.CellContent + 8 && d.EndsWith("</p>\n")) {
            d.resize(d.size() - 5);
            d.erase(t.FirstParagraph, 3);
        }
        d.append(t.CellClose);
    }

    // Ends the open row (and cell) of the innermost table, if any.
    void EndRow() {
        EndCell();
        TTable& t = FTables.back();
        if (!t.RowOpen) return;
        t.RowOpen = false;
        FDest->append("</tr>\n");
    }

    const TInline* Intern(std::string Open, std::string_view Name) {
        auto [it, added] = FTagIndex.try_emplace(Open, nullptr);
        if (added) {
            FTags.push_back({std::move(Open), "</" + std::string(Name) + ">"});
            it->second = &FTags.back();
        }
        return it->second;
    }

    // The inline elements a format asks for, outermost first.
    void DesiredInlines(const TCharFormat& F, bool InHeading, TInlineList& Out) {
        Out.clear();
        if (FOptions.Styles != TStyles::None) {
            std::string css;
            if (!F.FontName.empty() && F.FontName != FBodyFont) {
                const std::string family = CssFontFamily(F.FontName);
                if (!family.empty()) AppendDeclaration(css, "font-family", family);
            }
            if (F.FontSize != FBodySize) AppendDeclaration(css, "font-size", Points(F.FontSize));
            if (F.HasColor) AppendDeclaration(css, "color", HexColor(F.Color));
            if (F.HasBackground) AppendDeclaration(css, "background-color", HexColor(F.Background));
            if (F.Caps) AppendDeclaration(css, "text-transform", "uppercase");
            if (F.SmallCaps) AppendDeclaration(css, "font-variant", "small-caps");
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
            if (!(F.Highlight == yellow) && FOptions.Styles != TStyles::None) {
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

    // The cache entry of a format, worked out on a miss (which may reuse the
    // entry FCurrent points to: it then says so through Refilled).
    const TFormatEntry& Lookup(const TCharFormat& F, const TLook& Look, bool InHeading, bool& Refilled) {
        TFormatEntry& e = FCache[FormatSlot(Look, F.FontName)];
        Refilled = false;
        if (e.Valid && e.Look == Look && SameFont(F.FontName, e.Format.FontName)) return e;
        Refilled = true;
        e.Look = Look;
        e.Format = F;
        e.Valid = true;
        DesiredInlines(F, InHeading, e.Inlines);
        return e;
    }

    // Brings the open inline elements to what F asks for: the common
    // outer part stays, the rest is closed and opened again.
    void SyncInlines(const TCharFormat& F) {
        const bool heading = FPara.HeadingLevel > 0;
        bool refilled = false;
        const TFormatEntry& entry = Lookup(F, LookOf(F, heading), heading, refilled);
        if (FInlinesSynced && &entry == FCurrent && !refilled) return;
        FCurrent = &entry;
        FInlinesSynced = true;
        if (FCollecting) return;
        const TInlineList& want = FCurrent->Inlines;
        const size_t open = FInlines.size(), wanted = want.size();
        size_t keep = 0;
        while (keep < open && keep < wanted && FInlines[keep] == want[keep]) ++keep;
        TBuffer& d = *FDest;
        for (size_t i = open; i > keep; --i) d.append(FInlines[i - 1]->Close);
        FInlines.resize(keep);
        for (size_t i = keep; i < wanted; ++i) {
            d.append(want[i]->Open);
            FInlines.push_back(want[i]);
        }
    }

    void CloseInlines() {
        TBuffer& d = *FDest;
        while (!FInlines.empty()) {
            d.append(FInlines.back()->Close);
            FInlines.pop_back();
        }
        FInlinesSynced = false;
    }

    void CloseLink() {
        if (!FLinkOpen) return;
        CloseInlines();
        FDest->append("</a>");
        FLinkOpen = false;
        FLinkDepth = 0;
    }

    void CloseLists(TContainer& C) {
        TBuffer& d = *FDest;
        while (!C.Lists.empty()) {
            if (C.Lists.back().ItemOpen) d.append("</li>\n");
            d.append("</");
            d.append(ListTag(C.Lists.back().Kind));
            d.append(">\n");
            C.Lists.pop_back();
        }
    }

    void OpenListItem(TContainer& C, const TParaFormat& F) {
        TBuffer& d = *FDest;
        const int level = std::max(0, F.ListLevel);
        // Lists deeper than this item's level end; so does one of another
        // list or kind at its level.
        while (!C.Lists.empty() &&
               (C.Lists.back().Level > level ||
                (C.Lists.back().Level == level &&
                 (C.Lists.back().Id != F.ListId || std::string_view(ListTag(C.Lists.back().Kind)) != ListTag(F.List) ||
                  C.Lists.back().Kind != F.List)))) {
            if (C.Lists.back().ItemOpen) d.append("</li>\n");
            d.append("</");
            d.append(ListTag(C.Lists.back().Kind));
            d.append(">\n");
            C.Lists.pop_back();
        }
        // An outer list of another list id ends too.
        if (!C.Lists.empty() && C.Lists.back().Level < level && C.Lists.back().Id != F.ListId) CloseLists(C);
        if (C.Lists.empty() || C.Lists.back().Level < level) {
            // A new list, nested in the open item of the list around it.
            const char* tag = ListTag(F.List);
            d.push_back('<');
            d.append(tag);
            if (tag[0] == 'o') {
                if (F.ListStart != 1) {
                    d.append(" start=\"");
                    d.append(std::to_string(F.ListStart));
                    d.push_back('"');
                }
                const char* type = ListType(F.List);
                if (*type) {
                    d.append(" type=\"");
                    d.append(type);
                    d.push_back('"');
                }
                // Only a style sheet can say how a marker looks.
                if (F.ListPunct != rtf::TListPunct::Period && FOptions.Styles == TStyles::Classes) {
                    d.append(" class=\"");
                    d.append(FStyles.ClassOf(">li::marker", MarkerDeclarations(F.List, F.ListPunct)));
                    d.push_back('"');
                }
            } else if (F.List == rtf::TListKind::NoMarker && FOptions.Styles != TStyles::None) {
                StyleAttribute(d, "list-style-type:none");
            }
            d.append(">\n");
            C.Lists.push_back({F.ListId, level, F.List, false});
        }
        TListFrame& frame = C.Lists.back();
        if (frame.ItemOpen) d.append("</li>\n");
        d.append("<li>");
        frame.ItemOpen = true;
    }

    // Rowspans go in once the table is complete, all in one pass over the
    // table's output (inserting them one by one would move the rest of a
    // large table once for each).
    void ApplyRowSpans(const TTable& T) {
        TBuffer& d = *FDest;
        bool any = false;
        for (const auto& span : T.Spans) any = any || (span.Rows > 1 && span.At <= d.size());
        if (!any) return;
        const std::string tail(std::string_view(d).substr(T.Start));
        d.resize(T.Start);
        size_t from = T.Start;  // offset in the old output of what is not yet copied back
        for (const auto& span : T.Spans) {
            if (span.Rows < 2 || span.At < from || span.At > T.Start + tail.size()) continue;
            d.append(std::string_view(tail).substr(from - T.Start, span.At - from));
            d.append(" rowspan=\"");
            d.append(std::to_string(span.Rows));
            d.push_back('"');
            from = span.At;
        }
        d.append(std::string_view(tail).substr(from - T.Start));
    }

    void MaybeFlush() {
        if (FDest == &FOut.Buffer() && FTables.empty() && (FHeadWritten || FHeadLast)) FOut.FlushIfFull();
    }

    // Reports the share of the input read, judged by where the text handed
    // over lies in it (most text is a view into the input).
    void Progress(const char* At) {
        if (!FOptions.Progress || !At) return;
        const auto begin = reinterpret_cast<uintptr_t>(FRtf.data());
        const auto at = reinterpret_cast<uintptr_t>(At);
        if (at < begin || at >= begin + FRtf.size()) return;
        const int percent =
            FProgressFrom + int(uint64_t(at - begin) * uint64_t(FProgressTo - FProgressFrom) / FRtf.size());
        if (percent == FLastPercent) return;
        FLastPercent = percent;
        if (!FOptions.Progress(percent)) throw Error("the conversion was stopped");
    }

    std::string_view FRtf;
    const TOptions& FOptions;
    TOutput& FOut;
    TStyleRegistry& FStyles;
    const bool FCollecting;  // first of two passes: only the style sheet is kept
    const bool FHeadEarly;   // sink form: the head goes out as soon as the body's font is known
    const bool FHeadLast;    // body-first form: the body goes out at once, the head is the caller's
    const int FProgressFrom, FProgressTo;
    int FLastPercent = -1;

    // Document.
    rtf::TDocumentInfo FInfo;
    std::string FTitle;
    bool FHeadWritten = false;
    bool FBodyDecided = false;
    size_t FTextBeforeBody = 0;
    std::string FBodyFont;
    int FBodySize = 0;  // 0: none set, every run names its size
    TBuffer* FDest;
    std::vector<TContainer> FContainers;
    std::vector<TTable> FTables;
    std::unordered_set<std::string> FBookmarks;

    // The paragraph being written.
    TParaFormat FPara;
    bool FInParagraph = false;
    bool FParaHasContent = false;
    size_t FParaStart = 0;
    std::string_view FParaClose;  // "</p>\n"; empty for a list item
    std::array<TParaTag, kParaTagCache> FParaTags;

    // Inline elements: those open, the formats met lately, and every
    // distinct element made (in a deque: its addresses stay put).
    TInlineList FInlines;
    bool FInlinesSynced = false;  // FInlines is what FCurrent asks for
    std::array<TFormatEntry, kFormatCache> FCache;
    const TFormatEntry* FCurrent = nullptr;
    std::deque<TInline> FTags;
    std::unordered_map<std::string, const TInline*> FTagIndex;

    // Fields and links.
    int FFieldDepth = 0;
    int FLinkDepth = 0;  // the field depth of the open link; 0: none
    bool FLinkOpen = false;

    // Notes.
    bool FInNote = false;
    int FNoteDepth = 0;
    bool FNoteFirstParagraph = false;
    rtf::TNote FNote;
    TParaState FSaved;
    TBuffer FFootnotes, FEndnotes;
};

std::string TWriter::Head() const {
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
            const std::string family = CssFontFamily(FBodyFont);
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
        FStyles.WriteSheet(h);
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

// The RTF to read: Rtf itself, or for a fragment (see below) a copy inside a
// document's braces, kept in Holder. Anything else is refused.
std::string_view DocumentOf(std::string_view Rtf, std::string& Holder) {
    size_t i = 0;
    if (Rtf.substr(0, 3) == "\xEF\xBB\xBF") i = 3;  // a byte order mark some editors add
    while (i < Rtf.size() && (Rtf[i] == ' ' || Rtf[i] == '\t' || Rtf[i] == '\r' || Rtf[i] == '\n')) ++i;
    if (Rtf.substr(i, 5) == "{\\rtf") return Rtf;
    // Groups that start with a control word are RTF too: pandoc and others
    // write document fragments ("{\\pard ... \\par}{\\trowd ...}") without
    // the header. They are read as the body of a document.
    if (Rtf.substr(i, 2) == "{\\" && i + 2 < Rtf.size() &&
        ((Rtf[i + 2] >= 'a' && Rtf[i + 2] <= 'z') || Rtf[i + 2] == '*')) {
        Holder.reserve(Rtf.size() + 16);
        Holder.append("{\\rtf1\\ansi ");
        Holder.append(Rtf.substr(i));
        Holder.append("}");
        return Holder;
    }
    throw Error("not an RTF document: the text does not start with {\\rtf");
}

}  // namespace

std::string Convert(std::string_view Text, const TOptions& Options) {
    std::string holder;
    const std::string_view Rtf = DocumentOf(Text, holder);
    TOutput out(nullptr);
    out.Reserve(Rtf.size() + Rtf.size() / 4 + 1024);
    TStyleRegistry styles;
    TWriter writer(Rtf, Options, out, styles, TWriter::TPass::Whole, 0, 100);
    rtf::Read(Rtf, writer);
    writer.Finish();
    return out.Take();
}

void Convert(std::string_view Text, const TOptions& Options, const TSink& Sink) {
    std::string holder;
    const std::string_view Rtf = DocumentOf(Text, holder);
    TStyleRegistry styles;
    const bool twoPasses = Options.Styles == TStyles::Classes;
    if (twoPasses) {
        TOutput scratch(nullptr);
        TWriter collector(Rtf, Options, scratch, styles, TWriter::TPass::Collect, 0, 50);
        rtf::Read(Rtf, collector);
    }
    TOutput out(&Sink);
    TWriter writer(Rtf, Options, out, styles, TWriter::TPass::Stream, twoPasses ? 50 : 0, 100);
    rtf::Read(Rtf, writer);
    writer.Finish();
    out.Flush();
}

std::string ConvertBodyFirst(std::string_view Text, const TOptions& Options, const TSink& Sink) {
    std::string holder;
    const std::string_view Rtf = DocumentOf(Text, holder);
    TStyleRegistry styles;
    TOutput out(&Sink);
    TWriter writer(Rtf, Options, out, styles, TWriter::TPass::BodyFirst, 0, 100);
    rtf::Read(Rtf, writer);
    writer.Finish();
    out.Flush();
    return writer.Head();
}

}  // namespace tarnock::html5
