#include "RtfReader.h"

#include "CodePages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnock::rtf {

namespace {

// Digits of a parameter beyond this many are read and dropped.
constexpr int kMaxParamDigits = 10;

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
    Picture,            // \pict: properties and hex bytes
    LevelText,          // \leveltext: a list level's marker, its numbers as bytes 0..8
    Shape,              // \shp: a drawing object; only the picture of its "pib" property is read
    ShapeName,          // \sn: the name of a shape property
};

// clang-format off
enum TWord : uint8_t {
    wUnknown,
    // header
    wAnsi, wMac, wPc, wPca, wAnsicpg, wDeff, wDeflang, wFonttbl, wColortbl, wF, wFcharset, wCpg, wRed, wGreen,
    wBlue,
    // character format
    wFs, wCf, wHighlight, wCb, wB, wI, wUl, wUlnone, wStrike, wSub, wSuper, wNosupersub, wPlain, wV, wCaps,
    wScaps, wLang,
    // paragraph format
    wPard, wQl, wQr, wQc, wQj, wLi, wRi, wFi, wSb, wSa, wS, wOutlinelevel, wIntbl, wItap,
    // style sheet
    wStylesheet, wCs, wDs, wTs,
    // lists
    wPntext, wListtext, wPn, wPnlvlblt, wPnlvlbody, wPnlvlcont, wPnlvl, wPndec, wPnucltr, wPnlcltr, wPnucrm,
    wPnlcrm, wPnstart, wLs, wIlvl, wListtable, wListoverridetable, wList, wListoverride, wListid, wListlevel,
    wLevelnfc, wLevelstartat, wLfolevel, wLeveltext,
    // tables
    wTrowd, wCellx, wClmgf, wClmrg, wClvmgf, wClvmrg, wClcbpat, wTrleft, wTrql, wTrqc, wTrqr, wTrhdr,
    wNesttableprops, wCell, wNestcell, wRow, wNestrow,
    // text
    wPar, wLine, wTab, wPage, wSect, wLquote, wRquote, wLdblquote, wRdblquote, wEmdash, wEndash, wBullet,
    wEmspace, wEnspace, wQmspace, wZwj, wZwnj, wChftn, wLtrmark, wRtlmark,
    // information
    wInfo, wInfoText, wCreatim, wRevtim, wYr, wMo, wDy, wHr, wMin, wSec,
    // fields and bookmarks
    wField, wFldinst, wFldrslt, wBkmkstart, wBkmkend,
    // pictures
    wShp, wShpinst, wShprslt, wSn, wPict, wShppict, wNonshppict, wPngblip, wJpegblip, wEmfblip, wWmetafile,
    wMacpict, wDibitmap, wWbitmap, wPmmetafile, wPicw, wPich, wPicwgoal, wPichgoal, wPicscalex, wPicscaley,
    // notes
    wFootnote, wFtnalt,
    // Unicode and binary
    wU, wUc, wUpr, wUd, wBin,
    // groups
    wSkipDest,
};
// clang-format on

// Which text of the information an \info subgroup holds.
enum TInfoField : uint8_t { iTitle, iSubject, iAuthor, iKeywords, iComment, iCompany, iManager, iCategory, iOperator };

struct TWordEntry {
    const char* Name;
    TWord Id;
    uint8_t Arg = 0;  // wInfoText: the TInfoField
};

// clang-format off
const TWordEntry kWords[] = {
    {"ansi", wAnsi}, {"mac", wMac}, {"pc", wPc}, {"pca", wPca}, {"ansicpg", wAnsicpg}, {"deff", wDeff},
    {"deflang", wDeflang}, {"fonttbl", wFonttbl}, {"colortbl", wColortbl}, {"f", wF}, {"fcharset", wFcharset},
    {"cpg", wCpg}, {"red", wRed}, {"green", wGreen}, {"blue", wBlue},
    {"fs", wFs}, {"cf", wCf}, {"highlight", wHighlight}, {"cb", wCb}, {"chcbpat", wCb}, {"b", wB}, {"i", wI},
    {"ul", wUl}, {"uld", wUl}, {"uldash", wUl}, {"uldashd", wUl}, {"uldashdd", wUl}, {"uldb", wUl},
    {"ulhwave", wUl}, {"ulldash", wUl}, {"ulth", wUl}, {"ulthd", wUl}, {"ulthdash", wUl}, {"ulthdashd", wUl},
    {"ulthdashdd", wUl}, {"ulthldash", wUl}, {"ululdbwave", wUl}, {"ulw", wUl}, {"ulwave", wUl},
    {"ulnone", wUlnone}, {"strike", wStrike}, {"striked", wStrike}, {"sub", wSub}, {"super", wSuper},
    {"nosupersub", wNosupersub}, {"plain", wPlain}, {"v", wV}, {"caps", wCaps}, {"scaps", wScaps},
    {"lang", wLang},
    {"pard", wPard}, {"ql", wQl}, {"qr", wQr}, {"qc", wQc}, {"qj", wQj}, {"qd", wQj}, {"li", wLi}, {"lin", wLi},
    {"ri", wRi}, {"rin", wRi}, {"fi", wFi}, {"sb", wSb}, {"sa", wSa}, {"s", wS}, {"outlinelevel", wOutlinelevel},
    {"intbl", wIntbl}, {"itap", wItap},
    {"stylesheet", wStylesheet}, {"cs", wCs}, {"ds", wDs}, {"ts", wTs},
    {"pntext", wPntext}, {"listtext", wListtext}, {"pn", wPn}, {"pnlvlblt", wPnlvlblt}, {"pnlvlbody", wPnlvlbody},
    {"pnlvlcont", wPnlvlcont}, {"pnlvl", wPnlvl}, {"pndec", wPndec}, {"pnucltr", wPnucltr}, {"pnlcltr", wPnlcltr},
    {"pnucrm", wPnucrm}, {"pnlcrm", wPnlcrm}, {"pnstart", wPnstart}, {"ls", wLs}, {"ilvl", wIlvl},
    {"listtable", wListtable}, {"listoverridetable", wListoverridetable}, {"list", wList},
    {"listoverride", wListoverride}, {"listid", wListid}, {"listlevel", wListlevel}, {"levelnfc", wLevelnfc},
    {"levelnfcn", wLevelnfc}, {"levelstartat", wLevelstartat}, {"lfolevel", wLfolevel},
    {"trowd", wTrowd}, {"cellx", wCellx}, {"clmgf", wClmgf}, {"clmrg", wClmrg}, {"clvmgf", wClvmgf},
    {"clvmrg", wClvmrg}, {"clcbpat", wClcbpat}, {"trleft", wTrleft}, {"trql", wTrql}, {"trqc", wTrqc},
    {"trqr", wTrqr}, {"trhdr", wTrhdr}, {"nesttableprops", wNesttableprops}, {"cell", wCell},
    {"nestcell", wNestcell}, {"row", wRow}, {"nestrow", wNestrow},
    {"par", wPar}, {"line", wLine}, {"tab", wTab}, {"page", wPage}, {"sect", wSect}, {"lquote", wLquote},
    {"rquote", wRquote}, {"ldblquote", wLdblquote}, {"rdblquote", wRdblquote}, {"emdash", wEmdash},
    {"endash", wEndash}, {"bullet", wBullet}, {"emspace", wEmspace}, {"enspace", wEnspace},
    {"qmspace", wQmspace}, {"zwj", wZwj}, {"zwnj", wZwnj}, {"chftn", wChftn}, {"ltrmark", wLtrmark},
    {"rtlmark", wRtlmark},
    {"info", wInfo}, {"title", wInfoText, iTitle}, {"subject", wInfoText, iSubject},
    {"author", wInfoText, iAuthor}, {"keywords", wInfoText, iKeywords}, {"doccomm", wInfoText, iComment},
    {"company", wInfoText, iCompany}, {"manager", wInfoText, iManager}, {"category", wInfoText, iCategory},
    {"operator", wInfoText, iOperator}, {"creatim", wCreatim}, {"revtim", wRevtim}, {"yr", wYr}, {"mo", wMo},
    {"dy", wDy}, {"hr", wHr}, {"min", wMin}, {"sec", wSec},
    {"field", wField}, {"fldinst", wFldinst}, {"fldrslt", wFldrslt}, {"bkmkstart", wBkmkstart},
    {"bkmkend", wBkmkend},
    {"shp", wShp}, {"shpinst", wShpinst}, {"shprslt", wShprslt}, {"sn", wSn},
    {"pict", wPict}, {"shppict", wShppict}, {"nonshppict", wNonshppict}, {"pngblip", wPngblip},
    {"jpegblip", wJpegblip}, {"emfblip", wEmfblip}, {"wmetafile", wWmetafile}, {"macpict", wMacpict},
    {"dibitmap", wDibitmap}, {"wbitmap", wWbitmap}, {"pmmetafile", wPmmetafile}, {"picw", wPicw},
    {"pich", wPich}, {"picwgoal", wPicwgoal}, {"pichgoal", wPichgoal}, {"picscalex", wPicscalex},
    {"picscaley", wPicscaley},
    {"footnote", wFootnote}, {"ftnalt", wFtnalt},
    {"u", wU}, {"uc", wUc}, {"upr", wUpr}, {"ud", wUd}, {"bin", wBin},
    // Destinations whose content is not text of the document.
    {"revtbl", wSkipDest}, {"rsidtbl", wSkipDest}, {"themedata", wSkipDest}, {"colorschememapping", wSkipDest},
    {"datastore", wSkipDest}, {"latentstyles", wSkipDest}, {"header", wSkipDest}, {"headerl", wSkipDest},
    {"headerr", wSkipDest}, {"headerf", wSkipDest}, {"footer", wSkipDest}, {"footerl", wSkipDest},
    {"footerr", wSkipDest}, {"footerf", wSkipDest}, {"annotation", wSkipDest}, {"atnid", wSkipDest},
    {"atnauthor", wSkipDest}, {"xe", wSkipDest}, {"tc", wSkipDest}, {"generator", wSkipDest},
    {"filetbl", wSkipDest}, {"template", wSkipDest},
    {"pgdsctbl", wSkipDest}, {"xmlnstbl", wSkipDest}, {"mmathPr", wSkipDest}, {"userprops", wSkipDest},
    {"docvar", wSkipDest}, {"wgrffmtfilter", wSkipDest}, {"pntxta", wSkipDest}, {"pntxtb", wSkipDest},
    {"protusertbl", wSkipDest}, {"fchars", wSkipDest}, {"lchars", wSkipDest}, {"objdata", wSkipDest},
    {"objclass", wSkipDest}, {"objname", wSkipDest}, {"private", wSkipDest}, {"background", wSkipDest},
    {"leveltext", wLeveltext}, {"levelnumbers", wSkipDest}, {"listname", wSkipDest}, {"panose", wSkipDest},
    {"falt", wSkipDest}, {"fname", wSkipDest}, {"ftnsep", wSkipDest}, {"ftnsepc", wSkipDest},
    {"ftncn", wSkipDest}, {"aftnsep", wSkipDest}, {"aftnsepc", wSkipDest}, {"aftncn", wSkipDest},
    {"comment", wSkipDest}, {"buptim", wSkipDest}, {"printim", wSkipDest}, {"hlinkbase", wSkipDest},
    {"ffdeftext", wSkipDest}, {"ffformat", wSkipDest}, {"ffhelptext", wSkipDest}, {"ffl", wSkipDest},
    {"ffname", wSkipDest}, {"ffstattext", wSkipDest}, {"formfield", wSkipDest}, {"datafield", wSkipDest},
    {"txe", wSkipDest}, {"rxe", wSkipDest}, {"oleclsid", wSkipDest}, {"picprop", wSkipDest},
    {"blipuid", wSkipDest}, {"listpicture", wSkipDest}, {"fontemb", wSkipDest}, {"fontfile", wSkipDest},
    {"stylesheetname", wSkipDest}, {"keycode", wSkipDest},
    // Text for readers without nested tables: the nested table itself is read.
    {"nonesttables", wSkipDest},
};
// clang-format on

struct TWordInfo {
    TWord Id = wUnknown;
    uint8_t Arg = 0;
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

    TWordTable() {
        for (const auto& e : kWords) {
            const std::string_view name = e.Name;
            const TWordInfo info{e.Id, e.Arg};
            if (name.size() <= kShortest) {
                const uint64_t key = ShortKeyOf(name);
                size_t i = ShortHash(key);
                while (FShort[i].Key != 0) i = (i + 1) & kShortMask;
                FShort[i] = TShortSlot{key, info};
            } else {
                const TKey key = KeyOf(name);
                size_t i = Hash(key) & kMask;
                while (FSlots[i].Used) i = (i + 1) & kMask;
                FSlots[i] = TSlot{key, info, true};
            }
        }
    }

