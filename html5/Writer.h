// The HTML5 writer's state, shared by the files that hold its parts: one
// handler of the reader's events that writes elements as the events come,
// keeping every element it opens on a stack of its own so that the output
// nests properly whatever the document's groups did. Internal to html5/.
//
// Where output goes: into one buffer (the page), or, between a note's start
// and end, into the notes buffer written after the body. The page buffer goes
// to the sink between blocks only; inside a table only between windows of
// its rows (kTableWindowRows), whose cells learn their spans when the rows
// that decide the grid and the rows below them are read.
//
// The head comes before the body but depends on it: the style sheet holds the
// classes the body uses, and the body's font is that of the first body text.
// The string form inserts the head in front of the body at the end; the sink
// form with a style sheet reads the document twice, first only to collect
// the classes (nothing of the first pass is kept but the classes), and writes
// the head as soon as the body's font is known in the second. The body-first
// form reads it once: the body streams, and the head is made at the end.
//
// The parts: Blocks.cpp (paragraphs, headings, lists, the document's end),
// Inline.cpp (runs and their elements, links, bookmarks), Tables.cpp,
// Pictures.cpp, Notes.cpp, Headers.cpp (the page header and footer), Head.cpp (the head, the body's font, CSS values)
// and Convert.cpp (the entry points of Html5.h).
#pragma once

#include "Cells.h"
#include "Html5.h"
#include "Lists.h"
#include "Output.h"
#include "RtfReader.h"
#include "Styles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnock::html5 {

using rtf::TCharFormat;
using rtf::TParaFormat;

// HTML has six heading levels; deeper outline levels become h6.
constexpr int kMaxHeading = 6;

// The first heading gives the page's title when it begins within this much
// text; the page is held in memory until the title is known when the head
// streams first, so this bounds what is held. A heading's text beyond
// kMaxHeadingTitle bytes is left out of the title.
constexpr size_t kTitleDecisionBytes = 16 * 1024;
constexpr size_t kMaxHeadingTitle = 1024;
// Nor does the title wait past this much body (pictures, say, with little
// text): the body written so far is the same in every form of Convert, so
// each decides alike.
constexpr size_t kTitleWaitBytes = 1024 * 1024;

// Past this many bytes of output per byte of input (plus kLeanSlack) the
// page is written lean: runs and paragraphs lose their fonts, sizes, colours
// and indents, and a link cut by paragraph ends is a link in its first piece
// only. What is still written then is a few bytes per byte of input, so the
// output stays within Html5.h's bound (kOutputFactor) whatever the document.
// Ordinary documents make 1 to 5 bytes of body per byte of input.
constexpr size_t kLeanFactor = 6;
constexpr size_t kLeanSlack = 512 * 1024;

// A link target longer than this (escaped) is written once: a link cut by
// paragraph ends repeats a short target in each piece, and a long one only in
// the first, which gets an id the later pieces link to. A field's target can
// be 64 KB; repeated in every paragraph of a long result it made the output
// grow with the square of the input.
constexpr size_t kMaxRepeatedHref = 256;

// Ids made from the document's names (bookmarks, link anchors) longer than
// this keep a readable start and end in a hash of the whole name: a name of
// 20 KB (a link's \l) would otherwise be a 60 KB id, written in every link
// to it.
constexpr size_t kMaxIdLength = 64;

// The prefix of every id and class (TOptions::Prefix, or the default it
// stands for); throws Error for one that is no safe name.
std::string PrefixOf(const TOptions& Options, std::string_view Rtf);

// A bookmark's or anchor's name as an id (without the prefix): rtf::SafeId,
// cut at kMaxIdLength.
std::string IdOfName(std::string_view Name);

// ---- CSS values (Head.cpp) ---------------------------------------------------

std::string HexColor(const rtf::TColor& C);

// Half points as CSS points: 21 -> "10.5pt".
std::string Points(int HalfPoints);

// Twips as CSS points, to a tenth.
std::string TwipsAsPoints(int Twips);

void AppendDeclaration(std::string& Css, std::string_view Name, const std::string& Value);

// A heading's text as a title: whitespace runs as one space, none at the ends.
std::string CollapseTitle(std::string_view Text);

// A font as a CSS font-family value, its family's generic font after it
// ("\"Times New Roman\", serif"); empty when the name leaves nothing.
std::string FontFamilyValue(const std::string& Name, rtf::TFontFamily Family);

// ---- inline elements (Inline.cpp) --------------------------------------------

