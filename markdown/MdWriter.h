// The Markdown writer's state, shared by the files that hold its parts: one
// handler of the reader's events that builds each paragraph's inline
// Markdown in a line buffer and writes it, after its list marker or quote
// prefix, when the paragraph ends. Internal to markdown/.
//
// Where output goes: into the page buffer, which goes to the sink between
// blocks, or, between a note's start and end, into the buffer of footnotes
// or endnotes written after the body. A table's or a list run's events wait
// in a TRecorder until its form is known (see kTableWindowRows and
// kListWindowBytes).
//
// The parts: Blocks.cpp (paragraphs, headings, quotes, lists, notes, the
// document's end), Inline.cpp (runs, emphasis, escaping, links, bookmarks,
// pictures), Tables.cpp (pipe tables and the HTML5 writer's tables) and
// Convert.cpp (the entry points of Markdown.h).
#pragma once

#include "Embedded.h"
#include "Lists.h"
#include "Markdown.h"
#include "Output.h"
#include "Recorder.h"
#include "RtfReader.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tarnock::markdown {

using html5::TBuffer;
using html5::TOutput;
using rtf::TCharFormat;
using rtf::TParaFormat;

// Past this many bytes of output per byte of input (plus kLeanSlack) the
// document is written lean: runs lose their emphasis, links their targets,
// bookmarks their anchors, and lists their numbers (items are bulleted), so
// what is still written is a few bytes per byte of input and the output
// stays within Markdown.h's bound whatever the document. Ordinary documents
// make less than one byte of Markdown per byte of RTF.
constexpr size_t kLeanFactor = 6;
constexpr size_t kLeanSlack = 512 * 1024;

// A link target longer than this is written in the first piece of a link cut
// by paragraph ends only: repeated in every paragraph of a long result, a
// 64 KB target would make the output grow with the square of the input.
constexpr size_t kMaxRepeatedTarget = 256;

// Markdown has six heading levels; deeper outline levels become level 6.
constexpr int kMaxHeading = 6;

// CommonMark reads at most nine digits as an ordered list's number.
constexpr int kMaxListNumber = 999999999;

// Bookmark ids remembered to keep them unique; past this many bookmarks the
// rest get none, so the set stays bounded.
constexpr size_t kMaxBookmarks = 100000;

// A table waits (its events held by a TRecorder) until this many rows or
// bytes of it are read, or it ends: then it becomes a pipe table if what was
// read is a plain grid, and the HTML5 writer's table otherwise; the rest of
// it follows in that form. Memory stays bounded however long the table.
constexpr size_t kTableWindowRows = 256;
constexpr size_t kTableWindowBytes = 16 * 1024 * 1024;

// A run of list items in the body (from an item with no list open to the
// next paragraph that is no item, or a table) waits the same way until it
// ends or this many bytes of it are read: if an item of it is numbered in
// letters or roman numerals, which a Markdown list cannot show, the run
// becomes the HTML5 writer's list (<ol type="a">), and Markdown's otherwise.
constexpr size_t kListWindowBytes = kTableWindowBytes;

// The prefix of every id the converter writes (bookmarks, the HTML tables'
// notes), as the HTML5 converter writes for a whole page: a bookmark named
// like a global of the page never becomes one.
inline constexpr std::string_view kIdPrefix = "t-";

// Inline formats, in nesting order (outermost first). The first three have
// Markdown delimiters; the others are inline HTML.
enum TStyle : uint8_t { kStrong, kEm, kStrike, kUnder, kSub, kSup, kStyles };

// A format span open in the line.
struct TSpan {
    TStyle Style;
    bool Html = false;  // written as an element, not delimiters
    size_t At = 0;      // where its opening is in the line
};

// A span closed with delimiters whose closing is checked against the
// character that follows it: before a letter or digit it would not close,
// and the span is written as an element instead.
struct TClosed {
    TStyle Style;
    size_t OpenAt = 0, CloseAt = 0;
};

// Where the next character of a line stands for block syntax.
enum class TLineState : uint8_t {
    Start,   // nothing yet: leading spaces are dropped, a block marker is escaped
    Digits,  // only digits so far: a "." or ")" would make a list item
    Middle,
};

