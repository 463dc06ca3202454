// A group-aware RTF reader that sees the whole document. It keeps a state
// stack per "{" and "}" and reports the document to a handler as events, in
// the manner of md4c: blocks are entered and left (paragraphs, tables, rows,
// cells, notes), and inline events (text runs, line breaks, pictures, fields,
// bookmarks) arrive between a paragraph's start and end. Standard C++ only.
//
//   struct TCounter : tarnock::rtf::THandler {
//       int Words = 0;
//       void Text(std::string_view Utf8, const tarnock::rtf::TCharFormat&) override { ... }
//   };
//   TCounter counter;
//   tarnock::rtf::Read(rtf, counter);
//
// Every event has an empty default body: a handler overrides what it needs.
//
// The order of events is fixed by this grammar ("*" any number, "+" one or
// more, "?" optional):
//
//   Document  := DocumentInfo Block* DocumentEnd
//   Block     := Paragraph | Table | PageBreak | SectionBreak | Header
//   Header    := HeaderStart (Paragraph | Table)* HeaderEnd   (a page header or footer)
//   Paragraph := ParagraphStart Inline* ParagraphEnd
//   Inline    := Text | LineBreak | Picture | BookmarkStart | BookmarkEnd
//              | FieldStart | FieldEnd | Note
//   Note      := NoteStart Block* NoteEnd          (inside the paragraph that refers to it;
//                                                  a footnote, an endnote or a comment)
//   Table     := TableStart Row+ TableEnd
//   Row       := RowStart Cell+ RowEnd
//   Cell      := CellStart Block* CellEnd          (a Block may be a nested Table)
//
// and these rules:
// - Blocks nest properly: every start has its end, in reverse order of the
//   starts, whatever the document's braces did. Damaged input never leaves a
//   block open: the reader ends what is still open at the document's end.
// - FieldStart and FieldEnd pair up inside one paragraph (see FieldStart).
// - A table's paragraphs carry TParaFormat::TableDepth equal to the depth of
//   the innermost table around them; a nested table's TableStart, RowStart and
//   CellStart carry a depth one more than the table whose cell holds it.
// - Inside a note, tables are not reported: their cells' paragraphs arrive as
//   plain paragraphs (TableDepth 0).
// - A header or footer is reported where the document defines it between
//   blocks (as writers put them, at a section's start, before its text);
//   one met inside a paragraph, a table row, a note or a field, or inside
//   another header, is not reported at all. Breaks and notes inside it are
//   not reported either.
//
// Text is UTF-8, always valid: undecodable bytes, unpaired surrogates and
// \u values that are no character become U+FFFD; control characters other
// than the tab (U+0000..U+0008, U+000A..U+001F, U+007F..U+009F) are dropped.
// A tab stays in the text as U+0009; line, page and section breaks are events,
// never characters. Views handed to a handler (text, names, picture bytes)
// are valid only during the call: they often point straight into the input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnock::rtf {

// ---- limits ----------------------------------------------------------------

