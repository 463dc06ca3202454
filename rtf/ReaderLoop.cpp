// The reader's tokenizer and main loop: groups, control symbols and words,
// plain text and \'xx bytes, and the text they give (decoded runs, their
// formats, the texts collected for names and instructions). Read() starts
// here.
#include "ReaderState.h"

namespace tarnock::rtf::detail {

// Appends the UTF-8 text Piece to Out, keeping Out within Limit bytes and
// cutting only at a character boundary.
void AppendCapped(std::string& Out, std::string_view Piece, size_t Limit) {
    if (Out.size() >= Limit) return;
    if (Out.size() + Piece.size() <= Limit) {
        Out.append(Piece);
        return;
    }
    size_t n = Limit - Out.size();
    while (n > 0 && (static_cast<unsigned char>(Piece[n]) & 0xC0) == 0x80) --n;
    Out.append(Piece.substr(0, n));
}

// ---- main loop -----------------------------------------------------------------

// Whether an escape ("\\'" and its two digits' room) starts at P[I] of N
// bytes. Its two bytes are compared as one: this is asked after every run of
// text and every escape.
inline bool EscapeStartsAt(const char* P, size_t N, size_t I) {
    if (N - I < 4) return false;
    uint16_t two, escape;
    std::memcpy(&two, P + I, 2);
    std::memcpy(&escape, "\\'", 2);
    return two == escape;
}

// The main loop: dispatches on each token's first byte until the input or the
// document's group ends.
void TReader::Scan() {
    const size_t n = FSrc.size();
    while (FPos < n) {
        unsigned char c = FSrc[FPos];
        switch (c) {
            case '{':
                ++FPos;
                OpenGroup();
                break;
            case '}':
                ++FPos;
                CloseGroup();
                if (FDone) return;  // the document's group has closed
                break;
            case '\\':
                ++FPos;
                ControlSymbolOrWord();
                break;
            case '\r':
            case '\n': ++FPos; break;  // line ends mean nothing in RTF, and are no ANSI twin of a \u
            default: {
                const TDest dest = Top().Dest;
                if (dest == TDest::Normal && FTwinBytesLeft == 0 && kClass[c] == cPlain) {
                    PlainRun();
                } else if (dest == TDest::Picture) {
                    PictureHex();
                } else if (dest == TDest::Skip || dest == TDest::UprAnsi || dest == TDest::Shape) {
                    FPos = NextSpecial(FPos);  // nothing to read before the next brace or backslash
                } else {
                    ++FPos;
                    PlainChar(c);
                }
            }
        }
    }
}

// NextStop past the window of stop bits: the rest of the window is searched
// a word at a time, and the next window classified where it ends.
size_t TReader::NextStopFar(size_t From) {
    const size_t n = FSrc.size();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(FSrc.data());
    for (;;) {
        if (From >= n) return n;
        size_t off = From - FStopBase;
        if (off >= FStopSpan) {
            const size_t length = std::min(kStopWindow, n - From);
            FScan.StopBits(p + From, length, FStopBits.data());
            FStopBase = From;
            FStopSpan = (length + 63) / 64 * 64;
            off = 0;
        }
        if (const uint64_t bits = FStopBits[off / 64] >> (off % 64)) return From + size_t(std::countr_zero(bits));
        // The bits past the input's end are set: a window that reaches it
        // ends the search within its last word.
        for (size_t w = off / 64 + 1; w < FStopSpan / 64; ++w)
            if (FStopBits[w]) return FStopBase + 64 * w + size_t(std::countr_zero(FStopBits[w]));
        From = FStopBase + FStopSpan;
    }
}

TReadInfo TReader::Run() {
    size_t start = FSrc.find_first_not_of(" \t\r\n");
    FInfo.HasHeader = start != std::string_view::npos && FSrc.substr(start, 5) == "{\\rtf";
    Scan();
    // The end, reached or not: everything still open ends here.
    FlushBytes();
    FlushSurrogate();
    FlushCollect();
    if (FInPicture) EndPicture();
    EndFieldsFrom(0);
    if (FNote) EndNote();
    if (FHeaderGroupDepth) EndHeader();
    if (FBodyParagraph.Open) {
        if (FFinalPara && FStack.size() <= 1) {
            TParaState keep = Top().Para;
            Top().Para = *FFinalPara;
            CloseParagraph(true);
            Top().Para = keep;
        } else {
            CloseParagraph(true);
        }
    }
    CloseTablesAbove(0);
    Flush();
    ReportInfo();
    const TParaState& last = FStack.size() > 1 || !FFinalPara ? Top().Para : *FFinalPara;
    FHandler.DocumentEnd(ResolvePara(last, 0));
    FInfo.CodePage = FDocCp;
    return FInfo;
}

[[gnu::always_inline]] inline void TReader::PlainRun() {
    // The hot loop: a run of plain ASCII is handed over as a slice of the input.
    const size_t begin = FPos;
    const size_t end = NextStop(FPos + 1);
    FPos = end;
    // Most runs: no bytes or surrogate wait before them, and no font that
    // draws symbols is in use. One test for the three.
    if ((FBytes.size() | size_t(FHighSurrogate) | size_t(FSymbolFontUsed)) == 0) {
        TextSlice(begin, end);
        // "r\'e9sum\'e9": an escape straight after the run goes on from here.
        if (EscapeStartsAt(FSrc.data(), FSrc.size(), end)) EscapedText();
        return;
    }
    PlainRunAfterWaiting(begin, end);
}

// Text that goes on with \'xx escapes of a single-byte code page and runs
// of plain text between them, as in "r\'e9sum\'e9 50\'b0C": each piece read
// here as the main loop would read it (an escape's byte by TableByte, as
// AddByte takes it; a run by TextSlice, as PlainRun takes it), without its
// dispatch and its checks on each: between the pieces no group, word,
// destination or font changes, and nothing waits to be decoded. Anything else
// is left to the main loop, an escape that is not two hex digits too.
[[gnu::always_inline]] inline void TReader::EscapedText() {
    const codepage::TByteTable* table = ByteTableOf(CurrentCodePage());
    if (!table) return;  // a double-byte code page: its bytes wait in FBytes, as AddByte has them
    const unsigned char* p = reinterpret_cast<const unsigned char*>(FSrc.data());
    const size_t n = FSrc.size();
    while (EscapeStartsAt(reinterpret_cast<const char*>(p), n, FPos)) {
        const int hi = kHex[p[FPos + 2]], lo = kHex[p[FPos + 3]];
        if ((hi | lo) < 0) return;
        FStar = false;
        FPos += 4;
        TableByte(*table, (unsigned char)(hi * 16 + lo));
        if (FPos >= n || kClass[p[FPos]] != cPlain) return;
        const size_t begin = FPos;
        FPos = NextStop(FPos + 1);
        TextSlice(begin, FPos);
    }
}

// A run of plain text when something waits before it or it may be in a font
// that draws symbols.
[[gnu::noinline]] void TReader::PlainRunAfterWaiting(size_t Begin, size_t End) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(FSrc.data());
    size_t begin = Begin;
    const size_t i = End;
    if (!FBytes.empty()) {
        if (FLeadPending) {  // the first byte is the trail byte of a double-byte character
            FBytes.push_back(char(p[begin]));
            FLeadPending = false;
            ++begin;
        }
        FlushBytes();
    }
    FlushSurrogate();
    if (begin >= i) return;
    if (FSymbolFontUsed && InSymbolFont())
        SymbolText(begin, i);
    else
        TextSlice(begin, i);
}

