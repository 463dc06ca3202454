// The reader's control words as data: each word's family (which part of the
// reader handles it), what it stands for, and whether it opens a destination;
// and the table they are looked up in. Internal to the reader: not installed.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tarnock::rtf::detail {

// Which part of the reader a word belongs to: Word() hands it to that part's
// function.
enum class TFamily : uint8_t {
    Unknown,     // not a word this reader knows: ignored
    Header,      // code pages, the font and colour tables, the style sheet
    Character,   // character format
    Paragraph,   // paragraph format and the marks that end paragraphs and lines
    List,        // the list tables and a paragraph's list words
    Table,       // rows, cells and their definitions
    Field,       // fields and bookmarks
    Picture,     // pictures and their properties
    Shape,       // drawing objects
    Note,        // footnotes, endnotes and comments
    PageHeader,  // page headers and footers
    Info,        // the document's information
    Special,     // a word that stands for one character (TWordInfo::Char)
    Unicode,     // \u and its ANSI twins
    Ignored,     // a destination whose content is not text of the document
};

// Whether a word opens a destination: a group whose text goes somewhere of
// its own (a name, an instruction, a table) or nowhere.
enum class TOpens : uint8_t {
    Nothing,      // not a destination
    Destination,  // read when written plain; "\*" before it drops the group
    Optional,     // written behind "\*" by most writers: read with or without it
};

// clang-format off
enum TWord : uint8_t {
    wUnknown,
    // header
    wAnsi, wMac, wPc, wPca, wAnsicpg, wDeff, wDeflang, wDeftab, wFonttbl, wColortbl, wFcharset, wCpg, wRed, wGreen,
    wBlue, wStylesheet, wCs, wDs, wTs, wFontFamily,
    // character format
    wF, wFs, wCf, wHighlight, wCb, wB, wI, wUl, wUlnone, wStrike, wSub, wSuper, wNosupersub, wPlain, wV, wCaps,
    wScaps, wLang, wUp, wDn, wUpdnprop, wDeleted, wRevised,
    // paragraph format and breaks
    wPard, wQl, wQr, wQc, wQj, wLi, wRi, wFi, wSb, wSa, wS, wOutlinelevel, wIntbl, wItap, wPar, wLine, wPage,
    wSect, wSl, wSlmult, wRtlpar, wLtrpar, wPagebb, wBorderSide,
    wCbpat, wCfpat, wShading,
    // lists
    wPntext, wListtext, wPn, wPnlvlblt, wPnlvlbody, wPnlvlcont, wPnlvl, wPndec, wPnucltr, wPnlcltr, wPnucrm,
    wPnlcrm, wPnstart, wLs, wIlvl, wListtable, wListoverridetable, wList, wListoverride, wListid, wListlevel,
    wLevelnfc, wLevelstartat, wLfolevel, wLeveltext,
    // tables
    wTrowd, wCellx, wClmgf, wClmrg, wClvmgf, wClvmrg, wClcbpat, wTrleft, wTrql, wTrqc, wTrqr, wTrhdr,
    wNesttableprops, wCell, wNestcell, wRow, wNestrow,
    // table look: borders (the Arg of a side word is its TSide, or the row's
    // border index; of a style word its TBorderStyle), vertical alignment,
    // padding (Arg: the TSide)
    wClbrdr, wTrbrdr, wOtherBorder, wBrdrStyle, wBrdrw, wBrdrcf, wClvertal, wTrgaph, wTrpadd, wTrpaddf, wClpad,
    wClpadf,
    // page headers and footers (Arg: THeaderKind * 4 + THeaderPages)
    wHeaderFooter,
    // one character each: the character is a column of the table
    wSpecial,
    // information
    wInfo, wInfoText, wCreatim, wRevtim, wYr, wMo, wDy, wHr, wMin, wSec,
    // fields, form fields and bookmarks
    wField, wFldinst, wFldrslt, wBkmkstart, wBkmkend, wFormfield, wFftype, wFfres, wFfdefres, wFfl,
    // shapes and pictures
    wShp, wShpinst, wShprslt, wSn, wPict, wShppict, wNonshppict, wPngblip, wJpegblip, wEmfblip, wWmetafile,
    wMacpict, wDibitmap, wWbitmap, wPmmetafile, wPicw, wPich, wPicwgoal, wPichgoal, wPicscalex, wPicscaley,
    wPiccropl, wPiccropr, wPiccropt, wPiccropb, wWbmbitspixel, wWbmwidthbytes,
    // notes
    wFootnote, wFtnalt, wChftn,
    // comments (Arg of \atnid and \atnauthor: which name)
    wAnnotation, wChatn, wAtnName,
    // Unicode and binary
    wU, wUc, wUpr, wUd, wBin,
    // destinations not read
    wSkipDest,
};
// clang-format on

// Which text of the information an \info subgroup holds.
enum TInfoField : uint8_t { iTitle, iSubject, iAuthor, iKeywords, iComment, iCompany, iManager, iCategory, iOperator };

// One row of the word table (ControlWords.cpp).
struct TWordEntry {
    const char* Name;
    TWord Id;
    TFamily Family;
    TOpens Opens = TOpens::Nothing;
    uint8_t Arg = 0;    // wInfoText: the TInfoField; table look and header words: see TWord; wFontFamily: the
                        // TFontFamily; wBorderSide: the TBorderSide bits
    char32_t Char = 0;  // TFamily::Special: the character the word stands for
};