// Groups nested deeper than this are read as if their braces were not there:
// the state stack stays bounded whatever the input.
constexpr int kMaxGroupDepth = 512;
// Half-point font sizes are kept within 1..kMaxFontSize (Word's own limit).
constexpr int kMaxFontSize = 3276;
// Indents and spacing in twips are kept within +-kMaxTwips (22 inches).
constexpr int kMaxTwips = 31680;
// Default size of text that names none: 12 points.
constexpr int kDefaultFontSize = 24;
// Tables nested deeper than this (\itap) are read as rows of the table at this
// depth: consumers' output (HTML, a Qt document) nests no deeper than a page
// can show, and the reader's table state stays bounded. Word stops at 63.
constexpr int kMaxTableDepth = 64;
// Cell definitions (\cellx) of one row beyond this many are dropped; the cells
// themselves are still reported (CellStart's Index past Row.Cells). Word's own
// limit is 63 columns.
constexpr int kMaxCellsPerRow = 1024;
// List levels are 0..kMaxListLevel, as a list table defines 9 levels.
constexpr int kMaxListLevel = 8;
// Fields nested deeper than this inside results are read as their result text
// only (no FieldStart/FieldEnd): the field stack stays bounded.
constexpr int kMaxFieldDepth = 32;
// A field instruction longer than this many bytes is cut there: a URL longer
// than 64 KB is no link a browser follows.
constexpr size_t kMaxFieldInstruction = 64 * 1024;
// Entries of a drop-down form field ({\*\ffl}) beyond this many are not kept
// (Word lets a list hold 25); each is a name, cut at kMaxNameLength.
constexpr size_t kMaxFormEntries = 256;
// Bookmark names the reader gathers to tell whether a field's bookmark
// exists (TField::AnchorFound): past this many, a name it has not gathered
// counts as existing.
constexpr size_t kMaxKnownBookmarks = 100000;
// Style, bookmark and font names, and each text of the document information,
// are cut after this many bytes (at a character boundary): they are names and
// titles, not content, and the reader keeps them while it reads.
constexpr size_t kMaxNameLength = 1024;
constexpr size_t kMaxInfoText = 64 * 1024;
// A comment's initials (\atnid) are cut after this many bytes (at a
// character boundary): consumers repeat them in each mark of the comment,
// escaped, so they count several times in an output's bound; Word keeps
// nine characters.
constexpr size_t kMaxInitials = 16;
// A picture's bytes are held until its event is handed over; a picture larger
// than this is reported with its kind and size but no bytes (TPicture::Dropped),
// so a hostile document cannot make the reader hold more than this per picture
// beyond its own input.
constexpr size_t kMaxPictureBytes = 64 * 1024 * 1024;
// A paragraph's or a table row's events are held until its format is known
// (at \par, \row). Beyond this many held events the reader hands them over
// with the formats known so far (ParagraphStart and RowStart then carry the
// format in force at that point; ParagraphEnd and RowEnd still carry the final
// one), so memory stays bounded however long a paragraph or row runs.
constexpr size_t kMaxHeldEvents = 64 * 1024;

//   another header, is not reported at all. Breaks and notes inside it are
//   not reported either.
// U+FFFD, which stands for anything that does not decode.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// ---- formats -----------------------------------------------------------------

enum class TVertical : uint8_t { Normal, Sub, Super };

// A font's family as the font table names it (\fnil, \froman, \fswiss,
// \fmodern, \fscript, \fdecor, \ftech, \fbidi): what a consumer falls back
// to where the font itself is missing.
enum class TFontFamily : uint8_t { Nil, Roman, Swiss, Modern, Script, Decor, Tech, Bidi };

struct TColor {
    uint8_t Red = 0, Green = 0, Blue = 0;
    bool operator==(const TColor&) const = default;
};

// Character format of a run. An empty FontName means the reader's consumer
// chooses the font.
struct TCharFormat {
    std::string FontName;  // UTF-8
    int FontCharset = 0;   // \fcharset of the font
    TFontFamily FontFamily = TFontFamily::Nil;
    int FontSize = kDefaultFontSize;  // half points
    bool HasColor = false;            // false: the automatic text colour
    TColor Color;
    bool HasBackground = false;  // character shading: \cb, \chcbpat
    TColor Background;
    bool HasHighlight = false;  // a marker pen: \highlight
    TColor Highlight;
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    TVertical Vertical = TVertical::Normal;
    bool Hidden = false;     // \v: hidden text, read like any other; each consumer chooses
    bool Caps = false;       // \caps: shown in capitals (the text keeps its letter case)
    bool SmallCaps = false;  // \scaps: shown in small capitals
    int Language = 0;        // \lang: a Windows language id (LCID); 0 when none was given
    // Revision marks: text deleted (\deleted) and inserted (\revised) while
    // changes were tracked, read like any other; each consumer chooses.
    bool Deleted = false, Inserted = false;
    // \up N, \dn N: raised (above 0) or lowered (below 0) by this many half
    // points. Raised or lowered text that is also smaller than the text
    // around it, or that its writer marks as shrunk ({\*\updnprop}), comes
    // as Vertical Super or Sub instead, with Raise 0.
    int Raise = 0;
    bool operator==(const TCharFormat&) const = default;
};

enum class TAlign : uint8_t { Left, Right, Center, Justify };
// The kind of a list item's marker. None: the paragraph is no list item;
// NoMarker: a list item whose level shows neither number nor bullet
// (\levelnfc 255); DecimalZero: numbers padded to two digits ("01");
// Other: numbered in a form no list style draws (ordinals, numbers as words,
// national digits): the item's marker text (TParaFormat::ListMarker) shows it.
enum class TListKind : uint8_t {
    None,
    Bullet,
    Decimal,
    LowerAlpha,
    UpperAlpha,
    LowerRoman,
    UpperRoman,
    NoMarker,
    DecimalZero,
    Other,
};
// How a numbered list item's marker sets its number off, as the item's marker
// text (\listtext, \pntext) shows it: "1." Period, "1)" Parenthesis, "(1)"
// Parentheses, "1" Bare. Period where the marker text says nothing else.
enum class TListPunct : uint8_t { Period, Parenthesis, Parentheses, Bare };