// Plain text in a font that draws symbols: each byte is the character drawn.
void TReader::SymbolText(size_t Begin, size_t End) {
    ByteTableOf(CurrentCodePage());
    for (size_t i = Begin; i < End; ++i) {
        const unsigned char b = static_cast<unsigned char>(FSrc[i]);
        ArenaText(TCharBytes{FByteTable->Bytes[b], FByteTable->Length[b]});
    }
}

[[gnu::always_inline]] inline void TReader::OpenGroup() {
    // Collected bytes never wait past a group's edge or a control word: the
    // string they go to (a field's instruction, a style's name) may be gone
    // after it.
    if (FCollectOut) FlushCollect();
    FlushBytes();
    FTwinBytesLeft = 0;
    FStar = false;
    FStarted = true;
    if (int(FStack.size()) > kMaxGroupDepth) {
        ++FOverflow;
        FInfo.DepthLimited = true;
        return;
    }
    FStack.push_back(FStack.back());  // the same state: the format stays clean
    FInfo.MaxDepthSeen = std::max(FInfo.MaxDepthSeen, int(FStack.size()) - 1);
}

[[gnu::always_inline]] inline void TReader::CloseGroup() {
    if (FCollectOut) FlushCollect();
    FlushBytes();
    FTwinBytesLeft = 0;
    FStar = false;
    if (FOverflow > 0) {
        --FOverflow;
        return;
    }
    if (FStack.size() <= 1) return;  // an unbalanced "}"
    const size_t level = FStack.size();
    const TState& closing = FStack.back();
    const TState& parent = FStack[level - 2];
    switch (closing.Dest) {
        case TDest::FontTable: FinishFont(); break;
        case TDest::Marker:
            if (parent.Dest != TDest::Marker) FHasMarker = true;
            break;
        case TDest::StyleSheet:
            if (parent.Dest == TDest::StyleSheet) FinishStyle();
            break;
        case TDest::ListTable:
        case TDest::ListOverrideTable: FListMapsDirty = true; break;
        case TDest::LevelText:
            if (parent.Dest != TDest::LevelText) EndLevelText(parent.Dest);
            break;
        case TDest::InfoText:
        case TDest::ShapeName:
        case TDest::CommentName:
        case TDest::FieldInst: FlushCollect(); break;
        case TDest::BookmarkStart:
        case TDest::BookmarkEnd: EndBookmark(closing.Dest, parent.Dest); break;
        case TDest::FormEntry: EndFormEntry(parent.Dest); break;
        default: break;
    }
    if (FInPicture && level == FPictureGroupDepth) EndPicture();
    // A field ends with its result, even if its group goes on; its group's end
    // takes it off the stack.
    if (!FFieldStack.empty() && FFieldStack.back().ResultDepth == level) FinishField();
    EndFieldsFrom(level);
    if (FNote && level == FNoteGroupDepth) EndNote();
    if (level == FHeaderGroupDepth) EndHeader();
    if (level == 2) FFinalPara = Top().Para;
    if (closing.Dest == TDest::Pn && parent.Dest != TDest::Pn) {
        TParaState pn = closing.Para;
        FStack.pop_back();
        TParaState& p = Top().Para;
        p.Pn = pn.Pn;
        p.PnLevel = pn.PnLevel;
        p.PnStart = pn.PnStart;
        p.PnId = pn.PnId;
    } else {
        FStack.pop_back();
    }
    // The document's group has closed; a fragment without "{\\rtf" reads on.
    if (FStack.size() == 1 && FStarted && FInfo.HasHeader) FDone = true;
}