// The inline state of a paragraph (or of a pipe table's cell), which waits
// while a note inside it is written.
struct TInline {
    std::string Line;  // its Markdown; hard breaks as "\\\n"
    bool Content = false;
    TLineState State = TLineState::Start;
    std::string Space;           // whitespace held until the next content
    std::string_view Break;      // a line break held until the next content
    std::vector<TSpan> Open;     // innermost last
    std::vector<TClosed> Check;  // closed delimiters waiting for the next character
    // Links: the target of the link waiting for visible content, or open.
    bool LinkPending = false, LinkOpen = false;
    int LinkDepth = 0, FieldDepth = 0;
    std::string LinkTarget;
};

// An open list's marker, and where its current item's content begins.
struct TListMark {
    char Bullet = 0;  // "-" or "*" for a bulleted list; 0 for an ordered one
    char Delimiter = '.';
    size_t Column = 0;  // the content column of its current item
};

// Where blocks go: the body, or a note's definition. Lists open and close
// within one container.
struct TContainer {
    rtf::TListNesting Lists;
    std::vector<TListMark> Marks;  // one per open list
    bool LastItem = false;         // the last block was a list item: the next item follows without a blank line
    // The marker character of the last list opened at each depth since the
    // last block that was no list item: the next list there uses another,
    // so that two lists never run together.
    std::array<char, rtf::kMaxListLevel + 2> LastMarker{};
};

// Where the reader's events go: this writer's blocks (None), the recorder
// while a table's or a list run's form is not known (Waiting), a pipe
// table's cells (Pipe), or the HTML5 writer's HTML (Html).
enum class TRoute : uint8_t { None, Waiting, Pipe, Html };

class TMdWriter final : public rtf::THandler {
public:
    TMdWriter(std::string_view Rtf, const TOptions& Options, TOutput& Out)
        : FRtf(Rtf),
          FOptions(Options),
          FOut(Out),
          FLeanAt(Rtf.size() * kLeanFactor + kLeanSlack),
          FRecorder(Options.KeepHidden) {
        FContainers.emplace_back();
        FDest = &FOut.Buffer();
    }

    // Blocks.cpp
    void ParagraphStart(const TParaFormat& F) override;
    void ParagraphEnd(const TParaFormat& F) override;
    void NoteStart(const rtf::TNote& N) override;
    void NoteEnd(const rtf::TNote& N) override;
    void DocumentEnd(const TParaFormat& F) override;
    // Inline.cpp
    void Text(std::string_view Utf8, const TCharFormat& F) override;
    void LineBreak(const TCharFormat& F) override;
    void FieldStart(const rtf::TField& F) override;
    void FieldEnd(const rtf::TField& F) override;
    void BookmarkStart(std::string_view Name, const rtf::TCharFormat& F) override;
    void BookmarkEnd(std::string_view Name) override;
    void Picture(const rtf::TPicture& P) override;
    // Tables.cpp
    void TableStart(int Depth) override;
    void TableEnd(int Depth) override;
    void RowStart(const rtf::TTableRow& Row) override;
    void RowEnd(const rtf::TTableRow& Row) override;
    void CellStart(const rtf::TTableRow& Row, int Index) override;
    void CellEnd(const rtf::TTableRow& Row, int Index) override;

    // After the reader is done.
    void Finish();

private:
    // ---- blocks (Blocks.cpp) ---------------------------------------------------

    void EnsureParagraph() {
        if (!FInParagraph) ParagraphStart(TParaFormat{});
    }
    // Ends the open lists of C.
    void CloseLists(TContainer& C);
    // The lead of list item F in C ("  - ", "3. "), lists ending and
    // beginning around it as rtf::TListNesting decides; Rest gets the
    // indent of the item's further lines.
    std::string ListItem(TContainer& C, const TParaFormat& F, std::string& Rest);
    // Writes a block of Text (lines separated by "\n"): Lead before its
    // first line, Rest before the others, each after the container's prefix.
    void WriteBlock(std::string_view Lead, std::string_view Rest, std::string_view Text, bool Item);
    // Chooses the waiting list run's form and hands its events on.
    void DecideList();
    // Ends the list run, in whichever form it is.
    void EndListRun();
    // The body goes to the sink between blocks.
    void MaybeFlush() {
        if (FDest == &FOut.Buffer() && FRoute == TRoute::None) FOut.FlushIfFull();
    }

