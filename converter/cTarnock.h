// cTarnock: the RTF-to-HTML converter component TTarnock and its current-font
// record TFontInfo.
//
// Conventions of this unit:
//  - a published property that is a plain field is a public data member under
//    its own name (Tarnock.TabWidth = 4); a property with access logic is a
//    getter X() and a setter SetX() (Options / SetOptions, Version / SetVersion);
//  - events are std::function members named On...; an empty one is "not
//    assigned" and is never called;
//  - var parameters are non-const references, out-only results overwrite them.
//
// Strings are 8-bit: one character is one byte; the converter never decodes.
#pragma once

#include "Classes.h"
#include "RichEditIntf.h"
#include "SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace tarnock {

class TTarnock;
class TScanner;

// The 19 options, by ordinal. The ordinals are part of the interface.
enum TTarnockOption : uint8_t {
    toUseColors = 0,        // colour words write colour tags or CSS colours
    toUseDefaultFont = 1,   // start from DefaultFontName/Size; wrap the body in a FONT tag
    toUseTitle = 2,         // the head holds a TITLE element with Title
    toWrapHTML = 3,         // HTML, HEAD and BODY skeleton around the body
    toOptimize = 4,         // accepted and stored; changes nothing
    toReplaceStrings = 5,   // the ReplaceStrings pairs are applied to the body
    toProcessFontFace = 6,  // font words write face tags or CSS families
    toProcessFontSize = 7,  // size words write size tags or CSS sizes
    toMoreCompatible = 8,   // font names reduced to portable family names
    toHyperlinks = 9,       // typed <a href=...> and <img src=...> become real tags
    toNoClosingTags = 10,   // tags still open at the end are left open
    toNoISOCodes = 11,      // no named entities for characters 160..255
    toTextOnly = 12,        // plain text: no formatting tags, no escaping of & < >
    toUseCSS = 13,          // formatting as CSS spans instead of FONT and B tags
    toUsePar = 14,          // a paragraph mark writes <P> instead of <BR>
    toUseTemplate = 15,     // the result goes into Template at "%HTML%"
    toEmbeddedHTML = 16,    // text between <HTML> and </HTML> passes unescaped
    toPictures = 17,        // refused by SetOptions
    toHTMLTables = 18,      // refused by SetOptions; its flag lets "trowd" end the header
};
constexpr int kOptionCount = 19;

