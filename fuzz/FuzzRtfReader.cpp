/*
 * Reads fuzz bytes as RTF and checks the events the reader sends against the order and limits it
 * promises. The checking handler keeps a stack of open blocks: starts push, ends pop, and the top
 * of the stack decides what may come next. Counts of open fields and of cells are reset, saved or
 * stacked where blocks nest. When Read returns, RtfReaderEntry looks at the handler's final state.
 * Broken rules go through FailRule, so a replaced failure handler sees them.
 */
#include "FuzzRtfReader.h"

#include "CodePages.h"
#include "FuzzEntries.h"
#include "RtfReader.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace tarnock::fuzz {

namespace {

void Check(bool Condition, const char* Rule) {
    if (!Condition) FailRule(Rule);
}

// Checks each event against the reader's contract: the order of blocks
// (every start has its end, in order), valid UTF-8 everywhere, limits kept.
class TCheckingHandler : public rtf::THandler {
public:
    // Plain chars, so that the char stack can hold them; a paragraph in a table cell reads "trcp".
    enum TBlock : char { bParagraph = 'p', bTable = 't', bRow = 'r', bCell = 'c', bNote = 'n' };

    void DocumentInfo(const rtf::TDocumentInfo& Info) override {
        Check(!Started, "the information comes first, once");
        Started = true;
        for (const std::string* s : {&Info.Title, &Info.Subject, &Info.Author, &Info.Keywords, &Info.Comment,
                                     &Info.Company, &Info.Manager, &Info.Category, &Info.Operator}) {
            Check(codepage::IsValidUtf8(*s), "information texts are valid UTF-8");
            Check(s->size() <= rtf::kMaxInfoText, "information texts stay within their limit");
        }
    }
    void ParagraphStart(const rtf::TParaFormat& Format) override {
        Check(InBlockContext(), "a paragraph starts where a block may");
        CheckPara(Format);
        Check(codepage::IsValidUtf8(Format.StyleName), "style names are valid UTF-8");
        // TableDepth counts tables outside a note too. With a note in a table cell the stack is
        // "trcpn" and the count is 1, yet a paragraph of the note must state 0.
        Check(Format.TableDepth == (Notes > 0 ? 0 : TableDepth()), "a paragraph's depth is its table's");
        Push(bParagraph);
        OpenFields = 0;
    }
    void ParagraphEnd(const rtf::TParaFormat& Format) override {
        CheckPara(Format);
        Check(OpenFields == 0, "fields end inside their paragraph");
        Pop(bParagraph);
        ++Paragraphs;
    }
    void Text(std::string_view Text, const rtf::TCharFormat& Format) override {
        Inline();
        Check(!Text.empty(), "a run of text is never empty");
        Check(codepage::IsValidUtf8(Text), "text is valid UTF-8");
        // The loop variable is unsigned so that UTF-8 bytes from 0x80 up pass; as signed chars
        // they would be negative and fail.
        for (unsigned char c : Text) Check(c >= 0x20 || c == '\t', "no control characters but the tab in text");
        Check(codepage::IsValidUtf8(Format.FontName), "font names are valid UTF-8");
        Check(Format.FontSize >= 1 && Format.FontSize <= rtf::kMaxFontSize, "font sizes stay within their limit");
        // Counts bytes of UTF-8, not characters, to be compared with the input size at the end.
        Chars += Text.size();
    }
    void LineBreak(const rtf::TCharFormat&) override { Inline(); }
    void PageBreak() override { Check(InBlockContext(), "a page break is between blocks"); }
    void SectionBreak() override { Check(InBlockContext(), "a section break is between blocks"); }
    void TableStart(int Depth) override {
        Check(InBlockContext(), "a table starts where a block may");
        Check(Notes == 0, "no tables inside notes");
        Check(Depth == TableDepth() + 1 && Depth <= rtf::kMaxTableDepth, "a table's depth is one more");
        Push(bTable);
    }
    void TableEnd(int Depth) override {
        Check(Depth == TableDepth(), "a table ends at its depth");
        Pop(bTable);
    }
    void RowStart(const rtf::TTableRow& Row) override {
        Check(!Stack.empty() && Stack.back() == bTable, "a row is inside a table");
        Check(Row.Depth == TableDepth(), "a row's depth is its table's");
        Check(Row.Cells.size() <= size_t(rtf::kMaxCellsPerRow), "cell definitions stay within their limit");
        Push(bRow);
        // Each open row has its own counter: a nested table's row counts from 0 while the outer
        // row keeps its count.
        Cells.push_back(0);
    }
    void RowEnd(const rtf::TTableRow&) override {
        Check(!Cells.empty() && Cells.back() > 0, "a row has a cell");
        Pop(bRow);
        // A replaced failure handler may return, so Cells can still be empty here after a failed
        // check.
        if (!Cells.empty()) Cells.pop_back();
    }
    void CellStart(const rtf::TTableRow&, int Index) override {
        Check(!Stack.empty() && Stack.back() == bRow && !Cells.empty(), "a cell is inside a row");
        // Cells.back() is the next index expected. Two cells must come as 0 and 1 and leave 2,
        // which RowEnd needs to be above 0.
        Check(Index == Cells.back(), "cells count from 0");
        ++Cells.back();
        Push(bCell);
    }
    void CellEnd(const rtf::TTableRow&, int) override { Pop(bCell); }
    void FieldStart(const rtf::TField& Field) override {
        Inline();
        Check(codepage::IsValidUtf8(Field.Url) && codepage::IsValidUtf8(Field.Anchor) &&
                  codepage::IsValidUtf8(Field.Instruction) && codepage::IsValidUtf8(Field.Name),
              "field texts are valid UTF-8");
        Check(Field.Instruction.size() <= rtf::kMaxFieldInstruction, "instructions stay within their limit");
        Check(Field.Depth >= 1 && Field.Depth <= rtf::kMaxFieldDepth, "field depths stay within their limit");
        ++OpenFields;
    }
    void FieldEnd(const rtf::TField&) override {
        Inline();
        Check(OpenFields > 0, "a field ends after it starts");
        --OpenFields;
    }
    // Starts and ends are not paired, so bookmarks may overlap or span paragraphs; both must just
    // lie inside a paragraph and have a valid name.
    void BookmarkStart(std::string_view Name, const rtf::TCharFormat&) override { BookmarkEnd(Name); }
    void BookmarkEnd(std::string_view Name) override {
        Inline();
        Check(codepage::IsValidUtf8(Name), "bookmark names are valid UTF-8");
    }
    void Picture(const rtf::TPicture& Picture) override {
        Inline();
        Check(Picture.Bytes.size() <= rtf::kMaxPictureBytes, "pictures stay within their limit");
        Check(Picture.Width >= 0 && Picture.Height >= 0, "picture sizes are not negative");
    }
    void NoteStart(const rtf::TNote&) override {
        // Must come before the push: a note hangs in an open paragraph, and with bNote on top
        // inline events fail until the note starts a paragraph.
        Inline();
        Check(Notes == 0, "notes do not nest");
        ++Notes;
        // The note's own paragraphs reset OpenFields to 0. For a note inside one open field,
        // NoteEnd brings the saved 1 back, so the outer FieldEnd still matches.
        SavedFields.push_back(OpenFields);
        Push(bNote);
    }
    void NoteEnd(const rtf::TNote&) override {
        Pop(bNote);
        --Notes;
        OpenFields = SavedFields.back();
        SavedFields.pop_back();
    }
    void DocumentEnd(const rtf::TParaFormat& Format) override {
        Check(Started, "the information comes before the end");
        Check(!Ended, "the document ends once");
        Check(Stack.empty(), "every block has ended");
        CheckPara(Format);
        // From here on a further block or inline event fails: no block may start, and the empty
        // stack has nothing to end or to write into.
        Ended = true;
    }