// ListId of the paragraphs of older documents that number with a \pn group:
// they name no list, so all simple ones (\pnlvlblt, \pnlvlbody) share one id
// and all outline ones (\pnlvl N) another.
constexpr int kPnSimpleListId = -1;
constexpr int kPnOutlineListId = -2;

// Border widths (\brdrw) are kept within 0..kMaxBorderWidth twips: Word's own
// limit is 75 (255 for a thick \brdrth line drawn twice as wide).
constexpr int kMaxBorderWidth = 255;

// Paragraph borders (\brdrt, \brdrb, \brdrl, \brdrr, \box): which sides,
// and one line for all of them (that of the last side defined).
enum TBorderSide : uint8_t { kBorderTop = 1, kBorderLeft = 2, kBorderBottom = 4, kBorderRight = 8 };

// How a border line is drawn (\brdrs, \brdrdb, ...). Unset: the document
// says nothing of that side; None: it says there is no line (\brdrnone,
// \brdrnil, or a side word without a style).
enum class TBorderStyle : uint8_t { Unset, None, Solid, Double, Dotted, Dashed, Groove, Ridge, Inset, Outset };

struct TParaBorder {
    uint8_t Sides = 0;  // TBorderSide bits; 0: no border
    TBorderStyle Style = TBorderStyle::Solid;
    int Width = 0;  // \brdrw, twips; 0: the thinnest line
    bool HasColor = false;
    TColor Color;
    bool operator==(const TParaBorder&) const = default;
};

// Paragraph format. Lengths are in twips (1/1440 inch).
struct TParaFormat {
    TAlign Align = TAlign::Left;  // \qd (distributed) reads as Justify
    int LeftIndent = 0, RightIndent = 0, FirstIndent = 0;
    int SpaceBefore = 0, SpaceAfter = 0;
    // \sl: 0 for single spacing; with LineMultiple a multiple of single
    // spacing in 240ths (360: one and a half lines), else twips, negative for
    // exactly that much and positive for at least that much.
    int LineSpacing = 0;
    bool LineMultiple = false;
    bool Rtl = false;              // \rtlpar: a right-to-left paragraph
    bool PageBreakBefore = false;  // \pagebb
    TParaBorder Border;
    bool HasShading = false;  // \cbpat, with \cfpat and \shading mixed in
    TColor Shading;
    // Lists. List is None for a paragraph that is no list item; then ListId is
    // 0, ListLevel 0 and ListStart 1. A list item's kind and start come from
    // its level in \listtable, overridden by \listoverridetable (\lfolevel),
    // or from the \pn words; the marker text (\listtext, \pntext) is never text.
    TListKind List = TListKind::None;
    int ListLevel = 0;  // 0 for the outermost level, at most kMaxListLevel
    int ListId = 0;     // the list the item belongs to: \ls N gives N (> 0); \pn items kPn...ListId
    int ListStart = 1;  // the number of the level's first item (\levelstartat, \pnstart)
    TListPunct ListPunct = TListPunct::Period;  // numbered kinds only; Period for the others
    // The number the item's marker text shows (\listtext, \pntext: "IV." is
    // 4), read by its kind; 0 when it shows none or there is no marker text.
    int ListNumber = 0;
    // The marker text itself (tabs and spaces around it left out), UTF-8,
    // for the Other kind; empty for the others.
    std::string ListMarker;
    // A numbered item whose list level draws a bullet all the same: pandoc
    // gives every level a bullet for text, and writes the numbers it means
    // into the marker text. Word and LibreOffice show the bullet.
    bool ListShowsBullet = false;
    // Style sheet and outline.
    int Style = 0;          // \s: the paragraph style's number (0: Normal)
    std::string StyleName;  // its name in the style sheet, UTF-8; empty when the sheet has none
    // 1..9 from \outlinelevel 0..8 (its own or its style's), or from a
    // style's name: "heading N" in any letter case or its form in another
    // language ("Überschrift N", "Titre N", ...), "Title" for 1; 0 for body
    // text. A heading whose list level shows no marker (LibreOffice ties its
    // headings to such an outline list) is no list item.
    int HeadingLevel = 0;
    // Tables.
    bool InTable = false;  // \intbl: the paragraph is in a table cell
    int TableDepth = 0;    // 0 outside tables, 1 in a table, 2 in a table nested in it, ... (\itap)
    // Set only for the text after the document's last paragraph mark: the
    // document ended (or its group closed) before this paragraph's \par.
    bool Unterminated = false;
    bool operator==(const TParaFormat&) const = default;
};