// What a look-up gives for a word: two bytes, as the word loop copies them
// for every word; what is the same for every row of an id is found by the
// id (TWordTable::KindOf).
struct TWordInfo {
    TWord Id = wUnknown;
    uint8_t Arg = 0;  // TWordEntry::Arg; TFamily::Special: its character's index (TWordTable::CharOf)
};

// The columns that every row of one id shares.
struct TWordKind {
    TFamily Family = TFamily::Unknown;
    TOpens Opens = TOpens::Nothing;
};

// Control words are looked up in open-addressed tables keyed by the name's
// bytes read as machine words: a word costs a multiplication and a compare or
// two, not a string hash and a node walk. Nearly all the words a document
// repeats ("\par", "\b0", "\fs20", "\cf1") have at most eight letters, so those
// have a table of their own keyed by a single machine word; longer names (up
// to kLongest letters) are keyed by three.
class TWordTable {
public:
    static constexpr size_t kShortest = 8;  // names up to this long are keyed by one word
    // Letters of a control word beyond this many still belong to it, but such
    // a word is unknown.
    static constexpr size_t kLongest = 24;

    TWordTable();  // from the rows of ControlWords.cpp

    // The character of a TFamily::Special word, from its TWordInfo::Arg.
    char32_t CharOf(uint8_t Arg) const { return FChars[Arg]; }
    // Its UTF-8, made once with the table by codepage::PlainUtf8; length 0
    // for one that needs CodePoint's rules.
    const std::array<char, 4>& Utf8Of(uint8_t Arg) const { return FUtf8[Arg]; }
    size_t Utf8LengthOf(uint8_t Arg) const { return FUtf8Length[Arg]; }
    const TWordKind& KindOf(TWord Id) const { return FKinds[Id]; }
    static constexpr size_t kMaxSpecials = 32;

    // The key of a name of Length (1..kShortest) letters from the eight
    // bytes that start with it, read as one little-endian word: the bytes
    // past the name masked off.
    static uint64_t ShortKey(uint64_t Head, size_t Length) { return Head & kKeepBytes[Length]; }
    // The mask that keeps the first N bytes of a word, for N = 0..8: one
    // load instead of a shift that eight bytes would overflow.
    static constexpr std::array<uint64_t, kShortest + 1> kKeepBytes = [] {
        std::array<uint64_t, kShortest + 1> masks{};
        for (size_t n = 0; n < kShortest; ++n) masks[n] = (1ull << (8 * n)) - 1;
        masks[kShortest] = ~0ull;
        return masks;
    }();
    static uint64_t ShortKeyOf(std::string_view Name) {
        uint64_t k = 0;
        std::memcpy(&k, Name.data(), Name.size());
        return k;
    }
    // The probe stops at the name's slot or at a free one, whose Info is
    // the unknown word's.
    TWordInfo FindShort(uint64_t Key) const {
        size_t i = ShortHash(Key);
        while (FShort[i].Key != Key && FShort[i].Key != 0) i = (i + 1) & kShortMask;
        return FShort[i].Info;
    }

    // Names longer than kShortest.
    TWordInfo FindLong(std::string_view Name) const {
        if (Name.size() > kLongest) return {};
        const TKey key = KeyOf(Name);
        for (size_t i = Hash(key) & kMask; FSlots[i].Used; i = (i + 1) & kMask)
            if (FSlots[i].Key == key) return FSlots[i].Info;
        return {};
    }

private:
    // The short table: a key of 0 marks a free slot (no name is empty).
    static constexpr int kShortBits = 10;
    static constexpr size_t kShortMask = (size_t(1) << kShortBits) - 1;
    struct TShortSlot {
        uint64_t Key = 0;
        TWordInfo Info;
    };
    static size_t ShortHash(uint64_t Key) { return size_t((Key * 0x9E3779B97F4A7C15ull) >> (64 - kShortBits)); }

    // The long table.
    static constexpr size_t kMask = 255;
    struct TKey {
        uint64_t W[3] = {0, 0, 0};
        bool operator==(const TKey& O) const { return ((W[0] ^ O.W[0]) | (W[1] ^ O.W[1]) | (W[2] ^ O.W[2])) == 0; }
    };
    static TKey KeyOf(std::string_view Name) {
        TKey k;
        std::memcpy(k.W, Name.data(), Name.size());
        return k;
    }
    static size_t Hash(const TKey& K) {
        const uint64_t h = K.W[0] * 0x9E3779B97F4A7C15ull ^ K.W[1] * 0xC2B2AE3D27D4EB4Full ^ K.W[2];
        return size_t(h >> 40);
    }
    struct TSlot {
        TKey Key;
        TWordInfo Info;
        bool Used = false;
    };

    std::array<char32_t, kMaxSpecials> FChars{};
    std::array<std::array<char, 4>, kMaxSpecials> FUtf8{};
    std::array<uint8_t, kMaxSpecials> FUtf8Length{};
    std::array<TWordKind, 256> FKinds{};
    std::array<TShortSlot, kShortMask + 1> FShort{};
    std::array<TSlot, kMask + 1> FSlots{};
};

// The table of every word the reader knows, built on first use.
const TWordTable& Words();

// Name: the control word's letters. Names longer than kLongest letters are
// unknown.
inline TWordInfo LookUp(const TWordTable& Words, std::string_view Name) {
    if (Name.empty()) return {};
    if (Name.size() <= TWordTable::kShortest) return Words.FindShort(TWordTable::ShortKeyOf(Name));
    return Words.FindLong(Name);
}
}  // namespace tarnock::rtf::detail