void TReader::PlainChar(unsigned char C) {
    FStar = false;
    if (FTwinBytesLeft > 0) {
        --FTwinBytesLeft;
        return;
    }
    switch (Top().Dest) {
        case TDest::Normal:
            if (C >= 0x80) {
                AddByte(C);
            } else if (kClass[C] == cPlain || C == '{' || C == '}' || C == '\\') {
                if (!FBytes.empty()) {
                    if (FLeadPending) {  // the trail byte of a double-byte character
                        FBytes.push_back(char(C));
                        FLeadPending = false;
                        return;
                    }
                    FlushBytes();
                }
                char s[1] = {char(C)};
                ArenaText(std::string_view(s, 1));
            }
            break;
        case TDest::FontTable: FontText(C); break;
        case TDest::ColorTable:
            if (C == ';') ColorEnd();
            break;
        case TDest::StyleSheet:
            if (C == ';')
                FinishStyle();
            else if (C >= 0x20)
                CollectByte(C);
            break;
        case TDest::Marker:
        case TDest::InfoText:
        case TDest::FieldInst:
        case TDest::BookmarkStart:
        case TDest::BookmarkEnd:
        case TDest::FormEntry:
        case TDest::ShapeName:
        case TDest::CommentName:
            if (C >= 0x20 || C == '\t') CollectByte(C);
            break;
        case TDest::LevelText: LevelTextByte(C); break;
        default: break;
    }
}

// Inside a group past kMaxGroupDepth, which has no state of its own: whether
// the word makes the group a destination. It would change the state of the
// group around it, so the group is skipped instead (see SkipOverflowGroup).
// A field (whose instruction is skipped) and its result, and a \ud group,
// hold text that is read where it stands.
bool TReader::OpensPastLimit(TWord Id, const TWordKind& Kind) const {
    if (Id == wField || Id == wFldrslt || Id == wUd) return false;
    return FStar || Kind.Opens != TOpens::Nothing;
}

// Skips the rest of the innermost group, one past kMaxGroupDepth, exactly to
// its own closing brace: escaped braces and \bin data are not counted. What
// follows it is read as before.
void TReader::SkipOverflowGroup() {
    const std::string_view src = FSrc;
    const size_t n = src.size();
    size_t i = FPos;
    int depth = 1;
    while (i < n) {
        i = src.find_first_of("{}\\", i);
        if (i == std::string_view::npos) break;
        const char c = src[i++];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) {
                FPos = i;
                --FOverflow;
                return;
            }
        } else if (src.substr(i, 3) == "bin" && i + 3 < n && IsDigit(src[i + 3])) {
            i += 3;
            size_t count = 0;
            while (i < n && IsDigit(src[i])) {
                count = std::min<size_t>(count * 10 + size_t(src[i] - '0'), n);
                ++i;
            }
            if (i < n && src[i] == ' ') ++i;
            i += std::min(count, n - i);
        } else if (i < n) {
            ++i;  // an escaped brace or backslash, or a word's first letter
        }
    }
    // The input ended inside the group: so do the groups around it.
    FPos = n;
    FOverflow = std::max(FOverflow - 1, 0);
}