    // The key of a name of Length (1..kShortest) letters from the eight
    // bytes that start with it, read as one little-endian word: the bytes
    // past the name masked off.
    static uint64_t ShortKey(uint64_t Head, size_t Length) {
        return Length == 8 ? Head : Head & ((1ull << (8 * Length)) - 1);
    }
    static uint64_t ShortKeyOf(std::string_view Name) {
        uint64_t k = 0;
        std::memcpy(&k, Name.data(), Name.size());
        return k;
    }
    TWordInfo FindShort(uint64_t Key) const {
        for (size_t i = ShortHash(Key); FShort[i].Key != 0; i = (i + 1) & kShortMask)
            if (FShort[i].Key == Key) return FShort[i].Info;
        return {};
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

    std::array<TShortSlot, kShortMask + 1> FShort{};
    std::array<TSlot, kMask + 1> FSlots{};
};

const TWordTable& Words() {
    static const TWordTable table;
    return table;
}

// Name: the control word's letters. Names longer than kLongest letters are
// unknown.
TWordInfo LookUp(const TWordTable& Words, std::string_view Name) {
    if (Name.empty()) return {};
    if (Name.size() <= TWordTable::kShortest) return Words.FindShort(TWordTable::ShortKeyOf(Name));
    return Words.FindLong(Name);
}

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

// Byte classes of the text loop: which bytes a run of plain text may hold.
enum TByteClass : uint8_t { cPlain, cSpecial, cHigh, cDropped };

constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if (c == '{' || c == '}' || c == '\\')
            t[c] = cSpecial;
        else if (c >= 0x80)
            t[c] = cHigh;
        else if (c == '\t' || (c >= 0x20 && c < 0x7F))
            t[c] = cPlain;
        else
            t[c] = cDropped;  // CR and LF mean nothing in RTF; other controls are dropped
    }
    return t;
}
constexpr std::array<uint8_t, 256> kClass = MakeClasses();

// Where the plain text that goes on at From ends (at most N): the first byte
// from From on whose class is not cPlain.
inline size_t PlainEnd(const unsigned char* P, size_t From, size_t N) {
    size_t i = From;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a byte that may end plain text is a control
    // byte or one of 0x80..0xFF (both below 0x20 when compared as signed
    // bytes), DEL, or a brace or backslash. A tab is among the control bytes
    // but is plain: it is stepped over and the scan goes on.
    const __m128i space = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F), open = _mm_set1_epi8('{'),
                  close = _mm_set1_epi8('}'), backslash = _mm_set1_epi8('\\');
    while (i + 16 <= N) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + i));
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, del)),
                                          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)),
                                                       _mm_cmpeq_epi8(v, backslash)));
        const unsigned mask = unsigned(_mm_movemask_epi8(stop));
        if (mask == 0) {
            i += 16;
            continue;
        }
        i += size_t(std::countr_zero(mask));
        if (kClass[P[i]] != cPlain) return i;
        ++i;  // a tab
    }
#endif
    static_assert(cPlain == 0, "four classes or-ed together are 0 when all are plain");
    while (i + 4 <= N && (kClass[P[i]] | kClass[P[i + 1]] | kClass[P[i + 2]] | kClass[P[i + 3]]) == 0) i += 4;
    while (i < N && kClass[P[i]] == cPlain) ++i;
    return i;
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

bool IsLetter(unsigned char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsDigit(unsigned char C) { return C >= '0' && C <= '9'; }

// Character state of a group, with table indices still unresolved.
struct TCharState {
    int Font = -1;  // -1: the document's default font
    int Size = kDefaultFontSize;
    int Color = 0;
    int Back = 0;
    int Highlight = 0;
    int Lang = 0;
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    bool Hidden = false, Caps = false, SmallCaps = false;
    TVertical Vertical = TVertical::Normal;
    bool operator==(const TCharState&) const = default;
};

static_assert(sizeof(TCharState) == 32, "compared as four words");

// The same state: four word compares instead of fourteen field compares.
inline bool SameState(const TCharState& A, const TCharState& B) {
    uint64_t a[4], b[4];
    std::memcpy(a, &A, sizeof a);
    std::memcpy(b, &B, sizeof b);
    return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3])) == 0;
}

struct TCharStateHash {
    size_t operator()(const TCharState& S) const {
        uint64_t w[4];
        std::memcpy(w, &S, sizeof w);
        const uint64_t h = (w[0] * 0x9E3779B97F4A7C15ull) ^ (w[1] * 0xC2B2AE3D27D4EB4Full) ^
                           (w[2] * 0x165667B19E3779F9ull) ^ (w[3] * 0x27D4EB2F165667C5ull);
        return size_t(h ^ (h >> 29));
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
};

struct TState {
    TCharState Char;
    TParaState Para;
    int Uc = 1;  // bytes that follow a \u as its ANSI twin
    TDest Dest = TDest::Normal;
    uint8_t Arg = 0;         // InfoText: the TInfoField; InfoTime: 0 created, 1 revised
    bool NestProps = false;  // inside {\*\nesttableprops}: the row words define nested rows
    bool Shppict = false;    // inside {\*\shppict}
    uint32_t Format = 0;     // Char resolved, an index into FFormats ...
    uint32_t FormatGen = 0;  // ... while this equals FFormatGen
};

struct TFont {
    std::string Name;          // UTF-8
    std::string PendingBytes;  // name bytes not yet decoded
    int Charset = 0;
    int CodePage = 0;   // \cpg, or that of \fcharset; 0: the document's
    bool Done = false;  // ";" has ended the name
};

struct TStyle {
    std::string Name;
    int Outline = -1;
};

struct TLevelDef {
    int Nfc = -1;  // -1: not given
    int Start = -1;
    // The level text shows one bullet-like character and no number: writers
    // such as pandoc give bullets \levelnfc0 and let the text say what is shown.
    bool BulletText = false;
};

struct TListDef {
    int Id = 0;
    std::vector<TLevelDef> Levels;
};

struct TOverrideDef {
    int ListId = 0;
    int Ls = 0;
    std::vector<TLevelDef> Levels;  // \lfolevel: what they change
};

TListKind KindOfNfc(int Nfc, bool BulletText) {
    if (Nfc == 0 && BulletText) return TListKind::Bullet;
    switch (Nfc) {
        case 1: return TListKind::UpperRoman;
        case 2: return TListKind::LowerRoman;
        case 3: return TListKind::UpperAlpha;
        case 4: return TListKind::LowerAlpha;
        case 23: return TListKind::Bullet;
        case 255: return TListKind::NoMarker;
        default: return TListKind::Decimal;  // arabic numbers and the many national forms of them
    }
}

// Whether a level text without a number is a bullet: one character that is not
// an ASCII letter or digit ("o" is Word's hollow bullet), nor a space.
bool IsBulletText(std::string_view Utf8) {
    if (Utf8.empty()) return false;
    const unsigned char lead = static_cast<unsigned char>(Utf8[0]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (Utf8.size() != length) return false;
    if (length > 1) return true;
    const char c = Utf8[0];
    if (c == 'o') return true;
    return c > ' ' && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
}

// The kind of list that a list item's marker text ("1.", "a)", "·") shows.
TListKind KindOfMarker(std::string_view Marker) {
    size_t letters = 0;
    char first = 0;
    for (char c : Marker) {
        if (c >= '0' && c <= '9') return TListKind::Decimal;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            if (!first) first = c;
            ++letters;
        }
    }
    if (!first) return TListKind::Bullet;
    std::string_view roman = "ivxlcIVXLC";
    if (letters > 1 || (letters == 1 && (first == 'i' || first == 'I')))
        if (roman.find(first) != std::string_view::npos)
            return (first >= 'a') ? TListKind::LowerRoman : TListKind::UpperRoman;
    return (first >= 'a') ? TListKind::LowerAlpha : TListKind::UpperAlpha;
}

// How a numbered item's marker text ("1.", "a)", "(iv)", "2") sets the number
// off: by the first character before the number and the first one after it,
// spaces and tabs left aside. Anything unusual reads as the common period.
TListPunct PunctOfMarker(std::string_view Marker) {
    auto isMark = [](char c) { return c != ' ' && c != '\t'; };
    auto isNumber = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    size_t b = 0;
    while (b < Marker.size() && !isMark(Marker[b])) ++b;
    size_t n = b;
    while (n < Marker.size() && !isNumber(Marker[n])) ++n;
    size_t e = n;
    while (e < Marker.size() && isNumber(Marker[e])) ++e;
    if (n == e) return TListPunct::Period;  // no number in it
    size_t a = e;
    while (a < Marker.size() && !isMark(Marker[a])) ++a;
    const char before = n > b ? Marker[b] : 0;
    const char after = a < Marker.size() ? Marker[a] : 0;
    if (before == '(' && after == ')') return TListPunct::Parentheses;
    if (before == 0 && after == ')') return TListPunct::Parenthesis;
    if (before == 0 && after == 0) return TListPunct::Bare;
    return TListPunct::Period;
}

// "heading 3" in any letter case: 3; else 0.
int HeadingOfStyleName(std::string_view Name) {
    constexpr std::string_view prefix = "heading ";
    if (Name.size() != prefix.size() + 1) return 0;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = Name[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return 0;
    }
    char d = Name.back();
    return d >= '1' && d <= '9' ? d - '0' : 0;
}

// Appends the UTF-8 text Piece to Out, keeping Out within Limit bytes and
// cutting only at a character boundary.
void AppendCapped(std::string& Out, std::string_view Piece, size_t Limit) {
    if (Out.size() >= Limit) return;
    if (Out.size() + Piece.size() <= Limit) {
        Out.append(Piece);
        return;
    }
    size_t n = Limit - Out.size();
    while (n > 0 && (static_cast<unsigned char>(Piece[n]) & 0xC0) == 0x80) --n;
    Out.append(Piece.substr(0, n));
}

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
};

// One held event. What Index and Offset/Length mean depends on Kind: a text
// run is a slice of the input (InSource) or of the arena with the format
// FFormats[Index]; a paragraph, row, field, picture or note refers to its
// entry in the matching vector; a table names its depth in Index; a cell
// names its row in Index and its number in Offset.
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
        if (FSize == FItems.size()) Grow();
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
    [[gnu::noinline]] void Grow() { FItems.resize(std::max(kFirstSize, FItems.size() * 2)); }
    std::vector<TRecord> FItems;
    size_t FSize = 0;
};

// One level of table nesting (index 0: depth 1) as the reader has opened it.
struct TLevel {
    bool Table = false, Row = false, Cell = false;
    uint32_t RowIndex = 0;  // into FRows
    int CellIndex = 0;      // of the next cell
};

// A field being read.
struct TFieldState {
    size_t GroupLevel = 0;   // FStack size of the \field group
    size_t ResultLevel = 0;  // ... of its \fldrslt group, 0 before it
    std::string Instruction;
    bool Started = false;  // FieldStart is held
    bool Ended = false;
    bool Reported = true;  // false past kMaxFieldDepth
};

// A paragraph context: the body, or a note inside it.
struct TParaContext {
    bool Open = false;
    uint32_t Index = 0;        // into FParas
    int Depth = 0;             // table depth decided when it opened
    size_t Record = SIZE_MAX;  // of its ParaStart in FRecords, while held
};

class TReader {
public:
    TReader(std::string_view Source, THandler& Handler) : FSrc(Source), FHandler(Handler) {
        FStack.reserve(64);
        FStack.emplace_back();
    }

    TReadInfo Run();

private:
    TState& Top() { return FStack.back(); }

    // ---- input -----------------------------------------------------------
    void Scan();
    void ControlSymbolOrWord();
    void Word(TWordInfo Info, bool HasParam, int Param);
    bool FrequentWord(TState& S, TWordInfo Info, bool HasParam, int Param);
    void HexEscape();
    void OpenGroup();
    void CloseGroup();
    void PlainChar(unsigned char C);
    void PlainRun();
    void PictureHex();
    void Binary(size_t Count);

    // ---- text ------------------------------------------------------------
    bool Visible() const { return FStack.back().Dest == TDest::Normal; }
    void TextSlice(size_t Begin, size_t End);
    template <class TPiece>
    void ArenaText(const TPiece& Utf8);
    void ArenaText(std::string_view Utf8) { ArenaText<std::string_view>(Utf8); }
    void CodePoint(char32_t C);
    void Special(std::string_view Utf8);
    void AddByte(unsigned char B);
    void FlushBytes();
    void FlushSurrogate();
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
    int CurrentCodePage();

    // ---- collected texts (names, instructions, information) ----------------
    std::string* CollectTarget(size_t& Limit);
    void CollectByte(unsigned char B);
    void CollectCodePoint(char32_t C);
    void LevelTextByte(unsigned char B);
    void FlushCollect();

