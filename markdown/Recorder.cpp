// A table's events held, and replayed once its form is chosen (Recorder.h).
#include "Recorder.h"

namespace tarnock::markdown {
namespace {

// Buffers up to this size are kept between tables and list runs.
constexpr size_t kKeptBytes = 64 * 1024;

}  // namespace

// Only the last entry is compared, so the index is stable but the list is not free of duplicates:
// formats A, A, B, A are stored as A, B, A and get 0, 0, 1, 2.
uint32_t TRecorder::Para(const rtf::TParaFormat& F) {
    if (FParas.empty() || !(FParas.back() == F)) FParas.push_back(F);
    return uint32_t(FParas.size() - 1);
}

uint32_t TRecorder::Format(const rtf::TCharFormat& F) {
    if (FFormats.empty() || !(FFormats.back() == F)) FFormats.push_back(F);
    return uint32_t(FFormats.size() - 1);
}

uint32_t TRecorder::Row(const rtf::TTableRow& R) {
    // A row's start, its end and its cells' events share one entry as long as equal rows arrive in
    // succession: five cells make twelve calls but one copy.
    if (FRows.empty() || !(FRows.back() == R)) FRows.push_back(R);
    return uint32_t(FRows.size() - 1);
}

void TRecorder::Add(TKind Kind, uint32_t Item, int32_t Number, std::string_view Bytes) {
    // The offset is taken before the append, so it marks where Bytes will begin: "ab" then "cde"
    // gives At 0 and 2. An offset outlives the arena's reallocation, where a pointer would not.
    FEvents.push_back({Kind, Item, Number, FArena.size(), Bytes.size()});
    FArena.append(Bytes);
}

size_t TRecorder::Bytes() const {
    // Works from sizes alone, without walking the events, because the writer asks again after each
    // row or cell end while it waits. The 128 is a flat charge per entry, whatever its real size.
    return FEvents.size() * sizeof(TEvent) + FArena.size() + FFieldBytes +
           (FParas.size() + FFormats.size() + FRows.size() + FFields.size()) * 128 +
           FPictures.size() * sizeof(THeldPicture);
}

bool TRecorder::Plain() const {
    // The flags were settled as the events came in, so a table already ruled out skips building
    // the grid.
    if (FNested || FCellOverflow) return false;
    rtf::TTableGrid grid;
    grid.Build(FCells);
    std::vector<rtf::TCellPlace> places;
    rtf::PlaceCells(grid, FCells, FRowStarts, places);
    for (const rtf::TCellPlace& p : places)
        if (!p.Drawn || p.Columns != 1 || p.Rows != 1) return false;
    return true;
}

void TRecorder::Content(bool Visible) {
    // A paragraph counts once, at its first visible content, so empty ones cost nothing: "a", an
    // empty paragraph and "b" in one cell count as 2. Notes and nested tables do not count towards
    // the outer cell.
    if (!Visible || FNote || FDepth != 1 || !FInCell || FParaContent) return;
    FParaContent = true;
    // A list item overflows the cell at its first content, even as the only paragraph.
    if (++FCellParagraphs > 1 || FParaItem) FCellOverflow = true;
}

void TRecorder::ParagraphStart(const rtf::TParaFormat& F) {
    // A note's paragraphs must leave these flags alone: the cell's paragraph goes on after the
    // note, and a reset would count its remaining text as a second one.
    if (!FNote) {
        FParaContent = false;
        FParaItem = F.List != rtf::TListKind::None;
        FLetters |= F.List == rtf::TListKind::LowerAlpha || F.List == rtf::TListKind::UpperAlpha ||
                    F.List == rtf::TListKind::LowerRoman || F.List == rtf::TListKind::UpperRoman;
    }
    Add(TKind::ParagraphStart, Para(F));
}

void TRecorder::ParagraphEnd(const rtf::TParaFormat& F) { Add(TKind::ParagraphEnd, Para(F)); }

void TRecorder::Text(std::string_view Utf8, const rtf::TCharFormat& F) {
    // Hidden text may not count as content, but it is still held and replayed.
    Content(!F.Hidden || FKeepHidden);
    Add(TKind::Text, Format(F), 0, Utf8);
}

void TRecorder::LineBreak(const rtf::TCharFormat& F) { Add(TKind::LineBreak, Format(F)); }

void TRecorder::TableStart(int Depth) {
    // Nesting is judged by the recorder's own count, not by Depth, and the flag stays set after
    // the inner table ends.
    if (++FDepth > 1) FNested = true;
    Add(TKind::TableStart, 0, Depth);
}

void TRecorder::TableEnd(int Depth) {
    --FDepth;
    Add(TKind::TableEnd, 0, Depth);
}

void TRecorder::RowStart(const rtf::TTableRow& R) {
    if (FDepth == 1) {
        // Holds the index of the row's first cell in FCells: rows of two and three cells start at
        // 0 and 2.
        FRowStarts.push_back(FCells.size());
        FRowCells = 0;
    }
    Add(TKind::RowStart, Row(R));
}

void TRecorder::RowEnd(const rtf::TTableRow& R) { Add(TKind::RowEnd, Row(R)); }

void TRecorder::CellStart(const rtf::TTableRow& R, int Index) {
    if (FDepth == 1) {
        // A cell that comes before any row start opens the first row itself.
        if (FRowStarts.empty()) FRowStarts.push_back(FCells.size());
        FCells.push_back(rtf::GridCell(R, Index));
        FColumns = std::max(FColumns, ++FRowCells);
        FInCell = true;
        FCellParagraphs = 0;
    }
    Add(TKind::CellStart, Row(R), Index);
}

void TRecorder::CellEnd(const rtf::TTableRow& R, int Index) {
    if (FDepth == 1 && FInCell) {
        // Known only now, since content arrives after the cell was stored. FInCell also ensures
        // there is a last cell to mark.
        FCells.back().Empty = FCellParagraphs == 0;
        FInCell = false;
    }
    Add(TKind::CellEnd, Row(R), Index);
}

void TRecorder::FieldStart(const rtf::TField& F) {
    FFields.push_back(F);
    FFieldBytes += F.Instruction.size() + F.Url.size() + F.Anchor.size() + F.Name.size();
    Add(TKind::FieldStart, uint32_t(FFields.size() - 1));
}

// A field's end is handed on without the field: no writer reads it, and a
// field cut by paragraph ends would be copied for each piece.
void TRecorder::FieldEnd(const rtf::TField&) { Add(TKind::FieldEnd); }

// A bookmark in hidden or deleted text is no place of the page: it is left
// out here, so the one replayed carries no format.
void TRecorder::BookmarkStart(std::string_view Name, const rtf::TCharFormat& F) {
    if ((F.Hidden && !FKeepHidden) || F.Deleted) return;
    Add(TKind::BookmarkStart, 0, 0, Name);
}

void TRecorder::BookmarkEnd(std::string_view Name) { Add(TKind::BookmarkEnd, 0, 0, Name); }

void TRecorder::Picture(const rtf::TPicture& P) {
    Content(true);
    THeldPicture held{P, FArena.size()};
    // The reader's view must not be kept; Replay points the picture at the arena's copy instead.
    held.Picture.Bytes = {};
    FPictures.push_back(held);
    Add(TKind::Picture, uint32_t(FPictures.size() - 1), 0, P.Bytes);
}

void TRecorder::NoteStart(const rtf::TNote& N) {
    // Must run before FNote goes up, or Content would ignore the mark, which belongs to the cell's
    // own paragraph. A comment's mark does not count.
    Content((!N.MarkFormat.Hidden || FKeepHidden) && N.Kind != rtf::TNoteKind::Comment);
    ++FNote;
    FNotes.push_back(N);
    Add(TKind::NoteStart, uint32_t(FNotes.size() - 1));
}

void TRecorder::NoteEnd(const rtf::TNote& N) {
    // A stray end must not take the count below zero: any nonzero value reads as being inside a
    // note.
    if (FNote > 0) --FNote;
    FNotes.push_back(N);
    Add(TKind::NoteEnd, uint32_t(FNotes.size() - 1));
}

void TRecorder::Replay(rtf::THandler& H) {
    // H must not send events back to this recorder, as Add would grow the list being walked. The
    // writer changes its route before replaying into itself.
    for (const TEvent& e : FEvents) {
        const std::string_view bytes = std::string_view(FArena).substr(e.At, e.Size);
        switch (e.Kind) {
            case TKind::ParagraphStart: H.ParagraphStart(FParas[e.Item]); break;
            case TKind::ParagraphEnd: H.ParagraphEnd(FParas[e.Item]); break;
            case TKind::Text: H.Text(bytes, FFormats[e.Item]); break;
            case TKind::LineBreak: H.LineBreak(FFormats[e.Item]); break;
            case TKind::TableStart: H.TableStart(e.Number); break;
            case TKind::TableEnd: H.TableEnd(e.Number); break;
            case TKind::RowStart: H.RowStart(FRows[e.Item]); break;
            case TKind::RowEnd: H.RowEnd(FRows[e.Item]); break;
            case TKind::CellStart: H.CellStart(FRows[e.Item], e.Number); break;
            case TKind::CellEnd: H.CellEnd(FRows[e.Item], e.Number); break;
            case TKind::FieldStart: H.FieldStart(FFields[e.Item]); break;
            case TKind::FieldEnd: H.FieldEnd(rtf::TField{}); break;
            case TKind::BookmarkStart: H.BookmarkStart(bytes, rtf::TCharFormat{}); break;
            case TKind::BookmarkEnd: H.BookmarkEnd(bytes); break;
            case TKind::Picture: {
                rtf::TPicture p = FPictures[e.Item].Picture;
                // This view, like the text and names handed on, holds only until the arena is
                // cleared below.
                p.Bytes = bytes;
                H.Picture(p);
                break;
            }
            case TKind::NoteStart: H.NoteStart(FNotes[e.Item]); break;
            case TKind::NoteEnd: H.NoteEnd(FNotes[e.Item]); break;
        }
    }
    // The memory a large table took goes back; a small one's is kept for the
    // next (a document of short lists holds and hands on one after another).
    FEvents.clear();
    // Clearing keeps the capacity, and shrinking works only after it. With a 32-byte TEvent, room
    // for more than 2048 events is given back.
    if (FEvents.capacity() * sizeof(TEvent) > kKeptBytes) FEvents.shrink_to_fit();
    FArena.clear();
    if (FArena.capacity() > kKeptBytes) FArena.shrink_to_fit();
    FParas.clear();
    FFormats.clear();
    FRows.clear();
    FFields.clear();
    FFieldBytes = 0;
    FPictures.clear();
    FNotes.clear();
    // What decided this table's form says nothing of the next one's.
    FNested = FCellOverflow = FInCell = FParaContent = FParaItem = FLetters = false;
    // A replay can come in mid-table, with FDepth still above zero; left so, the next table would
    // look nested.
    FNote = FDepth = FCellParagraphs = 0;
    FColumns = FRowCells = 0;
    FCells.clear();
    FRowStarts.clear();
}

}  // namespace tarnock::markdown