void TReader::Binary(size_t Count) {
    Count = std::min(Count, FSrc.size() - FPos);
    if (FInPicture && Top().Dest == TDest::Picture) {
        if (FPictureData.size() + Count <= kMaxPictureBytes)
            FPictureData.append(FSrc.substr(FPos, Count));
        else
            FPicture.Dropped = true;
    }
    FPos += Count;  // raw bytes, not RTF: skipped whatever they hold
}

// The largest magnitude a parameter of kMaxParamDigits digits keeps, so
// that with its sign it is an int: INT32_MAX, or one more below zero. Fewer
// digits always fit, so only a word with all of them pays for the clamp.
inline long long ParamCeiling(bool Negative) { return Negative ? -(long long)INT32_MIN : INT32_MAX; }

// A control word's parameter from I, just past its letters, and the space
// that delimits it: its sign, at most kMaxParamDigits digits kept, those past
// them dropped, the value clamped to an int. Returns how many digits were
// kept; I ends past the space. The far form is for more than kParamReach
// bytes from the input's end (nearly every word): it reads the sign, the
// kept digits and the space without checking for the end.
[[gnu::always_inline]] inline int ReadParamFar(const char* P, size_t N, size_t& I, int& Param) {
    size_t i = I;
    const bool negative = P[i] == '-' && IsDigit(P[i + 1]);
    i += negative;
    const size_t first = i;
    long long param = 0;
    while (IsDigit(P[i]) && i - first < kMaxParamDigits) param = param * 10 + (P[i++] - '0');
    const int digits = int(i - first);
    if (digits == kMaxParamDigits) {
        while (i < N && IsDigit(P[i])) ++i;  // digits past the kept ones are dropped
        param = std::min(param, ParamCeiling(negative));
    }
    // Short of the dropped digits, i is still within kParamReach of the
    // word's letters.
    if ((digits < kMaxParamDigits || i < N) && P[i] == ' ') ++i;
    I = i;
    Param = int(negative ? -param : param);
    return digits;
}

// The same anywhere, with a check for the input's end at each byte.
inline int ReadParamNear(const char* P, size_t N, size_t& I, int& Param) {
    size_t i = I;
    bool negative = false;
    if (i + 1 < N && P[i] == '-' && IsDigit(P[i + 1])) {
        negative = true;
        ++i;
    }
    long long param = 0;
    int digits = 0;
    while (i < N && IsDigit(P[i])) {
        if (digits < kMaxParamDigits) param = param * 10 + (P[i] - '0');
        ++digits;
        ++i;
    }
    if (i < N && P[i] == ' ') ++i;
    if (digits >= kMaxParamDigits) param = std::min(param, ParamCeiling(negative));
    I = i;
    Param = int(negative ? -param : param);
    return digits;
}

[[gnu::always_inline]] inline void TReader::ControlSymbolOrWord() {
    const size_t n = FSrc.size();
    if (FPos >= n) return;  // a backslash at the very end
    unsigned char c = FSrc[FPos];
    if (!IsLetter(c)) {
        ++FPos;
        if (c == '\'') {
            HexEscape();
            return;
        }
        if (c == '*') {
            FStar = true;
            return;
        }
        if (c == '\\' || c == '{' || c == '}') {
            PlainChar(c);  // may be the trail byte of a double-byte character
            return;
        }
        FlushBytes();
        if (FTwinBytesLeft > 0) {
            --FTwinBytesLeft;
            return;
        }
        switch (c) {
            case '~': Character(0xA0); break;    // no-break space
            case '-': Character(0xAD); break;    // soft hyphen
            case '_': Character(0x2011); break;  // no-break hyphen
            case '\r':
            case '\n': ParagraphMark(); break;
            case '\t': Character('\t'); break;
            default: break;  // \: \| and the like mean nothing here
        }
        return;
    }
    // The word's letters and parameter, scanned in a local index that the
    // compiler keeps in a register.
    const char* p = FSrc.data();
    const size_t begin = FPos;
    size_t i = begin;
    int param = 0;  // clamped to an int as it is read
    int digits = 0;
    TWordInfo info;
    if (std::endian::native == std::endian::little && n - begin > kWordReach) {
        // Far from the input's end (nearly every word): the eight bytes from
        // the word's start are read as one machine word, the letters are
        // counted in it, and a name of up to eight letters is its own key in
        // the word table. A shorter name leaves the parameter within reach,
        // so one check of the distance to the end covers both.
        uint64_t head;
        std::memcpy(&head, p + begin, sizeof head);
        const size_t letters = LeadingLetters(head);
        i += letters;
        if (letters < sizeof head) {
            info = FWords.FindShort(TWordTable::ShortKey(head, letters));
            digits = ReadParamFar(p, n, i, param);
        } else {
            while (i < n && kLetter[static_cast<unsigned char>(p[i])]) ++i;
            info = i - begin == sizeof head ? FWords.FindShort(head)
                                            : LookUp(FWords, std::string_view(p + begin, i - begin));
            digits = n - i > kParamReach ? ReadParamFar(p, n, i, param) : ReadParamNear(p, n, i, param);
        }
    } else {
        while (i < n && kLetter[static_cast<unsigned char>(p[i])]) ++i;
        info = LookUp(FWords, std::string_view(p + begin, i - begin));
        digits = ReadParamNear(p, n, i, param);
    }
    FPos = i;
    // Collected bytes wait for a word too (see OpenGroup): tested with the
    // four things that keep a word from the fast path, as most words find
    // none of them. Flushing them leaves the four as they were.
    if (!NothingWaits() || FCollectOut) {
        if (FCollectOut) FlushCollect();
        if (!NothingWaits()) return Word(info, digits > 0, param);
    }
    TState& s = Top();
    if (s.Dest != TDest::Skip && FrequentWord(s, info, digits > 0, param)) {
        // Text most often follows such a word ("\b bold", "\par Text"): its
        // run is read from here, as the main loop would read it next.
        if (FPos < n && kClass[static_cast<unsigned char>(p[FPos])] == cPlain && s.Dest == TDest::Normal) PlainRun();
        return;
    }
    Word(info, digits > 0, param);
}