    // ---- blocks ----------------------------------------------------------
    void Hold(TRec Kind, uint32_t Index = 0, size_t Offset = 0, size_t Length = 0, bool InSource = false) {
        FRecords.push_back(TRecord{Kind, InSource, Index, Offset, Length});
    }
    TParaContext& Para() { return FNote ? FNoteParagraph : FBodyParagraph; }
    int StateDepth();
    void OpenParagraph();
    void CloseParagraph(bool Unterminated = false);
    void ParagraphMark();
    TParaFormat ResolvePara(const TParaState& P, int Depth);
    void EnsureDepth(int Depth);
    void CloseLevelsAbove(int Depth);
    void CloseLevel(int Depth);
    TTableRow CurrentRowDef(int Depth);
    void CellMark(bool Nested);
    void RowMark(bool Nested);
    void Break(TRec Kind);
    void StartField();
    void FinishField();
    void EndFieldsFrom(size_t Level);
    void StartNote();
    void EndNote();
    void EndPicture();
    bool Idle() const;
    void MaybeFlush();
    void Flush();
    void Emit(const TRecord& R);

    // ---- tables of the header ----------------------------------------------
    void FontText(unsigned char C);
    void FinishFont();
    TFont* FindFont(int Number);
    void FinishStyle();
    void FinishListTables();
    const TLevelDef* ListLevel(int Ls, int Level, int& ListId, int& Start, TListKind& Kind);
    TLevelDef* CurrentLevelDef(TDest Dest);  // the level a \listtable or \lfolevel word changes

    std::string_view FSrc;
    size_t FPos = 0;
    THandler& FHandler;
    const TWordTable& FWords = Words();  // fetched once: a function's static costs a guard check per call
    TReadInfo FInfo;

    // The state stack, one entry per open group (the first is outside all).
    std::vector<TState> FStack;
    int FOverflow = 0;      // "{" beyond kMaxGroupDepth not pushed
    bool FStarted = false;  // the outermost group has opened
    bool FDone = false;     // ... and closed again
    bool FStar = false;     // "\*" was seen: the next word names a destination
    int FSkip = 0;          // ANSI twins of a \u still to drop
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
    std::vector<TFormatSlot> FFormatOf = std::vector<TFormatSlot>(kFormatSlots);  // open addressing
    uint32_t FFormatGen = 1;  // TState::Format and the slots are valid while their Gen equals this
    size_t FSlotsUsed = 0;
    TCharState FResolvedState;
    TCharFormat FResolved;
    bool FResolvedValid = false;
    int FCpFont = INT32_MIN;  // the font whose code page FCpValue is
    int FCpValue = 0;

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
            char* d = Buffer.data() + Length;
            // Up to 16 bytes: the first and the last word of the piece, which
            // may overlap, cover every length between without a loop or a call.
            if (N >= 8 && N <= 16) {
                std::memcpy(d, P, 8);
                std::memcpy(d + N - 8, P + N - 8, 8);
            } else if (N >= 4 && N < 8) {
                std::memcpy(d, P, 4);
                std::memcpy(d + N - 4, P + N - 4, 4);
            } else if (N > 0 && N < 4) {
                d[0] = P[0];
                d[N / 2] = P[N / 2];
                d[N - 1] = P[N - 1];
            } else if (N > 16) {
                std::memcpy(d, P, N);
            }
            Length += N;
        }
        [[gnu::always_inline]] void append(std::string_view S) { append(S.data(), S.size()); }
        // One character of a code page's table: its four bytes are copied
        // whole, as many as it has kept.
        [[gnu::always_inline]] void append(const TCharBytes& C) {
            if (Length + 4 > Buffer.size()) Grow(4);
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
    TParaContext FNoteParagraph;
    std::array<TLevel, kMaxTableDepth> FLevels{};
    int FOpenLevels = 0;           // levels 1..FOpenLevels may be open; those above are not
    TTableRow FTopDef;             // \trowd ... \cellx of body rows
    TTableRow FNestDef;            // ... of nested rows ({\*\nesttableprops})
    TCellDef FTopCell, FNestCell;  // the cell being defined
    std::vector<TFieldState> FFieldStack;
    bool FNote = false;
    size_t FNoteLevel = 0;    // FStack size of the note's group
    uint32_t FNoteIndex = 0;  // into FNotes
    int FFootnotes = 0, FEndnotes = 0;
    std::optional<TCharFormat> FMarkFormat;  // of the \chftn before a note

    // The picture being read.
    bool FInPicture = false;
    size_t FPictureLevel = 0;
    TPicture FPicture;
    std::string FPictureData;
    int FPicW = 0, FPicH = 0, FPicWGoal = 0, FPicHGoal = 0, FScaleX = 100, FScaleY = 100;
    int FHexHigh = -1;
    bool FShppictShown = false;  // a \shppict picture was just reported: skip its \nonshppict

    // Emission state (what the handler has been told).
    struct TEmitContext {
        bool InParagraph = false;
        std::vector<TField> OpenFields;
    };
    std::vector<TEmitContext> FEmit = std::vector<TEmitContext>(1);
};

// ---- main loop -----------------------------------------------------------------

// The main loop: dispatches on each token's first byte until the input or the
// document's group ends.
void TReader::Scan() {
    const size_t n = FSrc.size();
    while (FPos < n) {
        unsigned char c = FSrc[FPos];
        switch (c) {
            case '{':
                ++FPos;
                OpenGroup();
                break;
            case '}':
                ++FPos;
                CloseGroup();
                if (FDone) return;  // the document's group has closed
                break;
            case '\\':
                ++FPos;
                ControlSymbolOrWord();
                break;
            case '\r':
            case '\n': ++FPos; break;  // line ends mean nothing in RTF, and are no ANSI twin of a \u
            default: {
                const TDest dest = Top().Dest;
                if (dest == TDest::Normal && FSkip == 0 && kClass[c] == cPlain) {
                    PlainRun();
                } else if (dest == TDest::Picture) {
                    PictureHex();
                } else if (dest == TDest::Skip || dest == TDest::UprAnsi || dest == TDest::Shape) {
                    // Jump to the next brace or backslash.
                    size_t next = FSrc.find_first_of("{}\\", FPos);
                    FPos = next == std::string_view::npos ? n : next;
                } else {
                    ++FPos;
                    PlainChar(c);
                }
            }
        }
    }
}

TReadInfo TReader::Run() {
    size_t start = FSrc.find_first_not_of(" \t\r\n");
    FInfo.HasHeader = start != std::string_view::npos && FSrc.substr(start, 5) == "{\\rtf";
    Scan();
    // The end, reached or not: everything still open ends here.
    FlushBytes();
    FlushSurrogate();
    FlushCollect();
    if (FInPicture) EndPicture();
    EndFieldsFrom(0);
    if (FNote) EndNote();
    if (FBodyParagraph.Open) {
        if (FFinalPara && FStack.size() <= 1) {
            TParaState keep = Top().Para;
            Top().Para = *FFinalPara;
            CloseParagraph(true);
            Top().Para = keep;
        } else {
            CloseParagraph(true);
        }
    }
    CloseLevelsAbove(0);
    Flush();
    if (!FInfoReported) {
        FDocInfo.CodePage = FDocCp;
        if (!FDocInfo.Language) FDocInfo.Language = FFirstLang;
        FHandler.DocumentInfo(FDocInfo);
        FInfoReported = true;
    }
    const TParaState& last = FStack.size() > 1 || !FFinalPara ? Top().Para : *FFinalPara;
    FHandler.DocumentEnd(ResolvePara(last, 0));
    FInfo.CodePage = FDocCp;
    return FInfo;
}

void TReader::PlainRun() {
    // The hot loop: a run of plain ASCII is handed over as a slice of the input.
    const size_t n = FSrc.size();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(FSrc.data());
    size_t begin = FPos;
    size_t i = FPos + 1;
    i = PlainEnd(p, i, n);
    FPos = i;
    if (!FBytes.empty()) {
        if (FLeadPending) {  // the first byte is the trail byte of a double-byte character
            FBytes.push_back(char(p[begin]));
            FLeadPending = false;
            ++begin;
        }
        FlushBytes();
    }
    FlushSurrogate();
    if (begin < i) TextSlice(begin, i);
}

void TReader::OpenGroup() {
    // Collected bytes never wait past a group's edge or a control word: the
    // string they go to (a field's instruction, a style's name) may be gone
    // after it.
    if (FCollectOut) FlushCollect();
    FlushBytes();
    FSkip = 0;
    FStar = false;
    FStarted = true;
    if (int(FStack.size()) > kMaxGroupDepth) {
        ++FOverflow;
        FInfo.DepthLimited = true;
        return;
    }
    FStack.push_back(FStack.back());  // the same state: the format stays clean
    FInfo.MaxDepthSeen = std::max(FInfo.MaxDepthSeen, int(FStack.size()) - 1);
}

void TReader::CloseGroup() {
    if (FCollectOut) FlushCollect();
    FlushBytes();
    FSkip = 0;
    FStar = false;
    if (FOverflow > 0) {
        --FOverflow;
        return;
    }
    if (FStack.size() <= 1) return;  // an unbalanced "}"
    const size_t level = FStack.size();
    const TState& closing = FStack.back();
    const TState& parent = FStack[level - 2];
    switch (closing.Dest) {
        case TDest::FontTable: FinishFont(); break;
        case TDest::Marker:
            if (parent.Dest != TDest::Marker) FHasMarker = true;
            break;
        case TDest::StyleSheet:
            if (parent.Dest == TDest::StyleSheet) FinishStyle();
            break;
        case TDest::ListTable:
        case TDest::ListOverrideTable: FListMapsDirty = true; break;
        case TDest::LevelText:
            if (parent.Dest != TDest::LevelText) {
                FlushCollect();
                if (TLevelDef* l = CurrentLevelDef(parent.Dest))
                    l->BulletText = !FLevelTextNumbered && IsBulletText(FLevelText);
            }
            break;
        case TDest::InfoText:
        case TDest::ShapeName:
        case TDest::FieldInst: FlushCollect(); break;
        case TDest::BookmarkStart:
        case TDest::BookmarkEnd:
            if (parent.Dest != closing.Dest) {
                FlushCollect();
                if (parent.Dest == TDest::Normal) {
                    OpenParagraph();
                    size_t off = FArena.size();
                    FArena.append(FBookmark);
                    Hold(closing.Dest == TDest::BookmarkStart ? TRec::BookmarkStart : TRec::BookmarkEnd, 0, off,
                         FBookmark.size());
                }
                FBookmark.clear();
            }
            break;
        default: break;
    }
    if (FInPicture && level == FPictureLevel) EndPicture();
    // A field ends with its result, even if its group goes on; its group's end
    // takes it off the stack.
    if (!FFieldStack.empty() && FFieldStack.back().ResultLevel == level) FinishField();
    EndFieldsFrom(level);
    if (FNote && level == FNoteLevel) EndNote();
    if (level == 2) FFinalPara = Top().Para;
    if (closing.Dest == TDest::Pn && parent.Dest != TDest::Pn) {
        TParaState pn = closing.Para;
        FStack.pop_back();
        TParaState& p = Top().Para;
        p.Pn = pn.Pn;
        p.PnLevel = pn.PnLevel;
        p.PnStart = pn.PnStart;
        p.PnId = pn.PnId;
    } else {
        FStack.pop_back();
    }
    // The document's group has closed; a fragment without "{\\rtf" reads on.
    if (FStack.size() == 1 && FStarted && FInfo.HasHeader) FDone = true;
}

void TReader::PlainChar(unsigned char C) {
    FStar = false;
    if (FSkip > 0) {
        --FSkip;
        return;
    }
    switch (Top().Dest) {
        case TDest::Normal:
            if (C >= 0x80) {
                AddByte(C);
            } else if (kClass[C] == cPlain || C == '{' || C == '}' || C == '\\') {
                if (!FBytes.empty()) {
                    if (FLeadPending) {  // the trail byte of a double-byte character
                        FBytes.push_back(char(C));
                        FLeadPending = false;
                        return;
                    }
                    FlushBytes();
                }
                char s[1] = {char(C)};
                ArenaText(std::string_view(s, 1));
            }
            break;
        case TDest::FontTable: FontText(C); break;
        case TDest::ColorTable:
            if (C == ';') {
                if (FNextColorSet)
                    FColors.emplace_back(FNextColor);
                else
                    FColors.emplace_back(std::nullopt);
                TablesChanged();
                FNextColor = TColor{};
                FNextColorSet = false;
            }
            break;
        case TDest::StyleSheet:
            if (C == ';')
                FinishStyle();
            else if (C >= 0x20)
                CollectByte(C);
            break;
        case TDest::Marker:
        case TDest::InfoText:
        case TDest::FieldInst:
        case TDest::BookmarkStart:
        case TDest::BookmarkEnd:
        case TDest::ShapeName:
            if (C >= 0x20 || C == '\t') CollectByte(C);
            break;
        case TDest::LevelText: LevelTextByte(C); break;
        default: break;
    }
}

