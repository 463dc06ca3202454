// The control words the reader knows, one row each: its family, whether it
// opens a destination, and for a word that stands for one character that
// character. Word() hands a word to its family's function; the character
// format and Unicode families are handled here, the others in the file of
// their part (HeaderTables.cpp, Blocks.cpp, Fields.cpp, Objects.cpp).
#include "ReaderState.h"

namespace tarnock::rtf::detail {

namespace {

using enum TFamily;
using enum TOpens;

// A word that stands for one character, in body text and collected texts alike.
constexpr TWordEntry Char(const char* Name, char32_t C) { return {Name, wSpecial, Special, Nothing, 0, C}; }
// A destination whose content is not text of the document: dropped.
constexpr TWordEntry Dropped(const char* Name) { return {Name, wSkipDest, Ignored, Destination}; }
// A word whose meaning is one value of a kind (a font family, a border side).
constexpr TWordEntry Valued(const char* Name, TWord Id, TFamily Family, uint8_t Value) {
    // The value travels in the Arg column, so words that share an id are told apart by it: \froman
    // and \fswiss both arrive as wFontFamily, each with its own TFontFamily number. It has to fit
    // in eight bits.
    return {Name, Id, Family, Nothing, Value};
}
// The paragraph side words carry flags that can be combined, which is why \box needs just one row
// with the four sides or-ed together. The rows built by Look name their sides with kTop, kLeft and
// so on, one side per row, so the two sets of constants must not be mixed.
constexpr uint8_t kBox = kBorderTop | kBorderLeft | kBorderBottom | kBorderRight;
// An \info subgroup holding one text of the information.
constexpr TWordEntry InfoText(const char* Name, TInfoField Field) {
    // Optional lets the word be read both with and without "\*" in front. The rows share
    // wInfoText, and the field in Arg says which text of the information the group holds.
    return {Name, wInfoText, Info, Optional, uint8_t(Field)};
}

// A word of the table look or a header, with what it names in its Arg.
constexpr TWordEntry Look(const char* Name, TWord Id, int Arg) { return {Name, Id, Table, Nothing, uint8_t(Arg)}; }
// Many RTF line kinds fold into few styles here: \brdrtriple and the thick-thin words become
// Double, and the dash variants become Dashed. The reader sees the one id wBrdrStyle and takes the
// style from Arg.
constexpr TWordEntry Style(const char* Name, TBorderStyle S) { return Look(Name, wBrdrStyle, int(S)); }
constexpr TWordEntry Page(const char* Name, THeaderKind Kind, THeaderPages Pages) {
    // Kind and pages are packed into one Arg as kind * 4 + pages, so kind 1 with pages 2 gives 6,
    // and 6 / 4 and 6 % 4 give them back. This holds as long as the THeaderPages values stay
    // within 0 to 3; a fifth value would run into the next kind.
    return {Name, wHeaderFooter, PageHeader, Optional, uint8_t(int(Kind) * 4 + int(Pages))};
}

using enum TBorderStyle;
// THeaderKind cannot be opened with "using enum" like the others: its Header would clash with
// TFamily's Header, which the rows use without a qualifier. These two names stand in for it.
constexpr THeaderKind kHeader = THeaderKind::Header, kFooter = THeaderKind::Footer;
using enum THeaderPages;

// clang-format off
constexpr TWordEntry kWords[] = {
    // header
    {"ansi", wAnsi, Header}, {"mac", wMac, Header}, {"pc", wPc, Header}, {"pca", wPca, Header},
    {"ansicpg", wAnsicpg, Header}, {"deff", wDeff, Header}, {"deflang", wDeflang, Header}, {"deftab", wDeftab, Header},
    {"fonttbl", wFonttbl, Header, Destination}, {"colortbl", wColortbl, Header, Destination},
    {"fcharset", wFcharset, Header}, {"cpg", wCpg, Header}, {"red", wRed, Header},
    {"green", wGreen, Header}, {"blue", wBlue, Header},
    {"stylesheet", wStylesheet, Header, Destination}, {"cs", wCs, Header}, {"ds", wDs, Header},
    {"ts", wTs, Header},
    Valued("fnil", wFontFamily, Header, uint8_t(TFontFamily::Nil)),
    Valued("froman", wFontFamily, Header, uint8_t(TFontFamily::Roman)),
    Valued("fswiss", wFontFamily, Header, uint8_t(TFontFamily::Swiss)),
    Valued("fmodern", wFontFamily, Header, uint8_t(TFontFamily::Modern)),
    Valued("fscript", wFontFamily, Header, uint8_t(TFontFamily::Script)),
    Valued("fdecor", wFontFamily, Header, uint8_t(TFontFamily::Decor)),
    Valued("ftech", wFontFamily, Header, uint8_t(TFontFamily::Tech)),
    Valued("fbidi", wFontFamily, Header, uint8_t(TFontFamily::Bidi)),
    // character format
    {"f", wF, Character}, {"fs", wFs, Character}, {"cf", wCf, Character},
    {"highlight", wHighlight, Character}, {"cb", wCb, Character}, {"chcbpat", wCb, Character},
    {"b", wB, Character}, {"i", wI, Character}, {"ul", wUl, Character}, {"uld", wUl, Character},
    {"uldash", wUl, Character}, {"uldashd", wUl, Character}, {"uldashdd", wUl, Character},
    {"uldb", wUl, Character}, {"ulhwave", wUl, Character}, {"ulldash", wUl, Character},
    {"ulth", wUl, Character}, {"ulthd", wUl, Character}, {"ulthdash", wUl, Character},
    {"ulthdashd", wUl, Character}, {"ulthdashdd", wUl, Character}, {"ulthldash", wUl, Character},
    {"ululdbwave", wUl, Character}, {"ulw", wUl, Character}, {"ulwave", wUl, Character},
    {"ulnone", wUlnone, Character}, {"strike", wStrike, Character}, {"striked", wStrike, Character},
    {"sub", wSub, Character}, {"super", wSuper, Character}, {"nosupersub", wNosupersub, Character},
    {"plain", wPlain, Character}, {"v", wV, Character}, {"caps", wCaps, Character},
    {"scaps", wScaps, Character}, {"lang", wLang, Character}, {"up", wUp, Character}, {"dn", wDn, Character},
    {"updnprop", wUpdnprop, Character, Optional}, {"deleted", wDeleted, Character},
    {"revised", wRevised, Character},
    // paragraph format and breaks
    {"pard", wPard, Paragraph}, {"ql", wQl, Paragraph}, {"qr", wQr, Paragraph}, {"qc", wQc, Paragraph},
    {"qj", wQj, Paragraph}, {"qd", wQj, Paragraph}, {"li", wLi, Paragraph}, {"lin", wLi, Paragraph},
    {"ri", wRi, Paragraph}, {"rin", wRi, Paragraph}, {"fi", wFi, Paragraph}, {"sb", wSb, Paragraph},
    {"sa", wSa, Paragraph}, {"s", wS, Paragraph}, {"outlinelevel", wOutlinelevel, Paragraph},
    {"intbl", wIntbl, Paragraph}, {"itap", wItap, Paragraph}, {"par", wPar, Paragraph},
    {"line", wLine, Paragraph}, {"page", wPage, Paragraph}, {"sect", wSect, Paragraph},
    {"sl", wSl, Paragraph}, {"slmult", wSlmult, Paragraph}, {"rtlpar", wRtlpar, Paragraph},
    {"ltrpar", wLtrpar, Paragraph}, {"pagebb", wPagebb, Paragraph},
    Valued("brdrt", wBorderSide, Paragraph, kBorderTop), Valued("brdrl", wBorderSide, Paragraph, kBorderLeft),
    Valued("brdrb", wBorderSide, Paragraph, kBorderBottom), Valued("brdrr", wBorderSide, Paragraph, kBorderRight),
    Valued("box", wBorderSide, Paragraph, kBox),
    {"cbpat", wCbpat, Paragraph}, {"cfpat", wCfpat, Paragraph}, {"shading", wShading, Paragraph},
    // lists
    {"pntext", wPntext, List, Optional}, {"listtext", wListtext, List, Optional},
    {"pn", wPn, List, Optional}, {"pnlvlblt", wPnlvlblt, List}, {"pnlvlbody", wPnlvlbody, List},
    {"pnlvlcont", wPnlvlcont, List}, {"pnlvl", wPnlvl, List}, {"pndec", wPndec, List},
    {"pnucltr", wPnucltr, List}, {"pnlcltr", wPnlcltr, List}, {"pnucrm", wPnucrm, List},
    {"pnlcrm", wPnlcrm, List}, {"pnstart", wPnstart, List}, {"ls", wLs, List}, {"ilvl", wIlvl, List},
    {"listtable", wListtable, List, Optional}, {"listoverridetable", wListoverridetable, List, Optional},
    {"list", wList, List}, {"listoverride", wListoverride, List}, {"listid", wListid, List},
    {"listlevel", wListlevel, List}, {"levelnfc", wLevelnfc, List}, {"levelnfcn", wLevelnfc, List},
    {"levelstartat", wLevelstartat, List}, {"lfolevel", wLfolevel, List},
    {"leveltext", wLeveltext, List, Destination},
    // tables
    {"trowd", wTrowd, Table}, {"cellx", wCellx, Table}, {"clmgf", wClmgf, Table},
    {"clmrg", wClmrg, Table}, {"clvmgf", wClvmgf, Table}, {"clvmrg", wClvmrg, Table},
    {"clcbpat", wClcbpat, Table}, {"trleft", wTrleft, Table}, {"trql", wTrql, Table},
    {"trqc", wTrqc, Table}, {"trqr", wTrqr, Table}, {"trhdr", wTrhdr, Table},
    {"nesttableprops", wNesttableprops, Table, Optional}, {"cell", wCell, Table},
    {"nestcell", wNestcell, Table}, {"row", wRow, Table}, {"nestrow", wNestrow, Table},
    // table look: the border words that follow a side word describe its line
    Look("clbrdrt", wClbrdr, kTop), Look("clbrdrl", wClbrdr, kLeft), Look("clbrdrb", wClbrdr, kBottom),
    Look("clbrdrr", wClbrdr, kRight), Look("trbrdrt", wTrbrdr, kTop), Look("trbrdrl", wTrbrdr, kLeft),
    Look("trbrdrb", wTrbrdr, kBottom), Look("trbrdrr", wTrbrdr, kRight), Look("trbrdrh", wTrbrdr, 4),
    Look("trbrdrv", wTrbrdr, 5),
    // borders of characters and pages, and paragraph borders drawn by no one:
    // their lines are not the table's (a paragraph's side words are above)
    Look("brdrbtw", wOtherBorder, 0), Look("brdrbar", wOtherBorder, 0),
    Look("chbrdr", wOtherBorder, 0), Look("pgbrdrt", wOtherBorder, 0),
    Look("pgbrdrl", wOtherBorder, 0), Look("pgbrdrb", wOtherBorder, 0), Look("pgbrdrr", wOtherBorder, 0),
    Style("brdrs", Solid), Style("brdrth", Solid), Style("brdrsh", Solid), Style("brdrhair", Solid),
    Style("brdrdb", Double), Style("brdrtriple", Double), Style("brdrtnthsg", Double),
    Style("brdrthtnsg", Double), Style("brdrtnthtnsg", Double), Style("brdrtnthmg", Double),
    Style("brdrthtnmg", Double), Style("brdrtnthtnmg", Double), Style("brdrtnthlg", Double),
    Style("brdrthtnlg", Double), Style("brdrtnthtnlg", Double), Style("brdrwavydb", Double),
    Style("brdrdot", Dotted), Style("brdrdash", Dashed), Style("brdrdashsm", Dashed),
    Style("brdrdashd", Dashed), Style("brdrdashdd", Dashed), Style("brdrdashdotstr", Dashed),
    Style("brdrwavy", Solid), Style("brdremboss", Ridge), Style("brdrengrave", Groove),
    Style("brdroutset", Outset), Style("brdrinset", Inset), Style("brdrframe", Solid),
    Style("brdrnone", None), Style("brdrnil", None), Style("brdrtbl", None),
    Look("brdrw", wBrdrw, 0), Look("brdrcf", wBrdrcf, 0),
    Look("clvertalt", wClvertal, int(TVerticalAlign::Top)), Look("clvertalc", wClvertal, int(TVerticalAlign::Center)),
    Look("clvertalb", wClvertal, int(TVerticalAlign::Bottom)), Look("trgaph", wTrgaph, 0),
    Look("trpaddt", wTrpadd, kTop), Look("trpaddl", wTrpadd, kLeft), Look("trpaddb", wTrpadd, kBottom),
    Look("trpaddr", wTrpadd, kRight), Look("trpaddft", wTrpaddf, kTop), Look("trpaddfl", wTrpaddf, kLeft),
    Look("trpaddfb", wTrpaddf, kBottom), Look("trpaddfr", wTrpaddf, kRight),
    // Word writes \clpadl for the top padding and \clpadt for the left one.
    Look("clpadl", wClpad, kTop), Look("clpadt", wClpad, kLeft), Look("clpadb", wClpad, kBottom),
    Look("clpadr", wClpad, kRight), Look("clpadfl", wClpadf, kTop), Look("clpadft", wClpadf, kLeft),
    Look("clpadfb", wClpadf, kBottom), Look("clpadfr", wClpadf, kRight),
    // page headers and footers
    Page("header", kHeader, All), Page("headerr", kHeader, Right), Page("headerl", kHeader, Left),
    Page("headerf", kHeader, First), Page("footer", kFooter, All), Page("footerr", kFooter, Right),
    Page("footerl", kFooter, Left), Page("footerf", kFooter, First),
    // one character each
    Char("tab", '\t'), Char("lquote", 0x2018), Char("rquote", 0x2019), Char("ldblquote", 0x201C),
    Char("rdblquote", 0x201D), Char("emdash", 0x2014), Char("endash", 0x2013), Char("bullet", 0x2022),
    Char("emspace", 0x2003), Char("enspace", 0x2002), Char("qmspace", 0x2005), Char("zwj", 0x200D),
    Char("zwnj", 0x200C), Char("ltrmark", 0x200E), Char("rtlmark", 0x200F),
    // information
    {"info", wInfo, Info, Optional}, InfoText("title", iTitle), InfoText("subject", iSubject),
    InfoText("author", iAuthor), InfoText("keywords", iKeywords), InfoText("doccomm", iComment),
    InfoText("company", iCompany), InfoText("manager", iManager), InfoText("category", iCategory),
    InfoText("operator", iOperator), {"creatim", wCreatim, Info, Optional},
    {"revtim", wRevtim, Info, Optional}, {"yr", wYr, Info}, {"mo", wMo, Info}, {"dy", wDy, Info},
    {"hr", wHr, Info}, {"min", wMin, Info}, {"sec", wSec, Info},
    // fields and bookmarks
    {"field", wField, Field, Destination}, {"fldinst", wFldinst, Field, Optional},
    {"fldrslt", wFldrslt, Field, Optional}, {"bkmkstart", wBkmkstart, Field, Optional},
    {"bkmkend", wBkmkend, Field, Optional}, {"formfield", wFormfield, Field, Optional},
    {"fftype", wFftype, Field}, {"ffres", wFfres, Field}, {"ffdefres", wFfdefres, Field},
    {"ffl", wFfl, Field, Optional},
    // shapes
    {"shp", wShp, Shape, Destination}, {"shpinst", wShpinst, Shape, Optional},
    {"shprslt", wShprslt, Shape, Destination}, {"sn", wSn, Shape, Destination},
    // pictures
    {"pict", wPict, Picture, Destination}, {"shppict", wShppict, Picture, Optional},
    {"nonshppict", wNonshppict, Picture, Destination}, {"pngblip", wPngblip, Picture},
    {"jpegblip", wJpegblip, Picture}, {"emfblip", wEmfblip, Picture}, {"wmetafile", wWmetafile, Picture},
    {"macpict", wMacpict, Picture}, {"dibitmap", wDibitmap, Picture}, {"wbitmap", wWbitmap, Picture},
    {"pmmetafile", wPmmetafile, Picture}, {"picw", wPicw, Picture}, {"pich", wPich, Picture},
    {"picwgoal", wPicwgoal, Picture}, {"pichgoal", wPichgoal, Picture},
    {"picscalex", wPicscalex, Picture}, {"picscaley", wPicscaley, Picture},
    {"piccropl", wPiccropl, Picture}, {"piccropr", wPiccropr, Picture},
    {"piccropt", wPiccropt, Picture}, {"piccropb", wPiccropb, Picture},
    {"wbmbitspixel", wWbmbitspixel, Picture}, {"wbmwidthbytes", wWbmwidthbytes, Picture},
    // notes
    {"footnote", wFootnote, Note, Optional}, {"ftnalt", wFtnalt, Note}, {"chftn", wChftn, Note},
    // comments: {\*\atnid ID}{\*\atnauthor NAME}\chatn{\*\annotation ...}
    {"annotation", wAnnotation, Note, Optional}, {"chatn", wChatn, Note},
    {"atnid", wAtnName, Note, Optional, 0}, {"atnauthor", wAtnName, Note, Optional, 1},
    // Unicode and binary
    {"u", wU, Unicode}, {"uc", wUc, Unicode}, {"upr", wUpr, Unicode, Destination},
    {"ud", wUd, Unicode, Optional}, {"bin", wBin, Unicode},
    // Destinations whose content is not text of the document.
    Dropped("revtbl"), Dropped("rsidtbl"), Dropped("themedata"), Dropped("colorschememapping"),
    Dropped("datastore"), Dropped("latentstyles"), Dropped("atnref"), Dropped("atndate"), Dropped("atntime"),
    Dropped("atnicn"), Dropped("atnparent"), Dropped("atrfstart"), Dropped("atrfend"), Dropped("xe"), Dropped("tc"),
    Dropped("generator"), Dropped("filetbl"), Dropped("template"), Dropped("pgdsctbl"), Dropped("xmlnstbl"),
    Dropped("mmathPr"), Dropped("userprops"), Dropped("docvar"), Dropped("wgrffmtfilter"), Dropped("pntxta"),
    Dropped("pntxtb"), Dropped("protusertbl"), Dropped("fchars"), Dropped("lchars"), Dropped("objdata"),
    Dropped("objclass"), Dropped("objname"), Dropped("private"), Dropped("background"),
    Dropped("levelnumbers"), Dropped("listname"), Dropped("panose"), Dropped("falt"), Dropped("fname"),
    Dropped("ftnsep"), Dropped("ftnsepc"), Dropped("ftncn"), Dropped("aftnsep"), Dropped("aftnsepc"),
    Dropped("aftncn"), Dropped("comment"), Dropped("buptim"), Dropped("printim"), Dropped("hlinkbase"),
    Dropped("ffdeftext"), Dropped("ffformat"), Dropped("ffhelptext"), Dropped("ffname"),
    Dropped("ffstattext"), Dropped("datafield"), Dropped("txe"), Dropped("rxe"),
    Dropped("oleclsid"), Dropped("picprop"), Dropped("blipuid"), Dropped("listpicture"), Dropped("fontemb"),
    Dropped("fontfile"), Dropped("stylesheetname"), Dropped("keycode"),
    // Text for readers without nested tables: the nested table itself is read.
    Dropped("nonesttables"),
};
// clang-format on

constexpr size_t kSpecials = size_t(std::count_if(std::begin(kWords), std::end(kWords),
                                                  [](const TWordEntry& E) { return E.Family == TFamily::Special; }));
// The constructor of TWordTable numbers the special characters from 0 and writes them to its
// arrays without a bounds check, so a row too many has to fail here, at compile time. The number
// is also stored in an eight-bit Arg.
static_assert(kSpecials <= TWordTable::kMaxSpecials, "the table holds every special character");

// Rows of one id (\ul, \uld, \uldb...) agree on what is looked up by the id.
constexpr bool KindsAgree() {
    // Compares each row with each other one at compile time, so it costs nothing when the reader
    // runs. Arg is left out on purpose, as it is kept per name: \atnid and \atnauthor share
    // wAtnName, Note and Optional, and differ only in their Arg of 0 and 1.
    for (const TWordEntry& a : kWords)
        for (const TWordEntry& b : kWords)
            if (a.Id == b.Id && (a.Family != b.Family || a.Opens != b.Opens)) return false;
    return true;
}
// FKinds has one slot per id, and the constructor overwrites it for each row of that id. If two
// rows disagreed, the later one would silently decide the family and the "\*" handling of the
// earlier one's word.
static_assert(KindsAgree(), "every row of an id has the same family and destination column");

}  // namespace

// Turns kWords into what the reader looks up while parsing: name to id and Arg through two hash
// tables, one for short names and one for longer ones, id to family and destination through
// FKinds, and the special characters through arrays of their own. Nothing checks for a name listed
// twice; it would simply take two slots.
TWordTable::TWordTable() {
    size_t specials = 0;
    for (const auto& e : kWords) {
        const std::string_view name = e.Name;
        TWordInfo info{e.Id, e.Arg};
        FKinds[e.Id] = TWordKind{e.Family, e.Opens};
        // A code point such as U+2018 does not fit in Arg, so Arg becomes the character's index in
        // FChars, and Word() gets the character back with CharOf. \tab is the first such row and
        // gets 0; \lquote gets 1, with the UTF-8 bytes E2 80 98 and length 3 prepared beside it.
        // PlainUtf8 returns 0 for a character it does not handle, so a new row with a control or a
        // character past U+D7FF would be stored with length 0.
        if (e.Family == TFamily::Special) {
            FChars[specials] = e.Char;
            FUtf8Length[specials] = uint8_t(codepage::PlainUtf8(e.Char, FUtf8[specials].data()));
            info.Arg = uint8_t(specials++);
        }
        if (name.size() <= kShortest) {
            // Short names are packed into a 64-bit key, so comparing two of them is one integer
            // comparison. Key 0 marks a free slot, which means that no name may pack to 0. A taken
            // slot sends the search to the next one, wrapping round through the mask; the loop
            // ends only because a free slot remains, so the table must stay larger than the number
            // of short names.
            const uint64_t key = ShortKeyOf(name);
            size_t i = ShortHash(key);
            while (FShort[i].Key != 0) i = (i + 1) & kShortMask;
            FShort[i] = TShortSlot{key, info};
        } else {
            // Longer names use the same stepping to the next free slot, but here a Used flag marks
            // the taken ones, so no key value is reserved. This table too needs at least one free
            // slot for the loop to end.
            const TKey key = KeyOf(name);
            size_t i = Hash(key) & kMask;
            while (FSlots[i].Used) i = (i + 1) & kMask;
            FSlots[i] = TSlot{key, info, true};
        }
    }
}

// The table is built at the first call and then shared, constant, by its callers. The language
// makes the initialisation of a local static happen once even when several threads call at the
// same time.
const TWordTable& Words() {
    static const TWordTable table;
    return table;
}

// A control word that FrequentWord did not take: what must happen before any
// word (bytes decoded, "\*" and ANSI twins dealt with), then its family's
// function.
void TReader::Word(TWordInfo Info, bool HasParam, int Param) {
    const TWord id = Info.Id;
    const TWordKind& kind = FWords.KindOf(id);
    // Bytes still waiting are decoded before the word can change the font or destination they were
    // read under. \bin changes neither, and leaves them waiting.
    if (id != wBin) FlushBytes();
    // This comes before the "\*" test, so a starred group past the limit is skipped as a whole and
    // does not write Skip into Top(). The star is cleared because it belongs to this word and must
    // not reach the next one.
    if (FOverflow > 0 && OpensPastLimit(id, kind)) {
        FStar = false;
        SkipOverflowGroup();
        return;
    }
    // A star counts for one word only, so it is cleared whatever follows. {\*\bkmkstart ...} is
    // Optional and goes on to its family below; a starred \fonttbl, whose row says Destination,
    // has its group dropped.
    if (FStar) {
        FStar = false;
        // "\*" before a word that this reader does not read behind it: the
        // group is dropped.
        if (kind.Opens != TOpens::Optional) {
            Top().Dest = TDest::Skip;
            return;
        }
    }
    // The bytes after \bin are raw data that may contain braces and backslashes, so their length
    // must be honoured even in a dropped group; hence this stands before the Skip test below. A
    // missing, zero or negative length counts as no data.
    if (id == wBin) {
        Binary(HasParam && Param > 0 ? size_t(Param) : 0);
        return;
    }
    if (FTwinBytesLeft > 0 && id != wU) {
        --FTwinBytesLeft;
        return;
    }
    TState& s = Top();
    if (s.Dest == TDest::Skip) return;
    if (id != wU) FlushSurrogate();
    switch (kind.Family) {
        case TFamily::Unknown: break;
        case TFamily::Header: HeaderWord(s, Info, Param); break;
        case TFamily::Character: CharacterWord(s, Info, HasParam, Param); break;
        case TFamily::Paragraph: ParagraphWord(s, Info, HasParam, Param); break;
        case TFamily::List: ListWord(s, Info, Param); break;
        case TFamily::Table: TableWord(s, Info, Param); break;
        case TFamily::Field: FieldWord(s, Info, Param); break;
        case TFamily::Picture: PictureWord(s, Info, Param); break;
        case TFamily::Shape: ShapeWord(s, Info); break;
        case TFamily::Note: NoteWord(s, Info); break;
        case TFamily::PageHeader: PageHeaderWord(s, Info); break;
        case TFamily::Info: InfoWord(s, Info, Param); break;
        // Arg is the index the table's constructor assigned, not a character.
        case TFamily::Special: Character(FWords.CharOf(Info.Arg)); break;
        case TFamily::Unicode: UnicodeWord(s, Info, HasParam, Param); break;
        // Reached by the dropped destinations when they come without "\*"; with it, the star test
        // above has already dropped them.
        case TFamily::Ignored: s.Dest = TDest::Skip; break;
    }
}

// Applies a character format word to the group's state in place. A case that changes a TCharState
// also sets FormatGen of the state it belongs to back to 0, so that the changed format is noticed;
// a new case must do the same. The font table branch of \f leaves the character state alone and so
// does not need it.
void TReader::CharacterWord(TState& S, TWordInfo Info, bool HasParam, int Param) {
    TCharState& ch = S.Char;
    switch (Info.Id) {
        case wF:
            if (S.Dest == TDest::FontTable) {  // a font table entry's number
                // The previous entry is finished first, while FCurFont still names it. The new
                // entry then starts empty, so a font number defined twice keeps nothing of its
                // first definition.
                FinishFont();
                FCurFont = Param;
                FFonts[Param] = TFont{};
                TablesChanged();
            } else {
                ch.Font = Param;
                S.FormatGen = 0;
                UsesFont(S.Dest, Param);
            }
            break;
        case wLang:
            // A negative language becomes 0. FFirstLang keeps the first language set in body text:
            // one met under another destination does not count, and a later one does not replace
            // it.
            ch.Lang = std::max(Param, 0);
            if (!FFirstLang && S.Dest == TDest::Normal) FFirstLang = ch.Lang;
            S.FormatGen = 0;
            break;
        case wPlain:
            // A whole new TCharState also clears the raise, the language and the revision flags,
            // so \plain ends a \deleted or \revised run too.
            ch = TCharState{};
            S.FormatGen = 0;
            break;
        case wUp:
        case wDn: {
            const int by = std::clamp(HasParam ? Param : 6, 0, kMaxRaise);
            ch.Raise = int16_t(Info.Id == wUp ? by : -by);
            // What the raised run is compared with: the text just before it
            // in the paragraph, else that of the group around it.
            const size_t depth = FStack.size();
            int base = depth > 2 ? FStack[depth - 2].Char.Size : ch.Size;
            if (!FRecords.empty() && FRecords.back().Kind == TRec::Text)
                base = FFormats[FRecords.back().Index].FontSize;
            ch.RaiseBase = int16_t(by != 0 ? base : 0);  // \up0 leaves the state as plain text has it
            S.FormatGen = 0;
            break;
        }
        case wUpdnprop:
            // {\*\updnprop N} stands in the group it marks: the mark goes
            // to that group, and this one is dropped.
            if (FStack.size() > 2) {
                TState& marked = FStack[FStack.size() - 2];
                marked.Char.Flags |= fUpDnProp;
                marked.FormatGen = 0;
            }
            S.Dest = TDest::Skip;
            break;
        case wDeleted:
        case wRevised: {
            const TCharFlag bit = Info.Id == wDeleted ? fDeleted : fInserted;
            // These are toggles: \deleted and \deleted1 switch the flag on, \deleted0 switches it
            // off. The two flags are independent, so text can be both inserted and deleted.
            const bool on = !HasParam || Param != 0;
            ch.Flags = on ? uint16_t(ch.Flags | bit) : uint16_t(ch.Flags & ~bit);
            S.FormatGen = 0;
            break;
        }
        default: FrequentWord(S, Info, HasParam, Param); break;
    }
}

void TReader::UnicodeWord(TState& S, TWordInfo Info, bool HasParam, int Param) {
    switch (Info.Id) {
        case wU: {
            if (!HasParam) break;
            // RTF writes the number as a signed 16-bit value, so those above 32767 usually come as
            // negatives: -3913 + 65536 is 61623, U+F0B7. Writers that give 61623 directly are
            // accepted as well.
            char32_t c = char32_t(Param < 0 ? Param + 65536 : Param);
            // Tested on Param and not on the sum, since -40000 would otherwise turn into 25536 and
            // pass for a real character.
            if (Param < -32768 || Param > 65535) c = 0xFFFD;
            Character(c);
            FTwinBytesLeft = S.TwinBytes;
            break;
        }
        case wUc: S.TwinBytes = std::clamp(Param, 0, 16); break;
        case wUpr: S.Dest = TDest::UprAnsi; break;
        case wUd: S.Dest = TDest::Normal; break;
        // \bin is in this family too but has no case, because Word() handles it before it calls
        // the family functions.
        default: break;
    }
}

}  // namespace tarnock::rtf::detail