// An inline element: its start tag and its name. Each distinct one is made
// once (THtml5Writer::Intern); the inline stack and the format cache point to it,
// so elements compare by address.
// A tag's bytes in a block of kTagBlockBytes, the rest zeros, so that
// writing it is two 16-byte stores and a size, without the branches on its
// length that append takes: elements open and close at most format changes,
// several per run of text. A longer tag (a span with many classes) keeps
// Bytes empty and is appended from its string.
constexpr size_t kTagBlockBytes = 32;
struct TTagBlock {
    TTagBlock() = default;
    explicit TTagBlock(std::string_view Tag) {
        if (Tag.size() > kTagBlockBytes) return;
        std::memcpy(Bytes, Tag.data(), Tag.size());
        Size = uint8_t(Tag.size());
    }
    alignas(16) char Bytes[kTagBlockBytes] = {};
    uint8_t Size = 0;  // 0: longer than the block
};

struct TInline {
    std::string Open;   // "<strong>", "<span class=\"s2\">"
    std::string Close;  // "</strong>"
    TTagBlock OpenBlock = TTagBlock(Open), CloseBlock = TTagBlock(Close);
};

// Distinct inline elements kept at most: a document whose every run has a
// new combination of font, size and colour makes a new start tag for each
// run, and keeping them all would take memory many times the input's. Past
// this many, only those in use (open, waiting or in the format cache) are
// kept.
constexpr size_t kMaxInlineTags = 4096;

// Formats whose inline elements are remembered, in a table indexed by a hash
// of the format: a document switches among a few formats, and working out a
// format's elements builds its declarations and looks up its class.
constexpr size_t kFormatCache = 128;

// What of a format chooses its inline elements, in four words, so that
// formats compare in a few instructions (a document changes format every few
// dozen bytes); the font name's bytes are compared apart. A colour that is
// not set is left out, as it is not written; so is whether the text is
// hidden, which no element shows.
struct TLook {
    uint64_t Words[4] = {};  // size and colour, background and highlight, bold ... small capitals, the rest
    bool operator==(const TLook&) const = default;
};

