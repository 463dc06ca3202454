// The document's header tables as the reader builds them: code pages, the
// font and colour tables, the style sheet, the list and list override tables
// with their levels, and the document's information. Their control words
// (HeaderWord, ListWord, InfoWord) are here too.
#include "ReaderState.h"

namespace tarnock::rtf::detail {

namespace {

// Only format 0 heeds BulletText: a level declared as Arabic numbers whose text is a lone bullet
// character becomes Bullet before the switch could make it Decimal. With format 2 and BulletText
// set, the answer is still LowerRoman.
TListKind KindOfNfc(int Nfc, bool BulletText) {
    if (Nfc == 0 && BulletText) return TListKind::Bullet;
    switch (Nfc) {
        case 1: return TListKind::UpperRoman;
        case 2: return TListKind::LowerRoman;
        case 3: return TListKind::UpperAlpha;
        case 4: return TListKind::LowerAlpha;
        case 22: return TListKind::DecimalZero;
        case 23: return TListKind::Bullet;
        case 255: return TListKind::NoMarker;
        // Arabic numbers, and the forms that Word keeps for Arabic numbers
        // in other writings (\levelnfcn of an East Asian document).
        case 0:
        case 14:
        case 19: return TListKind::Decimal;
        // Ordinals ("1st"), numbers as words ("One", "First") and the
        // national forms: the marker text shows them.
        default: return TListKind::Other;
    }
}

// Whether a level text without a number is a bullet: one character that is not
// an ASCII letter or digit ("o" is Word's hollow bullet), nor a space.
bool IsBulletText(std::string_view Utf8) {
    if (Utf8.empty()) return false;
    const unsigned char lead = static_cast<unsigned char>(Utf8[0]);
    // The lead byte gives the length of the first UTF-8 character, and any other size means more
    // or less than one character. The three bytes E2 80 A2 pass, while "--" has length 1 against
    // size 2 and fails.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (Utf8.size() != length) return false;
    if (length > 1) return true;
    const char c = Utf8[0];
    if (c == 'o') return true;
    return c > ' ' && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
}

}  // namespace

// ---- control words ----------------------------------------------------------------------

void TReader::HeaderWord(TState& S, TWordInfo Info, int Param) {
    const TDest dest = S.Dest;
    switch (Info.Id) {
        case wAnsi: FDocCp = 1252; break;
        case wMac: FDocCp = 10000; break;
        case wPc: FDocCp = 437; break;
        case wPca: FDocCp = 850; break;
        case wAnsicpg:
            if (Param > 0 && Param < 100000) FDocCp = Param;
            break;
        case wDeff:
            FDeff = Param;
            UsesFont(TDest::Normal, Param);
            break;
        case wDeflang:
            if (Param > 0) FDocInfo.Language = Param;
            break;
        case wDeftab:
            if (Param >= kMinDefaultTab && Param <= kMaxDefaultTab) FDocInfo.DefaultTab = Param;
            break;
        case wFonttbl: S.Dest = TDest::FontTable; break;
        case wColortbl: S.Dest = TDest::ColorTable; break;
        case wFcharset:
            if (dest == TDest::FontTable)
                if (TFont* f = FindFont(FCurFont)) {
                    f->Charset = Param;
                    // A Western font's bytes are Windows-1252 whatever the
                    // document's code page, but in a Mac document, whose
                    // writers give ANSI to fonts of the Mac's own set, and
                    // the Japanese set for Mac Japanese.
                    const bool mac = codepage::IsMac(FDocCp);
                    // A code page already there wins, so \cpg takes precedence on either side of
                    // \fcharset: before it, \cpg blocks this branch; after it, \cpg overwrites the
                    // result. In a Mac document charset 0 leaves CodePage at 0, and the font's
                    // name is then decoded in FDocCp.
                    if (!f->CodePage && !(Param == 0 && mac)) {
                        const int cp = codepage::FromCharset(Param);
                        f->CodePage = cp == 932 && mac ? 10001 : cp;
                    }
                    TablesChanged();
                }
            break;
        case wCpg:
            if (dest == TDest::FontTable)
                if (TFont* f = FindFont(FCurFont))
                    if (Param > 0 && Param < 100000) {
                        f->CodePage = Param;
                        TablesChanged();
                    }
            break;
        case wRed:
        case wGreen:
        case wBlue: {
            const uint8_t value = uint8_t(std::clamp(Param, 0, 255));
            (Info.Id == wRed ? FNextColor.Red : Info.Id == wGreen ? FNextColor.Green : FNextColor.Blue) = value;
            // Set even for a zero, which is how black, \red0\green0\blue0, differs in ColorEnd
            // from an entry with no components.
            FNextColorSet = true;
            break;
        }
        case wFontFamily:
            if (dest == TDest::FontTable)
                if (TFont* f = FindFont(FCurFont)) {
                    f->Family = TFontFamily(Info.Arg);
                    TablesChanged();
                }
            break;
        case wStylesheet:
            S.Dest = TDest::StyleSheet;
            FCurStyleName.clear();
            break;
        case wCs:
        case wDs:
        case wTs:
            // Character, section and table styles share the sheet with paragraph styles; clearing
            // the flag makes FinishStyle drop the entry.
            if (dest == TDest::StyleSheet) FCurStyleIsPara = false;
            break;
        default: break;
    }
}

void TReader::ListWord(TState& S, TWordInfo Info, int Param) {
    TParaState& pa = S.Para;
    const TDest dest = S.Dest;
    // \pndec and the like name the numbers of a \pn list; a bullet list keeps its bullets.
    auto pnNumbers = [&pa](TListKind Kind) {
        if (pa.Pn != TListKind::Bullet) pa.Pn = Kind;
    };
    switch (Info.Id) {
        case wPntext:
        case wListtext:
            S.Dest = TDest::Marker;
            FMarker.clear();
            break;
        case wPn: S.Dest = TDest::Pn; break;
        case wPnlvlblt:
            // The \pn words handled here carry no list id of their own, so simple lists all get
            // kPnSimpleListId at level 0, while \pnlvl ones share kPnOutlineListId and keep their
            // level.
            pa.Pn = TListKind::Bullet;
            pa.PnLevel = 0;
            pa.PnId = kPnSimpleListId;
            break;
        case wPnlvlbody:
            pa.Pn = TListKind::Decimal;
            pa.PnLevel = 0;
            pa.PnId = kPnSimpleListId;
            break;
        case wPnlvlcont:
            pa.Pn = TListKind::None;
            pa.PnId = 0;
            break;
        case wPnlvl:
            pa.Pn = TListKind::Decimal;
            // \pnlvl counts from 1 and the levels here from 0: \pnlvl3 gives 2, and \pnlvl0 is
            // raised to 0.
            pa.PnLevel = std::clamp(Param - 1, 0, kMaxListLevel);
            pa.PnId = kPnOutlineListId;
            break;
        case wPndec: pnNumbers(TListKind::Decimal); break;
        case wPnucltr: pnNumbers(TListKind::UpperAlpha); break;
        case wPnlcltr: pnNumbers(TListKind::LowerAlpha); break;
        case wPnucrm: pnNumbers(TListKind::UpperRoman); break;
        case wPnlcrm: pnNumbers(TListKind::LowerRoman); break;
        case wPnstart: pa.PnStart = std::max(Param, 0); break;
        case wLs:
            // The same word has two roles: within the override table it numbers the entry that
            // paragraphs refer to, elsewhere it is such a reference. FindListLevel joins the two.
            if (dest == TDest::ListOverrideTable) {
                if (!FOverrides.empty()) FOverrides.back().Ls = Param;
            } else {
                pa.Ls = Param;
            }
            break;
        case wIlvl: pa.Ilvl = pa.PnLevel = std::clamp(Param, 0, kMaxListLevel); break;
        case wListtable: S.Dest = TDest::ListTable; break;
        case wListoverridetable: S.Dest = TDest::ListOverrideTable; break;
        case wList:
            if (dest == TDest::ListTable) FLists.emplace_back();
            break;
        case wListoverride:
            if (dest == TDest::ListOverrideTable) FOverrides.emplace_back();
            break;
        case wListid:
            if (dest == TDest::ListTable && !FLists.empty()) FLists.back().Id = Param;
            if (dest == TDest::ListOverrideTable && !FOverrides.empty()) FOverrides.back().ListId = Param;
            break;
        case wListlevel:
            // The size test runs before the append, so a list holds at most kMaxListLevel + 1
            // levels, one for each level 0..kMaxListLevel.
            if (dest == TDest::ListTable && !FLists.empty() && FLists.back().Levels.size() <= size_t(kMaxListLevel))
                FLists.back().Levels.emplace_back();
            break;
        case wLeveltext:
            if (dest == TDest::ListTable || dest == TDest::ListOverrideTable) {
                S.Dest = TDest::LevelText;
                FLevelText.clear();
                FLevelTextChars = 0;
                FLevelTextNumbered = false;
            } else {
                S.Dest = TDest::Skip;
            }
            break;
        case wLfolevel:
            // An override's level entry is made here and not by \listlevel, which acts only in the
            // list table; a \levelnfc or \levelstartat that follows lands in this entry. Its place
            // in the vector is its level.
            if (dest == TDest::ListOverrideTable && !FOverrides.empty() &&
                FOverrides.back().Levels.size() <= size_t(kMaxListLevel))
                FOverrides.back().Levels.emplace_back();
            break;
        case wLevelnfc:
        case wLevelstartat:
            if (TListLevelDef* level = CurrentListLevelDef(dest))
                (Info.Id == wLevelnfc ? level->Nfc : level->Start) = Param;
            break;
        default: break;
    }
}

void TReader::InfoWord(TState& S, TWordInfo Info, int Param) {
    const TDest dest = S.Dest;
    switch (Info.Id) {
        case wInfo: S.Dest = TDest::Info; break;
        case wInfoText:
            if (dest == TDest::Info) {
                S.Dest = TDest::InfoText;
                S.Arg = Info.Arg;
            } else {
                S.Dest = TDest::Skip;  // a \title or \comment outside \info
            }
            break;
        case wCreatim:
        case wRevtim:
            if (dest == TDest::Info) {
                S.Dest = TDest::InfoTime;
                // 0 for the creation time, 1 for the revision time; the date words in this group
                // choose their target by it.
                S.Arg = Info.Id == wCreatim ? 0 : 1;
            } else {
                S.Dest = TDest::Skip;
            }
            break;
        case wYr:
        case wMo:
        case wDy:
        case wHr:
        case wMin:
        case wSec:
            if (dest == TDest::InfoTime) {
                TDateTime& t = S.Arg == 0 ? FDocInfo.Created : FDocInfo.Revised;
                // The first clamp removes negatives and bounds the year; the other parts are then
                // cut to their own upper limit, so \hr99 is stored as 23. A month or day of 0
                // stays 0.
                int v = std::clamp(Param, 0, 9999);
                switch (Info.Id) {
                    case wYr: t.Year = v; break;
                    case wMo: t.Month = std::min(v, 12); break;
                    case wDy: t.Day = std::min(v, 31); break;
                    case wHr: t.Hour = std::min(v, 23); break;
                    case wMin: t.Minute = std::min(v, 59); break;
                    default: t.Second = std::min(v, 59); break;
                }
            }
            break;
        default: break;
    }
}

// ---- colours and font names -----------------------------------------------------------

// ";" in the colour table ends a colour; one without \red, \green or \blue
// stands for the automatic colour.
void TReader::ColorEnd() {
    if (FNextColorSet)
        FColors.emplace_back(FNextColor);
    else
        FColors.emplace_back(std::nullopt);
    TablesChanged();
    // Without the reset a colour that names only some components would inherit the others: after
    // \red255; an entry \blue10; would come out with red 255 too.
    FNextColor = TColor{};
    FNextColorSet = false;
}

// A \u or a word that stands for a character inside a font's name.
void TReader::FontCodePoint(char32_t C) {
    if (TFont* f = FindFont(FCurFont); f && !f->Done) {
        // The bytes gathered so far are decoded first, so that the name keeps the order of the
        // source; C then goes in as a code point, with no code page involved.
        codepage::DecodeToUtf8(f->CodePage ? f->CodePage : FDocCp, f->PendingBytes, f->Name);
        f->PendingBytes.clear();
        codepage::AppendText(C >= 0xD800 && C <= 0xDFFF ? 0xFFFD : C, f->Name);
    }
}

// ---- lists ----------------------------------------------------------------------------

// The end of a \leveltext group: whether its level shows a bullet.
void TReader::EndLevelText(TDest Parent) {
    FlushCollect();
    // The level is looked up by the enclosing group's destination, because the group that ends was
    // itself LevelText, for which CurrentListLevelDef finds nothing. A single number placeholder
    // is enough to rule out a bullet.
    if (TListLevelDef* l = CurrentListLevelDef(Parent)) l->BulletText = !FLevelTextNumbered && IsBulletText(FLevelText);
}

// A level text's first character is its length, bytes 0..8 stand for the
// numbers of the levels, ";" ends it; the rest is what the marker shows.
void TReader::LevelTextByte(unsigned char B) {
    // For the bytes 02 00 '.' ';' the 02 is passed over, the 00 sets FLevelTextNumbered, the dot
    // is collected and the semicolon is dropped, so the level is not a bullet.
    if (FLevelTextChars++ == 0) return;
    if (B <= 8)
        FLevelTextNumbered = true;
    else if (B != ';')
        CollectByte(B);
}

// Builds both lookup maps anew from the vectors. They hold indexes, which stay right when a vector
// grows, and emplace keeps the first entry where an Id or Ls occurs twice.
void TReader::FinishListTables() {
    FListMapsDirty = false;
    FListById.clear();
    FOverrideByLs.clear();
    for (size_t i = 0; i < FLists.size(); ++i) FListById.emplace(FLists[i].Id, i);
    for (size_t i = 0; i < FOverrides.size(); ++i) FOverrideByLs.emplace(FOverrides[i].Ls, i);
}

// Gives the level opened last in the table that Dest names, null when there is none. The pointer
// leads into a vector and must be used before another level or list is added.
TListLevelDef* TReader::CurrentListLevelDef(TDest Dest) {
    if (Dest == TDest::ListTable && !FLists.empty() && !FLists.back().Levels.empty())
        return &FLists.back().Levels.back();
    if (Dest == TDest::ListOverrideTable && !FOverrides.empty() && !FOverrides.back().Levels.empty())
        return &FOverrides.back().Levels.back();
    return nullptr;
}

// Goes from Ls to its override and from the override's ListId to the list, then lays the
// override's level over the list's. Null comes back when Ls has no override, with the outputs
// untouched, or when no list level is found and the override adds nothing, with only ListId set.
// Kind, BulletByText and Start can keep the caller's values, so they need sensible ones
// beforehand.
const TListLevelDef* TReader::FindListLevel(int Ls, int Level, int& ListId, int& Start, TListKind& Kind,
                                            bool& BulletByText) {
    if (FListMapsDirty) FinishListTables();
    auto o = FOverrideByLs.find(Ls);
    if (o == FOverrideByLs.end()) return nullptr;
    const TOverrideDef& over = FOverrides[o->second];
    ListId = over.ListId;
    const TListLevelDef* level = nullptr;
    if (auto l = FListById.find(over.ListId); l != FListById.end()) {
        const TListDef& list = FLists[l->second];
        // A level deeper than the list defines falls back to its last one: with a single level,
        // Level 2 reads Levels[0].
        if (size_t(Level) < list.Levels.size())
            level = &list.Levels[Level];
        else if (!list.Levels.empty())
            level = &list.Levels.back();
    }
    int nfc = level ? level->Nfc : -1;
    int start = level ? level->Start : -1;
    bool bulletText = level && level->BulletText;
    // A negative field in the override leaves the list's value alone. With a list level of format
    // 0, no bullet text and start 1, an override that gives only a start of 5 yields Decimal from
    // 5.
    if (size_t(Level) < over.Levels.size()) {
        const TListLevelDef& l = over.Levels[Level];
        if (l.Nfc >= 0) {
            nfc = l.Nfc;
            bulletText = l.BulletText;
        }
        if (l.Start >= 0) start = l.Start;
    }
    if (nfc < 0 && start < 0) return level;
    if (nfc >= 0) Kind = KindOfNfc(nfc, bulletText);
    BulletByText = nfc == 0 && bulletText;
    if (start >= 0) Start = start;
    // A non-null mark that the level was found, with default contents: format and start must be
    // taken from the output arguments, since they may come from two different entries.
    static const TListLevelDef found;
    return &found;
}

// ---- fonts and styles ------------------------------------------------------------------

TFont* TReader::FindFont(int Number) {
    auto it = FFonts.find(Number);
    return it == FFonts.end() ? nullptr : &it->second;
}

void TReader::FontText(unsigned char C) {
    TFont* f = FindFont(FCurFont);
    if (!f || f->Done) return;
    if (C == ';') {
        FinishFont();
        return;
    }
    // Bytes stay undecoded until the name ends or FontCodePoint needs them, since \fcharset or
    // \cpg may still set the code page; those past kMaxNameLength are dropped.
    if (f->PendingBytes.size() < kMaxNameLength) f->PendingBytes.push_back(char(C));
}

void TReader::FinishFont() {
    TFont* f = FindFont(FCurFont);
    if (!f || f->Done) return;
    codepage::DecodeToUtf8(f->CodePage ? f->CodePage : FDocCp, f->PendingBytes, f->Name);
    f->PendingBytes.clear();
    auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!f->Name.empty() && isSpace(f->Name.back())) f->Name.pop_back();
    size_t lead = 0;
    while (lead < f->Name.size() && isSpace(f->Name[lead])) ++lead;
    f->Name.erase(0, lead);
    // The cap on the bytes does not bound the name, since one byte can become two or three in
    // UTF-8, so the length is checked again after decoding.
    if (f->Name.size() > kMaxNameLength) {
        std::string cut;
        AppendCapped(cut, f->Name, kMaxNameLength);
        f->Name = std::move(cut);
    }
    // A font that draws symbols: its bytes stand for what it draws, whatever
    // its character set says.
    const int symbols = codepage::SymbolFontCodePage(f->Name);
    if (symbols) {
        f->CodePage = symbols;
        FSymbolFonts = true;
        if (FCurFont == FDeff) FSymbolFontUsed = true;  // text that names no font is in it
    }
    // The mask has one bit for each font number 0..63; font 3 uses the bit with value 8, and an
    // ordinary font clears its bit. Other numbers, negative ones included, would shift out of
    // range, so they share one flag.
    if (FCurFont >= 0 && FCurFont < 64) {
        const uint64_t bit = uint64_t(1) << FCurFont;
        FSymbolFontBits = symbols ? FSymbolFontBits | bit : FSymbolFontBits & ~bit;
    } else if (symbols) {
        FSymbolFontsHigh = true;
    }
    f->Done = true;
    TablesChanged();
}

