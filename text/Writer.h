// The plain-text writer's state: one handler of the reader's events that
// appends the visible text as the events come. Internal to text/.
//
// Nothing is written for a block until it shows something: a paragraph's
// separator, a list item's marker, a row's tabs and a link's target are
// owed (TOwed) and paid in front of the next visible text, so that a
// paragraph whose text is all hidden, an empty row or a link at a paragraph
// end leaves nothing behind. Output is never taken back, so the body goes to
// the sink whenever a chunk's worth is there; the notes' text waits in
// buffers of their own and follows the body.
#pragma once

#include "Lists.h"
#include "OutBuffer.h"
#include "RtfReader.h"
#include "ShortBytes.h"
#include "Text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarnock::text {

using rtf::TCharFormat;
using rtf::TParaFormat;

// Output goes to a sink in pieces of about this size: large enough that a
// sink writing to a file makes few system calls, small enough to be nothing
// next to the input.
constexpr size_t kChunkBytes = 64 * 1024;

// What a list item is indented by, for each list it is nested in.
constexpr std::string_view kListIndent = "  ";

// The text is built in the shared output buffer, whose AppendInline takes
// the runs of text (most are a few words long, and a call into the C library
// costs more than their bytes).
using TBuffer = rtf::TOutBuffer;

// Where blocks go: the body, the footnotes, endnotes or comments listed
// after it, or nowhere (a note whose mark is hidden, a comment not kept).
struct TFlow {
    TBuffer Out;
    bool Any = false;  // something is written: a separator goes before what follows
    rtf::TListNesting Lists;
    bool LastItem = false;  // the last paragraph was a list item: the next item follows on the next line
    // Out goes to the sink at this size: kChunkBytes for the body of the
    // sink forms; never for the string form and the notes, which wait.
    size_t FlushAt = SIZE_MAX;
};

// What goes in front of the next visible text.
struct TOwed {
    int Gap = 0;         // line breaks that end the blocks before (0, 1 or 2); none at a flow's start
    int Breaks = 0;      // \line inside the paragraph, after its first text
    size_t Tabs = 0;     // cells of the row ended so far
    bool Space = false;  // a space inside a cell: between its paragraphs, line breaks and nested cells
    std::string Lead;    // a note's "[1] ", then a list item's indent and marker
};

class TTextWriter final : public rtf::THandler {
public:
    // Sink null: the output is kept and returned by Finish.
    TTextWriter(std::string_view Rtf, const TOptions& Options, const TSink* Sink);

    void ParagraphStart(const TParaFormat& F) override;
    void ParagraphEnd(const TParaFormat&) override;
    void LineBreak(const TCharFormat& F) override;
    void TableStart(int Depth) override;
    void TableEnd(int Depth) override;
    void RowStart(const rtf::TTableRow& Row) override;
    void RowEnd(const rtf::TTableRow& Row) override;
    void CellStart(const rtf::TTableRow& Row, int) override;
    void CellEnd(const rtf::TTableRow& Row, int) override;
    void FieldStart(const rtf::TField& F) override;
    void FieldEnd(const rtf::TField&) override;
    void Picture(const rtf::TPicture&) override;
    void NoteStart(const rtf::TNote& N) override;
    void NoteEnd(const rtf::TNote&) override;
    void DocumentEnd(const TParaFormat&) override;

    // The path of every run: inline, and only the copy unless something is
    // owed (FOwing also stays set inside tables and with a progress
    // callback, whose runs take TextAfterOwed).
    void Text(std::string_view Utf8, const TCharFormat& F) override {
        if ((F.Hidden && !FOptions.KeepHidden) || F.Deleted) return;
        if (FOwing) return TextAfterOwed(Utf8);
        AppendRun(Utf8);
    }

    // Room for Bytes of body text.
    void Reserve(size_t Bytes) { FBody.Out.reserve(Bytes); }

