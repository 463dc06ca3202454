// Encapsulated HTML and text (Encapsulated.h): one pass over the document
// with a tokenizer of its own, which keeps the state that decides what is the
// sender's (the destination, \htmlrtf, the font and its code page) per group.
#include "Encapsulated.h"

#include "CodePages.h"
#include "RtfReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace tarnock::rtf {
namespace {

// Control words are read up to this many letters and parameters up to this
// many digits, as the reader does: longer ones are no word any writer uses.
constexpr size_t kMaxWordLetters = 32;
constexpr size_t kMaxParameterDigits = 10;
// A font table defines fonts by number; numbers beyond this many different
// ones are read with the document's code page.
constexpr size_t kMaxFonts = 64 * 1024;
// \ucN asks to skip N characters after each \u; Word writes 1 or 2.
constexpr int kMaxUnicodeSkip = 16;

bool IsLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

int HexValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// The bytes that end a run of text: braces, the backslash and line ends.
constexpr auto kEndsText = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {'{', '}', '\\', '\r', '\n'}) t[c] = true;
    return t;
}();

// Bytes of a code page as UTF-8, as codepage::DecodeToUtf8 gives them; the
// single-byte pages through their ready-made table, a byte at a time without
// a call per character.
void AppendDecoded(int CodePage, std::string_view Bytes, std::string& Out) {
    const codepage::TByteTable* table = codepage::ByteTable(CodePage);
    if (!table) return codepage::DecodeToUtf8(CodePage, Bytes, Out);
    // Each entry is copied whole (four bytes) and the end moved by its length.
    const size_t at = Out.size();
    Out.resize(at + Bytes.size() * 4);
    char* p = Out.data() + at;
    for (unsigned char b : Bytes) {
        std::memcpy(p, table->Bytes[b].data(), 4);
        p += table->Length[b];
    }
    Out.resize(size_t(p - Out.data()));
}

struct TWord {
    std::string_view Name;  // empty for a control symbol
    char Symbol = 0;        // the control symbol's character
    bool HasParameter = false;
    long long Parameter = 0;
};

// Reads the control word or symbol after the backslash at Pos; Pos ends past
// it (and past the space that ends a word).
TWord ReadWord(std::string_view In, size_t& Pos) {
    TWord w;
    ++Pos;  // the backslash
    if (Pos >= In.size()) return w;
    if (!IsLetter(In[Pos])) {
        w.Symbol = In[Pos++];
        return w;
    }
    const size_t start = Pos;
    while (Pos < In.size() && IsLetter(In[Pos])) ++Pos;
    w.Name = In.substr(start, std::min(Pos - start, kMaxWordLetters));
    bool negative = false;
    if (Pos + 1 < In.size() && In[Pos] == '-' && IsDigit(In[Pos + 1])) {
        negative = true;
        ++Pos;
    }
    size_t digits = 0;
    while (Pos < In.size() && IsDigit(In[Pos])) {
        if (digits++ < kMaxParameterDigits) w.Parameter = w.Parameter * 10 + (In[Pos] - '0');
        w.HasParameter = true;
        ++Pos;
    }
    if (negative) w.Parameter = -w.Parameter;
    if (Pos < In.size() && In[Pos] == ' ') ++Pos;
    return w;
}

// Where a group's text goes.
enum class TDest : uint8_t {
    Body,   // the document's text: the sender's outside \htmlrtf
    Skip,   // a destination that is no part of the message
    Fonts,  // the font table: numbers and character sets
    Tag,    // \*\htmltag: the sender's markup
    MTag,   // \*\mhtmltag: the same with rewritten links, preferred
};

struct TGroupState {
    TDest Dest = TDest::Body;
    bool HtmlRtf = false;
    int Font = -1;
    int UnicodeSkip = 1;
};

// Destinations without \* that hold no text of the message.
constexpr std::string_view kSkippedDestinations[] = {
    "author",  "buptim",   "colortbl",  "comment",           "creatim",    "doccomm", "fldinst",  "filetbl",
    "footer",  "footerf",  "footerl",   "footerr",           "header",     "headerf", "headerl",  "headerr",
    "info",    "keywords", "listtable", "listoverridetable", "object",     "objdata", "operator", "pict",
    "printim", "revtbl",   "revtim",    "rsidtbl",           "stylesheet", "subject", "title",    "xmlnstbl",
};

