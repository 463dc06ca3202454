/*
 * Turns RTF source into a stream of handler events: runs of text with a resolved character format,
 * paragraph ends with a paragraph format, and one document end. A single forward pass cuts the
 * source into braces, control words and characters, and keeps a stack of states so that a closing
 * brace restores what held before its group opened. The destination in the current state decides
 * whether a character becomes text, a font name, a colour entry, a list marker or nothing. Bytes
 * are buffered until their code page can decode them whole, and characters until the format
 * changes, so both buffers must be flushed before anything that alters their meaning or order.
 * Font, colour and list numbers stay as numbers in the state and are looked up only when a run or
 * paragraph is handed over.
 */
#include "RtfReader.h"

#include "CodePages.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarnock::rtf {

namespace {

// Letters of a control word beyond this many still belong to it, but such a
// word is unknown.
constexpr size_t kMaxWordLength = 32;
// Digits of a parameter beyond this many are read and dropped.
constexpr int kMaxParamDigits = 10;

// Where the text of a group goes.
enum class TDest : uint8_t {
    Normal,             // visible text
    Skip,               // nothing: pictures, tables of styles, fields' instructions...
    FontTable,          // font names
    ColorTable,         // ";" ends a colour
    Marker,             // \pntext, \listtext: the number or bullet of a list item
    Pn,                 // \pn: the numbering of a paragraph
    ListTable,          // \listtable: the kind of each list
    ListOverrideTable,  // \listoverridetable: which list each \ls names
    UprAnsi,            // \upr: the ANSI twin of a \ud group, dropped
};

// The meaning of a control word to this reader. Different spellings may share one value where the
// output makes no difference between them: all the underline styles, for instance, end up as plain
// underline.
enum TWord : uint8_t {
    wUnknown,
    // header
    wAnsi, wMac, wPc, wPca, wAnsicpg, wDeff, wFonttbl, wColortbl, wF, wFcharset, wCpg, wRed, wGreen, wBlue,
    // character format
    wFs, wCf, wHighlight, wCb, wB, wI, wUl, wUlnone, wStrike, wSub, wSuper, wNosupersub, wPlain,
    // paragraph format
    wPard, wQl, wQr, wQc, wQj, wLi, wRi, wFi, wSb, wSa,
    // lists
    wPntext, wListtext, wPn, wPnlvlblt, wPnlvlbody, wPnlvlcont, wPnlvl, wPndec, wPnucltr, wPnlcltr, wPnucrm,
    wPnlcrm, wLs, wIlvl, wListtable, wListoverridetable, wList, wListoverride, wListid, wLevelnfc,
    // text
    wPar, wLine, wTab, wCell, wRow, wPage, wSect, wLquote, wRquote, wLdblquote, wRdblquote, wEmdash, wEndash,
    wBullet, wEmspace, wEnspace, wQmspace, wZwj, wZwnj, wChftn,
    // Unicode and binary
    wU, wUc, wUpr, wUd, wBin,
    // groups
    wSkipDest, wFldrslt,
};

struct TWordEntry {
    const char* Name;
    TWord Id;
};

// Names are matched with their exact case. A word missing here, such as \rtf or \fnil, is ignored,
// but the text of its group is still read, so a destination that can appear without "\*" must be
// listed as wSkipDest or its content shows up in the document.
const TWordEntry kWords[] = {
    {"ansi", wAnsi}, {"mac", wMac}, {"pc", wPc}, {"pca", wPca}, {"ansicpg", wAnsicpg}, {"deff", wDeff},
    {"fonttbl", wFonttbl}, {"colortbl", wColortbl}, {"f", wF}, {"fcharset", wFcharset}, {"cpg", wCpg},
    {"red", wRed}, {"green", wGreen}, {"blue", wBlue},
    {"fs", wFs}, {"cf", wCf}, {"highlight", wHighlight}, {"cb", wCb}, {"chcbpat", wCb}, {"b", wB}, {"i", wI},
    {"ul", wUl}, {"uld", wUl}, {"uldash", wUl}, {"uldashd", wUl}, {"uldashdd", wUl}, {"uldb", wUl},
    {"ulhwave", wUl}, {"ulldash", wUl}, {"ulth", wUl}, {"ulthd", wUl}, {"ulthdash", wUl}, {"ulthdashd", wUl},
    {"ulthdashdd", wUl}, {"ulthldash", wUl}, {"ululdbwave", wUl}, {"ulw", wUl}, {"ulwave", wUl},
    {"ulnone", wUlnone}, {"strike", wStrike}, {"striked", wStrike}, {"sub", wSub}, {"super", wSuper},
    {"nosupersub", wNosupersub}, {"plain", wPlain},
    {"pard", wPard}, {"ql", wQl}, {"qr", wQr}, {"qc", wQc}, {"qj", wQj}, {"qd", wQj}, {"li", wLi}, {"lin", wLi},
    {"ri", wRi}, {"rin", wRi}, {"fi", wFi}, {"sb", wSb}, {"sa", wSa},
    {"pntext", wPntext}, {"listtext", wListtext}, {"pn", wPn}, {"pnlvlblt", wPnlvlblt}, {"pnlvlbody", wPnlvlbody},
    {"pnlvlcont", wPnlvlcont}, {"pnlvl", wPnlvl}, {"pndec", wPndec}, {"pnucltr", wPnucltr}, {"pnlcltr", wPnlcltr},
    {"pnucrm", wPnucrm}, {"pnlcrm", wPnlcrm}, {"ls", wLs}, {"ilvl", wIlvl}, {"listtable", wListtable},
    {"listoverridetable", wListoverridetable}, {"list", wList}, {"listoverride", wListoverride},
    {"listid", wListid}, {"levelnfc", wLevelnfc}, {"levelnfcn", wLevelnfc},
    {"par", wPar}, {"line", wLine}, {"tab", wTab}, {"cell", wCell}, {"nestcell", wCell}, {"row", wRow},
    {"nestrow", wRow}, {"page", wPage}, {"sect", wSect}, {"lquote", wLquote}, {"rquote", wRquote},
    {"ldblquote", wLdblquote}, {"rdblquote", wRdblquote}, {"emdash", wEmdash}, {"endash", wEndash},
    {"bullet", wBullet}, {"emspace", wEmspace}, {"enspace", wEnspace}, {"qmspace", wQmspace}, {"zwj", wZwj},
    {"zwnj", wZwnj}, {"chftn", wChftn},
    {"u", wU}, {"uc", wUc}, {"upr", wUpr}, {"ud", wUd}, {"bin", wBin},
    {"fldrslt", wFldrslt},
    // Destinations whose content is not text of the document.
    {"stylesheet", wSkipDest}, {"info", wSkipDest}, {"pict", wSkipDest}, {"revtbl", wSkipDest},
    {"rsidtbl", wSkipDest}, {"themedata", wSkipDest}, {"colorschememapping", wSkipDest},
    {"datastore", wSkipDest}, {"latentstyles", wSkipDest}, {"fldinst", wSkipDest}, {"header", wSkipDest},
    {"headerl", wSkipDest}, {"headerr", wSkipDest}, {"headerf", wSkipDest}, {"footer", wSkipDest},
    {"footerl", wSkipDest}, {"footerr", wSkipDest}, {"footerf", wSkipDest}, {"footnote", wSkipDest},
    {"annotation", wSkipDest}, {"atnid", wSkipDest}, {"atnauthor", wSkipDest}, {"bkmkstart", wSkipDest},
    {"bkmkend", wSkipDest}, {"xe", wSkipDest}, {"tc", wSkipDest}, {"generator", wSkipDest},
    {"filetbl", wSkipDest}, {"template", wSkipDest}, {"nonshppict", wSkipDest}, {"shp", wSkipDest},
    {"shpinst", wSkipDest}, {"pgdsctbl", wSkipDest}, {"xmlnstbl", wSkipDest}, {"mmathPr", wSkipDest},
    {"userprops", wSkipDest}, {"docvar", wSkipDest}, {"wgrffmtfilter", wSkipDest}, {"pntxta", wSkipDest},
    {"pntxtb", wSkipDest}, {"protusertbl", wSkipDest}, {"fchars", wSkipDest}, {"lchars", wSkipDest},
    {"objdata", wSkipDest}, {"objclass", wSkipDest}, {"objname", wSkipDest}, {"private", wSkipDest},
    {"background", wSkipDest}, {"leveltext", wSkipDest}, {"levelnumbers", wSkipDest},
    {"listname", wSkipDest}, {"panose", wSkipDest}, {"falt", wSkipDest}, {"fname", wSkipDest},
    {"ftnsep", wSkipDest}, {"ftnsepc", wSkipDest}, {"ftncn", wSkipDest}, {"aftnsep", wSkipDest},
    {"aftnsepc", wSkipDest}, {"aftncn", wSkipDest}, {"comment", wSkipDest}, {"title", wSkipDest},
    {"author", wSkipDest}, {"operator", wSkipDest}, {"keywords", wSkipDest}, {"subject", wSkipDest},
    {"doccomm", wSkipDest}, {"buptim", wSkipDest}, {"creatim", wSkipDest}, {"revtim", wSkipDest},
    {"printim", wSkipDest}, {"hlinkbase", wSkipDest}, {"company", wSkipDest}, {"manager", wSkipDest},
    {"category", wSkipDest}, {"ffdeftext", wSkipDest}, {"ffformat", wSkipDest}, {"ffhelptext", wSkipDest},
    {"ffl", wSkipDest}, {"ffname", wSkipDest}, {"ffstattext", wSkipDest}, {"formfield", wSkipDest},
    {"datafield", wSkipDest}, {"txe", wSkipDest}, {"rxe", wSkipDest}, {"oleclsid", wSkipDest},
    // Text for readers without nested tables: the nested table itself is read.
    {"nonesttables", wSkipDest},
};

TWord LookUp(std::string_view Name) {
    // Built once, on the first call. The keys are views of the string literals in kWords, which
    // live as long as the program.
    static const std::unordered_map<std::string_view, TWord> table = [] {
        std::unordered_map<std::string_view, TWord> t;
        for (const auto& e : kWords) t.emplace(e.Name, e.Id);
        return t;
    }();
    auto it = table.find(Name);
    return it == table.end() ? wUnknown : it->second;
}

// Character state of a group, with table indices still unresolved.
struct TCharState {
    int Font = -1;  // -1: the document's default font
    int Size = kDefaultFontSize;
    int Color = 0;
    int Back = 0;
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    TVertical Vertical = TVertical::Normal;
    bool operator==(const TCharState&) const = default;
};

// Everything a group inherits and a closing brace undoes. Because Dest is inherited too, a nested
// group keeps feeding the same destination until a word of its own changes it.
struct TState {
    TCharState Char;
    TParaFormat Para;
    int Ls = 0;  // \ls: the list override the paragraph belongs to
    int Uc = 1;  // bytes that follow a \u as its ANSI twin
    TDest Dest = TDest::Normal;
};

struct TFont {
    std::u16string Name;
    // Kept as raw bytes because a double-byte character may be split over several calls.
    std::string PendingBytes;  // name bytes not yet decoded
    int Charset = 0;
    int CodePage = 0;  // \cpg, or that of \fcharset; 0: the document's
    bool Done = false; // ";" has ended the name
};

// Takes long long so that a ten-digit parameter can be cut to the range of int instead of
// wrapping.
int Clamp(long long V, long long Lo, long long Hi) { return int(std::clamp(V, Lo, Hi)); }

bool IsLetter(unsigned char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsDigit(unsigned char C) { return C >= '0' && C <= '9'; }
int HexValue(unsigned char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// Number formats without a kind of their own become bullets, so 23, the RTF code for a bullet,
// needs no case.
TListKind KindOfNfc(int Nfc) {
    switch (Nfc) {
        case 0: return TListKind::Decimal;
        case 1: return TListKind::UpperRoman;
        case 2: return TListKind::LowerRoman;
        case 3: return TListKind::UpperAlpha;
        case 4: return TListKind::LowerAlpha;
        default: return TListKind::Bullet;
    }
}

// The kind of list that a list item's marker text ("1.", "a)", "·") shows.
TListKind KindOfMarker(std::u16string_view Marker) {
    // Any digit decides for Decimal at once. Without digits, the first letter and the number of
    // letters decide: "iv." gives LowerRoman, "b)" LowerAlpha, and a lone symbol Bullet.
    size_t letters = 0;
    char16_t first = 0;
    for (char16_t c : Marker) {
        if (c >= u'0' && c <= u'9') return TListKind::Decimal;
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            if (!first) first = c;
            ++letters;
        }
    }
    if (!first) return TListKind::Bullet;
    std::u16string_view roman = u"ivxlcIVXLC";
    // A single letter counts as Roman only when it is "i" or "I". So "c)" and "v." are taken as
    // alphabetic items, although both letters are also Roman numerals.
    if (letters > 1 || (letters == 1 && (first == u'i' || first == u'I')))
        if (roman.find(first) != std::u16string_view::npos)
            return (first >= u'a') ? TListKind::LowerRoman : TListKind::UpperRoman;
    // Lower-case letters have higher codes than upper-case ones, so this one comparison tells the
    // two apart.
    return (first >= u'a') ? TListKind::LowerAlpha : TListKind::UpperAlpha;
}

class TReader {
public:
    TReader(std::string_view Source, THandler& Handler) : FSrc(Source), FHandler(Handler) {
        FStack.reserve(64);
        // The base state lies below all groups, so Top() is valid even before the first "{" and
        // after the last "}".
        FStack.emplace_back();
    }

    TReadInfo Run();

private:
    TState& Top() { return FStack.back(); }

    // ---- input -----------------------------------------------------------
    void ControlSymbolOrWord();
    void Word(std::string_view Name, bool HasParam, int Param);
    void HexEscape();
    void OpenGroup();
    void CloseGroup();
    void PlainChar(unsigned char C);

    // ---- output ----------------------------------------------------------
    bool Visible() { return Top().Dest == TDest::Normal; }
    void AddChar(char16_t C);
    void AddSpecial(char16_t C);
    void AddByte(unsigned char B);
    void FlushBytes();
    void FlushRun();
    void ParagraphEnd();
    TParaFormat ResolvePara();
    const TCharFormat& Resolve(const TCharState& S);
    int CurrentCodePage();

    // ---- tables ----------------------------------------------------------
    void FontText(unsigned char C);
    void FinishFont();
    TFont* FindFont(int Number);

    std::string_view FSrc;
    size_t FPos = 0;
    THandler& FHandler;
    TReadInfo FInfo;

    // The state stack, one entry per open group (the first is outside all).
    std::vector<TState> FStack;
    // Counts the braces that were not pushed, so that the same number of "}" is swallowed and the
    // stack stays in step with the source.
    int FOverflow = 0;      // "{" beyond kMaxGroupDepth not pushed
    bool FStarted = false;  // the outermost group has opened
    bool FDone = false;     // ... and closed again
    bool FStar = false;     // "\*" was seen: the next word names a destination
    int FSkip = 0;          // ANSI twins of a \u still to drop
    // The format of the last paragraph, taken while the outermost group is still on the stack,
    // since its closing brace discards it.
    std::optional<TParaFormat> FFinalPara;

    // Document tables.
    int FDocCp = codepage::kDefault;
    int FDeff = 0;
    std::unordered_map<int, TFont> FFonts;
    int FCurFont = -1;  // the font table entry being read
    std::vector<std::optional<TColor>> FColors;
    TColor FNextColor;
    bool FNextColorSet = false;
    // Nfc -1 means that no level has given a number format yet.
    struct TListDef { int Id = 0; int Nfc = -1; };
    std::vector<TListDef> FLists;
    struct TOverride { int ListId = 0; int Ls = 0; };
    std::vector<TOverride> FOverrides;

    // The run being collected and its format.
    std::u16string FRun;
    // A copy, not a reference to the stack: the run may be handed over after the group that
    // formatted it has closed.
    TCharState FRunChar;
    // Set whenever the character state may have changed. AddChar then compares once and can skip
    // the comparison for the characters that follow.
    bool FFormatDirty = true;
    std::string FBytes;  // \'xx bytes not yet decoded
    // The code page under which FBytes was collected; bytes of two code pages are never mixed in
    // the buffer.
    int FBytesCp = 0;
    bool FLeadPending = false;  // FBytes ends in a double-byte lead byte
    // The last state resolved and its result, a cache of one entry. It is keyed by table numbers,
    // so it has to be dropped when the font or colour table changes.
    TCharState FResolvedState;
    TCharFormat FResolved;
    bool FResolvedValid = false;

    // The current paragraph.
    bool FParaHasContent = false;
    bool FHasMarker = false;
    std::u16string FMarker;
    int FFootnote = 0;
};

TReadInfo TReader::Run() {
    size_t start = FSrc.find_first_not_of(" \t\r\n");
    // Only reported to the caller. Reading goes on without the header too.
    FInfo.HasHeader = start != std::string_view::npos && FSrc.substr(start, 5) == "{\\rtf";
    const size_t n = FSrc.size();
    while (FPos < n && !FDone) {
        unsigned char c = FSrc[FPos];
        switch (c) {
            case '{': ++FPos; OpenGroup(); break;
            case '}': ++FPos; CloseGroup(); break;
            case '\\': ++FPos; ControlSymbolOrWord(); break;
            // A bare line break in RTF source is layout, not text. It is dropped here, before
            // PlainChar, so it does not use up one of the twins counted in FSkip.
            case '\r':
            case '\n': ++FPos; break;
            default: {
                if (Top().Dest == TDest::Skip) {
                    // Pictures and the like: jump to the next brace or backslash.
                    size_t next = FSrc.find_first_of("{}\\", FPos);
                    FPos = next == std::string_view::npos ? n : next;
                    break;
                }
                ++FPos;
                PlainChar(c);
            }
        }
    }
    // A source that ends in the middle of a group still delivers the text collected so far. Bytes
    // go first, because decoding them adds to the run.
    FlushBytes();
    FlushRun();
    // With groups still open, or when none has ever closed, the current state describes the last
    // paragraph. Otherwise the stack is back at its default base state, and the format saved by
    // CloseGroup is used.
    FHandler.DocumentEnd(FStack.size() > 1 || !FFinalPara ? ResolvePara() : *FFinalPara);
    FInfo.CodePage = FDocCp;
    return FInfo;
}

void TReader::OpenGroup() {
    // Pending bytes belong to the outer group's state and must be decoded before the new one is
    // pushed.
    FlushBytes();
    FSkip = 0;
    FStar = false;
    FStarted = true;
    // The stack holds the base state as well, so kMaxGroupDepth groups can be open. Anything
    // deeper is read with the state of the deepest group, and its changes stay in force until that
    // group closes.
    if (int(FStack.size()) > kMaxGroupDepth) {
        ++FOverflow;
        FInfo.DepthLimited = true;
        return;
    }
    FStack.push_back(FStack.back());
    FInfo.MaxDepthSeen = std::max(FInfo.MaxDepthSeen, int(FStack.size()) - 1);
    FFormatDirty = true;
}

void TReader::CloseGroup() {
    // The bytes must be decoded while the closing group's format and destination are still on top.
    FlushBytes();
    FSkip = 0;
    FStar = false;
    if (FOverflow > 0) {
        --FOverflow;
        return;
    }
    if (FStack.size() <= 1) return;  // an unbalanced "}"
    const TState& closing = FStack.back();
    const TState& parent = FStack[FStack.size() - 2];
    // Ends a font entry that has no ";" before its brace. For a finished entry the call does
    // nothing.
    if (closing.Dest == TDest::FontTable) FinishFont();
    // Comparing with the parent picks out the outermost marker group; braces nested inside it
    // inherit the same destination and do not count.
    if (closing.Dest == TDest::Marker && parent.Dest != TDest::Marker) FHasMarker = true;
    // Size 2 is the base state plus the outermost group.
    if (FStack.size() == 2) FFinalPara = ResolvePara();
    if (closing.Dest == TDest::Pn && parent.Dest != TDest::Pn) {
        // A \pn group describes the paragraph around it, so its list kind and level are carried
        // out to the parent while the indents and alignment set inside are dropped. The copy is
        // made before pop_back, which leaves the reference to the closing state dangling.
        TParaFormat para = parent.Para;
        para.List = closing.Para.List;
        para.ListLevel = closing.Para.ListLevel;
        FStack.pop_back();
        Top().Para = para;
    } else {
        FStack.pop_back();
    }
    FFormatDirty = true;
    // Ends the loop in Run, so bytes after the document's closing brace are not read as text.
    if (FStack.size() == 1 && FStarted) FDone = true;  // the document's group has closed
}

void TReader::PlainChar(unsigned char C) {
    FStar = false;
    if (FSkip > 0) {
        --FSkip;
        return;
    }
    switch (Top().Dest) {
        case TDest::Normal:
            // Unescaped bytes above ASCII are treated like \'xx, as they too depend on the font's
            // code page.
            if (C >= 0x80) {
                AddByte(C);
            } else if (C >= 0x20 || C == '\t') {
                if (!FBytes.empty()) {
                    // A trail byte can lie in the ASCII range. In code page 932 the bytes 0x83
                    // 0x5C are one character, and the second is the code of a backslash.
                    if (FLeadPending) {  // the trail byte of a double-byte character
                        FBytes.push_back(char(C));
                        FLeadPending = false;
                        return;
                    }
                    FlushBytes();
                }
                AddChar(char16_t(C));
            }
            break;
        case TDest::FontTable: FontText(C); break;
        case TDest::ColorTable:
            if (C == ';') {
                // An entry without any colour word is the automatic colour. The table
                // "{\colortbl;\red255\green0\blue0;}" gives entry 0 without a value and entry 1
                // red.
                if (FNextColorSet) FColors.emplace_back(FNextColor);
                else FColors.emplace_back(std::nullopt);
                FResolvedValid = false;
                FNextColor = TColor{};
                FNextColorSet = false;
            }
            break;
        case TDest::Marker:
            // Windows-1252 is enough whatever the font, because the marker is not output; only its
            // digits and letters are looked at to find the kind of list.
            if (C >= 0x20) FMarker.push_back(codepage::FromWindows1252(C));
            break;
        default: break;
    }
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
        switch (c) {
            case '~': AddSpecial(u'\u00A0'); break;
            case '-': AddSpecial(u'\u00AD'); break;
            case '_': AddSpecial(u'\u2011'); break;
            case '\r':
            // A backslash before a line break means the same as \par. With CR LF the CR ends the
            // paragraph, and Run then drops the LF, so only one paragraph ends.
            case '\n': ParagraphEnd(); break;
            case '\t': AddSpecial(u'\t'); break;
            default: break;  // \: \| and the like mean nothing here
        }
        return;
    }
    size_t begin = FPos;
    while (FPos < n && IsLetter(FSrc[FPos])) ++FPos;
    std::string_view name = FSrc.substr(begin, FPos - begin);
    bool hasParam = false;
    long long param = 0;
    bool negative = false;
    // The minus sign belongs to the word only when a digit follows. In "\par-x" the dash stays
    // text.
    if (FPos < n && FSrc[FPos] == '-' && FPos + 1 < n && IsDigit(FSrc[FPos + 1])) {
        negative = true;
        ++FPos;
    }
    int digits = 0;
    while (FPos < n && IsDigit(FSrc[FPos])) {
        // Ten digits fit in a long long, and the clamp below brings the result into the range of
        // int. Further digits are consumed so that they do not turn up as text.
        if (digits < kMaxParamDigits) param = param * 10 + (FSrc[FPos] - '0');
        ++digits;
        ++FPos;
    }
    hasParam = digits > 0;
    if (negative) param = -param;
    if (FPos < n && FSrc[FPos] == ' ') ++FPos;  // the delimiting space belongs to the word
    int value = Clamp(param, INT32_MIN, INT32_MAX);
    // The parameter and the delimiting space have been consumed all the same; the empty name then
    // looks up as wUnknown.
    if (name.size() > kMaxWordLength) name = std::string_view();
    Word(name, hasParam, value);
}

void TReader::HexEscape() {
    FStar = false;
    const size_t n = FSrc.size();
    int hi = FPos < n ? HexValue(FSrc[FPos]) : -1;
    // Only the digits that were valid are consumed, so in "\'4z" the "z" is read next as an
    // ordinary character.
    if (hi < 0) return;  // a truncated escape means nothing
    ++FPos;
    int lo = FPos < n ? HexValue(FSrc[FPos]) : -1;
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
        case TDest::Marker: FMarker.push_back(codepage::FromWindows1252(b)); break;
        default: break;
    }
}