// Inline elements in nesting order, outermost first: those a format asks for,
// or those open. A format asks for at most one of each kind (span, mark,
// strong, em, u, s, and sub or sup), so they fit in place, without the heap.
class TInlineList {
public:
    static constexpr size_t kCapacity = 10;
    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    const TInline* operator[](size_t I) const { return FItems[I]; }
    const TInline*& operator[](size_t I) { return FItems[I]; }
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

// The reader hands over each distinct format from a table of its own, so a
// format met again mostly comes at the same address: the cache entries of the
// formats met lately are remembered by address, beside the bytes their looks
// were made of (the format at an address may have changed since: the bytes
// and the font name say whether it did). Cheaper than working out the look
// and its slot for every run. The entries are forgotten whenever a cache
// entry is filled anew or the cache is emptied.
struct TFormatMemo {
    const TCharFormat* Format = nullptr;
    TLook Bytes;  // BytesOf the format then
    const TFormatEntry* Entry = nullptr;
};

// Formats remembered by address: more than a document switches among.
constexpr size_t kFormatMemo = 32;

// The memo slot of a format's address: the reader's formats lie side by side
// in an array, a multiple of 16 bytes apart.
inline size_t MemoSlot(const TCharFormat* F) { return (reinterpret_cast<uintptr_t>(F) >> 4) % kFormatMemo; }

// The format's fields from FontSize to SmallCaps lie in one run of 24 bytes
// without padding, read as three words; the look masks out of them what
// chooses no element.
constexpr size_t kLookRun = offsetof(TCharFormat, FontSize);
static_assert(std::is_standard_layout_v<TCharFormat>, "the look reads the format's bytes");
static_assert(std::endian::native == std::endian::little, "the look's masks name bytes from the low end");
static_assert(offsetof(TCharFormat, HasColor) == kLookRun + 4 && offsetof(TCharFormat, Color) == kLookRun + 5 &&
                  offsetof(TCharFormat, HasBackground) == kLookRun + 8 &&
                  offsetof(TCharFormat, Background) == kLookRun + 9 &&
                  offsetof(TCharFormat, HasHighlight) == kLookRun + 12 &&
                  offsetof(TCharFormat, Highlight) == kLookRun + 13 && offsetof(TCharFormat, Bold) == kLookRun + 16 &&
                  offsetof(TCharFormat, Hidden) == kLookRun + 21 && offsetof(TCharFormat, SmallCaps) == kLookRun + 23,
              "the look's three words are FontSize ... SmallCaps, byte for byte");
static_assert(offsetof(TCharFormat, Inserted) == offsetof(TCharFormat, Deleted) + 1, "the revisions are two bytes");
static_assert(sizeof(rtf::TColor) == 3 && sizeof(rtf::TVertical) == 1 && sizeof(bool) == 1);

// All ones where the low bit of Byte (a bool) is set, else none.
constexpr uint64_t Mask(uint64_t Byte) { return uint64_t(0) - (Byte & 1); }

// The bytes a format's look is made of, as they are: the three words from
// FontSize on, and the revisions, the raising and whether the text is in a
// heading in the fourth.
inline TLook BytesOf(const TCharFormat& F, bool InHeading) {
    const char* at = reinterpret_cast<const char*>(&F);
    TLook k;
    std::memcpy(k.Words, at + kLookRun, 3 * sizeof(uint64_t));
    uint16_t revision;
    std::memcpy(&revision, at + offsetof(TCharFormat, Deleted), sizeof revision);
    k.Words[3] = revision | uint64_t(uint32_t(F.Raise)) << 16 | uint64_t(InHeading) << 48;
    return k;
}

// The look of those bytes: the colours' three bytes each left out when they
// are not set (HasColor is byte 4 of the first word, HasBackground and
// HasHighlight bytes 0 and 4 of the second), and Hidden (byte 5 of the third).
inline TLook LookOf(const TLook& Bytes) {
    TLook k = Bytes;
    k.Words[0] &= 0x000000FFFFFFFFFFu | Mask(k.Words[0] >> 32) << 40;
    k.Words[1] &=
        0x000000FF000000FFu | (Mask(k.Words[1]) & 0x00000000FFFFFF00u) | (Mask(k.Words[1] >> 32) & 0xFFFFFF0000000000u);
    k.Words[2] &= ~(uint64_t(0xFF) << 40);
    return k;
}

inline TLook LookOf(const TCharFormat& F, bool InHeading) { return LookOf(BytesOf(F, InHeading)); }

// Whether N bytes are equal; short ones (font names) without a call.
using rtf::SameShort;

inline bool SameFont(const std::string& A, const std::string& B) {
    return A.size() == B.size() && SameShort(A.data(), B.data(), A.size());
}

// The cache slot of a look: a hash of its words and the font name's length
// and first letter.
inline size_t FormatSlot(const TLook& K, const std::string& FontName) {
    const uint64_t name = uint8_t(*FontName.c_str()) | uint64_t(FontName.size()) << 8;  // NUL for an empty name
    const uint64_t h = (K.Words[0] * 0x9E3779B97F4A7C15u) ^ (K.Words[1] * 0xC2B2AE3D27D4EB4Fu) ^
                       (K.Words[2] * 0x165667B19E3779F9u) ^ ((K.Words[3] + name) * 0x27D4EB2F165667C5u);
    // The top bits of the products, which every bit of the words reaches.
    return size_t((h ^ h >> 29) * 0x94D049BB133111EBu >> 57);
}
static_assert(kFormatCache == 128, "FormatSlot gives seven bits");

// ---- paragraphs, lists and tables (Blocks.cpp, Tables.cpp) -------------------

// What shapes the start tag of a paragraph that is no list item: its
// heading level, alignment, (outside tables) indents, spacing, borders and
// shading, direction and a page break before it. A document uses a handful;
// each one's tag is made once.
struct TParaLook {
    int Level = 0;  // heading level up to kMaxHeading; 0 or less: a paragraph
    rtf::TAlign Align = rtf::TAlign::Left;
    int Left = 0, Right = 0, First = 0;
    int Before = 0, After = 0;
    int LineSpacing = 0;
    bool LineMultiple = false;
    bool Rtl = false;
    bool PageBreak = false;
    rtf::TParaBorder Border;
    bool HasShading = false;
    rtf::TColor Shading;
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

// What later events ask of the paragraph being written; the rest of its
// format is read when it starts (a copy of the whole, with its two strings,
// cost about a sixth of a paragraph's instructions).
struct TParaNow {
    int HeadingLevel = 0;
    rtf::TListKind List = rtf::TListKind::None;
    int TableDepth = 0;
    rtf::TAlign Align = rtf::TAlign::Left;
};

// Where blocks go: the body, a table cell or a note. Lists open and close
// within one container.
struct TContainer {
    rtf::TListNesting Lists;
};

// A table's rows wait in the page buffer until its grid is known: until the
// table ends, or until this many rows or cells of it are read, when the grid
// is decided from those and the rest of the table is laid out on it window
// by window (a vertical merge still open at a window's end carries its rows
// into the next, up to half a window, and ends there past that). Memory
// stays bounded however long the table.
constexpr size_t kTableWindowRows = 256;
constexpr size_t kTableWindowCells = 4096;

// Nested tables are drawn while their markup stays within this budget
// (bytes per byte of input, plus a base); past it a nested table's cells
// flow into the cell around it. A few bytes of input can open and close
// dozens of nesting levels (\itap), so the markup, not the text, is what a
// hostile document would multiply.
constexpr size_t kNestedMarkupPerInputByte = 4;
constexpr size_t kNestedMarkupBase = 256 * 1024;
// What one nested table, row or cell is charged against that budget: more
// than its tags take.
constexpr size_t kNestedMarkupCharge = 48;

// The page header and footer: the first section's (\header or \headerr
// before \headerf before \headerl, a header with text before an empty one)
// are written once, the header right after <body>, the footer after the
// body and its notes. Each is written into the page buffer as it comes and
// taken out of it at its end, so that its tables and pictures are drawn as
// the body's are; the page does not go to the sink meanwhile. Past this many
// bytes a header is cut at its next block (or run of text): a page header is
// a few lines and perhaps a logo, and the one kept waits in memory.
constexpr size_t kMaxHeaderBytes = 1024 * 1024;

// A kept header or footer, and how well it stands for the pages.
struct TPageHeader {
    std::string Html;  // its blocks, without the <header> element
    int Rank = 0;      // lower is better (see kMaxHeaderBytes)
    bool Kept = false;
    bool HasText = false;
};

// Where a cell waiting for the grid is in the page buffer.
struct TCellMark {
    size_t Start = 0;  // its "<td"
    size_t Tag = 0;    // right after "<td", where its spans go
    size_t End = 0;    // after its end tag
};

// An edit of the page buffer when a window of rows is laid out: at At, Skip
// bytes are replaced by Text.
struct TPatch {
    size_t At = 0, Skip = 0;
    std::string Text;
};

struct TTable {
    size_t Start = 0;                       // offset of "<table>" in the page buffer, until Settled
    bool Settled = false;                   // the grid is decided and the colgroup written
    rtf::TTableGrid Grid;                   // the column lines
    size_t Pending = 0;                     // offset where the rows not yet laid out begin
    std::vector<rtf::TGridCell> Cells;      // cells not yet laid out, row after row
    std::vector<TCellMark> Marks;           // and their places in the page buffer
    std::vector<size_t> RowStarts;          // index of each waiting row's first cell
    bool HasRows = false;                   // a row has begun
    bool FirstRow = false;                  // the open row is the table's first
    bool RowBorders = false;                // the open row says something of borders
    bool HeadOpen = false;                  // within <thead> (the leading \trhdr rows)
    rtf::TAlign Align = rtf::TAlign::Left;  // the first row's place on the page
    int LeftEdge = 0;
    bool RowOpen = false, CellOpen = false;
    std::string_view CellClose;  // "</td>" or "</th>"
    size_t CellStart = 0;        // offset where the current cell's output begins
    size_t CellContent = 0;      // offset after its start tag
    int CellParagraphs = 0;      // paragraphs written in it
    size_t FirstParagraph = 0;   // offset of the first one's "<p>" (when it has no attributes)
    bool FirstBare = false;      // the first paragraph's start tag is a bare "<p>"
};

// The HTML5 writer: the reader's events in, the page's elements out. One
// per pass over the document (see TPass).
class THtml5Writer final : public rtf::THandler {
public:
    // How the writer works: as the single pass of the string form, as the
    // pass that only collects classes, as the pass that streams after the
    // head, or as the single pass that streams the body and leaves the head
    // to the caller.
    enum class TPass { Whole, Collect, Stream, BodyFirst };