// A level text's first character is its length, bytes 0..8 stand for the
// numbers of the levels, ";" ends it; the rest is what the marker shows.
void TReader::LevelTextByte(unsigned char B) {
    if (FLevelTextChars++ == 0) return;
    if (B <= 8)
        FLevelTextNumbered = true;
    else if (B != ';')
        CollectByte(B);
}

void TReader::PictureHex() {
    const size_t n = FSrc.size();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(FSrc.data());
    size_t i = FPos;
    while (i < n) {
        unsigned char c = p[i];
        if (c == '{' || c == '}' || c == '\\') break;
        int v = kHex[c];
        ++i;
        if (v < 0) continue;  // line breaks and spaces between the digits
        if (FHexHigh < 0) {
            FHexHigh = v;
        } else {
            if (FPictureData.size() < kMaxPictureBytes)
                FPictureData.push_back(char(FHexHigh * 16 + v));
            else
                FPicture.Dropped = true;
            FHexHigh = -1;
        }
    }
    FPos = i;
}

void TReader::Binary(size_t Count) {
    Count = std::min(Count, FSrc.size() - FPos);
    if (FInPicture && Top().Dest == TDest::Picture) {
        if (FPictureData.size() + Count <= kMaxPictureBytes)
            FPictureData.append(FSrc.substr(FPos, Count));
        else
            FPicture.Dropped = true;
    }
    FPos += Count;  // raw bytes, not RTF: skipped whatever they hold
}

void TReader::ControlSymbolOrWord() {
    const size_t n = FSrc.size();
    if (FPos >= n) return;  // a backslash at the very end
    unsigned char c = FSrc[FPos];
    if (!IsLetter(c)) {
        ++FPos;
        if (c == '\'') {
            HexEscape();
            return;
        }
        if (c == '*') {
            FStar = true;
            return;
        }
        if (c == '\\' || c == '{' || c == '}') {
            PlainChar(c);  // may be the trail byte of a double-byte character
            return;
        }
        FlushBytes();
        if (FSkip > 0) {
            --FSkip;
            return;
        }
        const TDest dest = Top().Dest;
        auto special = [&](char32_t C, std::string_view Utf8) {
            if (dest == TDest::Normal)
                Special(Utf8);
            else
                CollectCodePoint(C);
        };
        switch (c) {
            case '~': special(0xA0, "\xC2\xA0"); break;
            case '-': special(0xAD, "\xC2\xAD"); break;
            case '_': special(0x2011, "\xE2\x80\x91"); break;
            case '\r':
            case '\n': ParagraphMark(); break;
            case '\t': special('\t', "\t"); break;
            default: break;  // \: \| and the like mean nothing here
        }
        return;
    }
    // The word's letters and parameter, scanned in a local index that the
    // compiler keeps in a register. Where the input has eight bytes from the
    // word's start (and the machine is little-endian), they are read as one
    // machine word: the letters are counted in it, and a name of up to eight
    // letters is its own key in the word table.
    const char* p = FSrc.data();
    const size_t begin = FPos;
    size_t i = begin;
    uint64_t head = 0;
    const bool haveHead = std::endian::native == std::endian::little && n - begin >= sizeof head;
    if (haveHead) {
        std::memcpy(&head, p + begin, sizeof head);
        i += LeadingLetters(head);
    }
    if (!haveHead || i - begin == sizeof head)
        while (i < n && kLetter[static_cast<unsigned char>(p[i])]) ++i;
    std::string_view name(p + begin, i - begin);
    long long param = 0;
    bool negative = false;
    if (i + 1 < n && p[i] == '-' && IsDigit(p[i + 1])) {
        negative = true;
        ++i;
    }
    int digits = 0;
    while (i < n && IsDigit(p[i])) {
        if (digits < kMaxParamDigits) param = param * 10 + (p[i] - '0');
        ++digits;
        ++i;
    }
    if (negative) param = -param;
    if (i < n && p[i] == ' ') ++i;  // the delimiting space belongs to the word
    FPos = i;
    int value = int(std::clamp<long long>(param, INT32_MIN, INT32_MAX));
    const TWordInfo info = haveHead && name.size() <= TWordTable::kShortest
                               ? FWords.FindShort(TWordTable::ShortKey(head, name.size()))
                               : LookUp(FWords, name);
    if (FCollectOut) FlushCollect();
    if (!FStar && FSkip == 0 && FBytes.empty() && !FHighSurrogate) {
        TState& s = Top();
        if (s.Dest != TDest::Skip && FrequentWord(s, info, digits > 0, value)) return;
    }
    Word(info, digits > 0, value);
}

// The words that documents repeat most: character and paragraph format, and
// words this reader does not know. They mean the same in every destination
// (but \f in the font table), so when nothing waits to be decoded or
// dropped they take effect here, without the general word's checks. False
// for any other word. Inlined into the word loop: a call costs more than
// most of these words.
[[gnu::always_inline]] inline bool TReader::FrequentWord(TState& S, TWordInfo Info, bool HasParam, int Param) {
    TCharState& ch = S.Char;
    TParaState& pa = S.Para;
    const bool on = !HasParam || Param != 0;
    // Writers repeat words that change nothing ("\f0\fs20" on every
    // paragraph): only a change costs the group its resolved format.
    auto set = [&S](auto& Field, auto Value) {
        if (Field != Value) {
            Field = Value;
            S.FormatGen = 0;
        }
    };
    auto twips = [&](int Lo) { return std::clamp(Param, Lo, kMaxTwips); };
    switch (Info.Id) {
        case wUnknown: break;
        case wB: set(ch.Bold, on); break;
        case wI: set(ch.Italic, on); break;
        case wUl: set(ch.Underline, on); break;
        case wUlnone: set(ch.Underline, false); break;
        case wStrike: set(ch.Strike, on); break;
        case wFs: set(ch.Size, (HasParam && Param > 0) ? std::min(Param, kMaxFontSize) : kDefaultFontSize); break;
        case wCf: set(ch.Color, std::max(Param, 0)); break;
        case wHighlight: set(ch.Highlight, std::max(Param, 0)); break;
        case wCb: set(ch.Back, std::max(Param, 0)); break;
        case wSub: set(ch.Vertical, on ? TVertical::Sub : TVertical::Normal); break;
        case wSuper: set(ch.Vertical, on ? TVertical::Super : TVertical::Normal); break;
        case wNosupersub: set(ch.Vertical, TVertical::Normal); break;
        case wV: set(ch.Hidden, on); break;
        case wCaps: set(ch.Caps, on); break;
        case wScaps: set(ch.SmallCaps, on); break;
        case wF:
            if (S.Dest == TDest::FontTable) return false;  // a font table entry's number
            set(ch.Font, Param);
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
        default: return false;
    }
    return true;
}

void TReader::HexEscape() {
    FStar = false;
    const size_t n = FSrc.size();
    int hi = FPos < n ? kHex[static_cast<unsigned char>(FSrc[FPos])] : -1;
    if (hi < 0) return;  // a truncated escape means nothing
    ++FPos;
    int lo = FPos < n ? kHex[static_cast<unsigned char>(FSrc[FPos])] : -1;
    if (lo < 0) return;
    ++FPos;
    if (FSkip > 0) {
        --FSkip;
        return;
    }
    unsigned char b = (unsigned char)(hi * 16 + lo);
    switch (Top().Dest) {
        case TDest::Normal: AddByte(b); break;
        case TDest::FontTable: FontText(b); break;
        case TDest::StyleSheet:
        case TDest::Marker:
        case TDest::InfoText:
        case TDest::FieldInst:
        case TDest::BookmarkStart:
        case TDest::BookmarkEnd: CollectByte(b); break;
        case TDest::LevelText: LevelTextByte(b); break;
        default: break;
    }
}

// ---- control words ---------------------------------------------------------------

