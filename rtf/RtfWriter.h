// An RTF writer that writes a document the way Windows' rich edit control
// does: "{\rtf1\ansi\ansicpg1252\deff0", a font table, a colour table (starting
// with the automatic colour ";") when colours are used, "\viewkind4\uc1\pard",
// then the paragraphs with only the control words that change the format.
// Standard C++; it consumes the reader's events, so Read(Rtf, Writer) copies a
// document and RichEdit.cpp feeds it from a Qt document.
#pragma once

#include "RtfReader.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnock::rtf {

//
// The control knows no tables, notes or pictures, so neither does the writer:
// a table row becomes one paragraph with a tab after each cell, a note leaves
// its number in the text, and pictures, fields' instructions and bookmarks
// are left out (a field's result is text).
class TWriter : public THandler {
public:
    // The font of runs that name none (an empty FontName), UTF-8.
    std::string DefaultFontName = "Arial";
    // The format of an empty first paragraph (it has no run to take one from).
    TCharFormat DefaultFormat;

    // Text is UTF-8; U+2028 is a line break, as in a Qt document.
    void Text(std::string_view Utf8, const TCharFormat& Format) override;
    void LineBreak(const TCharFormat& Format) override;
    void ParagraphStart(const TParaFormat& Format) override;
    // Writes the paragraph. The text after the document's last paragraph mark
    // (Unterminated) waits for DocumentEnd.
    void ParagraphEnd(const TParaFormat& Format) override;
    void CellEnd(const TTableRow& Row, int Index) override;
    void RowEnd(const TTableRow& Row) override;
    void NoteStart(const TNote& Note) override;
    void NoteEnd(const TNote& Note) override;
    // Writes the last paragraph when it holds text; an empty one is the
    // document's closing paragraph mark and is not written.
    void DocumentEnd(const TParaFormat& Format) override;

    // The whole document. Call after DocumentEnd.
    std::string Result() const;

private:
    struct TRun {
        std::string Text;  // UTF-8
        TCharFormat Format;
    };
    int FontIndex(const std::string& Name, int Charset);
    int ColorIndex(const TColor& Color);
    void WriteParagraph(const TParaFormat& Format);
    void WriteCharFormat(const TCharFormat& Format);
    void WriteText(std::string_view Utf8);
    void FlushHeld();
    void WriteListMarker(const TParaFormat& Format, bool Full);
    void WriteParaWords(const TParaFormat& Format);
    void Word(const char* Word);
    void Word(const char* Word, int Param);

    struct TFontEntry {
        std::string Name;
        int Charset;
    };
    std::vector<TFontEntry> FFonts;
    std::vector<TColor> FColors;  // colour n + 1 of the table
    std::vector<TRun> FRuns;      // of the paragraph being collected
    std::string FBody;
    bool FNeedSpace = false;      // a control word waits for its delimiter
    bool FStarted = false;        // the first paragraph has been written
    bool FHasCharFormat = false;  // FChar holds what the body has set
    TCharFormat FChar;            // the character format the body is in
    TParaFormat FPara;            // the paragraph format the body is in
    int FListNumber = 0;          // number of the last numbered item
    TListKind FPrevList = TListKind::None;
    std::optional<TParaFormat> FHeldPara;  // a cell's paragraph: a tab may follow instead of \par
    std::optional<TParaFormat> FRowPara;   // the format of the row's paragraph
    int FInNote = 0;                       // inside a note: nothing is written
};

}  // namespace tarnock::rtf
