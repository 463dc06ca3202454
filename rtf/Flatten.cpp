// Tables as tab-separated paragraphs and notes as numbers; see Flatten.h.
#include "Flatten.h"

#include <string>

namespace tarnock::rtf {

void TFlattener::Text(std::string_view Utf8, const TCharFormat& Format) {
    if (!FInNote) FlatText(Utf8, Format);
}

void TFlattener::LineBreak(const TCharFormat& Format) {
    if (!FInNote) FlatText("\u2028", Format);
}

// Ends the line of a held paragraph that no cell end followed. FRow is dropped too: earlier cells
// of the row stand on this same line, and keeping it would end the row twice.
void TFlattener::EndHeld() {
    if (!FHeld) return;
    const TParaFormat held = *FHeld;
    FHeld.reset();
    FRow.reset();
    Paragraph(held);
}

void TFlattener::ParagraphStart(const TParaFormat&) {
    if (!FInNote) EndHeld();
}

void TFlattener::ParagraphEnd(const TParaFormat& Format) {
    if (FInNote) return;
    EndHeld();
    if (Format.Unterminated) {
        Unterminated(Format);
    } else if (Format.TableDepth > 0) {
        FHeld = Format;  // a tab follows if the cell ends here
    } else {
        FRow.reset();
        Paragraph(Format);
    }
}

void TFlattener::CellEnd(const TTableRow&, int) {
    if (FInNote || !FHeld) return;
    CellTab();
    // The tab replaces the paragraph end, and the format waits for RowEnd: cells "a" and "b" give
    // a, tab, b, tab, then one paragraph in b's format.
    FRow = FHeld;
    FHeld.reset();
}

void TFlattener::RowEnd(const TTableRow&) {
    if (FInNote) return;
    if (FHeld) {
        EndHeld();
    } else if (FRow) {
        const TParaFormat row = *FRow;
        FRow.reset();
        Paragraph(row);
    }
}

void TFlattener::NoteStart(const TNote& Note) {
    if (!FInNote && Note.Kind != TNoteKind::Comment) FlatText(std::to_string(Note.Number), Note.MarkFormat);
    // Comments count as well, so their text is dropped though they leave no number. A depth keeps
    // an inner note's end from resuming output early.
    ++FInNote;
}

void TFlattener::NoteEnd(const TNote&) {
    if (FInNote > 0) --FInNote;
}

void TFlattener::DocumentEnd(const TParaFormat& Format) {
    EndHeld();
    // A row still waiting for its RowEnd gets its paragraph before End.
    if (FRow) {
        const TParaFormat row = *FRow;
        FRow.reset();
        Paragraph(row);
    }
    End(Format);
}

}  // namespace tarnock::rtf