    // The body, then the notes: returned (no sink), or handed to the sink.
    std::string Finish();

private:
    // Writes what is owed (TOwed) in front of visible text, and notes that
    // the blocks around have content.
    void Pay();
    // A run of text when FOwing is set: progress, what is owed, a note's
    // first text, a cell's text.
    [[gnu::noinline]] void TextAfterOwed(std::string_view Utf8);
    // Appends a run of text: inline when it is short and does not fill a
    // chunk (most runs, and a paragraph's first run after what it owes).
    void AppendRun(std::string_view Utf8) {
        TFlow& flow = *FFlow;
        if (!flow.Out.FitsInline(Utf8.size()) || flow.Out.size() + Utf8.size() >= flow.FlushAt)
            return AppendAndFlush(Utf8);
        flow.Out.AppendInline(Utf8);
    }
    // Appends a run that AppendRun does not take inline, and hands the body
    // to the sink once there is a chunk's worth.
    [[gnu::noinline]] void AppendAndFlush(std::string_view Utf8) {
        FFlow->Out.append(Utf8);
        if (FFlow->Out.size() >= FFlow->FlushAt) Flush();
    }
    // A note's text after its "[1] ": the spaces that the document puts
    // after its mark go, as the lead has one.
    std::string_view TrimNote(std::string_view Utf8);
    // Text in a table cell: its tabs become spaces, so that a row's tabs
    // stay the cells'.
    void CellText(std::string_view Utf8);
    // A piece of text the writer makes (a note's mark, "[picture]").
    void Write(std::string_view S) {
        if (FOwing) Pay();
        FTrimNote = false;
        FFlow->Out.append(S);
    }
    // Something changed what goes in front of the next text: Pay runs first.
    void Owe() { FOwing = true; }
    // The separator between blocks, as TOptions::Paragraphs says.
    int ParagraphGap() const { return FOptions.Paragraphs == TParagraphs::Blank ? 2 : 1; }
    // The body goes to the sink once there is a chunk's worth.
    [[gnu::noinline]] void Flush() {
        if (FFlow->Out.size() >= FFlow->FlushAt) HandOver();
    }
    // The body to the sink, whatever its size.
    void HandOver() {
        FFlushed += FBody.Out.size();
        if (!FBody.Out.empty()) (*FSink)(std::string_view(FBody.Out));
        FBody.Out.clear();
    }
    void WriteTarget();
    void Progress(const char* At);

    std::string_view FRtf;
    const TOptions& FOptions;
    const TSink* FSink;
    const bool FProgress;
    int FLastPercent = -1;
    size_t FFlushed = 0;  // bytes of the body handed to the sink

    TFlow FBody, FFootnotes, FEndnotes, FComments, FDropped;
    TFlow* FFlow = &FBody;
    TOwed FOwed;
    bool FOwing = true;  // Pay runs before the next text (and always in tables, or with progress)

    // Blocks.
    bool FParaAny = false;  // the paragraph has shown text
    int FTableDepth = 0;    // of the innermost table around; 0 outside tables (and inside notes)
    bool FRowAny = false;   // the row of the outermost table has shown text
    bool FCellAny = false;  // its cell has
    rtf::TListNesting FCellLists;

    // Links: their targets, written after their text.
    int FFieldDepth = 0;
    int FLinkDepth = 0;  // the field depth of the open link; 0: none
    std::string FTarget;
    bool FTargetOwed = false;
    bool FTargetCarried = false;                // the open link goes on from a paragraph whose piece owed its target
    std::string FCheckedUrl;                    // the last link's target as the field gives it
    std::optional<std::string> FCheckedTarget;  // and as rtf::SafeUrl lets it through
    size_t FLinkStart = 0;                      // where the open link's text begins in FFlow's buffer
    size_t FLinkFlushed = 0;                    // FFlushed at its start
    size_t FTargetBudget;                       // target bytes still to be written: the output stays bounded

    // Notes.
    int FNoteDepth = 0;
    std::string FNoteLead;   // "[1] " of the note ("[JD1] Name: " of a comment), until its first text
    bool FTrimNote = false;  // the note's "[1] " is written, its text not yet
    struct TSaved {
        TFlow* Flow;
        TOwed Owed;
        bool ParaAny, RowAny, CellAny;
        int TableDepth, FieldDepth, LinkDepth;
        size_t LinkStart;
    } FSaved{};
};

}  // namespace tarnock::text