// ---- tables ------------------------------------------------------------------

enum class TMerge : uint8_t {
    None,
    First,     // the first cell of merged cells (\clmgf, \clvmgf)
    Continue,  // merged into the cell before it, to the left or above (\clmrg, \clvmrg)
};

// One side's border line.
struct TBorder {
    TBorderStyle Style = TBorderStyle::Unset;
    bool HasColor = false;  // false: the automatic (text) colour
    uint16_t Width = 0;     // \brdrw, twips; 0 when none is given
    TColor Color;           // \brdrcf
    bool operator==(const TBorder&) const = default;
};

// The sides of a cell, in the order of TCellDef::Borders and ::Padding.
enum TSide : uint8_t { kTop, kLeft, kBottom, kRight };

enum class TVerticalAlign : uint8_t { Top, Center, Bottom };  // \clvertalt, \clvertalc, \clvertalb

// One cell of a row definition (\clmgf ... \cellx N).
struct TCellDef {
    int RightEdge = 0;  // \cellx: from the row's left, in twips
    TMerge HorizontalMerge = TMerge::None;
    TMerge VerticalMerge = TMerge::None;
    bool HasShading = false;  // \clcbpat: the cell's background
    TColor Shading;
    TVerticalAlign VerticalAlign = TVerticalAlign::Top;
    // \clbrdrt, \clbrdrl, \clbrdrb, \clbrdrr with the \brdr words after each.
    std::array<TBorder, 4> Borders{};
    // \clpadt ... in twips, by TSide; -1 where none is given in twips (\clpadf 3).
    // Word writes \clpadl for the top and \clpadt for the left (so do its
    // \clpadfl, \clpadft), as the format's documentation warns; they are
    // read as Word means them.
    std::array<int16_t, 4> Padding{-1, -1, -1, -1};
    bool operator==(const TCellDef&) const = default;
};

// A table row's definition (\trowd ... \cellx). It is the one in force at the
// row's end (\row, or the \nestrow of {\*\nesttableprops}), which is where
// Word puts it for nested rows; rows of old documents that define nothing
// have no Cells.
struct TTableRow {
    int Depth = 1;                // 1 for a table in the body, 2 for one nested in its cell, ...
    int LeftEdge = 0;             // \trleft, twips
    TAlign Align = TAlign::Left;  // \trql, \trqc, \trqr: where the row sits on the page
    bool Header = false;          // \trhdr: the row repeats at the top of each page (a heading row)
    // The row's borders (\trbrdrt, \trbrdrl, \trbrdrb, \trbrdrr by TSide, then
    // \trbrdrh and \trbrdrv for the lines between rows and between cells),
    // for cells whose own borders say nothing.
    std::array<TBorder, 6> Borders{};
    // Cell padding for cells that give none, in twips by TSide (\trpaddt ...
    // with \trpaddf 3); -1 where none is given. \trgaph (half the space
    // between cells) stands for the left and right ones that are not given.
    std::array<int16_t, 4> Padding{-1, -1, -1, -1};
    int Gap = -1;  // \trgaph, twips; -1: none given
    std::vector<TCellDef> Cells;
    bool operator==(const TTableRow&) const = default;
};

// ---- fields, pictures, notes, information -------------------------------------

enum class TFieldKind : uint8_t {
    Hyperlink,       // HYPERLINK "url" or HYPERLINK \l "bookmark"
    Ref,             // REF bookmark: the bookmark's text
    PageRef,         // PAGEREF bookmark
    NoteRef,         // NOTEREF bookmark
    Toc,             // TOC: a table of contents
    Page,            // PAGE, NUMPAGES, SECTIONPAGES: page numbers
    Date,            // DATE, TIME, CREATEDATE, SAVEDATE, PRINTDATE
    Symbol,          // SYMBOL n: one character, whose result is the text
    IncludePicture,  // INCLUDEPICTURE "file"
    MergeField,      // MERGEFIELD name
    FormText,        // FORMTEXT: a form's text box; its result is the text typed in
    FormCheckBox,    // FORMCHECKBOX: its result is "☑" or "☐" (see FieldStart)
    FormDropDown,    // FORMDROPDOWN: its result is the entry chosen
    Other,           // any other instruction, named by TField::Name
};