    THtml5Writer(std::string_view Rtf, const TOptions& Options, TOutput& Out, TStyleRegistry& Styles, TPass Pass,
                 int ProgressFrom, int ProgressTo)
        : FRtf(Rtf),
          FOptions(Options),
          FOut(Out),
          FStyles(Styles),
          FCollecting(Pass == TPass::Collect),
          FHeadEarly(Pass == TPass::Stream),
          FHeadLast(Pass == TPass::BodyFirst),
          FProgressFrom(ProgressFrom),
          FProgressTo(ProgressTo),
          FPrefix(PrefixOf(Options, Rtf)),
          FLeanAt(Rtf.size() * kLeanFactor + kLeanSlack) {
        FContainers.emplace_back();
        FDest = &FOut.Buffer();
    }

    // The head, in front of everything written so far: once the body's font
    // is known when streaming, else at the end.
    void WriteHead();
    // The head as the document read so far makes it.
    std::string Head() const;

    // ---- the reader's events, by the file that handles them ------------------
    // Head.cpp
    void DocumentInfo(const rtf::TDocumentInfo& Info) override;
    // Blocks.cpp
    void ParagraphStart(const TParaFormat& F) override;
    void ParagraphEnd(const TParaFormat&) override { EndParagraph(); }
    void DocumentEnd(const TParaFormat&) override;
    // Inline.cpp
    void Text(std::string_view Utf8, const TCharFormat& F) override;
    void LineBreak(const TCharFormat& F) override;
    void FieldStart(const rtf::TField& F) override;
    void FieldEnd(const rtf::TField&) override;
    void BookmarkStart(std::string_view Name, const TCharFormat& F) override;
    // Blocks.cpp
    void PageBreak() override;
    // Tables.cpp
    void TableStart(int) override;
    void TableEnd(int) override;
    void RowStart(const rtf::TTableRow&) override;
    void RowEnd(const rtf::TTableRow&) override;
    void CellStart(const rtf::TTableRow& Row, int Index) override;
    void CellEnd(const rtf::TTableRow&, int) override;
    // Pictures.cpp
    void Picture(const rtf::TPicture& P) override;
    // Notes.cpp
    void NoteStart(const rtf::TNote& N) override;
    void NoteEnd(const rtf::TNote&) override;
    // Headers.cpp
    void HeaderStart(const rtf::THeader& H) override;
    void HeaderEnd(const rtf::THeader& H) override;