[[gnu::always_inline]] inline void TReader::HexEscape() {
    FStar = false;
    const size_t n = FSrc.size();
    int hi = FPos < n ? kHex[static_cast<unsigned char>(FSrc[FPos])] : -1;
    if (hi < 0) return;  // a truncated escape means nothing
    ++FPos;
    int lo = FPos < n ? kHex[static_cast<unsigned char>(FSrc[FPos])] : -1;
    if (lo < 0) return;
    ++FPos;
    if (FTwinBytesLeft > 0) {
        --FTwinBytesLeft;
        return;
    }
    unsigned char b = (unsigned char)(hi * 16 + lo);
    switch (Top().Dest) {
        case TDest::Normal: AddByte(b); break;
        case TDest::FontTable: FontText(b); break;
        case TDest::StyleSheet:
        case TDest::Marker:
        case TDest::InfoText:
        case TDest::FieldInst:
        case TDest::BookmarkStart:
        case TDest::BookmarkEnd:
        case TDest::CommentName:
        case TDest::FormEntry: CollectByte(b); break;
        case TDest::LevelText: LevelTextByte(b); break;
        default: break;
    }
}

// ---- text --------------------------------------------------------------------------

// The current state has no format yet: resolves it into FFormats and the free
// slot I of the look-up table.
uint32_t TReader::NewFormat(size_t I) {
    const TCharState& state = Top().Char;
    if (FSlotsUsed >= kMaxFormats) {
        // The look-up table starts afresh; held runs keep their FFormats entries.
        ++FFormatGen;
        FSlotsUsed = 0;
        I = TStateWords(state).Hash() & (kFormatSlots - 1);  // every slot is free now
    }
    FFormatOf[I] = TFormatSlot{state, uint32_t(FFormats.size()), FFormatGen};
    FFormats.push_back(Resolve(state));
    ++FSlotsUsed;
    return FFormatOf[I].Format;
}

void TReader::TablesChanged() {
    FResolvedValid = false;
    FCpFont = INT32_MIN;
    ++FFormatGen;  // look up anew; held runs keep their entries in FFormats
    FSlotsUsed = 0;
}

// Runs are held as slices of the input where they need no decoding; a short
// slice next to decoded text in the same format is copied beside it instead,
// so that "se\'f1or" is one run, not three.
constexpr size_t kMaxCopiedSlice = 64;

// Text starts here: its paragraph opens. Returns its format, and the held run
// in that format it may join (null: none).
[[gnu::always_inline]] inline TRecord* TReader::StartText(uint32_t& Format) {
    if (!Para().Open) OpenParagraph();
    Format = CurrentFormat();
    FShppictShown = false;
    if (FRecords.empty()) return nullptr;
    TRecord& last = FRecords.back();
    return last.Kind == TRec::Text && last.Index == Format ? &last : nullptr;
}

// A new held run; a paragraph longer than kMaxHeldEvents is handed over in parts.
[[gnu::always_inline]] inline void TReader::HoldText(uint32_t Format, size_t Offset, size_t Length, bool InSource) {
    Hold(TRec::Text, Format, Offset, Length, InSource);
    if (FRecords.size() > kMaxHeldEvents) Flush();
}

[[gnu::always_inline]] inline void TReader::TextSlice(size_t Begin, size_t End) {
    uint32_t format;
    if (TRecord* last = StartText(format)) {
        if (last->InSource && last->Offset + last->Length == Begin) {
            last->Length += End - Begin;
            return;
        }
        if (!last->InSource && last->Offset + last->Length == FArena.size() && End - Begin <= kMaxCopiedSlice) {
            FArena.append(FSrc.data() + Begin, End - Begin);
            last->Length += End - Begin;
            return;
        }
    }
    HoldText(format, Begin, End - Begin, true);
}