// A field (\field) with its instruction (\fldinst) parsed.
struct TField {
    TFieldKind Kind = TFieldKind::Other;
    std::string Name;  // the instruction's first word in upper case ("HYPERLINK"); may be empty
    // HYPERLINK: the target as written (quoted or not, "\\" escapes undone),
    // not checked for safety in any way; INCLUDEPICTURE: the file. Empty when
    // the instruction gives none.
    std::string Url;
    // HYPERLINK \l: a bookmark of the document (so is a HYPERLINK target that
    // is only "#" and a name: it comes as the Anchor, with no Url); REF,
    // PAGEREF, NOTEREF: the bookmark named. Empty when there is none.
    std::string Anchor;
    // Anchor names a bookmark the document has: a \bkmkstart of that name
    // anywhere in it, before or after the field (so a table of contents can
    // point forward to its headings). False when Anchor is empty.
    bool AnchorFound = false;
    std::string Instruction;  // the whole instruction, UTF-8, at most kMaxFieldInstruction bytes
    int Depth = 1;            // 1 for a field in the text, 2 for one inside its result, ...
};

enum class TPictureKind : uint8_t {
    Png,     // \pngblip
    Jpeg,    // \jpegblip
    Emf,     // \emfblip
    Wmf,     // \wmetafile
    Pict,    // \macpict
    Bitmap,  // \dibitmap, \wbitmap: a Windows bitmap without its file header (see TPicture::Device)
    Other,   // \pmmetafile, or no kind named
};

// A picture (\pict). The kind is what the document says; the bytes are not
// checked against it.
struct TPicture {
    TPictureKind Kind = TPictureKind::Other;
    // Size shown, in twips: \picwgoal, \pichgoal less the cropping
    // (\piccropl, \piccropr, \piccropt, \piccropb) scaled by \picscalex,
    // \picscaley (percent), else \picw, \pich converted (pixels for bitmaps,
    // hundredths of a millimetre for metafiles). 0 when the document gives none.
    int Width = 0, Height = 0;
    // The part of the picture shown, in thousandths of its width and height
    // from each edge (0 when uncropped; negative for a margin added).
    int CropLeft = 0, CropRight = 0, CropTop = 0, CropBottom = 0;
    // \picw, \pich as written: pixels for bitmaps, the metafile's extent
    // otherwise.
    int PixelWidth = 0, PixelHeight = 0;
    // \wbitmap: the bytes are a device-dependent bitmap's rows, top row
    // first, with no header: BitsPerPixel (\wbmbitspixel), RowBytes
    // (\wbmwidthbytes) and the size in pixels tell their layout.
    bool Device = false;
    int BitsPerPixel = 1, RowBytes = 0;
    std::string_view Bytes;  // decoded from hex or \bin; valid during the call only
    bool Dropped = false;    // larger than kMaxPictureBytes: Bytes is empty
    // The character format where the picture stands: hidden (\v) or deleted
    // text hides or deletes the picture with it.
    TCharFormat Format;
};

// A page header or footer (\header, \footerf, ...): which of a section's
// headers and footers it is.
enum class THeaderKind : uint8_t { Header, Footer };
enum class THeaderPages : uint8_t {
    All,    // \header, \footer
    Right,  // \headerr, \footerr: right-hand pages of a document printed on both sides
    Left,   // \headerl, \footerl
    First,  // \headerf, \footerf: the section's first page
};
struct THeader {
    THeaderKind Kind = THeaderKind::Header;
    THeaderPages Pages = THeaderPages::All;
    int Section = 0;  // 0 for the document's first section, one more after each \sect
};

// Comment: a reviewer's comment (\annotation), which is no text of the
// document: each consumer chooses whether to show it.
enum class TNoteKind : uint8_t { Footnote, Endnote, Comment };