    // The page's end, after the reader is done (Blocks.cpp).
    void Finish();

private:
    // ---- blocks and lists (Blocks.cpp) -----------------------------------------

    // Inline content outside a paragraph (the reader never sends it, but the
    // output stays well formed if it did) gets a paragraph of its own.
    void EnsureParagraph() {
        if (!FInParagraph) ParagraphStart(TParaFormat{});
    }
    // The start tag of a paragraph that is no list item, made on a miss.
    const TParaTag& ParaTagOf(const TParaFormat& F, bool PageBreak);
    // The open paragraph ends (ParagraphEnd, and what ends it without one).
    void EndParagraph();
    // Ends the open lists of C.
    void CloseLists(TContainer& C);
    // Ends one open list.
    void CloseList(const rtf::TOpenList& List);
    // Starts the list item F in C, ending and beginning lists around it as
    // rtf::TListNesting decides.
    void OpenListItem(TContainer& C, const TParaFormat& F);
    // The start tag of a new list of F's kind starting at Start.
    void OpenList(const TParaFormat& F, int Start);

    // ---- inline content (Inline.cpp; the path of every run is inline below) ----

    // The one element of each distinct start tag.
    const TInline* Intern(std::string Open, std::string_view Name);
    // Forgets the elements not in use (see kMaxInlineTags).
    void ForgetUnusedTags();
    // The inline elements a format asks for, outermost first.
    void DesiredInlines(const TCharFormat& F, bool InHeading, TInlineList& Out);
    // The cache entry of a format, worked out on a miss (which may reuse the
    // entry FCurrent points to: it then says so through Refilled).
    const TFormatEntry& Lookup(const TCharFormat& F, const TLook& Look, bool InHeading, bool& Refilled);
    // Brings the open inline elements to what F asks for: the common
    // outer part stays, the rest is closed and opened again. Inline in the
    // text's path: its own call cost a tenth of the time of a run.
    [[gnu::always_inline]] void SyncInlines(const TCharFormat& F);
    void ForgetMemo() {
        for (auto& m : FMemo) m.Format = nullptr;
    }
    // SyncInlines again once the page has turned lean, which emptied the
    // format cache.
    void SyncInlinesLean(const TCharFormat& F);
    void CloseInlines();
    void CloseLink();
    // Writes the start tag of the link waiting for its first visible content
    // (a link whose whole result is hidden writes nothing).
    void OpenPendingLink();
    // Whether content in format F is written: hidden text and deleted text
    // are left out unless the options keep them.
    bool Shown(const TCharFormat& F) const {
        return (!F.Hidden || FOptions.KeepHidden) && (!F.Deleted || FOptions.ShowRevisions);
    }
    // The id of a bookmark or anchor name, prefix included.
    std::string IdOf(std::string_view Name) const { return FPrefix + IdOfName(Name); }
    // Whether the output has grown past kLeanFactor: from then on it is
    // written lean (see kLeanFactor). Checked where decoration is written;
    // the head is not counted, so that every form of Convert turns lean at
    // the same place (the style sheet grows with the distinct declarations,
    // a few times the bytes that set them, and is left out).
    bool Lean() {
        if (!FLean && FOut.Written() - FHeadBytes + FFootnotes.size() + FEndnotes.size() + FComments.size() > FLeanAt)
            GoLean();
        return FLean;
    }
    void GoLean();

    // ---- tables (Tables.cpp) ---------------------------------------------------