void TReader::Word(TWordInfo Info, bool HasParam, int Param) {
    const TWordInfo info = Info;
    const TWord id = info.Id;
    if (id != wBin) FlushBytes();
    if (FStar) {
        FStar = false;
        // "\*" before a word that this reader does not take as a destination
        // of its own: the group is dropped.
        switch (id) {
            case wPn:
            case wUd:
            case wListtable:
            case wListoverridetable:
            case wFldinst:
            case wFldrslt:
            case wBkmkstart:
            case wBkmkend:
            case wShppict:
            case wShpinst:
            case wNesttableprops:
            case wFootnote:
            case wInfo:
            case wInfoText:
            case wCreatim:
            case wRevtim:
            case wPntext:
            case wListtext: break;
            default: Top().Dest = TDest::Skip; return;
        }
    }
    if (id == wBin) {
        Binary(HasParam && Param > 0 ? size_t(Param) : 0);
        return;
    }
    if (FSkip > 0 && id != wU) {
        --FSkip;
        return;
    }
    TState& s = Top();
    if (s.Dest == TDest::Skip) return;
    if (id != wU) FlushSurrogate();
    TCharState& ch = s.Char;
    TParaState& pa = s.Para;
    const TDest dest = s.Dest;
    TTableRow& row = s.NestProps ? FNestDef : FTopDef;
    TCellDef& cell = s.NestProps ? FNestCell : FTopCell;
    auto charChanged = [&s] { s.FormatGen = 0; };
    switch (id) {
        case wAnsi: FDocCp = 1252; break;
        case wMac: FDocCp = 10000; break;
        case wPc: FDocCp = 437; break;
        case wPca: FDocCp = 850; break;
        case wAnsicpg:
            if (Param > 0 && Param < 100000) FDocCp = Param;
            break;
        case wDeff: FDeff = Param; break;
        case wDeflang:
            if (Param > 0) FDocInfo.Language = Param;
            break;
        case wFonttbl: s.Dest = TDest::FontTable; break;
        case wColortbl: s.Dest = TDest::ColorTable; break;
        case wF:
            if (dest == TDest::FontTable) {
                FinishFont();
                FCurFont = Param;
                FFonts[Param] = TFont{};
                TablesChanged();
            } else {
                ch.Font = Param;
                charChanged();
            }
            break;
        case wFcharset:
            if (dest == TDest::FontTable)
                if (TFont* f = FindFont(FCurFont)) {
                    f->Charset = Param;
                    if (!f->CodePage) f->CodePage = codepage::FromCharset(Param);
                    TablesChanged();
                }
            break;
        case wCpg:
            if (dest == TDest::FontTable)
                if (TFont* f = FindFont(FCurFont))
                    if (Param > 0 && Param < 100000) {
                        f->CodePage = Param;
                        TablesChanged();
                    }
            break;
        case wRed:
            FNextColor.Red = uint8_t(std::clamp(Param, 0, 255));
            FNextColorSet = true;
            break;
        case wGreen:
            FNextColor.Green = uint8_t(std::clamp(Param, 0, 255));
            FNextColorSet = true;
            break;
        case wBlue:
            FNextColor.Blue = uint8_t(std::clamp(Param, 0, 255));
            FNextColorSet = true;
            break;
        case wLang:
            ch.Lang = std::max(Param, 0);
            if (!FFirstLang && dest == TDest::Normal) FFirstLang = ch.Lang;
            charChanged();
            break;
        case wPlain:
            ch = TCharState{};
            charChanged();
            break;
        case wS:
            if (dest == TDest::StyleSheet) {
                FCurStyle = std::max(Param, 0);
                FCurStyleIsPara = true;
            } else {
                pa.Style = std::max(Param, 0);
            }
            break;
        case wCs:
        case wDs:
        case wTs:
            if (dest == TDest::StyleSheet) FCurStyleIsPara = false;
            break;
        case wOutlinelevel:
            if (dest == TDest::StyleSheet)
                FCurStyleOutline = Param;
            else
                pa.Outline = Param;
            break;
        case wIntbl: pa.Intbl = true; break;
        case wItap: pa.Itap = std::clamp(Param, 0, kMaxTableDepth); break;
        case wStylesheet:
            s.Dest = TDest::StyleSheet;
            FCurStyleName.clear();
            break;
        case wPntext:
        case wListtext:
            s.Dest = TDest::Marker;
            FMarker.clear();
            break;
        case wPn: s.Dest = TDest::Pn; break;
        case wPnlvlblt:
            pa.Pn = TListKind::Bullet;
            pa.PnLevel = 0;
            pa.PnId = kPnSimpleListId;
            break;
        case wPnlvlbody:
            pa.Pn = TListKind::Decimal;
            pa.PnLevel = 0;
            pa.PnId = kPnSimpleListId;
            break;
        case wPnlvlcont:
            pa.Pn = TListKind::None;
            pa.PnId = 0;
            break;
        case wPnlvl:
            pa.Pn = TListKind::Decimal;
            pa.PnLevel = std::clamp(Param - 1, 0, kMaxListLevel);
            pa.PnId = kPnOutlineListId;
            break;
        case wPndec:
            if (pa.Pn != TListKind::Bullet) pa.Pn = TListKind::Decimal;
            break;
        case wPnucltr:
            if (pa.Pn != TListKind::Bullet) pa.Pn = TListKind::UpperAlpha;
            break;
        case wPnlcltr:
            if (pa.Pn != TListKind::Bullet) pa.Pn = TListKind::LowerAlpha;
            break;
        case wPnucrm:
            if (pa.Pn != TListKind::Bullet) pa.Pn = TListKind::UpperRoman;
            break;
        case wPnlcrm:
            if (pa.Pn != TListKind::Bullet) pa.Pn = TListKind::LowerRoman;
            break;
        case wPnstart: pa.PnStart = std::max(Param, 0); break;
        case wLs:
            if (dest == TDest::ListOverrideTable) {
                if (!FOverrides.empty()) FOverrides.back().Ls = Param;
            } else {
                pa.Ls = Param;
            }
            break;
        case wIlvl: pa.Ilvl = pa.PnLevel = std::clamp(Param, 0, kMaxListLevel); break;
        case wListtable: s.Dest = TDest::ListTable; break;
        case wListoverridetable: s.Dest = TDest::ListOverrideTable; break;
        case wList:
            if (dest == TDest::ListTable) FLists.emplace_back();
            break;
        case wListoverride:
            if (dest == TDest::ListOverrideTable) FOverrides.emplace_back();
            break;
        case wListid:
            if (dest == TDest::ListTable && !FLists.empty()) FLists.back().Id = Param;
            if (dest == TDest::ListOverrideTable && !FOverrides.empty()) FOverrides.back().ListId = Param;
            break;
        case wListlevel:
            if (dest == TDest::ListTable && !FLists.empty() && FLists.back().Levels.size() <= size_t(kMaxListLevel))
                FLists.back().Levels.emplace_back();
            break;
        case wLeveltext:
            if (dest == TDest::ListTable || dest == TDest::ListOverrideTable) {
                s.Dest = TDest::LevelText;
                FLevelText.clear();
                FLevelTextChars = 0;
                FLevelTextNumbered = false;
            } else {
                s.Dest = TDest::Skip;
            }
            break;
        case wLfolevel:
            if (dest == TDest::ListOverrideTable && !FOverrides.empty() &&
                FOverrides.back().Levels.size() <= size_t(kMaxListLevel))
                FOverrides.back().Levels.emplace_back();
            break;
        case wLevelnfc:
        case wLevelstartat: {
            if (TLevelDef* level = CurrentLevelDef(dest)) (id == wLevelnfc ? level->Nfc : level->Start) = Param;
            break;
        }
        case wTrowd:
            row = TTableRow{};
            cell = TCellDef{};
            break;
        case wCellx:
            cell.RightEdge = std::clamp(Param, -kMaxTwips * 10, kMaxTwips * 10);
            if (row.Cells.size() < size_t(kMaxCellsPerRow)) row.Cells.push_back(cell);
            cell = TCellDef{};
            break;
        case wClmgf: cell.HorizontalMerge = TMerge::First; break;
        case wClmrg: cell.HorizontalMerge = TMerge::Continue; break;
        case wClvmgf: cell.VerticalMerge = TMerge::First; break;
        case wClvmrg: cell.VerticalMerge = TMerge::Continue; break;
        case wClcbpat:
            if (Param >= 0 && size_t(Param) < FColors.size() && FColors[Param]) {
                cell.HasShading = true;
                cell.Shading = *FColors[Param];
            }
            break;
        case wTrleft: row.LeftEdge = std::clamp(Param, -kMaxTwips, kMaxTwips); break;
        case wTrql: row.Align = TAlign::Left; break;
        case wTrqc: row.Align = TAlign::Center; break;
        case wTrqr: row.Align = TAlign::Right; break;
        case wTrhdr: row.Header = true; break;
        case wNesttableprops:
            s.NestProps = true;
            s.Dest = TDest::Normal;
            break;
        case wCell:
        case wNestcell:
            if (dest == TDest::Normal) CellMark(id == wNestcell);
            break;
        case wRow:
        case wNestrow:
            if (dest == TDest::Normal) RowMark(id == wNestrow);
            break;
        case wPar: ParagraphMark(); break;
        case wPage: Break(TRec::PageBreak); break;
        case wSect: Break(TRec::SectionBreak); break;
        case wLine:
            if (dest == TDest::Normal) {
                FlushSurrogate();
                OpenParagraph();
                Hold(TRec::LineBreak, CurrentFormat());
                FShppictShown = false;
            }
            break;
        case wTab:
            if (dest == TDest::Normal)
                Special("\t");
            else
                CollectCodePoint('\t');
            break;
        case wLquote:
            if (dest == TDest::Normal)
                Special("\xE2\x80\x98");
            else
                CollectCodePoint(0x2018);
            break;
        case wRquote:
            if (dest == TDest::Normal)
                Special("\xE2\x80\x99");
            else
                CollectCodePoint(0x2019);
            break;
        case wLdblquote:
            if (dest == TDest::Normal)
                Special("\xE2\x80\x9C");
            else
                CollectCodePoint(0x201C);
            break;
        case wRdblquote:
            if (dest == TDest::Normal)
                Special("\xE2\x80\x9D");
            else
                CollectCodePoint(0x201D);
            break;
        case wEmdash:
            if (dest == TDest::Normal)
                Special("\xE2\x80\x94");
            else
                CollectCodePoint(0x2014);
            break;
        case wEndash:
            if (dest == TDest::Normal)
                Special("\xE2\x80\x93");
            else
                CollectCodePoint(0x2013);
            break;
        case wBullet:
            if (dest == TDest::Normal)
                Special("\xE2\x80\xA2");
            else
                CollectCodePoint(0x2022);
            break;
        case wEmspace:
            if (dest == TDest::Normal) Special("\xE2\x80\x83");
            break;
        case wEnspace:
            if (dest == TDest::Normal) Special("\xE2\x80\x82");
            break;
        case wQmspace:
            if (dest == TDest::Normal) Special("\xE2\x80\x85");
            break;
        case wZwj:
            if (dest == TDest::Normal) Special("\xE2\x80\x8D");
            break;
        case wZwnj:
            if (dest == TDest::Normal) Special("\xE2\x80\x8C");
            break;
        case wLtrmark:
            if (dest == TDest::Normal) Special("\xE2\x80\x8E");
            break;
        case wRtlmark:
            if (dest == TDest::Normal) Special("\xE2\x80\x8F");
            break;
        case wChftn:
            // The reference mark: NoteStart stands for it. Its format is kept for
            // the note that follows.
            if (dest == TDest::Normal && !FNote) FMarkFormat = Resolve(ch);
            break;
        case wInfo: s.Dest = TDest::Info; break;
        case wInfoText:
            if (dest == TDest::Info) {
                s.Dest = TDest::InfoText;
                s.Arg = info.Arg;
            } else {
                s.Dest = TDest::Skip;  // a \title or \comment outside \info
            }
            break;
        case wCreatim:
        case wRevtim:
            if (dest == TDest::Info) {
                s.Dest = TDest::InfoTime;
                s.Arg = id == wCreatim ? 0 : 1;
            } else {
                s.Dest = TDest::Skip;
            }
            break;
        case wYr:
        case wMo:
        case wDy:
        case wHr:
        case wMin:
        case wSec:
            if (dest == TDest::InfoTime) {
                TDateTime& t = s.Arg == 0 ? FDocInfo.Created : FDocInfo.Revised;
                int v = std::clamp(Param, 0, 9999);
                switch (id) {
                    case wYr: t.Year = v; break;
                    case wMo: t.Month = std::min(v, 12); break;
                    case wDy: t.Day = std::min(v, 31); break;
                    case wHr: t.Hour = std::min(v, 23); break;
                    case wMin: t.Minute = std::min(v, 59); break;
                    default: t.Second = std::min(v, 59); break;
                }
            }
            break;
        case wField:
            if (dest == TDest::Normal) {
                TFieldState f;
                f.GroupLevel = FStack.size();
                size_t reported = 0;
                for (const auto& g : FFieldStack) reported += g.Reported ? 1 : 0;
                f.Reported = reported < size_t(kMaxFieldDepth);
                FFieldStack.push_back(std::move(f));
            }
            break;
        case wFldinst:
            if (dest == TDest::Normal && !FFieldStack.empty() && FFieldStack.back().ResultLevel == 0 &&
                !FFieldStack.back().Ended)
                s.Dest = TDest::FieldInst;
            else
                s.Dest = TDest::Skip;
            break;
        case wFldrslt:
            if (dest == TDest::FieldInst) break;  // a result inside an instruction is instruction text
            s.Dest = TDest::Normal;
            if (!FFieldStack.empty() && FFieldStack.back().ResultLevel == 0 && !FFieldStack.back().Ended) {
                FFieldStack.back().ResultLevel = FStack.size();
                StartField();
            }
            break;
        case wBkmkstart:
        case wBkmkend:
            FBookmark.clear();
            s.Dest =
                dest == TDest::Normal ? (id == wBkmkstart ? TDest::BookmarkStart : TDest::BookmarkEnd) : TDest::Skip;
            break;
        case wPict:
            if ((dest == TDest::Normal || (dest == TDest::Shape && FShapeName == "pib")) && !FInPicture) {
                FInPicture = true;
                FPictureLevel = FStack.size();
                FPicture = TPicture{};
                FPictureData.clear();
                FPicW = FPicH = FPicWGoal = FPicHGoal = 0;
                FScaleX = FScaleY = 100;
                FHexHigh = -1;
                s.Dest = TDest::Picture;
            } else {
                s.Dest = TDest::Skip;
            }
            break;
        // A drawing object: of all it holds, the picture of a floating picture
        // (its "pib" property) is read; its text, other properties and the
        // result drawn for readers without shapes are not.
        case wShp:
            s.Dest = dest == TDest::Normal ? TDest::Shape : TDest::Skip;
            FShapeName.clear();
            break;
        case wShpinst:
            if (dest != TDest::Shape) s.Dest = TDest::Skip;
            break;
        case wShprslt:
            if (dest == TDest::Shape) s.Dest = TDest::Skip;
            break;
        case wSn:
            if (dest == TDest::Shape) {
                s.Dest = TDest::ShapeName;
                FShapeName.clear();
            }
            break;
        case wShppict:
            s.Shppict = true;
            s.Dest = TDest::Normal;
            break;
        case wNonshppict: s.Dest = FShppictShown ? TDest::Skip : TDest::Normal; break;
        case wPngblip: FPicture.Kind = TPictureKind::Png; break;
        case wJpegblip: FPicture.Kind = TPictureKind::Jpeg; break;
        case wEmfblip: FPicture.Kind = TPictureKind::Emf; break;
        case wWmetafile: FPicture.Kind = TPictureKind::Wmf; break;
        case wMacpict: FPicture.Kind = TPictureKind::Pict; break;
        case wDibitmap:
        case wWbitmap: FPicture.Kind = TPictureKind::Bitmap; break;
        case wPmmetafile: FPicture.Kind = TPictureKind::Other; break;
        case wPicw: FPicW = std::clamp(Param, 0, 1 << 20); break;
        case wPich: FPicH = std::clamp(Param, 0, 1 << 20); break;
        case wPicwgoal: FPicWGoal = std::clamp(Param, 0, 1 << 24); break;
        case wPichgoal: FPicHGoal = std::clamp(Param, 0, 1 << 24); break;
        case wPicscalex: FScaleX = std::clamp(Param, 1, 10000); break;
        case wPicscaley: FScaleY = std::clamp(Param, 1, 10000); break;
        case wFootnote:
            if (dest == TDest::Normal && !FNote) StartNote();
            break;
        case wFtnalt:
            if (FNote && FNoteIndex < FNotes.size() && FNotes[FNoteIndex].Kind == TNoteKind::Footnote) {
                FNotes[FNoteIndex].Kind = TNoteKind::Endnote;
                FNotes[FNoteIndex].Number = FEndnotes + 1;
            }
            break;
        case wU: {
            if (!HasParam) break;
            char32_t c = char32_t(Param < 0 ? Param + 65536 : Param);
            if (Param < -32768 || Param > 65535) c = 0xFFFD;
            if (dest == TDest::Normal)
                CodePoint(c);
            else if (dest == TDest::FontTable) {
                if (TFont* f = FindFont(FCurFont); f && !f->Done) {
                    codepage::DecodeToUtf8(f->CodePage ? f->CodePage : FDocCp, f->PendingBytes, f->Name);
                    f->PendingBytes.clear();
                    codepage::AppendText(c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c, f->Name);
                }
            } else {
                CollectCodePoint(c);
            }
            FSkip = s.Uc;
            break;
        }
        case wUc: s.Uc = std::clamp(Param, 0, 16); break;
        case wUpr: s.Dest = TDest::UprAnsi; break;
        case wUd: s.Dest = TDest::Normal; break;
        case wBin: break;
        case wSkipDest: s.Dest = TDest::Skip; break;
        default: FrequentWord(s, info, HasParam, Param); break;
    }
}

