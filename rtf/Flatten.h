// The reader's events flattened for writers whose documents know only
// paragraphs of text: the Qt document builder and the rich-edit RTF writer.
// A writer derives from TFlattener instead of THandler and gets:
//
//   - cells as tabs: a table row becomes one paragraph, with CellTab after
//     each cell that held a paragraph (the row's last one too) and
//     Paragraph once, at the row's end, with the format of the row's last
//     paragraph. A paragraph in a cell ends the row's paragraph only when
//     the cell goes on with another paragraph.
//   - notes as numbers: a footnote or endnote leaves its number in the text,
//     in the format of its reference mark; nothing inside it reaches the
//     writer. A comment leaves nothing at all.
//   - line breaks as U+2028 inside the text, as a Qt document holds them.
//
// Paragraph is called for every paragraph that ends with its mark; the text
// after the document's last mark ends with Unterminated instead (and the
// writer decides what it is worth), and DocumentEnd comes last.
#pragma once

#include "RtfReader.h"

#include <optional>
#include <string_view>

namespace tarnock::rtf {

class TFlattener : public THandler {
public:
    void Text(std::string_view Utf8, const TCharFormat& Format) final;
    void LineBreak(const TCharFormat& Format) final;
    void ParagraphStart(const TParaFormat& Format) final;
    void ParagraphEnd(const TParaFormat& Format) final;
    void CellEnd(const TTableRow& Row, int Index) final;
    void RowEnd(const TTableRow& Row) final;
    void NoteStart(const TNote& Note) final;
    void NoteEnd(const TNote& Note) final;
    void DocumentEnd(const TParaFormat& Format) final;

protected:
    // A run of the flat text: the document's text, U+2028 for a line break,
    // a note's number.
    virtual void FlatText(std::string_view Utf8, const TCharFormat& Format) = 0;
    // The tab that ends a cell; the writer chooses its format.
    virtual void CellTab() = 0;
    // A paragraph of the flat document ends (a body paragraph, or a row).
    virtual void Paragraph(const TParaFormat& Format) = 0;
    // The text after the document's last paragraph mark ends (Format has
    // Unterminated set); the text may be empty.
    virtual void Unterminated(const TParaFormat& /*Format*/) {}
    // Last of all, after any row still waiting has ended.
    virtual void End(const TParaFormat& /*Format*/) {}

private:
    void EndHeld();

    std::optional<TParaFormat> FHeld;  // a cell's paragraph: a tab may follow instead of its end
    std::optional<TParaFormat> FRow;   // the format of the row's paragraph, once a cell has ended
    int FInNote = 0;                   // inside a note: nothing reaches the writer
};

}  // namespace tarnock::rtf