    // Ends the open cell of the innermost table, if any.
    void EndCell();
    // Ends the open row (and cell) of the innermost table, if any.
    void EndRow();
    // Lays out the waiting rows of T (deciding the grid if it is not yet) and
    // writes what that decides: the table's style and colgroup, each cell's
    // spans, and no cell where a cell is merged into another. At the end of
    // a Window (not of the table), rows under a vertical merge still open
    // may wait for the next.
    void Settle(TTable& T, bool Window);
    // Applies Patches (ascending, not overlapping) to the page buffer from
    // offset From on, in one pass over it (edits one by one would move the
    // rest of a large table once for each).
    void ApplyPatches(size_t From, const std::vector<TPatch>& Patches);
    // The page buffer's content moved By bytes on (the head went in front of
    // it), or back by 0 - By (its start went to the sink): the offsets kept
    // into it follow, in unsigned arithmetic.
    void Shifted(size_t By);
    // Whether the table events of a table at Depth are left out: it is nested
    // past the markup budget, and its cells flow into the cell around it.
    bool Flattened(int Depth) const { return FFlatFrom > 0 && Depth >= FFlatFrom; }

    // The CSS of cell Index of Row: its shading, borders, padding and
    // vertical alignment (Tables.cpp).
    std::string CellLook(const rtf::TTableRow& Row, int Index, const TTable& T);

    // ---- notes (Notes.cpp) -----------------------------------------------------

    // The referring paragraph's state, which waits while a note is written.
    struct TParaState {
        TParaNow Para;
        bool InParagraph = false, HasContent = false;
        size_t Start = 0;
        std::string_view Close;
        bool LinkOpen = false, LinkPending = false;
        int LinkDepth = 0, FieldDepth = 0;
        TInlineList Inlines;
    };
    // "fn:N", "fnref:N", "en:N", "enref:N", "cm:N", "cmref:N" for the current note.
    std::string NoteId(bool Reference) const;
    // The current note's mark, as the text and the note show it: its number,
    // or a comment's writer's initials and number in brackets ("[JD1]").
    void AppendNoteMark(TBuffer& D) const;
    // The link back to the mark that starts a note's first paragraph, and a
    // comment's author after it.
    void AppendNoteLead(TBuffer& D) const;
    // The notes' sections after the body: footnotes, endnotes, comments.
    void WriteNotes();

    // ---- page headers and footers (Headers.cpp) ----------------------------------

    // Whether the content of the header being written is left out from here
    // on: a page number's digits, or what comes past kMaxHeaderBytes.
    bool HeaderMuted() {
        if (FPageFieldDepth > 0 || FHeaderMode == THeaderMode::Stray) return true;
        return FHeaderMode == THeaderMode::Kept && FDest == &FOut.Buffer() && FDest->size() > FHeaderStart &&
               FDest->size() - FHeaderStart > kMaxHeaderBytes;
    }
    // A block starts in a header: past kMaxHeaderBytes, the rest of the
    // header is dropped (what is open in it ends first).
    void CheckHeaderRoom();
    // The kept header goes into the page: once, before the body's first block.
    void PlaceHeader();
    // The kept footer, at the page's end.
    void PlaceFooter();

    // ---- the head (Head.cpp) ---------------------------------------------------

    // The body's font and size are those of the first text of an ordinary
    // paragraph (left-aligned or justified body text, not in a heading, list,
    // table or note): runs in them name neither. Runs before it name both,
    // which is right whatever the body's turn out to be. A document without
    // such text within kBodyDecisionBytes of text gets no body font.
    void DecideBody(const TCharFormat& F, size_t Bytes);
    // The page's title is known: the options' or the document's, the first
    // heading's, or none found within kTitleDecisionBytes of text (then
    // TOptions::FallbackTitle). The streaming head waits for it too.
    void DecideTitle();
    // Text of the first heading, while it is read (see FInTitleHeading).
    void TitleText(std::string_view Utf8);
    // Gives up the wait for a heading once the body has grown past kTitleWaitBytes.
    void TitleWaitCheck() {
        if (!FTitleDecided && FOut.Written() > kTitleWaitBytes) DecideTitle();
    }

    // ---- output ------------------------------------------------------------------

    // class="t-s1 t-s4" (a class for each declaration, so that the style
    // sheet grows with the distinct values, never with their combinations)
    // or style="..." for a list of declarations, as the options say; nothing
    // for an empty list.
    template <class TOut>
    void StyleAttribute(TOut& D, const std::string& Css) {
        if (Css.empty() || FOptions.Styles == TStyles::None) return;
        if (FOptions.Styles == TStyles::Classes) {
            D.append(" class=\"");
            for (size_t at = 0; at < Css.size();) {
                size_t end = Css.find(';', at);
                if (end == std::string::npos) end = Css.size();
                if (at > 0) D.push_back(' ');
                D.append(FPrefix);
                D.append(FStyles.ClassOf(Css.substr(at, end - at)));
                at = end + 1;
            }
        } else {
            D.append(" style=\"");
            AppendEscaped(D, Css, true);
        }
        D.push_back('"');
    }