// A footnote or endnote (\footnote, with \ftnalt for an endnote), or a
// comment ({\*\atnid ID}{\*\atnauthor NAME}\chatn{\*\annotation ...}).
struct TNote {
    TNoteKind Kind = TNoteKind::Footnote;
    int Number = 1;  // 1, 2, ... counted apart for each kind, in document order
    // The format of the reference mark in the text (that of the \chftn or
    // \chatn before the note, else the one in force where the note starts),
    // for consumers that show the number in the text.
    TCharFormat MarkFormat;
    // A comment's writer: Author is \atnauthor, else \atnid; Initials is
    // \atnid (Word writes the initials there). UTF-8, at most kMaxNameLength
    // and kMaxInitials bytes; empty for notes, and when the document names
    // no one.
    std::string Author, Initials;
};

// A date and time of \info (\creatim, \revtim). Year 0: not given.
struct TDateTime {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    bool operator==(const TDateTime&) const = default;
};

// The document's information (\info) and defaults. Texts are UTF-8, at most
// kMaxInfoText bytes each, empty when the document gives none.
struct TDocumentInfo {
    std::string Title, Subject, Author, Keywords, Comment;  // \title \subject \author \keywords \doccomm
    std::string Company, Manager, Category, Operator;       // \company \manager \category \operator
    TDateTime Created;                                      // \creatim
    TDateTime Revised;                                      // \revtim
    int Language = 0;      // \deflang, else the \lang of the first text; a Windows LCID, 0: unknown
    int CodePage = 1252;   // \ansicpg, or what \mac, \pc, \pca imply
    int DefaultTab = 720;  // \deftab: the distance of the default tab stops, in twips
};

// The \deftab values taken, half a point to 22 inches (the largest page);
// others keep the default, so the stops neither collapse into one another
// nor all lie beyond the page.
constexpr int kMinDefaultTab = 10;
constexpr int kMaxDefaultTab = 31680;

// The BCP 47 tag of a Windows language id ("en-US" for 1033), for an HTML
// lang attribute; empty for an id this reader does not know.
std::string_view LanguageTag(int Lcid);

// ---- the handler ---------------------------------------------------------------

// What the reader reports, in document order (see the grammar above). Every
// event has an empty body; override what you need.
class THandler {
public:
    virtual ~THandler() = default;

    // Once, first of all, before the first block: the header's information
    // and defaults. (An \info group placed after the body has begun is rare;
    // it is read, and not reported.)
    virtual void DocumentInfo(const TDocumentInfo& /*Info*/) {}

    // A paragraph begins, with its format (known from its \par: the reader
    // holds a paragraph's events until then, see kMaxHeldEvents). Every \par
    // makes a paragraph, an empty one too; so does each table cell's last
    // paragraph (ended by \cell) and the text after the last \par (with
    // Unterminated set).
    virtual void ParagraphStart(const TParaFormat& /*Format*/) {}
    // The paragraph ends; Format is its final format.
    virtual void ParagraphEnd(const TParaFormat& /*Format*/) {}

    // A run of text in one format: valid UTF-8, never empty (see the top of
    // this header). Consecutive runs may share a format: runs are cut where
    // the input needs decoding, so do not take a run for a word or a span.
    virtual void Text(std::string_view /*Utf8*/, const TCharFormat& /*Format*/) {}
    // \line: a line break inside the paragraph, with the format in force there.
    virtual void LineBreak(const TCharFormat& /*Format*/) {}
    // \page, \sect: between blocks. A paragraph with content before the break
    // ends there (as a paragraph of its own, without \par).
    virtual void PageBreak() {}
    virtual void SectionBreak() {}

    // A table begins: Depth is 1 for a table in the body, one more for a table
    // in a cell of another. A table is the rows that follow each other at one
    // depth; it ends (TableEnd, same Depth) before the first block after its
    // last row that is not a row of it, and before its enclosing cell ends.
    virtual void TableStart(int /*Depth*/) {}
    virtual void TableEnd(int /*Depth*/) {}
    // A row begins, with its definition (the one in force at its \row or
    // \nestrow, so nested rows get theirs too). A row that never gets its
    // \row ends where its table ends, with the definition known then. Old
    // documents' rows (\intbl ... \cell ... \row with no \trowd) work alike.
    virtual void RowStart(const TTableRow& /*Row*/) {}
    virtual void RowEnd(const TTableRow& /*Row*/) {}
    // A cell of Row begins or ends: Index counts from 0 within the row and may
    // be Row.Cells.size() or more when the row has more cells (\cell,
    // \nestcell) than definitions (\cellx); a row with fewer cells than
    // definitions simply ends early. A cell holds its paragraphs (the last
    // one ended by \cell) and nested tables, in document order.
    virtual void CellStart(const TTableRow& /*Row*/, int /*Index*/) {}
    virtual void CellEnd(const TTableRow& /*Row*/, int /*Index*/) {}