    bool Started = false, Ended = false;
    size_t Chars = 0, Paragraphs = 0;

private:
    void Push(TBlock B) {
        Check(Started && !Ended, "blocks come between the information and the end");
        Stack.push_back(B);
    }
    void Pop(TBlock B) {
        Check(!Stack.empty() && Stack.back() == B, "blocks end in order");
        Stack.pop_back();
    }
    void Inline() { Check(!Stack.empty() && Stack.back() == bParagraph, "inline events are inside a paragraph"); }
    bool InBlockContext() const {
        // Blocks may stand at top level, in a cell or in a note: "trc" allows one, "tr" and "trcp"
        // do not.
        return Started && !Ended && (Stack.empty() || Stack.back() == bCell || Stack.back() == bNote);
    }
    int TableDepth() const {
        int d = 0;
        for (char b : Stack) d += b == bTable ? 1 : 0;
        return d;
    }
    static void CheckPara(const rtf::TParaFormat& Format) {
        for (int v : {Format.LeftIndent, Format.RightIndent, Format.FirstIndent, Format.SpaceBefore, Format.SpaceAfter})
            Check(v >= -rtf::kMaxTwips && v <= rtf::kMaxTwips, "indents and spacing stay within their limit");
        Check(Format.ListLevel >= 0 && Format.ListLevel <= rtf::kMaxListLevel, "list levels stay within their limit");
        Check(Format.HeadingLevel >= 0 && Format.HeadingLevel <= 9, "heading levels are 0 to 9");
        // Both sides must agree: a list kind with id 0 fails, and so does an id without a list
        // kind.
        Check((Format.List == rtf::TListKind::None) == (Format.ListId == 0), "list items and only they have a list");
    }

    std::vector<char> Stack;
    std::vector<int> SavedFields;
    std::vector<int> Cells;  // of each open row
    int Notes = 0, OpenFields = 0;
};

}  // namespace

void RtfReaderEntry(const uint8_t* Data, size_t Size) {
    const std::string_view rtf(reinterpret_cast<const char*>(Data), Size);
    TCheckingHandler handler;
    const rtf::TReadInfo info = rtf::Read(rtf, handler);
    // Applies to empty and malformed input too: Read may not return without having sent
    // DocumentEnd.
    Check(handler.Ended, "every document ends");
    Check(info.MaxDepthSeen >= 0, "the depth seen is not negative");
    // Every visible character comes from input bytes: a \u or an escape gives
    // at most four bytes of UTF-8 for every two bytes read.
    Check(handler.Chars <= Size * 4 + 4, "the reader invents no text");
}

}  // namespace tarnock::fuzz
