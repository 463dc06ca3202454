// The reader's state: the TReader class that reads one document, the types
// of its state stack, header tables and held events, and the members the
// inner loops call, defined here so that every part inlines them. Included by
// the reader's own files in rtf/ only, and not installed: the public surface
// is RtfReader.h.
#pragma once

#include "CodePages.h"
#include "ControlWords.h"
#include "RtfReader.h"
#include "Scan.h"
#include "ShortBytes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace tarnock::rtf::detail {

// Digits of a parameter beyond this many are read and dropped.
constexpr int kMaxParamDigits = 10;
// Bytes a parameter's fast read may look at past the word's letters: a sign,
// the kept digits and the delimiter after them.
constexpr size_t kParamReach = kMaxParamDigits + 2;
// Bytes past a control word's backslash beyond which its first eight bytes
// and a parameter after up to seven letters are read without end checks.
constexpr size_t kWordReach = 8 + kParamReach;

// Bytes classified per call of the stop-bit kernel: a call per window costs
// nothing beside it, and the window's bits (a 64th of it) stay in the first
// level cache.
constexpr size_t kStopWindow = 16384;

// Where the text of a group goes.
enum class TDest : uint8_t {
    Normal,             // visible text
    Skip,               // nothing: tables of revisions, headers, objects' data...
    FontTable,          // font names
    ColorTable,         // ";" ends a colour
    Marker,             // \pntext, \listtext: the number or bullet of a list item
    Pn,                 // \pn: the numbering of a paragraph
    ListTable,          // \listtable: each list's levels
    ListOverrideTable,  // \listoverridetable: which list each \ls names
    UprAnsi,            // \upr: the ANSI twin of a \ud group, dropped
    StyleSheet,         // \stylesheet: style numbers, names and outline levels
    Info,               // \info: holds the groups below
    InfoText,           // \title, \author, ...: one text of the information
    InfoTime,           // \creatim, \revtim: \yr \mo \dy \hr \min \sec
    FieldInst,          // \fldinst: a field's instruction
    BookmarkStart,      // \bkmkstart: a bookmark's name
    BookmarkEnd,        // \bkmkend
    FormField,          // \formfield: a form field's data (\fftype, \ffres, its entries)
    FormEntry,          // \ffl: an entry of a drop-down form field
    Picture,            // \pict: properties and hex bytes
    LevelText,          // \leveltext: a list level's marker, its numbers as bytes 0..8
    Shape,              // \shp: a drawing object; only the picture of its "pib" property is read
    ShapeName,          // \sn: the name of a shape property
    CommentName,        // \atnid, \atnauthor: who wrote the comment that follows
};

// How many ASCII letters start the eight bytes W (read little-endian, so that
// its lowest byte is the first): 8 when all are letters. Eight bytes are
// tested at once: with 0x20 or-ed in, a letter is a byte 0x61..0x7A whose own
// high bit was clear. Adding 0x1F to a byte (its high bit cleared first, so
// that no sum carries into the next byte) sets its high bit when it is at
// least 0x61, adding 0x05 when it is at least 0x7B.
inline size_t LeadingLetters(uint64_t W) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const uint64_t low = (W | 0x20 * kOnes) & ~kHigh;
    const uint64_t letters = (low + 0x1F * kOnes) & ~(low + 0x05 * kOnes) & ~W & kHigh;
    const uint64_t others = ~letters & kHigh;
    return others ? size_t(std::countr_zero(others)) / 8 : 8;
}

constexpr std::array<int8_t, 256> MakeHex() {
    std::array<int8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = -1;
    for (int c = '0'; c <= '9'; ++c) t[c] = int8_t(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) t[c] = int8_t(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) t[c] = int8_t(c - 'A' + 10);
    return t;
}
constexpr std::array<int8_t, 256> kHex = MakeHex();

constexpr std::array<bool, 256> MakeLetters() {
    std::array<bool, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = true;
    return t;
}
constexpr std::array<bool, 256> kLetter = MakeLetters();