// ---- text --------------------------------------------------------------------------

// Inlined into the text paths: a format is looked up after every change, and
// most look-ups find it.
[[gnu::always_inline]] inline uint32_t TReader::LookUpFormat() {
    TState& t = Top();
    size_t i = TCharStateHash{}(t.Char) & (kFormatSlots - 1);
    while (FFormatOf[i].Gen == FFormatGen && !SameState(FFormatOf[i].State, t.Char)) i = (i + 1) & (kFormatSlots - 1);
    const TFormatSlot& slot = FFormatOf[i];
    t.Format = slot.Gen == FFormatGen ? slot.Format : NewFormat(i);
    t.FormatGen = FFormatGen;
    return t.Format;
}

// The current state has no format yet: resolves it into FFormats and the free
// slot I of the look-up table.
uint32_t TReader::NewFormat(size_t I) {
    const TCharState& state = Top().Char;
    if (FSlotsUsed >= kMaxFormats) {
        // The look-up table starts afresh; held runs keep their FFormats entries.
        ++FFormatGen;
        FSlotsUsed = 0;
        I = TCharStateHash{}(state) & (kFormatSlots - 1);  // every slot is free now
    }
    FFormatOf[I] = TFormatSlot{state, uint32_t(FFormats.size()), FFormatGen};
    FFormats.push_back(Resolve(state));
    ++FSlotsUsed;
    return FFormatOf[I].Format;
}

void TReader::TablesChanged() {
    FResolvedValid = false;
    FCpFont = INT32_MIN;
    ++FFormatGen;  // look up anew; held runs keep their entries in FFormats
    FSlotsUsed = 0;
}

// Runs are held as slices of the input where they need no decoding; a short
// slice next to decoded text in the same format is copied beside it instead,
// so that "se\'f1or" is one run, not three.
constexpr size_t kMaxCopiedSlice = 64;

void TReader::TextSlice(size_t Begin, size_t End) {
    if (!Para().Open) OpenParagraph();
    const uint32_t format = CurrentFormat();
    FShppictShown = false;
    if (!FRecords.empty()) {
        TRecord& last = FRecords.back();
        if (last.Kind == TRec::Text && last.Index == format) {
            if (last.InSource && last.Offset + last.Length == Begin) {
                last.Length += End - Begin;
                return;
            }
            if (!last.InSource && last.Offset + last.Length == FArena.size() && End - Begin <= kMaxCopiedSlice) {
                FArena.append(FSrc.data() + Begin, End - Begin);
                last.Length += End - Begin;
                return;
            }
        }
    }
    Hold(TRec::Text, format, Begin, End - Begin, true);
    if (FRecords.size() > kMaxHeldEvents) Flush();
}

// Text decoded into the arena: Utf8 is a view, or one character of a code
// page's table (a TCharBytes, which the arena copies as its four bytes whole).
template <class TPiece>
void TReader::ArenaText(const TPiece& Utf8) {
    if (Utf8.size() == 0) return;
    if (!Para().Open) OpenParagraph();
    const uint32_t format = CurrentFormat();
    FShppictShown = false;
    if (!FRecords.empty()) {
        TRecord& last = FRecords.back();
        if (last.Kind == TRec::Text && last.Index == format) {
            if (!last.InSource && last.Offset + last.Length == FArena.size()) {
                FArena.append(Utf8);
                last.Length += Utf8.size();
                return;
            }
            if (last.InSource && last.Length <= kMaxCopiedSlice) {
                const size_t off = FArena.size();
                FArena.append(FSrc.data() + last.Offset, last.Length);
                FArena.append(Utf8);
                last.InSource = false;
                last.Offset = off;
                last.Length += Utf8.size();
                return;
            }
        }
    }
    const size_t off = FArena.size();
    FArena.append(Utf8);
    Hold(TRec::Text, format, off, Utf8.size());
    if (FRecords.size() > kMaxHeldEvents) Flush();
}

void TReader::Special(std::string_view Utf8) {
    FlushBytes();
    FlushSurrogate();
    ArenaText(Utf8);
}

void TReader::FlushSurrogate() {
    if (!FHighSurrogate) return;
    FHighSurrogate = 0;
    ArenaText(kReplacementCharacter);
}

void TReader::CodePoint(char32_t C) {
    FlushBytes();
    if (C >= 0xDC00 && C <= 0xDFFF && FHighSurrogate) {
        C = 0x10000 + ((char32_t(FHighSurrogate) - 0xD800) << 10) + (C - 0xDC00);
        FHighSurrogate = 0;
    } else {
        FlushSurrogate();
        if (C >= 0xD800 && C <= 0xDBFF) {
            FHighSurrogate = char16_t(C);
            return;
        }
    }
    FScratch.clear();
    codepage::AppendText(C, FScratch);
    ArenaText(FScratch);
}

// Inlined into the \'xx path: one call per escaped byte costs more than most
// of what it does.
[[gnu::always_inline]] inline void TReader::AddByte(unsigned char B) {
    FlushSurrogate();
    int cp = CurrentCodePage();
    if (cp != FByteTableCp) {
        FByteTable = codepage::ByteTable(cp);
        FByteTableCp = cp;
    }
    if (FByteTable && FBytes.empty()) {  // one byte, one character: no batch
        ArenaText(TCharBytes{FByteTable->Bytes[B], FByteTable->Length[B]});
        return;
    }
    if (!FBytes.empty() && cp != FBytesCp) FlushBytes();
    FBytesCp = cp;
    FBytes.push_back(char(B));
    FLeadPending = FLeadPending ? false : codepage::IsLeadByte(cp, B);
}

void TReader::FlushBytes() {
    if (FBytes.empty()) return;
    FScratch.clear();
    codepage::DecodeToUtf8(FBytesCp, FBytes, FScratch);
    FBytes.clear();
    FLeadPending = false;
    ArenaText(FScratch);
}

int TReader::CurrentCodePage() {
    int font = Top().Char.Font < 0 ? FDeff : Top().Char.Font;
    if (font != FCpFont) {
        const TFont* f = FindFont(font);
        FCpValue = f ? f->CodePage : 0;
        FCpFont = font;
    }
    return FCpValue ? FCpValue : FDocCp;
}

const TCharFormat& TReader::Resolve(const TCharState& S) {
    if (FResolvedValid && S == FResolvedState) return FResolved;
    TCharFormat f;
    if (const TFont* font = FindFont(S.Font < 0 ? FDeff : S.Font)) {
        f.FontName = font->Name;
        f.FontCharset = font->Charset;
    }
    f.FontSize = S.Size;
    if (S.Color > 0 && size_t(S.Color) < FColors.size() && FColors[S.Color]) {
        f.HasColor = true;
        f.Color = *FColors[S.Color];
    } else if (S.Color == 0 && !FColors.empty() && FColors[0]) {
        f.HasColor = true;  // a table without the automatic entry: colour 0 is a real colour
        f.Color = *FColors[0];
    }
    if (S.Back > 0 && size_t(S.Back) < FColors.size() && FColors[S.Back]) {
        f.HasBackground = true;
        f.Background = *FColors[S.Back];
    }
    if (S.Highlight > 0 && size_t(S.Highlight) < FColors.size() && FColors[S.Highlight]) {
        f.HasHighlight = true;
        f.Highlight = *FColors[S.Highlight];
    }
    f.Bold = S.Bold;
    f.Italic = S.Italic;
    f.Underline = S.Underline;
    f.Strike = S.Strike;
    f.Vertical = S.Vertical;
    f.Hidden = S.Hidden;
    f.Caps = S.Caps;
    f.SmallCaps = S.SmallCaps;
    f.Language = S.Lang;
    FResolved = std::move(f);
    FResolvedState = S;
    FResolvedValid = true;
    return FResolved;
}

// ---- collected texts -------------------------------------------------------------------

std::string* TReader::CollectTarget(size_t& Limit) {
    const TState& s = Top();
    Limit = kMaxNameLength;
    switch (s.Dest) {
        case TDest::StyleSheet: return &FCurStyleName;
        case TDest::Marker: return &FMarker;
        case TDest::LevelText: return &FLevelText;
        case TDest::ShapeName: return &FShapeName;
        case TDest::BookmarkStart:
        case TDest::BookmarkEnd: return &FBookmark;
        case TDest::FieldInst:
            Limit = kMaxFieldInstruction;
            return FFieldStack.empty() ? nullptr : &FFieldStack.back().Instruction;
        case TDest::InfoText: {
            Limit = kMaxInfoText;
            TDocumentInfo& i = FDocInfo;
            std::string* fields[] = {&i.Title,   &i.Subject, &i.Author,   &i.Keywords, &i.Comment,
                                     &i.Company, &i.Manager, &i.Category, &i.Operator};
            return s.Arg < std::size(fields) ? fields[s.Arg] : nullptr;
        }
        default: return nullptr;
    }
}

void TReader::CollectByte(unsigned char B) {
    if ((B < 0x20 && B != '\t') || B == 0x7F) return;
    size_t limit;
    std::string* out = CollectTarget(limit);
    if (!out) return;
    if (out != FCollectOut) FlushCollect();
    FCollectOut = out;
    if (B < 0x80 && FCollectBytes.empty()) {
        if (out->size() < limit) out->push_back(char(B));
        return;
    }
    FCollectBytes.push_back(char(B));
}

void TReader::CollectCodePoint(char32_t C) {
    size_t limit;
    std::string* out = CollectTarget(limit);
    if (!out) return;
    if (out != FCollectOut) FlushCollect();
    FCollectOut = out;
    FlushCollect();
    FCollectOut = out;
    if (C >= 0xD800 && C <= 0xDFFF) C = 0xFFFD;  // pairs are rare in names: not joined
    FScratch.clear();
    codepage::AppendText(C, FScratch);
    AppendCapped(*out, FScratch, limit);
}

void TReader::FlushCollect() {
    if (FCollectOut && !FCollectBytes.empty()) {
        size_t limit;
        std::string* target = CollectTarget(limit);
        if (target != FCollectOut) limit = kMaxFieldInstruction;
        FScratch.clear();
        codepage::DecodeToUtf8(FDocCp, FCollectBytes, FScratch);
        AppendCapped(*FCollectOut, FScratch, limit);
    }
    FCollectBytes.clear();
    FCollectOut = nullptr;
}

// ---- blocks --------------------------------------------------------------------------

int TReader::StateDepth() {
    if (FNote) return 0;  // tables inside notes are read as paragraphs
    const TParaState& p = Top().Para;
    int depth = p.Itap >= 0 ? p.Itap : 0;
    if (p.Intbl) depth = std::max(depth, 1);
    return std::min(depth, kMaxTableDepth);
}

void TReader::OpenParagraph() {
    TParaContext& c = Para();
    if (c.Open) return;
    int depth = StateDepth();
    if (!FNote) {
        // Between a row's cells, text belongs to the row's next cell even
        // where the document forgot \intbl: only \row ends a row.
        while (depth < kMaxTableDepth && FLevels[size_t(depth)].Row && !FLevels[size_t(depth)].Cell) ++depth;
        if (depth > 0 || FOpenLevels > 0) EnsureDepth(depth);  // else no table is open, and none opens
    }
    c.Depth = depth;
    c.Open = true;
    c.Index = uint32_t(FParas.size());
    c.Record = FRecords.size();
    FParas.emplace_back();
    Hold(TRec::ParaStart, c.Index);
}

void TReader::CloseParagraph(bool Unterminated) {
    TParaContext& c = Para();
    if (!c.Open) return;
    FlushBytes();
    FlushSurrogate();
    TParaFormat f = ResolvePara(Top().Para, c.Depth);
    f.Unterminated = Unterminated;
    FParas[c.Index] = std::move(f);
    c.Open = false;
    Hold(TRec::ParaEnd, c.Index);
    FHasMarker = false;
    FMarker.clear();
    MaybeFlush();
}

void TReader::ParagraphMark() {
    if (Top().Dest != TDest::Normal) return;
    FlushBytes();
    FlushSurrogate();
    OpenParagraph();
    CloseParagraph();
}

