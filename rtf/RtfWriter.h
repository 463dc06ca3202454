// An RTF writer that writes a document the way Windows' rich edit control
// does: "{\rtf1\ansi\ansicpg1252\deff0", a font table, a colour table (starting
// with the automatic colour ";") when colours are used, "\viewkind4\uc1\pard",
// then the paragraphs with only the control words that change the format.
// Standard C++; it consumes the reader's events, so Read(Rtf, Writer) copies a
// document and RichEdit.cpp feeds it from a Qt document.
#pragma once

#include "Flatten.h"
#include "Lists.h"
#include "RtfReader.h"

#include <string>
#include <vector>

namespace tarnock::rtf {

// The control knows no tables, notes or pictures, so neither does the writer:
// it takes the document flattened (see Flatten.h: a table row is one
// paragraph with a tab after each cell, a note leaves its number in the
// text), and pictures, fields' instructions and bookmarks are left out (a
// field's result is text). Numbered items are numbered as Lists.h groups
// them. Feed it through THandler's events: Text (UTF-8; U+2028 is a line
// break, as in a Qt document), ParagraphEnd for each paragraph, DocumentEnd.
class TWriter : public TFlattener {
public:
    // The font of runs that name none (an empty FontName), UTF-8.
    std::string DefaultFontName = "Arial";
    // The format of an empty first paragraph (it has no run to take one from).
    TCharFormat DefaultFormat;

    // The whole document. Call after DocumentEnd.
    std::string Result() const;

protected:
    void FlatText(std::string_view Utf8, const TCharFormat& Format) override;
    // The tab takes the format of the text before it.
    void CellTab() override;
    // Writes the paragraph.
    void Paragraph(const TParaFormat& Format) override;
    // Writes the last paragraph when it holds text; an empty one is the
    // document's closing paragraph mark and is not written. (The text after
    // the last paragraph mark waits for this.)
    void End(const TParaFormat& Format) override;

private:
    struct TRun {
        std::string Text;  // UTF-8
        TCharFormat Format;
    };
    int FontIndex(const std::string& Name, int Charset, TFontFamily Family = TFontFamily::Nil);
    int ColorIndex(const TColor& Color);
    void WriteParagraph(const TParaFormat& Format);
    void WriteCharFormat(const TCharFormat& Format);
    void WriteText(std::string_view Utf8);
    void WriteListMarker(const TParaFormat& Format, bool Full);
    void WriteParaWords(const TParaFormat& Format);
    void Word(const char* Word);
    void Word(const char* Word, int Param);

    struct TFontEntry {
        std::string Name;
        int Charset;
        TFontFamily Family;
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
    TListNesting FLists;          // the lists open around the paragraph
};

}  // namespace tarnock::rtf