// Text decoded into the arena: Utf8 is a view, or one character of a code
// page's table (a TCharBytes, which the arena copies as its four bytes whole).
// Most pieces join the held run before them in an open paragraph, in a format
// already looked up, with room in the arena: that case is taken here with no
// call, so that it pays for no saved registers; everything else goes to
// ArenaTextSlow, which handles every case. Inlined into this file's callers
// (an escape in EscapedText and AddByte, a character): the call cost more
// than the common case; the other files call the instances below.
template <class TPiece>
[[gnu::always_inline]] inline void TReader::ArenaText(const TPiece& Utf8) {
    const size_t length = Utf8.size();
    const TState& t = FStack.back();
    if (length == 0 || !Para().Open || t.FormatGen != FFormatGen || FRecords.empty()) return ArenaTextSlow(Utf8);
    TRecord& last = FRecords.back();
    if (last.Kind != TRec::Text || last.Index != t.Format) return ArenaTextSlow(Utf8);
    if (length > kMaxShortCopy) return ArenaTextSlow(Utf8);  // a copy through memcpy: a call
    // The room asked for covers TCharBytes' copy of four bytes whole.
    if (!last.InSource && last.Offset + last.Length == FArena.size() && FArena.Fits(std::max<size_t>(length, 4))) {
        FShppictShown = false;
        FArena.AppendFitting(Utf8);
        last.Length += length;
        return;
    }
    // The short source slice before the piece, copied in front of it.
    if (last.InSource && last.Length <= kMaxShortCopy && FArena.Fits(last.Length + std::max<size_t>(length, 4))) {
        FShppictShown = false;
        const size_t off = FArena.size();
        FArena.AppendFitting(FSrc.data() + last.Offset, last.Length);
        FArena.AppendFitting(Utf8);
        last.InSource = false;
        last.Offset = off;
        last.Length += length;
        return;
    }
    ArenaTextSlow(Utf8);
}

template <class TPiece>
[[gnu::noinline]] void TReader::ArenaTextSlow(const TPiece& Utf8) {
    if (Utf8.size() == 0) return;
    uint32_t format;
    if (TRecord* last = StartText(format)) {
        if (!last->InSource && last->Offset + last->Length == FArena.size()) {
            FArena.append(Utf8);
            last->Length += Utf8.size();
            return;
        }
        if (last->InSource && last->Length <= kMaxCopiedSlice) {
            const size_t off = FArena.size();
            FArena.append(FSrc.data() + last->Offset, last->Length);
            FArena.append(Utf8);
            last->InSource = false;
            last->Offset = off;
            last->Length += Utf8.size();
            return;
        }
    }
    const size_t off = FArena.size();
    FArena.append(Utf8);
    HoldText(format, off, Utf8.size(), false);
}

// Fields.cpp writes a form field's value as text.
template void TReader::ArenaText<std::string_view>(const std::string_view&);
// FrequentWord (inlined in other files too) adds a special character's bytes.
template void TReader::ArenaText<TCharBytes>(const TCharBytes&);

// A character given by a control word or symbol (\u, \emdash, \~): one rule
// wherever text goes, the document's text or a collected text.
void TReader::Character(char32_t C) {
    switch (Top().Dest) {
        case TDest::Normal: {
            // Most such characters (quotes, dashes, spaces) go straight to the
            // text: no control character to drop and no surrogate to pair.
            char utf8[3];
            if (const size_t n = codepage::PlainUtf8(C, utf8)) {
                FlushBytes();
                FlushSurrogate();
                ArenaText(std::string_view(utf8, n));
            } else {
                CodePoint(C);
            }
            break;
        }
        case TDest::FontTable: FontCodePoint(C); break;
        default: CollectCodePoint(C); break;
    }
}

void TReader::ReplaceSurrogate() {
    FHighSurrogate = 0;
    ArenaText(kReplacementCharacter);
}

void TReader::CodePoint(char32_t C) {
    FlushBytes();
    // Word writes a symbol font's characters as \u in the private area
    // F020..F0FF: the low byte is the font's.
    if (C >= 0xF020 && C <= 0xF0FF && FSymbolFonts) {
        const int cp = CurrentCodePage();
        if (codepage::IsSymbolFont(cp)) {
            FScratch.clear();
            const char byte = char(C & 0xFF);
            codepage::DecodeToUtf8(cp, std::string_view(&byte, 1), FScratch);
            FlushSurrogate();
            ArenaText(FScratch);
            return;
        }
    }
    if (C >= 0xDC00 && C <= 0xDFFF && FHighSurrogate) {
        C = 0x10000 + ((char32_t(FHighSurrogate) - 0xD800) << 10) + (C - 0xDC00);
        FHighSurrogate = 0;
    } else {
        FlushSurrogate();
        if (C >= 0xD800 && C <= 0xDBFF) {
            FHighSurrogate = char16_t(C);
            return;
        }
    }
    FScratch.clear();
    codepage::AppendText(C, FScratch);
    ArenaText(FScratch);
}