// Words that stand for a character of the message.
struct TCharWord {
    std::string_view Name;
    std::string_view Utf8;
};
constexpr TCharWord kCharWords[] = {
    {"par", "\r\n"},         {"line", "\r\n"},        {"tab", "\t"},         {"lquote", "\u2018"}, {"rquote", "\u2019"},
    {"ldblquote", "\u201C"}, {"rdblquote", "\u201D"}, {"bullet", "\u2022"},  {"endash", "\u2013"}, {"emdash", "\u2014"},
    {"enspace", "\u2002"},   {"emspace", "\u2003"},   {"qmspace", "\u2005"}, {"zwj", "\u200D"},    {"zwnj", "\u200C"},
};

class TPass {
public:
    TPass(std::string_view In, const std::function<void(size_t Read)>* Progress) : FIn(In), FProgress(Progress) {}

    std::string Run() {
        FOut.reserve(FIn.size() / 2);
        size_t pos = 0;
        size_t report = FProgress ? 0 : FIn.size();  // where Progress is called next
        while (pos < FIn.size()) {
            if (pos >= report) {
                (*FProgress)(pos);
                report = pos + kDeencapsulateProgressBytes;
            }
            const char c = FIn[pos];
            if (c == '{') {
                ++pos;
                Open();
            } else if (c == '}') {
                ++pos;
                Close();
            } else if (c == '\\') {
                const TWord w = ReadWord(FIn, pos);
                if (w.Name == "bin" && w.HasParameter) {
                    // Binary data: skipped whole, whatever its bytes.
                    pos += size_t(std::clamp<long long>(w.Parameter, 0, (long long)(FIn.size() - pos)));
                    continue;
                }
                if (w.Symbol == '\'') {
                    FGroupStart = FOptional = false;
                    const int hi = pos < FIn.size() ? HexValue(FIn[pos]) : -1;
                    const int lo = pos + 1 < FIn.size() ? HexValue(FIn[pos + 1]) : -1;
                    if (hi >= 0 && lo >= 0) {
                        pos += 2;
                        Byte(char(hi * 16 + lo));
                    }
                    continue;
                }
                Word(w);
            } else if (c == '\r' || c == '\n') {
                ++pos;  // line ends in RTF are no text
            } else {
                // Text up to the next brace, backslash or line end, as one run.
                const size_t start = pos;
                while (pos < FIn.size() && !kEndsText[uint8_t(FIn[pos])]) ++pos;
                Text(FIn.substr(start, pos - start));
            }
        }
        Flush();
        if (FHighSurrogate) AppendOut(kReplacementCharacter);
        return std::move(FOut);
    }

private:
    bool Emitting() const {
        return FState.Dest == TDest::Tag || FState.Dest == TDest::MTag ||
               (FState.Dest == TDest::Body && !FState.HtmlRtf);
    }

    int CodePage() const {
        if (FState.Dest == TDest::Tag || FState.Dest == TDest::MTag) return FCodePage;
        const auto f = FFontPages.find(FState.Font);
        return f != FFontPages.end() && f->second != 0 ? f->second : FCodePage;
    }

    // A character of the fallback text after \u: skipped.
    bool SkippedAfterUnicode() {
        if (FSkip == 0) return false;
        --FSkip;
        return true;
    }

    void Byte(char C) { Text(std::string_view(&C, 1)); }

    // Bytes of text in the current font: those after a \u skipped as its
    // fallback, the rest kept to be decoded with others of their code page.
    void Text(std::string_view Run) {
        FGroupStart = FOptional = false;
        const size_t skipped = std::min(size_t(FSkip), Run.size());
        FSkip -= int(skipped);
        Run.remove_prefix(skipped);
        if (Run.empty() || !Emitting()) return;
        const int cp = CodePage();
        if (!FPending.empty() && cp != FPendingPage) Flush();
        FPendingPage = cp;
        FPending.append(Run);
    }

    void Flush() {
        if (FPending.empty()) return;
        if (FHighSurrogate) {
            FHighSurrogate = 0;
            FOut.append(kReplacementCharacter);
        }
        AppendDecoded(FPendingPage, FPending, FOut);
        FPending.clear();
    }

    void AppendOut(std::string_view Utf8) {
        Flush();
        FOut.append(Utf8);
    }

    void Unicode(long long Value) {
        const uint32_t v = uint32_t(Value < 0 ? Value + 65536 : Value) & 0xFFFF;
        FSkip = FState.UnicodeSkip;
        if (!Emitting()) return;
        Flush();
        if (v >= 0xD800 && v < 0xDC00) {
            if (FHighSurrogate) FOut.append(kReplacementCharacter);
            FHighSurrogate = v;
            return;
        }
        if (v >= 0xDC00 && v < 0xE000 && FHighSurrogate) {
            codepage::AppendText(char32_t(0x10000 + ((FHighSurrogate - 0xD800) << 10) + (v - 0xDC00)), FOut);
            FHighSurrogate = 0;
            return;
        }
        if (FHighSurrogate) FOut.append(kReplacementCharacter);
        FHighSurrogate = 0;
        codepage::AppendText(char32_t(v), FOut);
    }