    // ---- inline content (Inline.cpp) -------------------------------------------

    // Brings the open spans to Want (a set of TStyle bits) before content
    // whose first character is Next, writing the held break and whitespace.
    void Sync(unsigned Want, char32_t Next);
    // Writes what precedes any content: the held break and whitespace, and
    // (OpenLink) the waiting link's "[".
    void BeforeContent(bool OpenLink);
    void CloseSpans();
    // Checks the delimiters just closed against the character after them.
    void CheckClosed(char32_t Next);
    // Writes Text escaped.
    void Escaped(std::string_view Text);
    // Writes markup (not the document's text) at the line's current place.
    void Markup(std::string_view Text) {
        FP.Line.append(Text);
        FP.State = TLineState::Middle;
    }
    // Ends the open link: its target after its text.
    void CloseLink();
    // Ends the paragraph's inline content: spans and link closed, held
    // whitespace and breaks dropped.
    void EndInline();
    bool Lean() {
        if (!FLean && FOut.Written() + FFootnotes.size() + FEndnotes.size() + FP.Line.size() > FLeanAt) FLean = true;
        return FLean;
    }
    // Reports the share of the input read, judged by where the text lies in
    // it (most text is a view into the input).
    void Progress(const char* At);

    // ---- tables (Tables.cpp) -------------------------------------------------

    // Chooses the waiting table's form and hands its events on.
    void Decide();
    // Hands the events from here on to the HTML5 writer, whose HTML is an
    // HTML block of the body; EndHtml ends it.
    void StartHtml();
    void EndHtml();
    // Writes the pipe table's row.
    void EndPipeRow();
    void EndPipeCell();
    // The HTML table's chunks, into the page without blank lines (a blank
    // line would end the HTML block).
    void HtmlChunk(std::string_view Chunk);
    rtf::THandler& Html() { return FEmbedded->Handler(); }
    // The HTML5 writer's options for the HTML this writer embeds.
    html5::TOptions HtmlOptions() const;

    // ---- the run's state -------------------------------------------------------

    std::string_view FRtf;
    const TOptions& FOptions;
    TOutput& FOut;
    const size_t FLeanAt;
    bool FLean = false;
    int FLastPercent = -1;

    TBuffer* FDest;
    bool FBodyBlocks = false;  // a block has been written to the body
    std::vector<TContainer> FContainers;

    // The paragraph being written.
    TParaFormat FPara;
    bool FInParagraph = false;
    bool FHeading = false;
    std::string FLead, FRest;  // before its first line, before the others
    bool FItem = false;
    TInline FP;

    std::unordered_set<std::string> FBookmarks;
    // The last link's field, its destination (empty: no link), and whether a
    // piece of it was written.
    std::string FLinkUrl, FLinkAnchor, FLinkDestination;
    bool FLinkKnown = false, FLinkWritten = false;

    // Notes.
    bool FInNote = false;
    bool FNoteHidden = false;
    int FNoteDepth = 0;
    // The note's number linking back to its reference, waiting for the
    // note's first paragraph; empty once written.
    std::string FNoteLead;
    rtf::TNote FNote;
    TInline FSaved;
    TParaFormat FSavedPara;
    bool FSavedInParagraph = false, FSavedHeading = false, FSavedItem = false;
    std::string FSavedLead, FSavedRest;
    TBuffer* FSavedDest = nullptr;
    TBuffer FFootnotes, FEndnotes, FDropped;

    // Tables: the outer table's form; nested tables of a pipe table flow
    // into its cells.
    TRoute FRoute = TRoute::None;
    TRecorder FRecorder;
    std::unique_ptr<html5::TEmbedded> FEmbedded;
    int FTableDepth = 0;  // tables open, nested ones too
    bool FRowOpen = false, FCellOpen = false;
    size_t FColumns = 0;              // of the pipe table
    size_t FPipeRows = 0;             // rows written
    std::vector<std::string> FCells;  // the pipe row's cells so far
    char FLastHtml = '\n';            // the last character of the HTML table written

    // List runs: what waits or goes to HTML is a list run, not a table (and
    // the notes open in it); a run written as Markdown goes on (its items
    // start no run of their own).
    bool FListRun = false;
    int FRunNotes = 0;
    bool FRunOpen = false;
};

}  // namespace tarnock::markdown