    // One class (or style attribute) for a whole list of declarations: for
    // looks made of many that documents repeat together (a cell's borders
    // and padding), so the page names one class where it would name ten.
    template <class TOut>
    void LookAttribute(TOut& D, const std::string& Css) {
        if (Css.empty() || FOptions.Styles == TStyles::None) return;
        if (Css.find(';') == std::string::npos || FOptions.Styles == TStyles::Inline) return StyleAttribute(D, Css);
        D.append(" class=\"");
        D.append(FPrefix);
        D.append(FStyles.ClassOf(Css));
        D.push_back('"');
    }

    // The page goes to the sink between blocks outside tables, once the head
    // is out (or is the caller's).
    void MaybeFlush() {
        if (FDest == &FOut.Buffer() && FTables.empty() && FHeaderMode == THeaderMode::None &&
            (FHeadWritten || FHeadLast))
            FOut.FlushIfFull();
    }

    // Reports the share of the input read, judged by where the text handed
    // over lies in it (most text is a view into the input).
    void Progress(const char* At) {
        if (!FReportsProgress || !At) return;
        const auto begin = reinterpret_cast<uintptr_t>(FRtf.data());
        const auto at = reinterpret_cast<uintptr_t>(At);
        if (at < begin || at >= begin + FRtf.size()) return;
        const int percent =
            FProgressFrom + int(uint64_t(at - begin) * uint64_t(FProgressTo - FProgressFrom) / FRtf.size());
        if (percent == FLastPercent) return;
        FLastPercent = percent;
        // The options are the caller's: a callback may have emptied them.
        if (FOptions.Progress && !FOptions.Progress(percent)) throw Error("the conversion was stopped");
    }

    // ---- the run's state ---------------------------------------------------------

    std::string_view FRtf;
    const TOptions& FOptions;
    TOutput& FOut;
    TStyleRegistry& FStyles;
    const bool FCollecting;  // first of two passes: only the style sheet is kept
    const bool FHeadEarly;   // sink form: the head goes out as soon as the body's font is known
    const bool FHeadLast;    // body-first form: the body goes out at once, the head is the caller's
    const int FProgressFrom, FProgressTo;
    int FLastPercent = -1;
    const bool FReportsProgress = bool(FOptions.Progress);  // tested on every run of text
    const std::string FPrefix;  // of every id and class
    const size_t FLeanAt;       // output bytes past which the page is written lean
    bool FLean = false;
    // Whether the text's path checks for turning lean: the page has
    // decoration to drop and has not dropped it yet (one flag for the
    // run's test, in place of two).
    bool FWatchLean = FOptions.Styles != TStyles::None;

    // Document.
    rtf::TDocumentInfo FInfo;
    std::string FTitle;
    bool FHeadWritten = false;
    size_t FHeadBytes = 0;  // of the head, once written
    bool FBodyDecided = false;
    size_t FTextBeforeBody = 0;
    std::string FBodyFont;
    rtf::TFontFamily FBodyFamily = rtf::TFontFamily::Nil;
    int FBodySize = 0;  // 0: none set, every run names its size
    TBuffer* FDest;
    std::vector<TContainer> FContainers;
    std::vector<TTable> FTables;
    size_t FNestedMarkup = 0;  // charged to nested tables so far (kNestedMarkupCharge each)
    int FFlatFrom = 0;         // tables at this depth and deeper are flattened; 0: none
    std::unordered_set<std::string> FBookmarks;

    // The paragraph being written.
    TParaNow FPara;
    bool FInParagraph = false;
    bool FParaHasContent = false;
    size_t FParaStart = 0;
    std::string_view FParaClose;  // "</p>\n"; empty for a list item
    bool FInListHeading = false;  // a list item that is a heading: FParaClose ends the heading
    std::array<TParaTag, kParaTagCache> FParaTags;
    bool FPageBreak = false;  // a page break waits for the next paragraph

    // The page's title when neither the options nor the document give one:
    // the text of the first heading (see kTitleDecisionBytes).
    bool FTitleDecided = false;
    bool FInTitleHeading = false;  // the first heading's text goes into FHeadingTitle
    std::string FHeadingTitle;
    size_t FTextBeforeTitle = 0;

    // Inline elements: those open, the formats met lately, and every
    // distinct element made (in a deque: its addresses stay put).
    TInlineList FInlines;
    bool FInlinesSynced = false;  // FInlines is what FCurrent asks for
    std::array<TFormatEntry, kFormatCache> FCache;
    std::array<TFormatMemo, kFormatMemo> FMemo;
    const TFormatEntry* FCurrent = nullptr;
    std::deque<TInline> FTags;
    std::unordered_map<std::string, const TInline*> FTagIndex;