    void Open() {
        Flush();
        FOptional = false;
        if (FStack.size() >= size_t(kMaxGroupDepth)) {
            ++FOverflow;  // read as if the brace were not there
            return;
        }
        FStack.push_back(FState);
        FGroupStart = true;
        if (FState.Dest == TDest::Fonts) FFontNumber = -1;
    }

    void Close() {
        Flush();
        FGroupStart = FOptional = false;
        FSkip = 0;
        if (FOverflow > 0) {
            --FOverflow;
            return;
        }
        if (FStack.empty()) return;
        const TDest closing = FState.Dest;
        if ((closing == TDest::Tag || closing == TDest::MTag) && FStack.back().Dest != closing) TagEnds(closing);
        FState = FStack.back();
        FStack.pop_back();
        FGroupStart = false;
    }

    // The element name a tag's content starts with, in lower case.
    static std::string TagName(std::string_view Content) {
        size_t i = Content.find_first_not_of(" \t\r\n<");
        std::string name;
        for (; i < Content.size() && name.size() < kMaxWordLetters; ++i) {
            const char c = Content[i];
            if (!IsLetter(c) && !IsDigit(c) && c != '/') break;
            name.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
        }
        return name;
    }

    // A tag group starts. Whether it may be the other form of the tag group
    // right before it (one \*\htmltag, one \*\mhtmltag, the same flags,
    // nothing between) is told when it ends, by the element they name.
    void TagStarts(TDest Kind, long long Flags) {
        FPairCandidate =
            FLastTag != TDest::Body && FLastTag != Kind && FLastTagEnd == FOut.size() && FLastTagFlags == Flags;
        FState.Dest = Kind;
        FTagStart = FOut.size();
        FTagFlags = Flags;
        FLastTag = TDest::Body;
    }

    // A tag group ends: of a pair, the \*\mhtmltag form stays.
    void TagEnds(TDest Kind) {
        Flush();
        if (FPairCandidate && FTagStart <= FOut.size() && FLastTagStart <= FLastTagEnd && FLastTagEnd == FTagStart &&
            TagName(std::string_view(FOut).substr(FTagStart)) ==
                TagName(std::string_view(FOut).substr(FLastTagStart, FLastTagEnd - FLastTagStart))) {
            if (Kind == TDest::Tag)
                FOut.resize(FTagStart);
            else
                FOut.erase(FLastTagStart, FLastTagEnd - FLastTagStart);
            FPairCandidate = false;
            FLastTag = TDest::Body;  // a pair waits for no third form
            return;
        }
        FPairCandidate = false;
        FLastTag = Kind;
        FLastTagStart = FTagStart;
        FLastTagEnd = FOut.size();
        FLastTagFlags = FTagFlags;
    }

    void Word(const TWord& W) {
        const bool groupStart = FGroupStart;
        FGroupStart = false;
        if (W.Name.empty()) {
            Symbol(W.Symbol, groupStart);
            return;
        }
        if (FState.Dest == TDest::Skip) return;
        const std::string_view n = W.Name;
        if (groupStart || FOptional) {
            const bool optional = FOptional;
            FOptional = false;
            if (n == "htmltag" || n == "mhtmltag") {
                if (FState.Dest != TDest::Fonts)
                    TagStarts(n == "htmltag" ? TDest::Tag : TDest::MTag, W.Parameter);
                else
                    FState.Dest = TDest::Skip;
                return;
            }
            if (optional) {
                FState.Dest = TDest::Skip;
                return;
            }
            if (n == "fonttbl") {
                FState.Dest = TDest::Fonts;
                return;
            }
            for (auto d : kSkippedDestinations)
                if (n == d) {
                    FState.Dest = TDest::Skip;
                    return;
                }
        }
        const int param = int(std::clamp<long long>(W.Parameter, -1000000000, 1000000000));
        if (FState.Dest == TDest::Fonts) {
            if (n == "f" && W.HasParameter) {
                FFontNumber = param;
            } else if ((n == "fcharset" || n == "cpg") && FFontNumber >= 0 &&
                       (FFontPages.size() < kMaxFonts || FFontPages.count(FFontNumber))) {
                const int cp = n == "cpg" ? param : codepage::FromCharset(param);
                if (cp > 0 && cp < 65536) FFontPages[FFontNumber] = cp;
            }
            return;
        }
        if (n == "htmlrtf") {
            Flush();
            FState.HtmlRtf = !W.HasParameter || W.Parameter != 0;
            return;
        }
        if (n == "u" && W.HasParameter) {
            if (!SkippedAfterUnicode()) Unicode(W.Parameter);
            return;
        }
        if (SkippedAfterUnicode()) return;
        if (n == "f" && W.HasParameter) {
            FState.Font = param;
        } else if (n == "deff" && W.HasParameter) {
            if (FStack.size() <= 1) FState.Font = param;
        } else if (n == "ansicpg" && W.HasParameter) {
            if (param > 0 && param < 65536) FCodePage = param;
        } else if (n == "uc" && W.HasParameter) {
            FState.UnicodeSkip = std::clamp(param, 0, kMaxUnicodeSkip);
        } else if (n == "htmlbase") {
            // The place for a base address in a rewritten link: there is none.
        } else if (Emitting()) {
            for (const auto& c : kCharWords)
                if (n == c.Name) {
                    AppendOut(c.Utf8);
                    return;
                }
        }
    }