TParaFormat TReader::ResolvePara(const TParaState& P, int Depth) {
    TParaFormat f;
    f.Align = P.Align;
    f.LeftIndent = P.LeftIndent;
    f.RightIndent = P.RightIndent;
    f.FirstIndent = P.FirstIndent;
    f.SpaceBefore = P.SpaceBefore;
    f.SpaceAfter = P.SpaceAfter;
    f.Style = P.Style;
    f.TableDepth = Depth;
    f.InTable = Depth > 0;
    int outline = P.Outline;
    if (auto it = FStyles.find(P.Style); it != FStyles.end()) {
        f.StyleName = it->second.Name;
        if (outline < 0) outline = it->second.Outline;
        if (outline < 0)
            if (int h = HeadingOfStyleName(it->second.Name)) outline = h - 1;
    }
    if (outline >= 0 && outline <= 8) f.HeadingLevel = outline + 1;
    if (P.Pn != TListKind::None) {
        f.List = P.Pn;
        f.ListLevel = P.PnLevel;
        f.ListId = P.PnId ? P.PnId : kPnSimpleListId;
        f.ListStart = P.PnStart;
    } else if (P.Ls > 0) {
        f.ListId = P.Ls;
        f.ListLevel = P.Ilvl;
        f.List = FHasMarker ? KindOfMarker(FMarker) : TListKind::Bullet;
        int listId = 0, start = 1;
        TListKind kind = f.List;
        if (ListLevel(P.Ls, P.Ilvl, listId, start, kind)) {
            f.List = kind;
            f.ListStart = start;
        }
    } else if (FHasMarker) {
        f.List = KindOfMarker(FMarker);
        f.ListId = kPnSimpleListId;
    }
    const bool numbered = f.List != TListKind::None && f.List != TListKind::Bullet && f.List != TListKind::NoMarker;
    if (numbered && FHasMarker) f.ListPunct = PunctOfMarker(FMarker);
    if (f.List == TListKind::None) {
        f.ListLevel = 0;
        f.ListId = 0;
        f.ListStart = 1;
    }
    return f;
}

void TReader::FinishListTables() {
    FListMapsDirty = false;
    FListById.clear();
    FOverrideByLs.clear();
    for (size_t i = 0; i < FLists.size(); ++i) FListById.emplace(FLists[i].Id, i);
    for (size_t i = 0; i < FOverrides.size(); ++i) FOverrideByLs.emplace(FOverrides[i].Ls, i);
}

TLevelDef* TReader::CurrentLevelDef(TDest Dest) {
    if (Dest == TDest::ListTable && !FLists.empty() && !FLists.back().Levels.empty())
        return &FLists.back().Levels.back();
    if (Dest == TDest::ListOverrideTable && !FOverrides.empty() && !FOverrides.back().Levels.empty())
        return &FOverrides.back().Levels.back();
    return nullptr;
}

const TLevelDef* TReader::ListLevel(int Ls, int Level, int& ListId, int& Start, TListKind& Kind) {
    if (FListMapsDirty) FinishListTables();
    auto o = FOverrideByLs.find(Ls);
    if (o == FOverrideByLs.end()) return nullptr;
    const TOverrideDef& over = FOverrides[o->second];
    ListId = over.ListId;
    const TLevelDef* level = nullptr;
    if (auto l = FListById.find(over.ListId); l != FListById.end()) {
        const TListDef& list = FLists[l->second];
        if (size_t(Level) < list.Levels.size())
            level = &list.Levels[Level];
        else if (!list.Levels.empty())
            level = &list.Levels.back();
    }
    int nfc = level ? level->Nfc : -1;
    int start = level ? level->Start : -1;
    bool bulletText = level && level->BulletText;
    if (size_t(Level) < over.Levels.size()) {
        const TLevelDef& l = over.Levels[Level];
        if (l.Nfc >= 0) {
            nfc = l.Nfc;
            bulletText = l.BulletText;
        }
        if (l.Start >= 0) start = l.Start;
    }
    if (nfc < 0 && start < 0) return level;
    if (nfc >= 0) Kind = KindOfNfc(nfc, bulletText);
    if (start >= 0) Start = start;
    static const TLevelDef found;
    return &found;
}

TTableRow TReader::CurrentRowDef(int Depth) {
    TTableRow r = Depth <= 1 ? FTopDef : FNestDef;
    r.Depth = Depth;
    return r;
}

void TReader::CloseLevel(int Depth) {
    TLevel& l = FLevels[size_t(Depth - 1)];
    if (l.Cell) Hold(TRec::CellEnd, l.RowIndex, size_t(l.CellIndex - 1));
    if (l.Row) {
        FRows[l.RowIndex] = CurrentRowDef(Depth);
        Hold(TRec::RowEnd, l.RowIndex);
    }
    if (l.Table) Hold(TRec::TableEnd, uint32_t(Depth));
    l = TLevel{};
}

void TReader::CloseLevelsAbove(int Depth) {
    for (int d = FOpenLevels; d > Depth; --d)
        if (FLevels[size_t(d - 1)].Table) CloseLevel(d);
    FOpenLevels = std::min(FOpenLevels, std::max(Depth, 0));
}

void TReader::EnsureDepth(int Depth) {
    CloseLevelsAbove(Depth);
    FOpenLevels = std::max(FOpenLevels, Depth);
    for (int d = 1; d <= Depth; ++d) {
        TLevel& l = FLevels[size_t(d - 1)];
        if (!l.Table) {
            l.Table = true;
            Hold(TRec::TableStart, uint32_t(d));
        }
        if (!l.Row) {
            l.Row = true;
            l.RowIndex = uint32_t(FRows.size());
            l.CellIndex = 0;
            FRows.push_back(CurrentRowDef(d));
            Hold(TRec::RowStart, l.RowIndex);
        }
        if (!l.Cell) {
            l.Cell = true;
            Hold(TRec::CellStart, l.RowIndex, size_t(l.CellIndex));
            ++l.CellIndex;
        }
    }
}

void TReader::CellMark(bool Nested) {
    if (FNote) {  // inside a note a cell's end is a paragraph's end
        ParagraphMark();
        return;
    }
    FlushBytes();
    FlushSurrogate();
    int depth = std::max(StateDepth(), Nested ? 2 : 1);
    depth = std::min(depth, kMaxTableDepth);
    TParaContext& c = FBodyParagraph;
    if (c.Open && c.Depth < depth && c.Record < FRecords.size() && FRecords[c.Record].Kind == TRec::ParaStart) {
        // Text before \intbl: the paragraph moves into the cell that \cell ends.
        const size_t before = FRecords.size();
        EnsureDepth(depth);
        std::rotate(FRecords.begin() + c.Record, FRecords.begin() + before, FRecords.end());
        c.Depth = depth;
    }
    if (c.Open && c.Depth != depth) CloseParagraph();
    if (!c.Open) {
        // Every cell ends with a paragraph, an empty one too.
        c.Depth = depth;
        EnsureDepth(depth);
        c.Open = true;
        c.Index = uint32_t(FParas.size());
        FParas.emplace_back();
        Hold(TRec::ParaStart, c.Index);
    }
    CloseParagraph();
    CloseLevelsAbove(depth);
    TLevel& l = FLevels[size_t(depth - 1)];
    if (!l.Cell) EnsureDepth(depth);
    Hold(TRec::CellEnd, l.RowIndex, size_t(l.CellIndex - 1));
    l.Cell = false;
    MaybeFlush();
}

void TReader::RowMark(bool Nested) {
    if (FNote) {
        ParagraphMark();
        return;
    }
    FlushBytes();
    FlushSurrogate();
    int depth = 0;
    if (Nested) {
        for (int d = kMaxTableDepth; d >= 1; --d)
            if (FLevels[size_t(d - 1)].Row) {
                depth = d;
                break;
            }
    } else if (FLevels[0].Row) {
        depth = 1;
    }
    if (depth == 0) {
        // A row end with no row open: old documents end a row's last paragraph with it.
        if (FBodyParagraph.Open) CloseParagraph();
        return;
    }
    // Text after the last \cell is a cell of its own.
    if (FBodyParagraph.Open) CloseParagraph();
    CloseLevelsAbove(depth);
    TLevel& l = FLevels[size_t(depth - 1)];
    if (!l.Row) return;  // that text was outside the table: the row has ended before it
    if (l.Cell) {
        Hold(TRec::CellEnd, l.RowIndex, size_t(l.CellIndex - 1));
        l.Cell = false;
    }
    FRows[l.RowIndex] = CurrentRowDef(depth);
    Hold(TRec::RowEnd, l.RowIndex);
    l.Row = false;
    MaybeFlush();
}

void TReader::Break(TRec Kind) {
    if (Top().Dest != TDest::Normal) return;
    FlushBytes();
    FlushSurrogate();
    if (Para().Open) CloseParagraph();
    if (!FNote) {
        // Between blocks: tables without an open row end here.
        int inside = 0;
        for (int d = 1; d <= kMaxTableDepth && FLevels[size_t(d - 1)].Cell; ++d) inside = d;
        CloseLevelsAbove(inside);
    }
    Hold(Kind);
    MaybeFlush();
}