void TReader::Word(std::string_view Name, bool HasParam, int Param) {
    TWord id = LookUp(Name);
    // Bytes collected so far must be decoded before the word changes the font, the code page or
    // the destination.
    if (id != wBin) FlushBytes();
    if (FStar) {
        FStar = false;
        // "\*" before a word that this reader does not take as a destination
        // of its own: the group is dropped.
        if (id != wPn && id != wUd && id != wListtable && id != wListoverridetable && id != wFldrslt) {
            Top().Dest = TDest::Skip;
            return;
        }
    }
    if (id == wBin) {
        // Raw bytes follow, and they are not RTF: skip them whatever they hold.
        size_t count = HasParam && Param > 0 ? size_t(Param) : 0;
        // This comes before the tests for FSkip and for a skipped group: raw data inside a \pict
        // may hold braces, which would upset the group count if they were read. The count is cut
        // to what is left of the source.
        FPos += std::min(count, FSrc.size() - FPos);
        return;
    }
    if (FSkip > 0 && id != wU) {
        --FSkip;
        return;
    }
    TState& s = Top();
    if (s.Dest == TDest::Skip) return;
    TCharState& ch = s.Char;
    TParaFormat& pa = s.Para;
    // A toggle without a number switches on: \b and \b1 set bold, \b0 clears it. For other words a
    // missing number arrives as Param 0.
    const bool on = !HasParam || Param != 0;
    auto charChanged = [this] { FFormatDirty = true; };
    switch (id) {
        case wUnknown: break;
        case wAnsi: FDocCp = 1252; break;
        case wMac: FDocCp = 10000; break;
        case wPc: FDocCp = 437; break;
        case wPca: FDocCp = 850; break;
        case wAnsicpg:
            if (Param > 0 && Param < 100000) FDocCp = Param;
            break;
        case wDeff: FDeff = Param; break;
        case wFonttbl: s.Dest = TDest::FontTable; break;
        case wColortbl: s.Dest = TDest::ColorTable; break;
        case wF:
            if (s.Dest == TDest::FontTable) {
                // The next \f also ends an entry that lacks its ";". A font number defined twice
                // keeps the later definition.
                FinishFont();
                FCurFont = Param;
                FFonts[Param] = TFont{};
            } else {
                ch.Font = Param;
                charChanged();
            }
            break;
        case wFcharset:
            if (s.Dest == TDest::FontTable)
                if (TFont* f = FindFont(FCurFont)) {
                    f->Charset = Param;
                    // \cpg is more specific than \fcharset and wins in either order: here it is
                    // not overwritten, and below it replaces what the charset gave.
                    if (!f->CodePage) f->CodePage = codepage::FromCharset(Param);
                }
            break;
        case wCpg:
            if (s.Dest == TDest::FontTable)
                if (TFont* f = FindFont(FCurFont))
                    if (Param > 0 && Param < 100000) f->CodePage = Param;
            break;
        case wRed: FNextColor.Red = uint8_t(std::clamp(Param, 0, 255)); FNextColorSet = true; break;
        case wGreen: FNextColor.Green = uint8_t(std::clamp(Param, 0, 255)); FNextColorSet = true; break;
        case wBlue: FNextColor.Blue = uint8_t(std::clamp(Param, 0, 255)); FNextColorSet = true; break;
        // The number is in half-points, so \fs24 is 12 point. Zero, a negative or a missing number
        // gives the default size.
        case wFs: ch.Size = (HasParam && Param > 0) ? std::min(Param, kMaxFontSize) : kDefaultFontSize; charChanged(); break;
        case wCf: ch.Color = std::max(Param, 0); charChanged(); break;
        case wHighlight:
        case wCb: ch.Back = std::max(Param, 0); charChanged(); break;
        case wB: ch.Bold = on; charChanged(); break;
        case wI: ch.Italic = on; charChanged(); break;
        case wUl: ch.Underline = on; charChanged(); break;
        case wUlnone: ch.Underline = false; charChanged(); break;
        case wStrike: ch.Strike = on; charChanged(); break;
        case wSub: ch.Vertical = on ? TVertical::Sub : TVertical::Normal; charChanged(); break;
        case wSuper: ch.Vertical = on ? TVertical::Super : TVertical::Normal; charChanged(); break;
        case wNosupersub: ch.Vertical = TVertical::Normal; charChanged(); break;
        case wPlain: ch = TCharState{}; charChanged(); break;
        case wPard:
            // \pard also takes the paragraph out of its list, whether it came from \pn or from
            // \ls.
            pa = TParaFormat{};
            s.Ls = 0;
            break;
        case wQl: pa.Align = TAlign::Left; break;
        case wQr: pa.Align = TAlign::Right; break;
        case wQc: pa.Align = TAlign::Center; break;
        case wQj: pa.Align = TAlign::Justify; break;
        case wLi: pa.LeftIndent = std::clamp(Param, -kMaxTwips, kMaxTwips); break;
        case wRi: pa.RightIndent = std::clamp(Param, -kMaxTwips, kMaxTwips); break;
        case wFi: pa.FirstIndent = std::clamp(Param, -kMaxTwips, kMaxTwips); break;
        case wSb: pa.SpaceBefore = std::clamp(Param, 0, kMaxTwips); break;
        case wSa: pa.SpaceAfter = std::clamp(Param, 0, kMaxTwips); break;
        case wPntext:
        case wListtext:
            s.Dest = TDest::Marker;
            FMarker.clear();
            break;
        case wPn: s.Dest = TDest::Pn; break;
        case wPnlvlblt: pa.List = TListKind::Bullet; pa.ListLevel = 0; break;
        case wPnlvlbody: pa.List = TListKind::Decimal; pa.ListLevel = 0; break;
        case wPnlvlcont: pa.List = TListKind::None; break;
        case wPnlvl:
            pa.List = TListKind::Decimal;
            // \pnlvl counts from 1 and ListLevel from 0, so \pnlvl1 gives level 0 and \pnlvl9
            // level 8.
            pa.ListLevel = std::clamp(Param - 1, 0, 8);
            break;
        // These number formats do not turn a bullet into a number: after \pnlvlblt the item stays
        // a bullet.
        case wPndec: if (pa.List != TListKind::Bullet) pa.List = TListKind::Decimal; break;
        case wPnucltr: if (pa.List != TListKind::Bullet) pa.List = TListKind::UpperAlpha; break;
        case wPnlcltr: if (pa.List != TListKind::Bullet) pa.List = TListKind::LowerAlpha; break;
        case wPnucrm: if (pa.List != TListKind::Bullet) pa.List = TListKind::UpperRoman; break;
        case wPnlcrm: if (pa.List != TListKind::Bullet) pa.List = TListKind::LowerRoman; break;
        case wLs:
            if (s.Dest == TDest::ListOverrideTable) {
                // The same word has two roles: inside the override table it numbers the entry
                // being read, in the text it selects one.
                if (!FOverrides.empty()) FOverrides.back().Ls = Param;
            } else {
                s.Ls = Param;
            }
            break;
        case wIlvl: pa.ListLevel = std::clamp(Param, 0, 8); break;
        case wListtable: s.Dest = TDest::ListTable; break;
        case wListoverridetable: s.Dest = TDest::ListOverrideTable; break;
        case wList:
            if (s.Dest == TDest::ListTable) FLists.emplace_back();
            break;
        case wListoverride:
            if (s.Dest == TDest::ListOverrideTable) FOverrides.emplace_back();
            break;
        case wListid:
            if (s.Dest == TDest::ListTable && !FLists.empty()) FLists.back().Id = Param;
            if (s.Dest == TDest::ListOverrideTable && !FOverrides.empty()) FOverrides.back().ListId = Param;
            break;
        case wLevelnfc:
            // Only the first \levelnfc of a list is kept, so the first level decides the kind for
            // all levels of that list.
            if (s.Dest == TDest::ListTable && !FLists.empty() && FLists.back().Nfc < 0) FLists.back().Nfc = Param;
            break;
        case wPar: ParagraphEnd(); break;
        case wRow: ParagraphEnd(); break;
        case wPage:
        case wSect:
            // A break right after a paragraph end adds no empty paragraph.
            if (FParaHasContent) ParagraphEnd();
            break;
        case wLine: AddSpecial(u'\u2028'); break;
        case wTab:
        // A table row is flattened into one paragraph: "a\cell b\cell\row" gives "a", a tab, "b",
        // a tab, and \row ends the paragraph.
        case wCell: AddSpecial(u'\t'); break;
        case wLquote: AddSpecial(u'\u2018'); break;
        case wRquote: AddSpecial(u'\u2019'); break;
        case wLdblquote: AddSpecial(u'\u201C'); break;
        case wRdblquote: AddSpecial(u'\u201D'); break;
        case wEmdash: AddSpecial(u'\u2014'); break;
        case wEndash: AddSpecial(u'\u2013'); break;
        case wBullet: AddSpecial(u'\u2022'); break;
        case wEmspace: AddSpecial(u'\u2003'); break;
        case wEnspace: AddSpecial(u'\u2002'); break;
        case wQmspace: AddSpecial(u'\u2005'); break;
        case wZwj: AddSpecial(u'\u200D'); break;
        case wZwnj: AddSpecial(u'\u200C'); break;
        case wChftn:
            if (Visible()) {
                // The reader numbers the references itself, from 1. A \chftn inside the footnote's
                // own text is not counted, because \footnote is a skipped destination.
                std::string number = std::to_string(++FFootnote);
                for (char c : number) AddChar(char16_t(c));
            }
            break;
        case wU: {
            if (!HasParam) break;
            char16_t c = char16_t(Param < 0 ? Param + 65536 : Param);
            if (Param < -32768 || Param > 65535) c = u'\uFFFD';
            if (s.Dest == TDest::Normal) {
                AddSpecial(c);
            } else if (s.Dest == TDest::FontTable) {
                if (TFont* f = FindFont(FCurFont); f && !f->Done) {
                    codepage::Decode(f->CodePage ? f->CodePage : FDocCp, f->PendingBytes, f->Name);
                    f->PendingBytes.clear();
                    f->Name.push_back(c);
                }
            } else if (s.Dest == TDest::Marker) {
                FMarker.push_back(c);
            }
            // Set even when the character itself was not used, because the twin follows in the
            // source either way.
            FSkip = s.Uc;
            break;
        }
        case wUc: s.Uc = std::clamp(Param, 0, 16); break;
        case wUpr: s.Dest = TDest::UprAnsi; break;
        case wUd: s.Dest = TDest::Normal; break;
        case wBin: break;
        case wSkipDest: s.Dest = TDest::Skip; break;
        case wFldrslt: s.Dest = TDest::Normal; break;
    }
}