// A byte of a single-byte code page (Table, FByteTable's) in the document's
// text: its character from the table; the escapes straight after it join
// its run.
[[gnu::always_inline]] inline void TReader::TableByte(const codepage::TByteTable& Table, unsigned char B) {
    ArenaText(TCharBytes{Table.Bytes[B], Table.Length[B]});
    // An empty character (a byte its code page leaves undefined) went to no
    // run: the next escape starts its own.
    if (EscapeStartsAt(FSrc.data(), FSrc.size(), FPos) && Table.Length[B] > 0) HexRun();
}

// Inlined into the \'xx path: one call per escaped byte costs more than most
// of what it does.
[[gnu::always_inline]] inline void TReader::AddByte(unsigned char B) {
    FlushSurrogate();
    const int cp = CurrentCodePage();
    ByteTableOf(cp);
    if (FByteTable && FBytes.empty()) {  // one byte, one character: no batch
        TableByte(*FByteTable, B);
        return;
    }
    if (!FBytes.empty() && cp != FBytesCp) FlushBytes();
    FBytesCp = cp;
    FBytes.push_back(char(B));
    FLeadPending = FLeadPending ? false : codepage::IsLeadByte(cp, B);
}

// After a byte of a single-byte code page, when a \'xx escape follows: the
// escapes straight after it are in the same font and format, so their
// characters join the run it went to without a format look-up each. Text in
// another language written all in escapes (Cyrillic, Greek) is mostly such
// runs. Out of line: most escapes stand alone.
[[gnu::noinline]] void TReader::HexRun() {
    if (FRecords.empty()) return;  // the held events were just handed over
    TRecord& run = FRecords.back();
    if (run.Kind != TRec::Text || run.InSource || run.Offset + run.Length != FArena.size()) return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(FSrc.data());
    const size_t n = FSrc.size();
    size_t i = FPos;
    while (EscapeStartsAt(reinterpret_cast<const char*>(p), n, i)) {
        const int hi = kHex[p[i + 2]], lo = kHex[p[i + 3]];
        if ((hi | lo) < 0) break;  // not two hex digits: the main loop reads it
        const unsigned char b = (unsigned char)(hi * 16 + lo);
        const TCharBytes c{FByteTable->Bytes[b], FByteTable->Length[b]};
        FArena.append(c);
        run.Length += c.Length;
        i += 4;
    }
    FPos = i;
}

void TReader::DecodeBytes() {
    FScratch.clear();
    codepage::DecodeToUtf8(FBytesCp, FBytes, FScratch);
    FBytes.clear();
    FLeadPending = false;
    ArenaText(FScratch);
}

const TCharFormat& TReader::Resolve(const TCharState& S) {
    if (FResolvedValid && S == FResolvedState) return FResolved;
    TCharFormat f;
    if (const TFont* font = FindFont(S.Font < 0 ? FDeff : S.Font)) {
        f.FontName = font->Name;
        f.FontCharset = font->Charset;
        f.FontFamily = font->Family;
    }
    f.FontSize = S.Size;
    if (S.Color > 0 && size_t(S.Color) < FColors.size() && FColors[S.Color]) {
        f.HasColor = true;
        f.Color = *FColors[S.Color];
    } else if (S.Color == 0 && !FColors.empty() && FColors[0]) {
        f.HasColor = true;  // a table without the automatic entry: colour 0 is a real colour
        f.Color = *FColors[0];
    }
    if (S.Back > 0 && size_t(S.Back) < FColors.size() && FColors[S.Back]) {
        f.HasBackground = true;
        f.Background = *FColors[S.Back];
    }
    if (S.Highlight > 0 && size_t(S.Highlight) < FColors.size() && FColors[S.Highlight]) {
        f.HasHighlight = true;
        f.Highlight = *FColors[S.Highlight];
    }
    f.Bold = S.Has(fBold);
    f.Italic = S.Has(fItalic);
    f.Underline = S.Has(fUnderline);
    f.Strike = S.Has(fStrike);
    f.Vertical = S.Vertical;
    f.Hidden = S.Has(fHidden);
    f.Caps = S.Has(fCaps);
    f.SmallCaps = S.Has(fSmallCaps);
    f.Deleted = S.Has(fDeleted);
    f.Inserted = S.Has(fInserted);
    // Raised or lowered text that is also smaller than the text around it,
    // or that its writer shrinks by a proportion (\updnprop), is a
    // superscript or subscript; otherwise it is only moved.
    if (S.Raise != 0 && f.Vertical == TVertical::Normal) {
        if (S.Has(fUpDnProp) || S.Size < S.RaiseBase)
            f.Vertical = S.Raise > 0 ? TVertical::Super : TVertical::Sub;
        else
            f.Raise = S.Raise;
    }
    f.Language = S.Lang;
    FResolved = std::move(f);
    FResolvedState = S;
    FResolvedValid = true;
    return FResolved;
}