    // Fields and links. A link's start tag waits (FLinkPending) until its
    // first visible content.
    int FFieldDepth = 0;
    int FLinkDepth = 0;  // the field depth of the open or waiting link; 0: none
    bool FLinkOpen = false;
    bool FLinkPending = false;
    // The last link's target as the field gave it, and escaped; whether it
    // was written in full, and the id of its first piece (long targets).
    std::string FLinkUrl, FLinkAnchor, FLinkHref, FLinkId;
    bool FLinkWritten = false;
    size_t FLinks = 0;  // long-target links written, for their ids

    // Notes.
    bool FInNote = false;
    bool FNoteHidden = false;  // the note's mark is hidden, or it is a comment not kept: the note is left out
    int FNoteDepth = 0;
    bool FNoteFirstParagraph = false;
    rtf::TNote FNote;
    TParaState FSaved;
    TBuffer FFootnotes, FEndnotes, FComments;
    TBuffer FDropped;  // a hidden note's or a header's blocks, thrown away

    // Page headers and footers: what is done with the one being read.
    enum class THeaderMode : uint8_t {
        None,     // no header is being read
        Kept,     // written into the page buffer from FHeaderStart on, to be kept at its end
        Dropped,  // written to FDropped: not wanted
        Stray,    // met where the reader never sends one: its text is left out
    };
    THeaderMode FHeaderMode = THeaderMode::None;
    size_t FHeaderStart = 0;      // where the one being written begins in the page buffer
    bool FHeaderHasText = false;  // a paragraph of it has content
    rtf::THeader FHeaderNow;      // which one it is
    int FPageFieldDepth = 0;      // the field depth of a page number in it; 0: none
    bool FHeaderPlaced = false;   // the body has begun: no header is written any more
    TPageHeader FHeader, FFooter;
};

// The format cache and the inline stack are on the path of every run of
// text: they stay inline.

// Appends a tag: its block whole when it has one (the buffer is cut back to
// the tag's end), else its string.
[[gnu::always_inline]] inline void AppendTag(TBuffer& D, const TTagBlock& Block, const std::string& Tag) {
#if defined(__SSE2__)
    if (Block.Size != 0) [[likely]] {
        static_assert(kTagBlockBytes == 32, "two stores of 16 bytes");
        char* to = D.Extend(kTagBlockBytes);
        const auto* from = reinterpret_cast<const __m128i*>(Block.Bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_load_si128(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), _mm_load_si128(from + 1));
        D.resize(D.size() - (kTagBlockBytes - Block.Size));
        return;
    }
#endif
    D.append(Tag);
}

inline const TFormatEntry& THtml5Writer::Lookup(const TCharFormat& F, const TLook& Look, bool InHeading,
                                                bool& Refilled) {
    TFormatEntry& e = FCache[FormatSlot(Look, F.FontName)];
    Refilled = false;
    if (e.Valid && e.Look == Look && SameFont(F.FontName, e.Format.FontName)) return e;
    Refilled = true;
    ForgetMemo();
    e.Look = Look;
    e.Format = F;
    e.Valid = true;
    DesiredInlines(F, InHeading, e.Inlines);
    return e;
}

[[gnu::always_inline]] inline void THtml5Writer::SyncInlines(const TCharFormat& F) {
    if (FLinkPending) OpenPendingLink();
    const bool heading = FPara.HeadingLevel > 0;
    bool refilled = false;
    const TLook bytes = BytesOf(F, heading);
    TFormatMemo& memo = FMemo[MemoSlot(&F)];
    if (memo.Format != &F || !(memo.Bytes == bytes) || !SameFont(F.FontName, memo.Entry->Format.FontName)) {
        const TFormatEntry& found = Lookup(F, LookOf(bytes), heading, refilled);
        memo = {&F, bytes, &found};
    }
    const TFormatEntry& entry = *memo.Entry;
    if (FInlinesSynced && &entry == FCurrent && !refilled) return;
    FCurrent = &entry;
    FInlinesSynced = true;
    if (FCollecting) return;
    if (FWatchLean && Lean()) [[unlikely]]
        return SyncInlinesLean(F);
    const TInlineList& want = FCurrent->Inlines;
    const size_t open = FInlines.size(), wanted = want.size();
    size_t keep = 0;
    while (keep < open && keep < wanted && FInlines[keep] == want[keep]) ++keep;
    TBuffer& d = *FDest;
    for (size_t i = open; i > keep; --i) AppendTag(d, FInlines[i - 1]->CloseBlock, FInlines[i - 1]->Close);
    FInlines.resize(keep);
    for (size_t i = keep; i < wanted; ++i) {
        AppendTag(d, want[i]->OpenBlock, want[i]->Open);
        FInlines.push_back(want[i]);
    }
}

}  // namespace tarnock::html5