    // A field's result begins; the events until the matching FieldEnd are its
    // result (text, and fields nested in it, Depth one more). The two always
    // pair up inside one paragraph: a result that runs over a paragraph end
    // (a table of contents) gets FieldEnd before each ParagraphEnd and the
    // same FieldStart again after the next ParagraphStart, until it ends; a
    // field with no result gives FieldStart and FieldEnd next to each other.
    // The instruction's own text is never text.
    // A form field's result is its current value: a text box's (FORMTEXT) is
    // the document's result; a check box's (FORMCHECKBOX) is "☑" (U+2611)
    // when \ffres is 1, "☐" (U+2610) otherwise (\ffdefres stands in for an
    // \ffres that is absent or 25, "not set"); a drop-down's (FORMDROPDOWN)
    // is its entry ({\*\ffl}) numbered \ffres (or \ffdefres) from 0. The
    // reader writes a check box's and a chosen entry's value as the result's
    // text, in the format where the result starts, in place of what the
    // document holds there (Word leaves it empty); a drop-down whose number
    // names no entry keeps the document's result. The form data itself
    // ({\*\formfield}, its name, help texts and entries) is never text.
    virtual void FieldStart(const TField& /*Field*/) {}
    virtual void FieldEnd(const TField& /*Field*/) {}

    // \bkmkstart, \bkmkend: points in the text, inside a paragraph. A
    // bookmark's end may be in another paragraph than its start, or missing;
    // names are UTF-8, and may repeat in a damaged document. Format is the
    // character format where the bookmark starts: one in hidden (\v) or
    // deleted text is hidden or deleted with it.
    virtual void BookmarkStart(std::string_view /*Name*/, const TCharFormat& /*Format*/) {}
    virtual void BookmarkEnd(std::string_view /*Name*/) {}

    // A picture at its place in the paragraph. Of {\*\shppict} and the
    // \nonshppict group beside it only the first is reported, never both. A
    // floating picture (a \shp whose "pib" property holds it) is reported at
    // its anchor; nothing else of a shape is, its text boxes' text included.
    virtual void Picture(const TPicture& /*Picture*/) {}

    // A footnote, endnote or comment, at the place of its reference mark
    // inside the paragraph that refers to it; the note's own paragraphs
    // follow, then NoteEnd, then the rest of the referring paragraph. The
    // mark itself (\chftn, \chatn, in the text and at the note's start) is
    // not text: Note.Number stands for it. A comment's anchor range
    // (\atrfstart, \atrfend) and its date are not reported; a comment
    // inside a note or a page header is dropped. Consumers that do not show
    // comments leave out everything between NoteStart and NoteEnd of a
    // TNoteKind::Comment.
    virtual void NoteStart(const TNote& /*Note*/) {}
    virtual void NoteEnd(const TNote& /*Note*/) {}

    // A page header or footer begins or ends; its paragraphs and tables come
    // between the two (see the grammar). Page-number fields in it (PAGE,
    // NUMPAGES) carry a result of the page the writer saved it from.
    virtual void HeaderStart(const THeader& /*Header*/) {}
    virtual void HeaderEnd(const THeader& /*Header*/) {}

    // Last of all. Format is the paragraph format in force at the end: that
    // of an editor's empty last paragraph when the document ends with \par.
    virtual void DocumentEnd(const TParaFormat& /*Format*/) {}
};

// Facts about the document read, for callers that want them.
struct TReadInfo {
    bool HasHeader = false;     // began with "{\rtf"
    int CodePage = 1252;        // \ansicpg, or the default
    int MaxDepthSeen = 0;       // deepest group nesting met
    bool DepthLimited = false;  // groups beyond kMaxGroupDepth were flattened
};

// Reads Rtf and reports it to Handler. One pass, time linear in the input's
// size. Malformed input (unbalanced braces, truncated escapes, absurd numbers,
// binary data) is read as far as it makes sense; nothing throws except what
// Handler throws.
TReadInfo Read(std::string_view Rtf, THandler& Handler);

}  // namespace tarnock::rtf