void TReader::AddChar(char16_t C) {
    if (!Visible()) return;
    if (FFormatDirty) {
        FFormatDirty = false;
        // Only a real difference starts a new run. In "a{b}c" the braces set the dirty flag twice,
        // but the state is equal each time and the handler gets "abc" in one piece.
        if (!FRun.empty() && !(Top().Char == FRunChar)) FlushRun();
        FRunChar = Top().Char;
    }
    FRun.push_back(C);
    FParaHasContent = true;
}

void TReader::AddSpecial(char16_t C) {
    FlushBytes();
    AddChar(C);
}

void TReader::AddByte(unsigned char B) {
    if (!Visible()) return;
    int cp = CurrentCodePage();
    if (!FBytes.empty() && cp != FBytesCp) FlushBytes();
    FBytesCp = cp;
    FBytes.push_back(char(B));
    // A byte that follows a lead byte completes the character even if its value could be a lead
    // byte too. In code page 932, 0x83 0x83 is one character, not two lead bytes.
    FLeadPending = FLeadPending ? false : codepage::IsLeadByte(cp, B);
}

void TReader::FlushBytes() {
    if (FBytes.empty()) return;
    std::u16string text;
    codepage::Decode(FBytesCp, FBytes, text);
    // The characters go through AddChar, which takes the format on top of the stack. That is why
    // callers flush before they push, pop or change a state.
    FBytes.clear();
    FLeadPending = false;
    for (char16_t c : text) AddChar(c);
}

