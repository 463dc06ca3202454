// A table's or a list run's events held until the Markdown writer knows
// which form it takes: a pipe table for a plain grid, a Markdown list for
// items numbered in digits, the HTML5 writer's HTML otherwise. The recorder
// keeps copies of what the reader's views point to (text, names, picture
// bytes), so the events can be handed on after the reader has moved past
// them, and says whether what it holds is a plain grid or has items in
// letters. Internal to markdown/.
#pragma once

#include "Cells.h"
#include "RtfReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnock::markdown {

class TRecorder final : public rtf::THandler {
public:
    explicit TRecorder(bool KeepHidden) : FKeepHidden(KeepHidden) {}

    void ParagraphStart(const rtf::TParaFormat& F) override;
    void ParagraphEnd(const rtf::TParaFormat& F) override;
    void Text(std::string_view Utf8, const rtf::TCharFormat& F) override;
    void LineBreak(const rtf::TCharFormat& F) override;
    void TableStart(int Depth) override;
    void TableEnd(int Depth) override;
    void RowStart(const rtf::TTableRow& Row) override;
    void RowEnd(const rtf::TTableRow& Row) override;
    void CellStart(const rtf::TTableRow& Row, int Index) override;
    void CellEnd(const rtf::TTableRow& Row, int Index) override;
    void FieldStart(const rtf::TField& F) override;
    void FieldEnd(const rtf::TField& F) override;
    void BookmarkStart(std::string_view Name, const rtf::TCharFormat& F) override;
    void BookmarkEnd(std::string_view Name) override;
    void Picture(const rtf::TPicture& P) override;
    void NoteStart(const rtf::TNote& N) override;
    void NoteEnd(const rtf::TNote& N) override;

    // Hands every event held to Handler, in order, and forgets them and
    // what it found of the table: the next table is judged afresh.
    void Replay(rtf::THandler& Handler);

    // Bytes held, roughly: what the copies and the events take.
    size_t Bytes() const;
    size_t Rows() const { return FRowStarts.size(); }
    // Whether the table so far is a plain grid: no nested table, no merged
    // cells, no cell of more than one paragraph or with a list item.
    bool Plain() const;
    // The most cells a row has had.
    size_t Columns() const { return FColumns; }
    // Whether a list item (outside notes) is numbered in letters or roman
    // numerals, which a Markdown list cannot show.
    bool Letters() const { return FLetters; }

private:
    enum class TKind : uint8_t {
        ParagraphStart,
        ParagraphEnd,
        Text,
        LineBreak,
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
    // One event: its kind, the index of its format, row, field, picture or
    // note (or a depth or cell index), and a slice of the text arena.
    struct TEvent {
        TKind Kind;
        uint32_t Item = 0;
        int32_t Number = 0;
        size_t At = 0, Size = 0;
    };
    struct THeldPicture {
        rtf::TPicture Picture;  // Bytes empty: they are in the arena
        size_t At = 0;
    };

    uint32_t Para(const rtf::TParaFormat& F);
    uint32_t Format(const rtf::TCharFormat& F);
    uint32_t Row(const rtf::TTableRow& R);
    void Add(TKind Kind, uint32_t Item = 0, int32_t Number = 0, std::string_view Bytes = {});
    void Content(bool Visible);

    const bool FKeepHidden;
    std::vector<TEvent> FEvents;
    std::string FArena;
    std::vector<rtf::TParaFormat> FParas;
    std::vector<rtf::TCharFormat> FFormats;
    std::vector<rtf::TTableRow> FRows;
    std::vector<rtf::TField> FFields;
    size_t FFieldBytes = 0;  // their strings
    std::vector<THeldPicture> FPictures;
    std::vector<rtf::TNote> FNotes;

    // What decides the table's form.
    bool FNested = false;        // a table in a cell
    bool FCellOverflow = false;  // a cell with more than a paragraph of content, or a list item
    int FNote = 0;               // inside a note: its paragraphs are not the cell's
    int FDepth = 0;              // tables open
    bool FInCell = false;        // a cell of the outer table is open
    int FCellParagraphs = 0;     // paragraphs with content in it
    bool FParaContent = false;   // the open paragraph has content
    bool FParaItem = false;      // the open paragraph is a list item
    bool FLetters = false;       // see Letters()
    size_t FColumns = 0, FRowCells = 0;
    std::vector<rtf::TGridCell> FCells;
    std::vector<size_t> FRowStarts;
};

}  // namespace tarnock::markdown