void TReader::FinishStyle() {
    FlushCollect();
    std::string name = std::move(FCurStyleName);
    FCurStyleName.clear();
    while (!name.empty() && (name.back() == ' ' || name.back() == ';')) name.pop_back();
    size_t lead = name.find_first_not_of(' ');
    name.erase(0, lead == std::string::npos ? name.size() : lead);
    // Only a named paragraph style is stored. A number that occurs twice takes the later entry's
    // values.
    if (FCurStyleIsPara && !name.empty()) {
        TStyle& s = FStyles[FCurStyle];
        s.Name = std::move(name);
        s.Outline = FCurStyleOutline;
        s.NameHeading = HeadingOfStyleName(s.Name);
    }
    // Defaults for the next entry: one that sets no number, outline or kind counts as paragraph
    // style 0.
    FCurStyle = 0;
    FCurStyleOutline = -1;
    FCurStyleIsPara = true;
}

}  // namespace tarnock::rtf::detail

namespace tarnock::rtf {

// Scans the table in order and gives an empty view for a language it lacks. The views point at
// string literals, so they stay valid for the whole run. Two codes can share a tag: 1034 and 3082
// are both es-ES.
std::string_view LanguageTag(int Lcid) {
    struct TTag {
        int Lcid;
        std::string_view Tag;
    };
    static constexpr TTag kTags[] = {
        {1025, "ar-SA"}, {1026, "bg-BG"}, {1027, "ca-ES"}, {1028, "zh-TW"}, {1029, "cs-CZ"}, {1030, "da-DK"},
        {1031, "de-DE"}, {1032, "el-GR"}, {1033, "en-US"}, {1034, "es-ES"}, {1035, "fi-FI"}, {1036, "fr-FR"},
        {1037, "he-IL"}, {1038, "hu-HU"}, {1039, "is-IS"}, {1040, "it-IT"}, {1041, "ja-JP"}, {1042, "ko-KR"},
        {1043, "nl-NL"}, {1044, "nb-NO"}, {1045, "pl-PL"}, {1046, "pt-BR"}, {1048, "ro-RO"}, {1049, "ru-RU"},
        {1050, "hr-HR"}, {1051, "sk-SK"}, {1052, "sq-AL"}, {1053, "sv-SE"}, {1054, "th-TH"}, {1055, "tr-TR"},
        {1056, "ur-PK"}, {1057, "id-ID"}, {1058, "uk-UA"}, {1059, "be-BY"}, {1060, "sl-SI"}, {1061, "et-EE"},
        {1062, "lv-LV"}, {1063, "lt-LT"}, {1065, "fa-IR"}, {1066, "vi-VN"}, {1067, "hy-AM"}, {1069, "eu-ES"},
        {1071, "mk-MK"}, {1078, "af-ZA"}, {1079, "ka-GE"}, {1081, "hi-IN"}, {1086, "ms-MY"}, {1089, "sw-KE"},
        {1110, "gl-ES"}, {2052, "zh-CN"}, {2055, "de-CH"}, {2057, "en-GB"}, {2058, "es-MX"}, {2060, "fr-BE"},
        {2064, "it-CH"}, {2067, "nl-BE"}, {2068, "nn-NO"}, {2070, "pt-PT"}, {3076, "zh-HK"}, {3079, "de-AT"},
        {3081, "en-AU"}, {3082, "es-ES"}, {3084, "fr-CA"}, {4100, "zh-SG"}, {4105, "en-CA"}, {4108, "fr-CH"},
        {5129, "en-NZ"}, {6153, "en-IE"}, {7177, "en-ZA"},
    };
    for (const auto& t : kTags)
        if (t.Lcid == Lcid) return t.Tag;
    return {};
}

}  // namespace tarnock::rtf