int TReader::CurrentCodePage() {
    // The default font is looked up at the time of use, so its charset also governs text that has
    // no \f of its own.
    int font = Top().Char.Font < 0 ? FDeff : Top().Char.Font;
    if (const TFont* f = FindFont(font); f && f->CodePage) return f->CodePage;
    return FDocCp;
}

void TReader::FlushRun() {
    if (FRun.empty()) return;
    FHandler.Text(FRun, Resolve(FRunChar));
    FRun.clear();
}

const TCharFormat& TReader::Resolve(const TCharState& S) {
    // The reference returned points to the cache and holds only until the next call that resolves
    // another state.
    if (FResolvedValid && S == FResolvedState) return FResolved;
    TCharFormat f;
    if (const TFont* font = FindFont(S.Font < 0 ? FDeff : S.Font)) {
        f.FontName = font->Name;
        f.FontCharset = font->Charset;
    }
    f.FontSize = S.Size;
    // A number outside the table, or one that names an automatic entry, leaves HasColor unset.
    if (S.Color > 0 && size_t(S.Color) < FColors.size() && FColors[S.Color]) {
        f.HasColor = true;
        f.Color = *FColors[S.Color];
    } else if (S.Color == 0 && !FColors.empty() && FColors[0]) {
        f.HasColor = true;  // a table without the automatic entry: colour 0 is a real colour
        f.Color = *FColors[0];
    }
    // Unlike the text colour, background 0 always means none, even when entry 0 of the table is a
    // real colour.
    if (S.Back > 0 && size_t(S.Back) < FColors.size() && FColors[S.Back]) {
        f.HasBackground = true;
        f.Background = *FColors[S.Back];
    }
    f.Bold = S.Bold;
    f.Italic = S.Italic;
    f.Underline = S.Underline;
    f.Strike = S.Strike;
    f.Vertical = S.Vertical;
    FResolved = std::move(f);
    FResolvedState = S;
    FResolvedValid = true;
    return FResolved;
}

