// An RTF writer that writes a document the way Windows' rich edit control
// does: "{\rtf1\ansi\ansicpg1252\deff0", a font table, a colour table (starting
// with the automatic colour ";") when colours are used, "\viewkind4\uc1\pard",
// then the paragraphs with only the control words that change the format.
// Standard C++; it consumes the reader's events, so Read(Rtf, Writer) copies a
// document and RichEdit.cpp feeds it from a Qt document.
#pragma once

#include "RtfReader.h"

#include <string>
#include <vector>

namespace tarnock::rtf {

class TWriter : public THandler {
public:
    // The font of runs that name none (an empty FontName).
    std::u16string DefaultFontName = u"Arial";
    // The format of an empty first paragraph (it has no run to take one from).
    TCharFormat DefaultFormat;

    void Text(std::u16string_view Text, const TCharFormat& Format) override;
    void ParagraphEnd(const TParaFormat& Format) override;
    // Writes the last paragraph when it holds text; an empty one is the
    // document's closing paragraph mark and is not written.
    void DocumentEnd(const TParaFormat& Format) override;

    // The whole document. Call after DocumentEnd.
    std::string Result() const;

private:
    struct TRun {
        std::u16string Text;
        TCharFormat Format;
    };
    int FontIndex(const std::u16string& Name, int Charset);
    int ColorIndex(const TColor& Color);
    void WriteParagraph(const TParaFormat& Format);
    void WriteCharFormat(const TCharFormat& Format);
    void WriteText(std::u16string_view Text);
    void WriteListMarker(const TParaFormat& Format, bool Full);
    void WriteParaWords(const TParaFormat& Format);
    void Word(const char* Word);
    void Word(const char* Word, int Param);

    struct TFontEntry {
        std::u16string Name;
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
};

}  // namespace tarnock::rtf