void TReader::StartField() {
    TFieldState& fs = FFieldStack.back();
    if (!fs.Reported) return;
    FlushBytes();
    FlushSurrogate();
    OpenParagraph();
    fs.Started = true;
    FFields.push_back(TField{});
    TField& f = FFields.back();
    f.Instruction = fs.Instruction;
    int depth = 0;
    for (const auto& g : FFieldStack) depth += g.Reported ? 1 : 0;
    f.Depth = depth;
    // The instruction: its first word names the kind; the rest are arguments,
    // quoted or not, and switches ("\l", "\o").
    std::vector<std::string> args;
    std::vector<bool> switches;
    std::string_view in = f.Instruction;
    size_t i = 0;
    while (i < in.size()) {
        char c = in[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        std::string arg;
        bool isSwitch = false;
        const bool curly = in.substr(i, 3) == "\xE2\x80\x9C";  // Word also writes curly quotes
        if (c == '"' || curly) {
            i += curly ? 3 : 1;
            while (i < in.size() && in[i] != '"' && in.substr(i, 3) != "\xE2\x80\x9D") {
                if (in[i] == '\\' && i + 1 < in.size() && (in[i + 1] == '\\' || in[i + 1] == '"')) ++i;
                arg.push_back(in[i]);
                ++i;
            }
            if (i < in.size()) i += in[i] == '"' ? 1 : 3;
            args.push_back(std::move(arg));
            switches.push_back(false);
            continue;
        }
        if (c == '\\' && i + 1 < in.size() && in[i + 1] != '\\') isSwitch = true;
        while (i < in.size() && in[i] != ' ' && in[i] != '\t' && in[i] != '"') {
            if (in[i] == '\\' && i + 1 < in.size() && in[i + 1] == '\\') ++i;
            arg.push_back(in[i]);
            ++i;
        }
        args.push_back(std::move(arg));
        switches.push_back(isSwitch);
    }
    if (!args.empty()) {
        f.Name = args[0];
        for (char& c : f.Name)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    struct TKindName {
        std::string_view Name;
        TFieldKind Kind;
    };
    static constexpr TKindName kKinds[] = {
        {"HYPERLINK", TFieldKind::Hyperlink},
        {"REF", TFieldKind::Ref},
        {"PAGEREF", TFieldKind::PageRef},
        {"NOTEREF", TFieldKind::NoteRef},
        {"TOC", TFieldKind::Toc},
        {"PAGE", TFieldKind::Page},
        {"NUMPAGES", TFieldKind::Page},
        {"SECTIONPAGES", TFieldKind::Page},
        {"DATE", TFieldKind::Date},
        {"TIME", TFieldKind::Date},
        {"CREATEDATE", TFieldKind::Date},
        {"SAVEDATE", TFieldKind::Date},
        {"PRINTDATE", TFieldKind::Date},
        {"SYMBOL", TFieldKind::Symbol},
        {"INCLUDEPICTURE", TFieldKind::IncludePicture},
        {"MERGEFIELD", TFieldKind::MergeField},
    };
    f.Kind = TFieldKind::Other;
    for (const auto& k : kKinds)
        if (k.Name == f.Name) f.Kind = k.Kind;
    auto capped = [](std::string S) {
        if (S.size() > kMaxFieldInstruction) S.resize(kMaxFieldInstruction);
        return S;
    };
    switch (f.Kind) {
        case TFieldKind::Hyperlink:
            for (size_t a = 1; a < args.size(); ++a) {
                if (switches[a]) {
                    std::string_view sw = args[a];
                    bool takesArg = sw == "\\l" || sw == "\\o" || sw == "\\t";
                    if (takesArg && a + 1 < args.size()) {
                        if (sw == "\\l") f.Anchor = capped(args[a + 1]);
                        ++a;
                    }
                    continue;
                }
                if (f.Url.empty()) f.Url = capped(args[a]);
            }
            break;
        case TFieldKind::Ref:
        case TFieldKind::PageRef:
        case TFieldKind::NoteRef:
            if (args.size() > 1 && !switches[1]) f.Anchor = args[1];
            break;
        case TFieldKind::IncludePicture:
            for (size_t a = 1; a < args.size(); ++a)
                if (!switches[a]) {
                    f.Url = args[a];
                    break;
                }
            break;
        default: break;
    }
    Hold(TRec::FieldStart, uint32_t(FFields.size() - 1));
}

void TReader::FinishField() {
    TFieldState& fs = FFieldStack.back();
    if (fs.Ended) return;
    fs.Ended = true;
    if (!fs.Reported) return;
    if (!fs.Started) StartField();  // a field without a result: the pair next to each other
    FlushBytes();
    FlushSurrogate();
    Hold(TRec::FieldEnd);
}

void TReader::EndFieldsFrom(size_t Level) {
    while (!FFieldStack.empty() && FFieldStack.back().GroupLevel >= Level) {
        FinishField();
        FFieldStack.pop_back();
    }
}

void TReader::StartNote() {
    FlushBytes();
    FlushSurrogate();
    OpenParagraph();
    TNote note;
    note.Kind = TNoteKind::Footnote;
    note.Number = FFootnotes + 1;
    note.MarkFormat = FMarkFormat ? *FMarkFormat : Resolve(Top().Char);
    FMarkFormat.reset();
    FNotes.push_back(std::move(note));
    FNoteIndex = uint32_t(FNotes.size() - 1);
    FNote = true;
    FNoteLevel = FStack.size();
    FNoteParagraph = TParaContext{};
    Hold(TRec::NoteStart, FNoteIndex);
}

void TReader::EndNote() {
    FlushBytes();
    FlushSurrogate();
    // Fields opened inside the note end with it.
    EndFieldsFrom(FNoteLevel);
    if (FNoteParagraph.Open) CloseParagraph();
    TNote& note = FNotes[FNoteIndex];
    if (note.Kind == TNoteKind::Endnote)
        ++FEndnotes;
    else
        ++FFootnotes;
    FNote = false;
    FNoteParagraph = TParaContext{};
    Hold(TRec::NoteEnd, FNoteIndex);
    MaybeFlush();
}

void TReader::EndPicture() {
    FInPicture = false;
    TPicture p = FPicture;
    // Size shown: the goal size scaled, else the natural size.
    auto shown = [](int Goal, int Scale, int Natural, TPictureKind Kind) {
        if (Goal > 0) return int(std::min<long long>((long long)Goal * Scale / 100, INT32_MAX));
        if (Natural <= 0) return 0;
        const bool metafile = Kind == TPictureKind::Emf || Kind == TPictureKind::Wmf || Kind == TPictureKind::Pict;
        long long twips = metafile ? (long long)Natural * 1440 / 2540 : (long long)Natural * 15;
        return int(std::min<long long>(twips * Scale / 100, INT32_MAX));
    };
    p.Width = shown(FPicWGoal, FScaleX, FPicW, p.Kind);
    p.Height = shown(FPicHGoal, FScaleY, FPicH, p.Kind);
    if (p.Dropped) FPictureData.clear();
    const size_t level = FPictureLevel;
    OpenParagraph();
    FPictures.push_back(p);
    FPictureBytes.push_back(std::move(FPictureData));
    FPictureData.clear();
    Hold(TRec::Picture, uint32_t(FPictures.size() - 1));
    FShppictShown = FStack[level - 1].Shppict;
}

// ---- handing events over -------------------------------------------------------------

bool TReader::Idle() const {
    if (FBodyParagraph.Open || FNote) return false;
    for (const TLevel& l : FLevels) {
        if (!l.Table) break;
        if (l.Row) return false;
    }
    return true;
}

void TReader::MaybeFlush() {
    if (Idle() || FRecords.size() > kMaxHeldEvents) Flush();
}

void TReader::Flush() {
    if (FRecords.empty()) return;
    if (!FInfoReported) {
        FDocInfo.CodePage = FDocCp;
        if (!FDocInfo.Language) FDocInfo.Language = FFirstLang;
        FHandler.DocumentInfo(FDocInfo);
        FInfoReported = true;
    }
    // Held paragraphs and rows still open are handed over with the formats
    // known now.
    const bool partial = !Idle();
    if (partial) {
        for (TParaContext* c : {&FBodyParagraph, &FNoteParagraph})
            if (c->Open) FParas[c->Index] = ResolvePara(Top().Para, c->Depth);
        for (int d = 1; d <= kMaxTableDepth; ++d) {
            const TLevel& l = FLevels[size_t(d - 1)];
            if (!l.Table) break;
            if (l.Row) FRows[l.RowIndex] = CurrentRowDef(d);
        }
    }
    for (const TRecord& r : FRecords) Emit(r);
    FRecords.clear();
    FBodyParagraph.Record = FNoteParagraph.Record = SIZE_MAX;
    FArena.clear();
    FFields.clear();
    FPictures.clear();
    FPictureBytes.clear();
    if (FFormats.size() > kMaxFormats) {
        FFormats.clear();
        ++FFormatGen;
        FSlotsUsed = 0;
    }
    if (!partial) {
        FParas.clear();
        FRows.clear();
        FNotes.clear();
        return;
    }
    // Keep what open blocks refer to, at the front.
    std::vector<TParaFormat> paras;
    for (TParaContext* c : {&FBodyParagraph, &FNoteParagraph})
        if (c->Open) {
            paras.push_back(FParas[c->Index]);
            c->Index = uint32_t(paras.size() - 1);
        }
    FParas = std::move(paras);
    std::vector<TTableRow> rows;
    for (TLevel& l : FLevels) {
        if (!l.Table) break;
        if (l.Row) {
            rows.push_back(FRows[l.RowIndex]);
            l.RowIndex = uint32_t(rows.size() - 1);
        }
    }
    FRows = std::move(rows);
    if (FNote) {
        TNote note = FNotes[FNoteIndex];
        FNotes.clear();
        FNotes.push_back(std::move(note));
        FNoteIndex = 0;
    } else {
        FNotes.clear();
    }
}

void TReader::Emit(const TRecord& R) {
    TEmitContext& ctx = FEmit.back();
    switch (R.Kind) {
        case TRec::ParaStart:
            FHandler.ParagraphStart(FParas[R.Index]);
            ctx.InParagraph = true;
            for (const TField& f : ctx.OpenFields) FHandler.FieldStart(f);
            break;
        case TRec::ParaEnd:
            for (auto it = ctx.OpenFields.rbegin(); it != ctx.OpenFields.rend(); ++it) FHandler.FieldEnd(*it);
            FHandler.ParagraphEnd(FParas[R.Index]);
            ctx.InParagraph = false;
            break;
        case TRec::Text: {
            // Offsets were made from these very buffers: no checks needed.
            const std::string_view text(R.InSource ? FSrc.data() + R.Offset : FArena.data() + R.Offset, R.Length);
            if (!text.empty()) FHandler.Text(text, FFormats[R.Index]);
            break;
        }
        case TRec::LineBreak: FHandler.LineBreak(FFormats[R.Index]); break;
        case TRec::PageBreak: FHandler.PageBreak(); break;
        case TRec::SectionBreak: FHandler.SectionBreak(); break;
        case TRec::TableStart: FHandler.TableStart(int(R.Index)); break;
        case TRec::TableEnd: FHandler.TableEnd(int(R.Index)); break;
        case TRec::RowStart: FHandler.RowStart(FRows[R.Index]); break;
        case TRec::RowEnd: FHandler.RowEnd(FRows[R.Index]); break;
        case TRec::CellStart: FHandler.CellStart(FRows[R.Index], int(R.Offset)); break;
        case TRec::CellEnd: FHandler.CellEnd(FRows[R.Index], int(R.Offset)); break;
        case TRec::FieldStart:
            ctx.OpenFields.push_back(FFields[R.Index]);
            if (ctx.InParagraph) FHandler.FieldStart(ctx.OpenFields.back());
            break;
        case TRec::FieldEnd:
            if (ctx.OpenFields.empty()) break;
            if (ctx.InParagraph) FHandler.FieldEnd(ctx.OpenFields.back());
            ctx.OpenFields.pop_back();
            break;
        case TRec::BookmarkStart:
        case TRec::BookmarkEnd: {
            const std::string_view name(FArena.data() + R.Offset, R.Length);
            if (R.Kind == TRec::BookmarkStart)
                FHandler.BookmarkStart(name);
            else
                FHandler.BookmarkEnd(name);
            break;
        }
        case TRec::Picture: {
            TPicture p = FPictures[R.Index];
            p.Bytes = FPictureBytes[R.Index];
            FHandler.Picture(p);
            break;
        }
        case TRec::NoteStart:
            FHandler.NoteStart(FNotes[R.Index]);
            FEmit.emplace_back();
            break;
        case TRec::NoteEnd:
            if (FEmit.size() > 1) FEmit.pop_back();
            FHandler.NoteEnd(FNotes[R.Index]);
            break;
    }
}

// ---- tables of the header ------------------------------------------------------------

TFont* TReader::FindFont(int Number) {
    auto it = FFonts.find(Number);
    return it == FFonts.end() ? nullptr : &it->second;
}

void TReader::FontText(unsigned char C) {
    TFont* f = FindFont(FCurFont);
    if (!f || f->Done) return;
    if (C == ';') {
        FinishFont();
        return;
    }
    if (f->PendingBytes.size() < kMaxNameLength) f->PendingBytes.push_back(char(C));
}

void TReader::FinishFont() {
    TFont* f = FindFont(FCurFont);
    if (!f || f->Done) return;
    codepage::DecodeToUtf8(f->CodePage ? f->CodePage : FDocCp, f->PendingBytes, f->Name);
    f->PendingBytes.clear();
    auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!f->Name.empty() && isSpace(f->Name.back())) f->Name.pop_back();
    size_t lead = 0;
    while (lead < f->Name.size() && isSpace(f->Name[lead])) ++lead;
    f->Name.erase(0, lead);
    if (f->Name.size() > kMaxNameLength) {
        std::string cut;
        AppendCapped(cut, f->Name, kMaxNameLength);
        f->Name = std::move(cut);
    }
    f->Done = true;
    TablesChanged();
}

void TReader::FinishStyle() {
    FlushCollect();
    std::string name = std::move(FCurStyleName);
    FCurStyleName.clear();
    while (!name.empty() && (name.back() == ' ' || name.back() == ';')) name.pop_back();
    size_t lead = name.find_first_not_of(' ');
    name.erase(0, lead == std::string::npos ? name.size() : lead);
    if (FCurStyleIsPara && !name.empty()) {
        TStyle& s = FStyles[FCurStyle];
        s.Name = std::move(name);
        s.Outline = FCurStyleOutline;
    }
    FCurStyle = 0;
    FCurStyleOutline = -1;
    FCurStyleIsPara = true;
}

}  // namespace

std::string_view LanguageTag(int Lcid) {
    struct TTag {
        int Lcid;
        std::string_view Tag;
    };
    static constexpr TTag kTags[] = {
        {1025, "ar-SA"}, {1026, "bg-BG"}, {1027, "ca-ES"}, {1028, "zh-TW"}, {1029, "cs-CZ"}, {1030, "da-DK"},
        {1031, "de-DE"}, {1032, "el-GR"}, {1033, "en-US"}, {1034, "es-ES"}, {1035, "fi-FI"}, {1036, "fr-FR"},
        {1037, "he-IL"}, {1038, "hu-HU"}, {1039, "is-IS"}, {1040, "it-IT"}, {1041, "ja-JP"}, {1042, "ko-KR"},
        {1043, "nl-NL"}, {1044, "nb-NO"}, {1045, "pl-PL"}, {1046, "pt-BR"}, {1048, "ro-RO"}, {1049, "ru-RU"},
        {1050, "hr-HR"}, {1051, "sk-SK"}, {1052, "sq-AL"}, {1053, "sv-SE"}, {1054, "th-TH"}, {1055, "tr-TR"},
        {1056, "ur-PK"}, {1057, "id-ID"}, {1058, "uk-UA"}, {1059, "be-BY"}, {1060, "sl-SI"}, {1061, "et-EE"},
        {1062, "lv-LV"}, {1063, "lt-LT"}, {1065, "fa-IR"}, {1066, "vi-VN"}, {1067, "hy-AM"}, {1069, "eu-ES"},
        {1071, "mk-MK"}, {1078, "af-ZA"}, {1079, "ka-GE"}, {1081, "hi-IN"}, {1086, "ms-MY"}, {1089, "sw-KE"},
        {1110, "gl-ES"}, {2052, "zh-CN"}, {2055, "de-CH"}, {2057, "en-GB"}, {2058, "es-MX"}, {2060, "fr-BE"},
        {2064, "it-CH"}, {2067, "nl-BE"}, {2068, "nn-NO"}, {2070, "pt-PT"}, {3076, "zh-HK"}, {3079, "de-AT"},
        {3081, "en-AU"}, {3082, "es-ES"}, {3084, "fr-CA"}, {4100, "zh-SG"}, {4105, "en-CA"}, {4108, "fr-CH"},
        {5129, "en-NZ"}, {6153, "en-IE"}, {7177, "en-ZA"},
    };
    for (const auto& t : kTags)
        if (t.Lcid == Lcid) return t.Tag;
    return {};
}

TReadInfo Read(std::string_view Rtf, THandler& Handler) {
    TReader reader(Rtf, Handler);
    return reader.Run();
}

}  // namespace tarnock::rtf