TParaFormat TReader::ResolvePara() {
    TParaFormat p = Top().Para;
    // A kind set by \pn comes first. For \ls the marker text, or a bullet without one, is the
    // fallback, and the list tables overrule it: with \ls1, an override naming list 5 and
    // \levelnfc4 in that list, the result is LowerAlpha.
    if (p.List == TListKind::None && Top().Ls > 0) {
        p.List = FHasMarker ? KindOfMarker(FMarker) : TListKind::Bullet;
        for (const auto& o : FOverrides)
            if (o.Ls == Top().Ls)
                for (const auto& l : FLists)
                    if (l.Id == o.ListId && l.Nfc >= 0) p.List = KindOfNfc(l.Nfc);
    } else if (p.List == TListKind::None && FHasMarker) {
        p.List = KindOfMarker(FMarker);
    }
    // \ilvl may have left a level behind; a paragraph outside a list reports level 0.
    if (p.List == TListKind::None) p.ListLevel = 0;
    return p;
}

void TReader::ParagraphEnd() {
    // A \par inside a marker or a table does not end a paragraph of the document.
    if (Top().Dest != TDest::Normal) return;
    FlushBytes();
    // The handler gets the text first and then the end of the paragraph it belongs to.
    FlushRun();
    FHandler.ParagraphEnd(ResolvePara());
    FParaHasContent = false;
    // A marker holds for one paragraph only, while the state set by \pn or \ls lasts until \pard
    // or the end of its group.
    FHasMarker = false;
    FMarker.clear();
}