// ---- collected texts -------------------------------------------------------------------

std::string* TReader::CollectTarget(size_t& Limit) {
    const TState& s = Top();
    Limit = kMaxNameLength;
    switch (s.Dest) {
        case TDest::StyleSheet: return &FCurStyleName;
        case TDest::Marker: return &FMarker;
        case TDest::LevelText: return &FLevelText;
        case TDest::ShapeName: return &FShapeName;
        case TDest::CommentName:
            if (s.Arg != 0) return &FCommentAuthor;
            Limit = kMaxInitials;
            return &FCommentId;
        case TDest::BookmarkStart:
        case TDest::BookmarkEnd: return &FBookmark;
        case TDest::FormEntry: return &FFormEntry;
        case TDest::FieldInst:
            Limit = kMaxFieldInstruction;
            return FFieldStack.empty() ? nullptr : &FFieldStack.back().Instruction;
        case TDest::InfoText: {
            Limit = kMaxInfoText;
            TDocumentInfo& i = FDocInfo;
            std::string* fields[] = {&i.Title,   &i.Subject, &i.Author,   &i.Keywords, &i.Comment,
                                     &i.Company, &i.Manager, &i.Category, &i.Operator};
            return s.Arg < std::size(fields) ? fields[s.Arg] : nullptr;
        }
        default: return nullptr;
    }
}

void TReader::CollectByte(unsigned char B) {
    if ((B < 0x20 && B != '\t') || B == 0x7F) return;
    size_t limit;
    std::string* out = CollectTarget(limit);
    if (!out) return;
    if (out != FCollectOut) FlushCollect();
    FCollectOut = out;
    if (FCollectBytes.empty()) {
        if (B < 0x80) {
            if (out->size() < limit) out->push_back(char(B));
            return;
        }
        // A byte of a table code page (a list marker's bullet, \'b7) is one
        // character, its table entry: added now when it fits whole, which
        // is what decoding it with the bytes after it would add. Any other
        // waits to be decoded with them.
        const codepage::TByteTable* table = ByteTableOf(FDocCp);
        if (table && out->size() + table->Length[B] <= limit) {
            out->append(table->Bytes[B].data(), table->Length[B]);
            return;
        }
    }
    FCollectBytes.push_back(char(B));
}

void TReader::CollectCodePoint(char32_t C) {
    if (C >= 0xD800 && C <= 0xDFFF) C = 0xFFFD;  // pairs are rare in names: not joined
    std::string utf8;                            // four bytes at most: no allocation
    codepage::AppendText(C, utf8);
    CollectUtf8(utf8);
}

// A character's UTF-8 (AppendText's rules kept: no control but the tab, no
// surrogate) after the bytes collected before it, which go to their own
// target first. Utf8 must not be FScratch, which that flush decodes into.
void TReader::CollectUtf8(std::string_view Utf8) {
    size_t limit;
    std::string* out = CollectTarget(limit);
    if (!out) return;
    FlushCollect();
    FCollectOut = out;
    AppendCapped(*out, Utf8, limit);
}

void TReader::FlushCollect() {
    if (FCollectOut && !FCollectBytes.empty()) {
        size_t limit;
        std::string* target = CollectTarget(limit);
        if (target != FCollectOut) limit = kMaxFieldInstruction;
        // One byte of a table code page (a list marker's bullet, \'b7) is its
        // table entry; longer runs and other pages decode as a whole.
        const codepage::TByteTable* table = FCollectBytes.size() == 1 ? ByteTableOf(FDocCp) : nullptr;
        if (table) {
            const unsigned char b = static_cast<unsigned char>(FCollectBytes[0]);
            AppendCapped(*FCollectOut, std::string_view(table->Bytes[b].data(), table->Length[b]), limit);
        } else {
            FScratch.clear();
            codepage::DecodeToUtf8(FDocCp, FCollectBytes, FScratch);
            AppendCapped(*FCollectOut, FScratch, limit);
        }
    }
    FCollectBytes.clear();
    FCollectOut = nullptr;
}

}  // namespace tarnock::rtf::detail

namespace tarnock::rtf {

TReadInfo Read(std::string_view Rtf, THandler& Handler) {
    detail::TReader reader(Rtf, Handler);
    return reader.Run();
}

}  // namespace tarnock::rtf