// A set of TTarnockOption held in 32 bits, bit n for ordinal n.
class TTarnockOptions {
public:
    constexpr TTarnockOptions() = default;
    constexpr TTarnockOptions(std::initializer_list<TTarnockOption> List) {
        for (auto o : List) FBits |= Bit(o);
    }
    static constexpr TTarnockOptions FromBits(uint32_t Bits) {
        TTarnockOptions s;
        s.FBits = Bits & ((1u << kOptionCount) - 1);
        return s;
    }
    constexpr uint32_t Bits() const { return FBits; }
    constexpr bool Contains(TTarnockOption O) const { return (FBits & Bit(O)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TTarnockOptions operator+(TTarnockOption O) const { return FromBits(FBits | Bit(O)); }
    constexpr TTarnockOptions operator-(TTarnockOption O) const { return FromBits(FBits & ~Bit(O)); }
    constexpr bool operator==(const TTarnockOptions&) const = default;

private:
    static constexpr uint32_t Bit(TTarnockOption O) { return 1u << unsigned(O); }
    uint32_t FBits = 0;
};

// Events. The two font events carry no sender.
using TProgressEvent = std::function<void(TComponent* Sender, int32_t Position, bool& Continue)>;
using TBeforeProcessTokenEvent =
    std::function<void(TComponent* Sender, const std::string& RTFToken, std::string& HTMLCode, bool& Handled)>;
using TAfterProcessTokenEvent =
    std::function<void(TComponent* Sender, const std::string& RTFToken, std::string& HTMLCode)>;
using TGetFontNameEvent = std::function<void(std::string& Fontname)>;
using TGetFontSizeEvent = std::function<void(int32_t RTFFontSize, int32_t& HTMLFontSize)>;

// The current font and the font-table bookkeeping shared by the header and the
// body phase. One per converter, owned by it.
class TFontInfo {
public:
    explicit TFontInfo(TTarnock* Owner) : Owner(Owner) {}

    // Applies a font size in points. Under toUseCSS it updates the pending CSS
    // size; otherwise it writes "<FONT SIZE=n>" when the mapped size changes.
    void SetSize(int32_t Size, std::string& HTML);

    TTarnock* Owner;            // the converter; not owned
    bool CollectFonts = false;  // header text still goes into the font table
    bool InColorTable = false;  // the header's colour table has begun
    int32_t FontIndex = 0;      // the current RTF font number
    int32_t HTMLSize = 0;       // HTML size the last size tag set
    std::string FontName;       // the run's default font name
};

class TTarnock : public TComponent {
public:
    // Designing: created inside a visual designer, which gives the design-time
    // defaults (Options [toProcessFontFace, toProcessFontSize], DefaultFontSize
    // 10, MetaContentType "text/html;CHARSET=iso8859-1").
    explicit TTarnock(TComponent* Owner = nullptr, bool Designing = false);
    ~TTarnock() override;

    // ---- Published properties --------------------------------------------
    const TStringList& BodyOptions() const { return FBodyOptions; }
    TStringList& BodyOptions() { return FBodyOptions; }
    void SetBodyOptions(const TStringList& Value) { FBodyOptions.Assign(Value); }
    std::string DefaultFontName;
    int32_t DefaultFontSize = 0;
    bool FailIfFileExists = false;
    const TStringList& Headtags() const { return FHeadtags; }
    TStringList& Headtags() { return FHeadtags; }
    void SetHeadtags(const TStringList& Value) { FHeadtags.Assign(Value); }
    std::string MetaAuthor;
    std::string MetaContentType;
    std::string MetaDescription;
    std::string MetaGenerator;
    std::string MetaKeywords;
    TAfterProcessTokenEvent OnAfterProcessToken;
    TBeforeProcessTokenEvent OnBeforeProcessToken;
    TGetFontNameEvent OnGetFontName;
    TGetFontSizeEvent OnGetFontSize;
    TProgressEvent OnProgress;
    TTarnockOptions Options() const { return FOptions; }
    // Refuses toPictures ("toPictures is unsupported") and then toHTMLTables
    // ("toHTMLTables is unsupported"), leaving Options as it was. Does not
    // touch the per-option flags.
    void SetOptions(TTarnockOptions Value);
    int32_t TabWidth = 0;
    std::string Template;
    std::string Title;
    const TStringList& ReplaceStrings() const { return FReplaceStrings; }
    TStringList& ReplaceStrings() { return FReplaceStrings; }
    void SetReplaceStrings(const TStringList& Value) { FReplaceStrings.Assign(Value); }
    std::string Version() { return GetVersionText(); }
    void SetVersion(const std::string&) {}  // the version cannot be set

    // ---- Virtual operations, in slot order ---------------------------------
    virtual void GetFontName(int32_t Index, std::string& Name);
    virtual int32_t MapFontSize(int32_t RTFFontSize);
    virtual void CharToHTML(int32_t Code, bool InList, std::string& HTML);
    virtual void ProcessToken(const std::string& Token, std::string& HTML);
    virtual void ProcessHeaderToken(const std::string& Token);
    virtual void ConvertRichEdit(TRichEditContent& RichEdit, std::string& HTML);
    virtual void ConvertDBRichEdit(TDBRichEditContent& DBRichEdit, std::string& HTML);
    virtual bool ConvertRichEditToFile(TRichEditContent& RichEdit, const std::string& FileName);
    virtual bool ConvertDBRichEditToFile(TDBRichEditContent& DBRichEdit, const std::string& FileName);
    virtual std::string GetVersionText();
    virtual void TextToHTML(const std::string& Text, std::string& HTML);

    // ---- Conversion ----------------------------------------------------------
    // Converts one RTF text into one HTML document. On failure HTML is left
    // untouched and the error (an Exception) passes to the caller.
    void ConvertRTFString(const std::string& RTF, std::string& HTML);
    // Converts the file RTFFileName into HTMLFileName; returns 0.
    int ConvertRTFFile(const std::string& RTFFileName, const std::string& HTMLFileName);
    // Raises "<Name>: option \"toHTMLTables\" (or \"toPictures\") is not
    // supported for RichEdit conversion!" when Options holds either.
    void CheckRichEditOptions();
    // Writes the pending CSS span, if the style changed since the last one.
    void FlushStyle(std::string& HTML);
    void UnpackOptions();
    // Switches one option through SetOptions, refreshes the flags and returns
    // whether the option is now set.
    bool SetOption(TTarnockOption Option, bool Value);
    bool OptionFlag(TTarnockOption Option) const { return FFlag[Option]; }

    // Length of the last run, in days and in milliseconds.
    double ConversionTime() const { return FConversionTime; }
    int32_t ConversionMSec() const { return FConversionMSec; }

protected:
    // ---- Conversion state (cleared at the start of every run) ---------------
    bool IsBold = false;
    bool IsItalic = false;
    bool IsUnderline = false;
    bool IsStrike = false;
    bool IsSub = false;
    bool IsSuper = false;
    bool InEmbeddedHTML = false;  // between the markers <HTML> and </HTML>
    bool InList = false;          // a bulleted list is open
    bool InListText = false;      // inside the text of a list number
    uint8_t ParaAlign = 0;        // aligned paragraph open: 0 none, 1 right, 2 center
    std::unique_ptr<TFontInfo> FontInfo;
    bool Monospace = false;  // the current font is a Courier: spaces become &nbsp;
    TStringList FontTable;   // font names by RTF font number
    TStringList ColorTable;  // RRGGBB by RTF colour number; the last entry is being built
    int32_t CurrentColor = 0;
    bool HeaderDone = false;
    // Tags written minus tags closed; may go below zero.
    int32_t OpenU = 0, OpenB = 0, OpenI = 0, OpenStrike = 0, OpenP = 0, OpenUL = 0, OpenFont = 0;
    bool FFlag[kOptionCount] = {};  // per-option flags, copied from Options by UnpackOptions
    bool NumberSeen = false;        // a digit or minus went into the word being collected
    // Pending CSS declarations, always written in this order.
    std::string CSSFontSize, CSSFontFamily, CSSColor, CSSFontWeight;
    bool StyleChanged = false;  // a declaration changed since the last span
    bool SpanOpen = false;      // a span was written in this run
    double FConversionTime = 0;
    int32_t FConversionMSec = 0;
    // The option set itself; SetOptions guards it, a derived converter may not.
    TTarnockOptions FOptions;

    bool Flag(TTarnockOption O) const { return FFlag[O]; }

private:
    friend class TFontInfo;
    friend class TScanner;

    // Helpers of ProcessToken; the first three return their text in Text,
    // the resets append to HTML.
    void ColorTag(const std::string& Color, std::string& Text);
    void FaceTag(const std::string& Name, std::string& Text);
    void BoldTag(bool Bold, std::string& Text);
    void ResetPlain(std::string& HTML);
    void ResetPard(std::string& HTML);
    void TextOnlyToken(const std::string& Token, std::string& HTML);
    void FontSizeRule(const std::string& Token, std::string& HTML);
    void FontRule(const std::string& Token, std::string& HTML);
    void ColorRule(const std::string& Token, std::string& HTML);
    void NormalizeFontTable();
    // Obtains the RTF of a rich edit control, with the string list's line rule.
    std::string ReadRichEditRTF(TRichEditContent& RichEdit);
    std::string DBFieldRTF(TDBRichEditContent& DBRichEdit);

    TStringList FBodyOptions;
    TStringList FHeadtags;
    TStringList FReplaceStrings;
};

// Returns S with OldPattern replaced by NewPattern: the first occurrence, or
// with ReplaceAll every one, searching on after each inserted text. IgnoreCase
// compares with A..Z folded to a..z. Fails with "Tarnock: recursive string
// replace" when NewPattern contains OldPattern.
std::string ReplaceText(const std::string& S, const std::string& OldPattern, const std::string& NewPattern,
                        bool IgnoreCase, bool ReplaceAll);

// Turns typed anchors ("&lt;a href=...&gt;...&lt;/a&gt;") and images
// ("&lt;img src=...&gt;") of one escaped line back into tags.
std::string RestoreHyperlinks(const std::string& Line);

// The option's name as declared ("toUseCSS"), and the reverse lookup, which
// accepts the name with or without "to" in any letter case.
const char* OptionName(TTarnockOption Option);
bool OptionFromName(const std::string& Name, TTarnockOption& Option);

}  // namespace tarnock