inline bool IsLetter(unsigned char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
inline bool IsDigit(unsigned char C) { return C >= '0' && C <= '9'; }

// The on/off character properties of TCharState::Flags, one bit each: the
// state stays four machine words however many of them there are.
enum TCharFlag : uint16_t {
    fBold = 1 << 0,
    fItalic = 1 << 1,
    fUnderline = 1 << 2,
    fStrike = 1 << 3,
    fHidden = 1 << 4,
    fCaps = 1 << 5,
    fSmallCaps = 1 << 6,
    fDeleted = 1 << 7,   // \deleted
    fInserted = 1 << 8,  // \revised
    fUpDnProp = 1 << 9,  // {\*\updnprop}: the writer shrinks raised and lowered text itself
};

// Raising (\up, \dn) is kept within this many half points either way: a
// page shows nothing beyond it, and it fits the state's 16 bits.
constexpr int kMaxRaise = 1000;

// Character state of a group, with table indices still unresolved.
struct TCharState {
    int Font = -1;  // -1: the document's default font
    int Size = kDefaultFontSize;
    int Color = 0;
    int Back = 0;
    int Highlight = 0;
    int Lang = 0;
    int16_t Raise = 0;      // \up N (above 0), \dn N (below 0), half points
    int16_t RaiseBase = 0;  // the size of the text around it when \up or \dn was given
    uint16_t Flags = 0;     // TCharFlag bits
    TVertical Vertical = TVertical::Normal;
    uint8_t Unused = 0;  // kept zero: the state is compared and hashed as words
    bool Has(TCharFlag F) const { return (Flags & F) != 0; }
    bool operator==(const TCharState&) const = default;
};

static_assert(sizeof(TCharState) == 32, "compared as four words");

// A state as its four machine words, each loaded on its own: copied whole
// into an array, the state went through the stack on every look-up.
struct TStateWords {
    uint64_t W0, W1, W2, W3;
    explicit TStateWords(const TCharState& S) {
        const char* p = reinterpret_cast<const char*>(&S);
        std::memcpy(&W0, p, 8);
        std::memcpy(&W1, p + 8, 8);
        std::memcpy(&W2, p + 16, 8);
        std::memcpy(&W3, p + 24, 8);
    }
    // The same state: four word compares instead of fourteen field compares.
    bool Same(const TCharState& S) const {
        const TStateWords o(S);
        return ((W0 ^ o.W0) | (W1 ^ o.W1) | (W2 ^ o.W2) | (W3 ^ o.W3)) == 0;
    }
    // Two multiplies, not four: each pair of words is folded first, the
    // second word turned so that its small fields (colour numbers, flags) do
    // not land on the first's. The slots take the high half, where a
    // multiply mixes best.
    size_t Hash() const {
        const uint64_t h =
            ((W0 ^ std::rotl(W1, 21)) * 0x9E3779B97F4A7C15ull) ^ ((W2 ^ std::rotl(W3, 43)) * 0xC2B2AE3D27D4EB4Full);
        return size_t(h >> 32);
    }
};

// Distinct character formats kept between two hand-overs before the table
// starts afresh: a document that changes its size at every letter still
// holds a bounded table.
constexpr size_t kMaxFormats = 4096;
constexpr size_t kFormatSlots = 2 * kMaxFormats;  // a power of two, half full at most

// Paragraph state of a group, before the style sheet and list tables apply.
struct TParaState {
    TAlign Align = TAlign::Left;
    int LeftIndent = 0, RightIndent = 0, FirstIndent = 0;
    int SpaceBefore = 0, SpaceAfter = 0;
    TListKind Pn = TListKind::None;  // from \pn words
    int PnLevel = 0;
    int PnStart = 1;
    int PnId = 0;
    int Ls = 0;  // \ls: the list override the paragraph belongs to
    int Ilvl = 0;
    int Style = 0;
    int Outline = -1;  // \outlinelevel; -1: none given
    bool Intbl = false;
    int Itap = -1;  // -1: none given
    int LineSpacing = 0;
    bool LineMultiple = false;
    bool Rtl = false;
    bool PageBreakBefore = false;
    // Borders: the sides and their line, the colour an index of the colour
    // table (0: the text's colour).
    uint8_t BorderSides = 0;
    TBorderStyle BorderStyle = TBorderStyle::Solid;
    int BorderWidth = 0;
    int BorderColor = 0;
    // Shading: \cbpat and \cfpat as colour table indices (0: none), the
    // pattern's share of \cfpat in hundredths of a percent.
    int ShadingBack = 0, ShadingFore = 0, ShadingShare = 0;
};

struct TState {
    TCharState Char;
    TParaState Para;
    int TwinBytes = 1;  // \uc: bytes that follow a \u as its ANSI twin
    TDest Dest = TDest::Normal;
    uint8_t Arg = 0;         // InfoText: the TInfoField; InfoTime: 0 created, 1 revised; CommentName: 0 id, 1 author
    bool NestProps = false;  // inside {\*\nesttableprops}: the row words define nested rows
    bool Shppict = false;    // inside {\*\shppict}
    uint32_t Format = 0;     // Char resolved, an index into FFormats ...
    uint32_t FormatGen = 0;  // ... while this equals FFormatGen
};

struct TFont {
    std::string Name;          // UTF-8
    std::string PendingBytes;  // name bytes not yet decoded
    int Charset = 0;
    TFontFamily Family = TFontFamily::Nil;
    int CodePage = 0;   // \cpg, or that of \fcharset; 0: the document's
    bool Done = false;  // ";" has ended the name
};

struct TStyle {
    std::string Name;
    int Outline = -1;
    int NameHeading = 0;  // the heading level its name gives (HeadingOfStyleName), 0: none
};

// The heading level a style's name gives ("heading 3", "Überschrift 3": 3;
// "Title": 1), 0 for a name that makes no heading.
int HeadingOfStyleName(std::string_view Name);

struct TListLevelDef {
    int Nfc = -1;  // -1: not given
    int Start = -1;
    // The level text shows one bullet-like character and no number: writers
    // such as pandoc give bullets \levelnfc0 and let the text say what is shown.
    bool BulletText = false;
};

struct TListDef {
    int Id = 0;
    std::vector<TListLevelDef> Levels;
};

struct TOverrideDef {
    int ListId = 0;
    int Ls = 0;
    std::vector<TListLevelDef> Levels;  // \lfolevel: what they change
};

// Appends the UTF-8 text Piece to Out, keeping Out within Limit bytes and
// cutting only at a character boundary.
void AppendCapped(std::string& Out, std::string_view Piece, size_t Limit);

// ---- held events -------------------------------------------------------------

enum class TRec : uint8_t {
    ParaStart,
    ParaEnd,
    Text,
    LineBreak,
    PageBreak,
    SectionBreak,
    TableStart,
    TableEnd,
    RowStart,
    RowEnd,
    CellStart,
    CellEnd,
    FieldStart,
    FieldEnd,
    BookmarkStart,
    BookmarkEnd,
    Picture,
    NoteStart,
    NoteEnd,
    HeaderStart,
    HeaderEnd,
};

// One held event. What Index and Offset/Length mean depends on Kind: a text
// run is a slice of the input (InSource) or of the arena with the format
// FFormats[Index]; a paragraph, row, field, picture or note refers to its
// entry in the matching vector; a table names its depth in Index; a cell
// names its row in Index and its number in Offset; a header names its section
// in Index, its kind in Offset and its pages in Length.
struct TRecord {
    TRec Kind;
    bool InSource = false;
    uint32_t Index = 0;
    size_t Offset = 0;
    size_t Length = 0;
};

// The UTF-8 of one character of a code page's table (codepage::TByteTable):
// four bytes, of which the first Length are the character.
struct TCharBytes {
    const std::array<char, 4>& Bytes;
    size_t Length;
    size_t size() const { return Length; }
};

// The held events in order. Runs are appended in the hot loop, so the append
// is inlined, and only a full list calls out to grow.
class TRecordList {
public:
    [[gnu::always_inline]] void push_back(const TRecord& R) {
        if (FSize == FCapacity) Grow();
        FItems[FSize++] = R;
    }
    TRecord& back() { return FItems[FSize - 1]; }
    TRecord& operator[](size_t I) { return FItems[I]; }
    TRecord* begin() { return FItems.data(); }
    TRecord* end() { return FItems.data() + FSize; }
    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    void clear() { FSize = 0; }

private:
    static constexpr size_t kFirstSize = 256;
    [[gnu::noinline]] void Grow() {
        FItems.resize(std::max(kFirstSize, FItems.size() * 2));
        FCapacity = FItems.size();
    }
    std::vector<TRecord> FItems;
    size_t FSize = 0;
    size_t FCapacity = 0;  // FItems.size(), kept: the vector's size is a division by the record's size
};

// One level of table nesting (index 0: depth 1) as the reader has opened it.
struct TTableLevel {
    bool Table = false, Row = false, Cell = false;
    uint32_t RowIndex = 0;  // into FRows
    int CellIndex = 0;      // of the next cell
};

// \ffres 25: a form field's result is not set, its default (\ffdefres) stands.
constexpr int kFormUnset = 25;

// A field being read.
struct TFieldState {
    size_t GroupDepth = 0;   // FStack size of the \field group
    size_t ResultDepth = 0;  // ... of its \fldrslt group, 0 before it
    std::string Instruction;
    bool Started = false;  // FieldStart is held
    bool Ended = false;
    bool Reported = true;  // false past kMaxFieldDepth
    // A form field's data ({\*\formfield}); FormResult kFormUnset when no
    // \ffres gives it.
    int FormResult = kFormUnset, FormDefault = 0;
    std::vector<std::string> FormEntries;  // \ffl, at most kMaxFormEntries
    bool ValueWritten = false;             // a check box's or drop-down's value is its result
};

// A paragraph context: the body, or a note inside it.
struct TParaContext {
    bool Open = false;
    uint32_t Index = 0;        // into FParas
    int Depth = 0;             // table depth decided when it opened
    size_t Record = SIZE_MAX;  // of its ParaStart in FRecords, while held
    bool Resolved = false;     // FParas[Index] was resolved for a partial flush: no longer the default
};

// Reads one document and hands its events to the handler. One object holds
// the whole run's state; its members are declared below under the file that
// defines them.
class TReader {
public:
    TReader(std::string_view Source, THandler& Handler) : FSrc(Source), FHandler(Handler) {
        if (!FFormatOf) throw std::bad_alloc();
        FStack.reserve(64);
        FStack.emplace_back();
    }

    TReadInfo Run();

private:
    TState& Top() { return FStack.back(); }

    // ---- tokenizer and main loop (ReaderLoop.cpp) ----------------------------
    void Scan();
    void ControlSymbolOrWord();
    bool FrequentWord(TState& S, TWordInfo Info, bool HasParam, int Param);
    void HexEscape();
    void OpenGroup();
    void CloseGroup();
    void PlainChar(unsigned char C);
    void PlainRun();
    void PlainRunAfterWaiting(size_t Begin, size_t End);
    void EscapedText();
    void SymbolText(size_t Begin, size_t End);
    void Binary(size_t Count);
    bool OpensPastLimit(TWord Id, const TWordKind& Kind) const;
    void SkipOverflowGroup();
    size_t NextStop(size_t From);
    size_t NextStopFar(size_t From);
    size_t NextSpecial(size_t From);

    // ---- text (ReaderLoop.cpp) -----------------------------------------------
    TRecord* StartText(uint32_t& Format);
    void HoldText(uint32_t Format, size_t Offset, size_t Length, bool InSource);
    void TextSlice(size_t Begin, size_t End);
    template <class TPiece>
    void ArenaText(const TPiece& Utf8);
    template <class TPiece>
    void ArenaTextSlow(const TPiece& Utf8);
    void ArenaText(std::string_view Utf8) { ArenaText<std::string_view>(Utf8); }
    void CodePoint(char32_t C);
    void Character(char32_t C);
    void AddByte(unsigned char B);
    void TableByte(const codepage::TByteTable& Table, unsigned char B);
    void HexRun();
    // Most calls find nothing waiting: the check is inlined, the work is not.
    void FlushBytes() {
        if (!FBytes.empty()) DecodeBytes();
    }
    void FlushSurrogate() {
        if (FHighSurrogate) ReplaceSurrogate();
    }
    // Before a frequent word's fast path: no "\*" before it, no twin bytes of
    // a \u to drop, no bytes or high surrogate to decode. The four are or-ed
    // and tested once; each test on its own cost a compare and a branch on
    // every control word.
    bool NothingWaits() const {
        return (size_t(FStar) | size_t(unsigned(FTwinBytesLeft)) | FBytes.size() | size_t(FHighSurrogate)) == 0;
    }
    void DecodeBytes();       // FBytes into text
    void ReplaceSurrogate();  // a high surrogate without its pair: U+FFFD
    // A group's state remembers its resolved format: closing "{\b bold}"
    // finds the outer format again without a look-up.
    uint32_t CurrentFormat() {
        const TState& t = FStack.back();
        return t.FormatGen == FFormatGen ? t.Format : LookUpFormat();
    }
    uint32_t LookUpFormat();
    uint32_t NewFormat(size_t Slot);
    void TablesChanged();
    const TCharFormat& Resolve(const TCharState& S);
    // Notes that text in Dest may be in font number Font (\f).
    void UsesFont(TDest Dest, int Font) {
        if (FSymbolFonts && Dest == TDest::Normal &&
            (Font >= 0 && Font < 64 ? (FSymbolFontBits >> Font) & 1 : FSymbolFontsHigh))
            FSymbolFontUsed = true;
    }
    // Whether the current font draws symbols.
    bool InSymbolFont() {
        const int font = Top().Char.Font < 0 ? FDeff : Top().Char.Font;
        if (font >= 0 && font < 64) return (FSymbolFontBits >> font) & 1;
        return FSymbolFontsHigh && codepage::IsSymbolFont(CurrentCodePage());
    }
    // The ready-made UTF-8 of code page Cp's bytes (null: not a table
    // page), kept at hand in FByteTable: text and list markers are mostly in
    // one code page, and codepage::ByteTable costs a call and a switch.
    const codepage::TByteTable* ByteTableOf(int Cp) {
        if (Cp != FByteTableCp) {
            FByteTable = codepage::ByteTable(Cp);
            FByteTableCp = Cp;
        }
        return FByteTable;
    }
    int CurrentCodePage() {
        int font = Top().Char.Font < 0 ? FDeff : Top().Char.Font;
        if (font != FCpFont) {
            const TFont* f = FindFont(font);
            FCpValue = f ? f->CodePage : 0;
            FCpFont = font;
        }
        return FCpValue ? FCpValue : FDocCp;
    }

    // ---- collected texts: names, instructions, information (ReaderLoop.cpp) --
    std::string* CollectTarget(size_t& Limit);
    void CollectByte(unsigned char B);
    void CollectCodePoint(char32_t C);
    void CollectUtf8(std::string_view Utf8);  // a character's UTF-8, not from FScratch
    void FlushCollect();

    // ---- control words (ControlWords.cpp), one function per family -----------
    void Word(TWordInfo Info, bool HasParam, int Param);
    void CharacterWord(TState& S, TWordInfo Info, bool HasParam, int Param);
    void UnicodeWord(TState& S, TWordInfo Info, bool HasParam, int Param);
    void HeaderWord(TState& S, TWordInfo Info, int Param);                          // HeaderTables.cpp
    void ListWord(TState& S, TWordInfo Info, int Param);                            // HeaderTables.cpp
    void InfoWord(TState& S, TWordInfo Info, int Param);                            // HeaderTables.cpp
    void ParagraphWord(TState& S, TWordInfo Info, bool HasParam, int Param);        // Blocks.cpp
    void TableWord(TState& S, TWordInfo Info, int Param);                           // Blocks.cpp
    void FieldWord(TState& S, TWordInfo Info, int Param);                           // Fields.cpp
    void PictureWord(TState& S, TWordInfo Info, int Param);                         // Objects.cpp
    void ShapeWord(TState& S, TWordInfo Info);                                      // Objects.cpp
    void NoteWord(TState& S, TWordInfo Info);                                       // Objects.cpp
    void PageHeaderWord(TState& S, TWordInfo Info);                                 // Blocks.cpp
    void TableLookWord(TWordInfo Info, int Param, TTableRow& Row, TCellDef& Cell);  // Blocks.cpp
    void ParagraphBorderWord(TParaState& Para, TWordInfo Info, int Param);          // Blocks.cpp

    // ---- header tables: fonts, colours, styles, lists (HeaderTables.cpp) ------
    void FontText(unsigned char C);
    void FontCodePoint(char32_t C);
    void FinishFont();
    TFont* FindFont(int Number);
    void ColorEnd();
    void FinishStyle();
    void LevelTextByte(unsigned char B);
    void EndLevelText(TDest Parent);
    void FinishListTables();
    // BulletByText: the level is a bullet only by its text (a number format
    // with a bullet for text, as pandoc writes every list).
    const TListLevelDef* FindListLevel(int Ls, int Level, int& ListId, int& Start, TListKind& Kind, bool& BulletByText);
    TListLevelDef* CurrentListLevelDef(TDest Dest);  // the level a \listtable or \lfolevel word changes

    // ---- blocks: paragraphs, tables, rows, cells (Blocks.cpp) -----------------
    void Hold(TRec Kind, uint32_t Index = 0, size_t Offset = 0, size_t Length = 0, bool InSource = false) {
        FRecords.push_back(TRecord{Kind, InSource, Index, Offset, Length});
    }
    TParaContext& Para() { return *FPara; }
    int StateDepth();
    void OpenParagraph();
    void CloseParagraph(bool Unterminated = false);
    void ParagraphMark();
    TParaFormat ResolvePara(const TParaState& P, int Depth);
    void ResolveParaInto(const TParaState& P, int Depth, TParaFormat& Default);  // into a default-made format
    void OpenTablesTo(int Depth);
    void CloseTablesAbove(int Depth);
    void CloseTable(int Depth);
    TTableRow CurrentRowDef(int Depth);
    void CellMark(bool Nested);
    void RowMark(bool Nested);
    void Break(TRec Kind);
    void EndHeader();

    // ---- fields and bookmarks (Fields.cpp) ------------------------------------
    void StartField();
    void FinishField();
    void EndFieldsFrom(size_t GroupDepth);
    void EndBookmark(TDest Closing, TDest Parent);
    void EndFormEntry(TDest Parent);
    std::string_view FormValue(const TField& F) const;
    bool BookmarkExists(std::string_view Name);
    void GatherBookmarks();

    // ---- objects: pictures, shapes, notes (Objects.cpp) -----------------------
    void PictureHex();
    void EndPicture();
    void StartNote(TNoteKind Kind);
    void EndNote();

    // ---- handing events over (Events.cpp) -------------------------------------
    // Nothing is held open: no paragraph, note or row.
    bool Idle() const {
        if (FBodyParagraph.Open || FNote) return false;
        for (const TTableLevel& l : FTableLevels) {
            if (!l.Table) break;
            if (l.Row) return false;
        }
        return true;
    }
    void MaybeFlush() {
        if (Idle() || FRecords.size() > kMaxHeldEvents) Flush();
    }
    void Flush();
    void Emit(const TRecord& R);
    void EmitText(const TRecord& R);
    void ReportInfo();

    std::string_view FSrc;
    size_t FPos = 0;
    // Where plain text ends: the stop bits (TScanKernels::StopBits) of a
    // window of the input from FStopBase, classified in one call by the
    // kernels of the process's form, and searched by NextStop.
    const TScanKernels& FScan = ScanKernels();
    std::array<uint64_t, kStopWindow / 64> FStopBits;
    size_t FStopBase = 0;
    size_t FStopSpan = 0;  // bytes the bits cover: a multiple of 64, 0 before the first window
    THandler& FHandler;
    const TWordTable& FWords = Words();  // fetched once: a function's static costs a guard check per call
    TReadInfo FInfo;

    // The state stack, one entry per open group (the first is outside all).
    std::vector<TState> FStack;
    int FOverflow = 0;       // "{" beyond kMaxGroupDepth not pushed
    bool FStarted = false;   // the outermost group has opened
    bool FDone = false;      // ... and closed again
    bool FStar = false;      // "\*" was seen: the next word names a destination
    int FTwinBytesLeft = 0;  // ANSI twins of a \u still to drop
    std::optional<TParaState> FFinalPara;

    // Document tables.
    int FDocCp = codepage::kDefault;
    int FDeff = 0;
    std::unordered_map<int, TFont> FFonts;
    int FCurFont = -1;  // the font table entry being read
    std::vector<std::optional<TColor>> FColors;
    TColor FNextColor;
    bool FNextColorSet = false;
    std::unordered_map<int, TStyle> FStyles;
    int FCurStyle = 0;  // the style sheet entry being read
    std::string FCurStyleName;
    int FCurStyleOutline = -1;
    bool FCurStyleIsPara = true;  // \s (or none), not \cs, \ds, \ts
    std::vector<TListDef> FLists;
    std::vector<TOverrideDef> FOverrides;
    std::unordered_map<int, size_t> FListById;      // \listid -> FLists
    std::unordered_map<int, size_t> FOverrideByLs;  // \ls -> FOverrides
    bool FListMapsDirty = false;
    TDocumentInfo FDocInfo;
    bool FInfoReported = false;
    int FFirstLang = 0;

    // Text being decoded.
    std::string FBytes;  // \'xx and 8-bit bytes not yet decoded
    int FBytesCp = 0;
    bool FLeadPending = false;    // FBytes ends in a double-byte lead byte
    char16_t FHighSurrogate = 0;  // a \u high surrogate waiting for its pair
    std::string FCollectBytes;    // the same for collected texts
    std::string* FCollectOut = nullptr;
    std::string FShapeName;  // the name of the shape property being read (\sn)
    std::string FMarker;     // the current list item's marker text
    bool FHasMarker = false;
    // The paragraph border side the line words (\brdrs, \brdrw, \brdrcf)
    // apply to: set by \brdrt, \brdrb, \brdrl, \brdrr, \box; cleared by the
    // table words, after which they describe a row's or cell's border.
    uint8_t FBorderTarget = 0;
    std::string FBookmark;            // the bookmark name being read
    std::string FLevelText;           // a \leveltext's characters, without its length and numbers
    int FLevelTextChars = 0;          // characters of it seen: the first is its length
    bool FLevelTextNumbered = false;  // it shows a level's number (\'00..\'08)
    std::string FScratch;

    // Formats of held text: each distinct character state is resolved once
    // (FFormats, found through FFormatOf) until the font or colour tables
    // change or the table grows past kMaxFormats.
    std::vector<TCharFormat> FFormats;
    struct TFormatSlot {
        TCharState State;
        uint32_t Format = 0;
        uint32_t Gen = 0;  // the slot is used while this equals FFormatGen
    };
    static_assert(std::is_trivially_copyable_v<TFormatSlot> && std::is_trivially_destructible_v<TFormatSlot>,
                  "slots live in calloc'ed memory");
    // Open addressing. The table is large (kFormatSlots slots) and a short
    // document uses a few of them: it comes zeroed from calloc (Gen 0: unused)
    // rather than written slot by slot, so pages it never touches cost
    // nothing, which is most of a small conversion's start-up.
    struct TFreeSlots {
        void operator()(TFormatSlot* Slots) const { std::free(Slots); }
    };
    std::unique_ptr<TFormatSlot[], TFreeSlots> FFormatOf{
        static_cast<TFormatSlot*>(std::calloc(kFormatSlots, sizeof(TFormatSlot)))};
    uint32_t FFormatGen = 1;  // TState::Format and the slots are valid while their Gen equals this
    size_t FSlotsUsed = 0;
    TCharState FResolvedState;
    TCharFormat FResolved;
    bool FResolvedValid = false;
    int FCpFont = INT32_MIN;  // the font whose code page FCpValue is
    int FCpValue = 0;
    // Fonts that draw symbols: numbers 0..63 as bits (checked for each run of
    // text without a look-up), any other number by a look-up once one exists.
    uint64_t FSymbolFontBits = 0;
    bool FSymbolFontsHigh = false;
    bool FSymbolFonts = false;  // the font table names a font that draws symbols
    // ... and text may be in one: most documents that name Symbol use it
    // only for list bullets, and their runs are then not checked one by one.
    bool FSymbolFontUsed = false;

    // Held events and what they refer to.
    TRecordList FRecords;
    // Decoded text of held runs, bookmark names: appended to in small pieces
    // in the hot loop, so without std::string's checks on each append.
    struct TArena {
        std::vector<char> Buffer = std::vector<char>(4096);
        size_t Length = 0;
        size_t size() const { return Length; }
        const char* data() const { return Buffer.data(); }
        void clear() { Length = 0; }
        // Inlined where it is used: pieces are a few bytes, and a call costs
        // more than copying them.
        [[gnu::always_inline]] void append(const char* P, size_t N) {
            if (Length + N > Buffer.size()) Grow(N);
            CopyShort(Buffer.data() + Length, P, N);
            Length += N;
        }
        [[gnu::always_inline]] void append(std::string_view S) { append(S.data(), S.size()); }
        // One character of a code page's table: its four bytes are copied
        // whole, as many as it has kept.
        [[gnu::always_inline]] void append(const TCharBytes& C) {
            if (!Fits(4)) Grow(4);
            AppendFitting(C);
        }
        bool Fits(size_t N) const { return Length + N <= Buffer.size(); }  // room for N more bytes
        // The same where Fits has been checked, and the piece is at most
        // kMaxShortCopy bytes: no call at all, to grow or to copy.
        [[gnu::always_inline]] void AppendFitting(const char* P, size_t N) {
            if (N > kMaxShortCopy) __builtin_unreachable();
            CopyShort(Buffer.data() + Length, P, N);
            Length += N;
        }
        [[gnu::always_inline]] void AppendFitting(std::string_view S) { AppendFitting(S.data(), S.size()); }
        // A table's character: Fits(4) checked, as its four bytes are copied.
        [[gnu::always_inline]] void AppendFitting(const TCharBytes& C) {
            std::memcpy(Buffer.data() + Length, C.Bytes.data(), 4);
            Length += C.Length;
        }
        [[gnu::noinline]] void Grow(size_t N) { Buffer.resize(std::max(Buffer.size() * 2, Length + N)); }
    } FArena;
    // The code page whose ready-made UTF-8 FByteTable holds (null: none).
    int FByteTableCp = -1;
    const codepage::TByteTable* FByteTable = nullptr;
    std::vector<TParaFormat> FParas;
    std::vector<TTableRow> FRows;
    std::vector<TField> FFields;
    std::vector<TPicture> FPictures;
    std::vector<std::string> FPictureBytes;
    std::vector<TNote> FNotes;

    // Paragraphs, tables, fields, notes as read.
    TParaContext FBodyParagraph;
    TParaContext* FPara = &FBodyParagraph;  // the one text goes to: FNoteParagraph while FNote (Para())
    TParaContext FNoteParagraph;
    std::array<TTableLevel, kMaxTableDepth> FTableLevels{};
    int FOpenTables = 0;           // levels 1..FOpenTables may be open; those above are not
    TTableRow FTopDef;             // \trowd ... \cellx of body rows
    TTableRow FNestDef;            // ... of nested rows ({\*\nesttableprops})
    TCellDef FTopCell, FNestCell;  // the cell being defined
    // The table look being defined: the border line that \brdr words
    // describe (null after a word that names no table border), and padding
    // values with their units (\trpaddf, \clpadf: 3 for twips), which may
    // come in either order. Index 0 is for body rows, 1 for nested ones.
    TBorder* FBorder = nullptr;
    struct TPadWords {
        std::array<int16_t, 4> Value{}, Unit{};
    };
    std::array<TPadWords, 2> FRowPad{}, FCellPad{};
    // Page headers and footers: the one being read (its group's FStack size, 0
    // when none), and the sections begun (\sect) before it.
    size_t FHeaderGroupDepth = 0;
    THeader FHeader;
    int FSection = 0;
    std::vector<TFieldState> FFieldStack;
    std::string FFormEntry;  // the drop-down entry being read (\ffl)
    // The document's bookmark names (\bkmkstart), gathered from the whole
    // input the first time a field names a bookmark; Uncertain when some name
    // could not be read there (written with escapes other than \'xx) or
    // there were too many: then an unknown name counts as found.
    bool FBookmarksGathered = false, FBookmarksUncertain = false;
    std::unordered_set<std::string> FBookmarkNames;
    bool FNote = false;
    size_t FNoteGroupDepth = 0;  // FStack size of the note's group
    uint32_t FNoteIndex = 0;     // into FNotes
    int FFootnotes = 0, FEndnotes = 0, FComments = 0;
    std::optional<TCharFormat> FMarkFormat;  // of the \chftn or \chatn before a note
    // The names (\atnid, \atnauthor) given for the next comment.
    std::string FCommentId, FCommentAuthor;

    // The picture being read.
    bool FInPicture = false;
    size_t FPictureGroupDepth = 0;
    TPicture FPicture;
    std::string FPictureData;
    int FPicW = 0, FPicH = 0, FPicWGoal = 0, FPicHGoal = 0, FScaleX = 100, FScaleY = 100;
    int FCropL = 0, FCropR = 0, FCropT = 0, FCropB = 0;  // twips
    int FHexHigh = -1;
    bool FShppictShown = false;  // a \shppict picture was just reported: skip its \nonshppict

    // Emission state (what the handler has been told).
    struct TEmitContext {
        bool InParagraph = false;
        std::vector<TField> OpenFields;
    };
    std::vector<TEmitContext> FEmit = std::vector<TEmitContext>(1);
};

// The words that documents repeat most: character and paragraph format,
// words this reader does not know, \par and the special characters (\tab,
// \rquote). The formats mean the same in every destination (but \f in the
// font table), so when nothing waits to be decoded or dropped they take
// effect here, without the general word's checks; \par and the characters
// only here in the document's text. False for any other word. Inlined into
// the word loop: a call costs more than most of these words.
[[gnu::always_inline]] inline bool TReader::FrequentWord(TState& S, TWordInfo Info, bool HasParam, int Param) {
    TCharState& ch = S.Char;
    TParaState& pa = S.Para;
    // Asked only by the on/off words: made before the switch, it cost every word.
    auto on = [HasParam, Param] { return !HasParam || Param != 0; };
    // Writers repeat words that change nothing ("\f0\fs20" on every
    // paragraph): only a change costs the group its resolved format.
    auto set = [&S](auto& Field, auto Value) {
        if (Field != Value) {
            Field = Value;
            S.FormatGen = 0;
        }
    };
    auto flag = [&S, &ch](TCharFlag Bit, bool On) {
        const uint16_t flags = On ? uint16_t(ch.Flags | Bit) : uint16_t(ch.Flags & ~Bit);
        if (flags != ch.Flags) {
            ch.Flags = flags;
            S.FormatGen = 0;
        }
    };
    auto twips = [&](int Lo) { return std::clamp(Param, Lo, kMaxTwips); };
    switch (Info.Id) {
        case wUnknown: break;
        case wB: flag(fBold, on()); break;
        case wI: flag(fItalic, on()); break;
        case wUl: flag(fUnderline, on()); break;
        case wUlnone: flag(fUnderline, false); break;
        case wStrike: flag(fStrike, on()); break;
        case wFs: set(ch.Size, (HasParam && Param > 0) ? std::min(Param, kMaxFontSize) : kDefaultFontSize); break;
        case wCf: set(ch.Color, std::max(Param, 0)); break;
        case wHighlight: set(ch.Highlight, std::max(Param, 0)); break;
        case wCb: set(ch.Back, std::max(Param, 0)); break;
        case wSub: set(ch.Vertical, on() ? TVertical::Sub : TVertical::Normal); break;
        case wSuper: set(ch.Vertical, on() ? TVertical::Super : TVertical::Normal); break;
        case wNosupersub: set(ch.Vertical, TVertical::Normal); break;
        case wV: flag(fHidden, on()); break;
        case wCaps: flag(fCaps, on()); break;
        case wScaps: flag(fSmallCaps, on()); break;
        case wF:
            if (S.Dest == TDest::FontTable) return false;  // a font table entry's number
            set(ch.Font, Param);
            UsesFont(S.Dest, Param);
            break;
        case wPard: pa = TParaState{}; break;
        case wQl: pa.Align = TAlign::Left; break;
        case wQr: pa.Align = TAlign::Right; break;
        case wQc: pa.Align = TAlign::Center; break;
        case wQj: pa.Align = TAlign::Justify; break;
        case wLi: pa.LeftIndent = twips(-kMaxTwips); break;
        case wRi: pa.RightIndent = twips(-kMaxTwips); break;
        case wFi: pa.FirstIndent = twips(-kMaxTwips); break;
        case wSb: pa.SpaceBefore = twips(0); break;
        case wSa: pa.SpaceAfter = twips(0); break;
        case wSl:
            pa.LineSpacing = twips(-kMaxTwips);
            if (pa.LineSpacing == 0) pa.LineMultiple = false;
            break;
        case wSlmult: pa.LineMultiple = on(); break;
        case wPar: ParagraphMark(); break;  // a paragraph ends in the document's text only
        case wSpecial: {
            // \tab, \ldblquote and the like, with their UTF-8 made once: in the
            // document's text, or in a collected text (a list marker's \tab).
            const size_t length = FWords.Utf8LengthOf(Info.Arg);
            if (length == 0 || S.Dest == TDest::FontTable) return false;
            if (S.Dest == TDest::Normal)
                ArenaText(TCharBytes{FWords.Utf8Of(Info.Arg), length});
            else
                CollectUtf8(std::string_view(FWords.Utf8Of(Info.Arg).data(), length));
            break;
        }
        default: return false;
    }
    return true;
}

// Inlined into the text paths: a format is looked up after every change, and
// most look-ups find it.
[[gnu::always_inline]] inline uint32_t TReader::LookUpFormat() {
    TState& t = Top();
    const TStateWords key(t.Char);
    size_t i = key.Hash() & (kFormatSlots - 1);
    while (FFormatOf[i].Gen == FFormatGen && !key.Same(FFormatOf[i].State)) i = (i + 1) & (kFormatSlots - 1);
    const TFormatSlot& slot = FFormatOf[i];
    t.Format = slot.Gen == FFormatGen ? slot.Format : NewFormat(i);
    t.FormatGen = FFormatGen;
    return t.Format;
}

// The first byte at or after From (at most the input's size) that ends plain
// text (IsStop), or the input's size. Inlined into the text loop: most runs
// end within the word of bits they start in, or the next.
[[gnu::always_inline]] inline size_t TReader::NextStop(size_t From) {
    const size_t off = From - FStopBase;
    if (off < FStopSpan) {
        const size_t word = off / 64;
        if (const uint64_t bits = FStopBits[word] >> (off % 64)) return From + size_t(std::countr_zero(bits));
        // A run that crosses into the next word: as common as one run in
        // six, so looked at here too.
        if (word + 1 < FStopSpan / 64 && FStopBits[word + 1])
            return FStopBase + 64 * (word + 1) + size_t(std::countr_zero(FStopBits[word + 1]));
    }
    return NextStopFar(From);
}

// The next "{", "}" or backslash at or after From, or the input's size.
inline size_t TReader::NextSpecial(size_t From) {
    const size_t n = FSrc.size();
    size_t i = NextStop(From);
    while (i < n && kClass[static_cast<unsigned char>(FSrc[i])] != cSpecial) i = NextStop(i + 1);
    return i;
}

}  // namespace tarnock::rtf::detail
