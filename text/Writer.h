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
#include "RtfReader.h"
#include "ShortBytes.h"
#include "Text.h"

#include <cstddef>
#include <cstring>
#include <memory>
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

// A growing byte buffer whose appends are inline: the writer appends a run
// of text every few dozen bytes of input, and std::string's append is a call
// into the library each time. Its members are named as std::string's.
class TBuffer {
public:
    TBuffer() = default;
    TBuffer(const TBuffer&) = delete;
    TBuffer& operator=(const TBuffer&) = delete;

    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    const char* data() const { return FData.get(); }
    operator std::string_view() const { return {FData.get(), FSize}; }

    // Room for Bytes more bytes at the end: returns where they go.
    char* Extend(size_t Bytes) {
        if (FCapacity - FSize < Bytes) Grow(Bytes);
        char* at = FData.get() + FSize;
        FSize += Bytes;
        return at;
    }
    void append(std::string_view S) { rtf::CopyShort(Extend(S.size()), S.data(), S.size()); }
    void push_back(char C) { *Extend(1) = C; }
    void append(size_t Count, char C) { std::memset(Extend(Count), C, Count); }
    void reserve(size_t Bytes) {
        if (Bytes > FCapacity) Grow(Bytes - FSize);
    }
    void clear() { FSize = 0; }

private:
    void Grow(size_t Bytes);

    std::unique_ptr<char[]> FData;
    size_t FSize = 0, FCapacity = 0;
};

// Where blocks go: the body, the footnotes or endnotes listed after it, or
// nowhere (a note whose mark is hidden).
struct TFlow {
    TBuffer Out;
    bool Any = false;  // something is written: a separator goes before what follows
    rtf::TListNesting Lists;
    bool LastItem = false;  // the last paragraph was a list item: the next item follows on the next line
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

    // The path of every run: inline.
    void Text(std::string_view Utf8, const TCharFormat& F) override {
        if (F.Hidden && !FOptions.KeepHidden) return;
        if (FProgress) Progress(Utf8.data());
        if (FOwing) {
            Pay();
            if (FTrimNote && (Utf8 = TrimNote(Utf8)).empty()) return;
        }
        Shown();
        if (FTableDepth > 0) return CellText(Utf8);
        FFlow->Out.append(Utf8);
        if (FFlow->Out.size() >= kChunkBytes) Flush();
    }

    // The body, then the notes: returned (no sink), or handed to the sink.
    std::string Finish();

private:
    // Writes what is owed (TOwed) in front of visible text.
    void Pay();
    // A note's text after its "[1] ": the spaces that the document puts
    // after its mark go, as the lead has one.
    std::string_view TrimNote(std::string_view Utf8);
    // Visible text follows: the blocks around it have content.
    void Shown() {
        FParaAny = FCellAny = FRowAny = true;
        FFlow->Any = true;
    }
    // Text in a table cell: its tabs become spaces, so that a row's tabs
    // stay the cells'.
    void CellText(std::string_view Utf8);
    // A piece of text the writer makes (a note's mark, "[picture]").
    void Write(std::string_view S) {
        if (FOwing) Pay();
        FTrimNote = false;
        Shown();
        FFlow->Out.append(S);
    }
    void Owe() {
        FOwing =
            FOwed.Gap || FOwed.Breaks || FOwed.Tabs || FOwed.Space || !FOwed.Lead.empty() || FTargetOwed || FTrimNote;
    }
    // The separator between blocks, as TOptions::Paragraphs says.
    int ParagraphGap() const { return FOptions.Paragraphs == TParagraphs::Blank ? 2 : 1; }
    void OweGap(int Gap) {
        if (Gap > FOwed.Gap) FOwed.Gap = Gap;
        FOwing = true;
    }
    // The body goes to the sink once there is a chunk's worth.
    void Flush() {
        if (FSink && FFlow == &FBody) {
            FFlushed += FBody.Out.size();
            (*FSink)(std::string_view(FBody.Out));
            FBody.Out.clear();
        }
    }
    void WriteTarget();
    void Progress(const char* At);

    std::string_view FRtf;
    const TOptions& FOptions;
    const TSink* FSink;
    const bool FProgress;
    int FLastPercent = -1;
    size_t FFlushed = 0;  // bytes of the body handed to the sink

    TFlow FBody, FFootnotes, FEndnotes, FDropped;
    TFlow* FFlow = &FBody;
    TOwed FOwed;
    bool FOwing = false;  // FOwed holds something, or a link's target is owed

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
    size_t FLinkStart = 0;    // where the open link's text begins in FFlow's buffer
    size_t FLinkFlushed = 0;  // FFlushed at its start
    size_t FTargetBudget;     // target bytes still to be written: the output stays bounded

    // Notes.
    int FNoteDepth = 0;
    std::string FNoteLead;   // "[1] " of the note, until its first text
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