    void Symbol(char S, bool GroupStart) {
        if (S == '*') {
            FOptional = GroupStart;
            FGroupStart = GroupStart;
            return;
        }
        if (FState.Dest == TDest::Skip || FState.Dest == TDest::Fonts) return;
        if (SkippedAfterUnicode() || !Emitting()) return;
        switch (S) {
            case '{':
            case '}':
            case '\\': {
                // ASCII in every code page a document names: kept in the
                // pending bytes so a run is decoded in one go.
                const int cp = CodePage();
                if (!FPending.empty() && cp != FPendingPage) Flush();
                FPendingPage = cp;
                FPending.push_back(S);
                break;
            }
            case '~': AppendOut("\u00A0"); break;
            case '_': AppendOut("\u2011"); break;
            case '\r':
            case '\n': AppendOut("\r\n"); break;
            default: break;  // \- (an optional hyphen), \| \: and others: nothing
        }
    }

    std::string_view FIn;
    const std::function<void(size_t Read)>* FProgress;  // null: nobody asks
    std::string FOut;
    TGroupState FState;
    std::vector<TGroupState> FStack;
    int FOverflow = 0;
    bool FGroupStart = false;  // the next word is the first of its group
    bool FOptional = false;    // "\*" began the group
    int FCodePage = codepage::kDefault;
    std::unordered_map<int, int> FFontPages;  // font number to code page
    int FFontNumber = -1;                     // the font the font table defines now
    std::string FPending;                     // bytes of text not yet decoded
    int FPendingPage = codepage::kDefault;
    int FSkip = 0;                 // characters still to skip after \u
    uint32_t FHighSurrogate = 0;   // a \u high surrogate waiting for its pair
    TDest FLastTag = TDest::Body;  // the tag group that ended last, while nothing followed it
    size_t FLastTagStart = 0;      // where its content is in FOut
    size_t FLastTagEnd = 0;
    long long FLastTagFlags = 0;  // its parameter: the two forms of one tag carry the same
    size_t FTagStart = 0;         // where the open tag group's content starts in FOut
    long long FTagFlags = 0;
    bool FPairCandidate = false;  // the open tag group may be the other form of the last
};

}  // namespace

TEncapsulation EncapsulationOf(std::string_view Rtf) {
    const std::string_view head = Rtf.substr(0, kEncapsulationHeaderBytes);
    size_t pos = head.find("{\\rtf");
    if (pos == std::string_view::npos || head.find_first_not_of(" \t\r\n\xEF\xBB\xBF") < pos)
        return TEncapsulation::None;
    int depth = 0;
    while (pos < head.size()) {
        const char c = head[pos];
        if (c == '{') {
            ++depth;
            ++pos;
        } else if (c == '}') {
            if (--depth <= 0) break;
            ++pos;
        } else if (c == '\\') {
            const TWord w = ReadWord(head, pos);
            if (depth != 1) continue;
            if (w.Name == "fromhtml" && (!w.HasParameter || w.Parameter != 0)) return TEncapsulation::Html;
            if (w.Name == "fromtext") return TEncapsulation::Text;
            // Past the header: the words that start the text.
            if (w.Name == "pard" || w.Name == "par" || w.Name == "sectd" || w.Name == "plain") break;
            if (w.Symbol != 0 && w.Symbol != '*' && w.Symbol != '\r' && w.Symbol != '\n') break;
        } else {
            if (depth == 1 && c != ' ' && c != '\r' && c != '\n' && c != '\t') break;
            ++pos;
        }
    }
    return TEncapsulation::None;
}

std::string Deencapsulate(std::string_view Rtf) { return TPass(Rtf, nullptr).Run(); }

std::string Deencapsulate(std::string_view Rtf, const std::function<void(size_t Read)>& Progress) {
    return TPass(Rtf, Progress ? &Progress : nullptr).Run();
}

}  // namespace tarnock::rtf