TFont* TReader::FindFont(int Number) {
    auto it = FFonts.find(Number);
    return it == FFonts.end() ? nullptr : &it->second;
}

void TReader::FontText(unsigned char C) {
    TFont* f = FindFont(FCurFont);
    // Bytes after the ";" and before the next \f are dropped.
    if (!f || f->Done) return;
    if (C == ';') {
        FinishFont();
        return;
    }
    f->PendingBytes.push_back(char(C));
}

void TReader::FinishFont() {
    TFont* f = FindFont(FCurFont);
    if (!f || f->Done) return;
    // The whole name is decoded at once, with the font's own code page if it has one, as names in
    // East Asian fonts may use double-byte characters.
    codepage::Decode(f->CodePage ? f->CodePage : FDocCp, f->PendingBytes, f->Name);
    f->PendingBytes.clear();
    auto isSpace = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!f->Name.empty() && isSpace(f->Name.back())) f->Name.pop_back();
    size_t lead = 0;
    while (lead < f->Name.size() && isSpace(f->Name[lead])) ++lead;
    f->Name.erase(0, lead);
    // Makes a second call harmless: ";", the next \f and the closing brace may all arrive here for
    // the same entry.
    f->Done = true;
    FResolvedValid = false;
}

}  // namespace

TReadInfo Read(std::string_view Rtf, THandler& Handler) {
    TReader reader(Rtf, Handler);
    return reader.Run();
}

}  // namespace tarnock::rtf
