// The character-level RTF scanner and the state of one conversion run.
// Internal to the converter: ConvertRTFString creates one TScanner per run.
//
// The scanner recognises no groups. It runs in two phases over the text: the
// header phase hands control words to ProcessHeaderToken and puts plain text
// into the font table; the body phase hands control words and hex escapes to
// ProcessToken and escapes plain text into HTML. "{" and "}" only delimit
// control words and switch between control mode and text mode.
#pragma once

#include "cTarnock.h"

#include <cstddef>
#include <string>

namespace tarnock {

// Whether a line of escaped text (Text from From on) holds a typed anchor or
// image opening, which RestoreHyperlinks may turn back into a tag.
bool HoldsTypedTags(const std::string& Text, size_t From);

class TScanner {
public:
    TScanner(TTarnock& Converter, const std::string& Source);

    // Runs until the header ends; fails when the text ends first.
    void HeaderPhase();
    // Runs until the text is used up or OnProgress answers false.
    void BodyPhase();
    // Completes the line still being built.
    void FinishLine();

    std::string Output;       // the HTML body built so far, the current line at its end
    bool KeepRunning = true;  // false once OnProgress asked to stop

private:
    // One step in each phase and mode.
    void ScanHeaderChar();
    void AppendFontText(char C);
    size_t ScanBodyControlChar();
    size_t ScanBodyText();
    void CheckHTMLMarker();
    void EmitTextChar(char C);
    void AdvanceChar();

    void FinishHeaderWord();
    void FinishBodyWord();
    // Whether Ch, a quote met in control mode, directly follows the backslash
    // that began the word: only then does it start a hex escape.
    bool AfterBackslash() const;
    void CheckHexEscape() const;
    char HexEscapeChar();
    void AppendHTML(const std::string& HTML);
    void AppendStyle();
    size_t RunLimit() const;
    char CharAt(size_t Index) const { return Index < FLength ? FSource[Index] : ' '; }

    TTarnock& T;
    const std::string& FSource;
    const size_t FLength;

    // Scanner state. Pos is the 0-based position of Ch; past the end Ch is a space.
    size_t Pos = 0;
    char Ch = 0;
    bool InToken = true;   // control mode when true, text mode when false
    std::string TokenBuf;  // the control word being collected, without "\"
    // The line being built is the end of Output, from LineStart on: it is
    // written in place and only passes the hyperlink step once complete.
    size_t LineStart = 0;
    bool LineHasBreak = false;  // the current line holds a CR
    bool MarkerConsumed = false;
    std::string Scratch;  // reused for the HTML of tokens and spans

    // Progress: a report every ProgressStep + 1 body characters.
    size_t ProgressStep = 0;
    size_t ProgressCount = 0;
    int32_t ProgressPos = 0;
};

}  // namespace tarnock
