// The Markdown writer's inline content: text runs escaped, the spans their
// formats ask for (delimiters where Markdown reads them back, elements where
// it would not), hard line breaks, links, bookmarks and pictures.
#include "MdWriter.h"

#include "Safe.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tarnock::markdown {
namespace {

// What the escaping loop does with a byte of the document's text.
enum TEscape : uint8_t {
    kPlain,
    kAlways,     // Markdown markup anywhere in a line: "\\" in front
    kHash,       // "#": in headings (a closing sequence) and at a line's start
    kLineStart,  // block markup at a line's start only: "-", "+", "=", ">"
    kAutolink,   // what makes GitHub's autolinks of plain text: "://", "www."
};

constexpr std::array<uint8_t, 256> MakeEscapes() {
    std::array<uint8_t, 256> t{};
    for (unsigned char c : std::string_view("\\`*_[]<|~&")) t[c] = kAlways;
    t['#'] = kHash;
    for (unsigned char c : std::string_view("-+=>")) t[c] = kLineStart;
    for (unsigned char c : std::string_view(":.")) t[c] = kAutolink;
    return t;
}
constexpr std::array<uint8_t, 256> kEscapes = MakeEscapes();

// Whether the ":" or "." at I of Text would make a link of plain text
// (GitHub's autolinks of "scheme://" and "www."): the document did not make
// it a link, so it stays text. (E-mail addresses are found in the text
// whatever is escaped in them; their links are mailto: links.)
bool MakesAutolink(std::string_view Text, size_t I) {
    if (Text[I] == ':') return Text.substr(I + 1, 2) == "//";
    if (I < 3) return false;
    const std::string_view w = Text.substr(I - 3, 3);
    return (w[0] | 0x20) == 'w' && (w[1] | 0x20) == 'w' && (w[2] | 0x20) == 'w';
}

// How a character stands next to a delimiter, as CommonMark's flanking rules
// see it.
enum class TClass : uint8_t { Space, Punctuation, Word };

TClass ClassOf(char32_t C) {
    if (C == 0 || C == ' ' || C == '\t' || C == '\n' || C == 0xA0 || C == 0x1680 || (C >= 0x2000 && C <= 0x200A) ||
        C == 0x202F || C == 0x205F || C == 0x3000)
        return TClass::Space;
    if (C < 0x80) {
        const bool alnum = (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
        return alnum || C < 0x21 ? TClass::Word : TClass::Punctuation;
    }
    // Unicode punctuation that documents put around emphasis: Latin-1's,
    // the general punctuation block, CJK brackets and stops.
    if (C == 0xA1 || C == 0xA7 || C == 0xAB || C == 0xB6 || C == 0xB7 || C == 0xBB || C == 0xBF ||
        (C >= 0x2010 && C <= 0x2027) || (C >= 0x2030 && C <= 0x205E) || (C >= 0x3001 && C <= 0x3003) ||
        (C >= 0x3008 && C <= 0x3011))
        return TClass::Punctuation;
    return TClass::Word;
}

// The first code point of S (valid UTF-8); 0 for an empty S.
char32_t FirstOf(std::string_view S) {
    if (S.empty()) return 0;
    const auto c = uint8_t(S[0]);
    if (c < 0x80) return c;
    const size_t len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len && k < S.size(); ++k) cp = cp << 6 | (uint8_t(S[k]) & 0x3F);
    return cp;
}

// The last code point of S; a line's start (an empty S, or one ending with a
// line end) counts as a space.
char32_t LastOf(std::string_view S) {
    size_t i = S.size();
    while (i > 0 && (uint8_t(S[i - 1]) & 0xC0) == 0x80) --i;
    return i == 0 ? 0 : FirstOf(S.substr(i - 1));
}

// Whitespace a span's delimiters must not touch from inside: spaces, tabs
// and no-break spaces, as bytes.
size_t SpaceAt(std::string_view S, size_t I) {
    if (S[I] == ' ' || S[I] == '\t') return 1;
    return I + 1 < S.size() && S[I] == '\xC2' && S[I + 1] == '\xA0' ? 2 : 0;
}
size_t SpaceBefore(std::string_view S, size_t End) {
    if (S[End - 1] == ' ' || S[End - 1] == '\t') return 1;
    return End >= 2 && S[End - 2] == '\xC2' && S[End - 1] == '\xA0' ? 2 : 0;
}

constexpr std::string_view kDelimiter[kStyles] = {"**", "*", "~~", "", "", ""};
constexpr std::string_view kOpenTag[kStyles] = {"<strong>", "<em>", "<s>", "<u>", "<sub>", "<sup>"};
constexpr std::string_view kCloseTag[kStyles] = {"</strong>", "</em>", "</s>", "</u>", "</sub>", "</sup>"};

// A link target as a Markdown link destination: what would end it, change
// it or end a table cell is percent-encoded, "&" (an entity) escaped.
std::string Destination(std::string_view Target) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string d;
    d.reserve(Target.size());
    for (char ch : Target) {
        const auto c = uint8_t(ch);
        if (c <= 0x20 || c == 0x7F || c == '(' || c == ')' || c == '<' || c == '>' || c == '|' || c == '"' ||
            c == '\'' || c == '`' || c == '\\') {
            d.push_back('%');
            d.push_back(kHex[c >> 4]);
            d.push_back(kHex[c & 15]);
        } else if (c == '&') {
            d.append("\\&");
        } else {
            d.push_back(ch);
        }
    }
    return d;
}

// An attribute value the HTML5 writer escaped, as it was.
std::string Unescaped(std::string_view Value) {
    static constexpr std::pair<std::string_view, char> kRefs[] = {
        {"&amp;", '&'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
    std::string s;
    for (size_t i = 0; i < Value.size();) {
        bool done = false;
        for (const auto& [ref, c] : kRefs) {
            if (Value.substr(i, ref.size()) == ref) {
                s.push_back(c);
                i += ref.size();
                done = true;
                break;
            }
        }
        if (!done) s.push_back(Value[i++]);
    }
    return s;
}

}  // namespace

void TMdWriter::Progress(const char* At) {
    if (!FOptions.Progress || !At) return;
    const auto begin = reinterpret_cast<uintptr_t>(FRtf.data());
    const auto at = reinterpret_cast<uintptr_t>(At);
    if (at < begin || at >= begin + FRtf.size()) return;
    const int percent = int(uint64_t(at - begin) * 100 / FRtf.size());
    if (percent == FLastPercent) return;
    FLastPercent = percent;
    if (!FOptions.Progress(percent)) throw Error("the conversion was stopped");
}

void TMdWriter::Text(std::string_view Utf8, const TCharFormat& F) {
    if ((F.Hidden && !FOptions.KeepHidden) || F.Deleted) return;  // this writer has no option to show deleted text
    Progress(Utf8.data());
    if (FRoute == TRoute::Waiting) return FRecorder.Text(Utf8, F);
    if (FRoute == TRoute::Html) return Html().Text(Utf8, F);
    EnsureParagraph();
    // Whitespace at the run's ends stays outside its spans: a delimiter
    // next to a space inside would not be read as one.
    size_t begin = 0, end = Utf8.size();
    while (begin < end) {
        const size_t n = SpaceAt(Utf8, begin);
        if (!n) break;
        begin += n;
    }
    if (begin == end) {
        FP.Space.append(Utf8);
        return;
    }
    while (end > begin) {
        const size_t n = SpaceBefore(Utf8, end);
        if (!n) break;
        end -= n;
    }
    FP.Space.append(Utf8.substr(0, begin));
    unsigned want = 0;
    if (!Lean()) {
        want = unsigned(F.Bold && !FHeading) << kStrong | unsigned(F.Italic) << kEm | unsigned(F.Strike) << kStrike |
               unsigned(F.Underline) << kUnder | unsigned(F.Vertical == rtf::TVertical::Sub) << kSub |
               unsigned(F.Vertical == rtf::TVertical::Super) << kSup;
    }
    const std::string_view body = Utf8.substr(begin, end - begin);
    Sync(want, FirstOf(body));
    Escaped(body);
    FP.Content = true;
    FP.Space.assign(Utf8.substr(end));
}

void TMdWriter::Sync(unsigned Want, char32_t Next) {
    std::array<TStyle, kStyles> want{};
    size_t wanted = 0;
    for (int s = 0; s < kStyles; ++s)
        if (Want >> s & 1) want[wanted++] = TStyle(s);
    size_t keep = 0;
    if (!FP.LinkPending)
        while (keep < FP.Open.size() && keep < wanted && FP.Open[keep].Style == want[keep]) ++keep;
    while (FP.Open.size() > keep) {
        const TSpan span = FP.Open.back();
        FP.Open.pop_back();
        if (span.Html) {
            Markup(kCloseTag[span.Style]);
        } else {
            FP.Check.push_back({span.Style, span.At, FP.Line.size()});
            Markup(kDelimiter[span.Style]);
        }
    }
    // What comes right after the delimiters just closed: the held break or
    // space, a link's "[", a delimiter or a tag (all punctuation), or Next.
    if (!FP.Check.empty()) {
        char32_t after = Next;
        if (!FP.Break.empty() && FP.Content)
            after = char32_t(FP.Break[0]);
        else if (!FP.Space.empty() && FP.State != TLineState::Start)
            after = ' ';
        else if (FP.LinkPending || keep < wanted)
            after = '*';
        CheckClosed(after);
    }
    BeforeContent(true);
    bool run = false;  // the last character is a delimiter this loop wrote
    for (size_t i = keep; i < wanted; ++i) {
        const TStyle s = want[i];
        bool md = !kDelimiter[s].empty();
        if (md) {
            // Delimiters open only after a space or punctuation, and never
            // right after other delimiters of their character (they would
            // run together with them), unless those open with them.
            const char32_t prev = LastOf(FP.Line);
            if (ClassOf(prev) == TClass::Word) md = false;
            if (!run && (prev == '*' || prev == '~')) md = false;
        }
        FP.Open.push_back({s, !md, FP.Line.size()});
        Markup(md ? kDelimiter[s] : kOpenTag[s]);
        run = md;
    }
}

void TMdWriter::CheckClosed(char32_t Next) {
    if (FP.Check.empty()) return;
    if (ClassOf(Next) == TClass::Word) {
        // The delimiters would not close before a letter: the spans become
        // elements, edited from the line's end backwards.
        struct TEdit {
            size_t At, Skip;
            std::string_view Text;
        };
        std::vector<TEdit> edits;
        for (const TClosed& c : FP.Check) {
            edits.push_back({c.CloseAt, kDelimiter[c.Style].size(), kCloseTag[c.Style]});
            edits.push_back({c.OpenAt, kDelimiter[c.Style].size(), kOpenTag[c.Style]});
        }
        std::sort(edits.begin(), edits.end(), [](const TEdit& A, const TEdit& B) { return A.At > B.At; });
        for (const TEdit& e : edits) FP.Line.replace(e.At, e.Skip, e.Text);
    }
    FP.Check.clear();
}

void TMdWriter::BeforeContent(bool OpenLink) {
    if (!FP.Break.empty()) {
        if (FP.Content) {
            FP.Line.append(FP.Break);
            if (FP.Break.back() == '\n') FP.State = TLineState::Start;
        }
        FP.Break = {};
        FP.Space.clear();
    }
    if (!FP.Space.empty()) {
        if (FP.State != TLineState::Start) FP.Line.append(FP.Space);
        FP.Space.clear();
    }
    if (OpenLink && FP.LinkPending) {
        FP.LinkPending = false;
        FP.LinkOpen = true;
        Markup("[");
    }
}

void TMdWriter::Escaped(std::string_view Text) {
    std::string& line = FP.Line;
    const uint8_t hash = FHeading ? kHash : kAlways;  // "#" is escaped in headings; kAlways never matches it
    size_t i = 0;
    const size_t n = Text.size();
    while (i < n) {
        if (FP.State != TLineState::Middle) {
            const char c = Text[i];
            if (FP.State == TLineState::Start) {
                if (c == ' ' || c == '\t') {  // a line's leading whitespace would indent it
                    ++i;
                    continue;
                }
                if (c >= '0' && c <= '9') {
                    FP.State = TLineState::Digits;
                } else {
                    FP.State = TLineState::Middle;
                    if (kEscapes[uint8_t(c)] != kPlain || c == ':') {  // ":" begins a table's delimiter row
                        line.push_back('\\');
                        line.push_back(c);
                        ++i;
                        continue;
                    }
                }
            }
            if (FP.State == TLineState::Digits) {
                if (c >= '0' && c <= '9') {
                    line.push_back(c);
                    ++i;
                    continue;
                }
                FP.State = TLineState::Middle;
                if (c == '.' || c == ')') {
                    line.push_back('\\');
                    line.push_back(c);
                    ++i;
                    continue;
                }
            }
        }
        // The run up to the next character to escape, in one append.
        size_t j = i;
        while (j < n) {
            const uint8_t e = kEscapes[uint8_t(Text[j])];
            if (e == kAlways || e == hash || (e == kAutolink && MakesAutolink(Text, j))) break;
            ++j;
        }
        line.append(Text.substr(i, j - i));
        if (j < n) {
            line.push_back('\\');
            line.push_back(Text[j]);
        }
        i = j + 1;
    }
}

void TMdWriter::CloseSpans() {
    while (!FP.Open.empty()) {
        const TSpan span = FP.Open.back();
        FP.Open.pop_back();
        if (span.Html) {
            Markup(kCloseTag[span.Style]);
        } else {
            FP.Check.push_back({span.Style, span.At, FP.Line.size()});
            Markup(kDelimiter[span.Style]);
        }
    }
}

void TMdWriter::LineBreak(const TCharFormat& F) {
    if ((F.Hidden && !FOptions.KeepHidden) || F.Deleted) return;  // this writer has no option to show deleted text
    if (FRoute == TRoute::Waiting) return FRecorder.LineBreak(F);
    if (FRoute == TRoute::Html) return Html().LineBreak(F);
    EnsureParagraph();
    if (!FP.Content) return;  // a break before any content shows nothing Markdown can keep
    CloseSpans();
    FP.Space.clear();
    const bool cell = FRoute == TRoute::Pipe && !FInNote;
    FP.Break = FHeading ? " " : cell ? "<br>" : "\\\n";
}

void TMdWriter::FieldStart(const rtf::TField& F) {
    if (FRoute == TRoute::Waiting) return FRecorder.FieldStart(F);
    if (FRoute == TRoute::Html) return Html().FieldStart(F);
    ++FP.FieldDepth;
    const std::string_view bookmark = rtf::LinkedBookmark(F);
    if ((F.Kind != rtf::TFieldKind::Hyperlink && bookmark.empty()) || FP.LinkDepth != 0 || !FInParagraph || Lean())
        return;
    // A link cut by paragraph ends starts again in each paragraph with the
    // same field: its destination is made once, and a long one is written in
    // the first piece only. (Whether a bookmark exists depends on its name
    // only, so the URL and the name say which destination a field gets.)
    if (F.Url != FLinkUrl || F.Anchor != FLinkAnchor || !FLinkKnown) {
        FLinkUrl = F.Url;
        FLinkAnchor = F.Anchor;
        FLinkKnown = true;
        FLinkWritten = false;
        std::optional<std::string> target;
        if (!F.Url.empty()) {
            target = rtf::SafeUrl(F.Url);
            if (target && !F.Anchor.empty()) *target += "#" + std::string(kIdPrefix) + html5::IdOfName(F.Anchor);
        } else if (!bookmark.empty()) {
            target = "#" + std::string(kIdPrefix) + html5::IdOfName(bookmark);
        }
        FLinkDestination = target ? Destination(*target) : std::string();
    }
    if (FLinkDestination.empty() || (FLinkWritten && FLinkDestination.size() > kMaxRepeatedTarget)) return;
    FP.LinkTarget = FLinkDestination;
    FP.LinkDepth = FP.FieldDepth;
    FP.LinkPending = true;
}

void TMdWriter::FieldEnd(const rtf::TField& F) {
    if (FRoute == TRoute::Waiting) return FRecorder.FieldEnd(F);
    if (FRoute == TRoute::Html) return Html().FieldEnd(F);
    if (FP.LinkDepth != 0 && FP.LinkDepth == FP.FieldDepth) CloseLink();
    if (FP.FieldDepth > 0) --FP.FieldDepth;
}

void TMdWriter::CloseLink() {
    FP.LinkPending = false;
    FP.LinkDepth = 0;
    if (!FP.LinkOpen) return;
    CloseSpans();
    CheckClosed(']');
    Markup("](");
    FP.Line.append(FP.LinkTarget);
    FP.Line.push_back(')');
    FP.LinkOpen = false;
    FLinkWritten = true;
}

void TMdWriter::EndInline() {
    CloseLink();
    CloseSpans();
    FP.Check.clear();  // a line's end closes any delimiter
    FP.Space.clear();
    FP.Break = {};
}

void TMdWriter::BookmarkStart(std::string_view Name, const rtf::TCharFormat& F) {
    if (FRoute == TRoute::Waiting) return FRecorder.BookmarkStart(Name, F);
    if (FRoute == TRoute::Html) return Html().BookmarkStart(Name, F);
    if (FBookmarks.size() >= kMaxBookmarks || Lean() || (F.Hidden && !FOptions.KeepHidden) || F.Deleted) return;
    EnsureParagraph();
    std::string id = std::string(kIdPrefix) + html5::IdOfName(Name);
    if (!FBookmarks.insert(id).second) return;
    CheckClosed('<');
    BeforeContent(false);
    // Inside a link's text an anchor would nest in it: an element of no
    // meaning holds the id there, as in the HTML5 converter's pages.
    const bool inLink = FP.LinkOpen;
    Markup(inLink ? "<span id=\"" : "<a id=\"");
    FP.Line.append(id);
    FP.Line.append(inLink ? "\"></span>" : "\"></a>");
    FP.Content = true;
}

void TMdWriter::BookmarkEnd(std::string_view Name) {
    if (FRoute == TRoute::Waiting) return FRecorder.BookmarkEnd(Name);
    if (FRoute == TRoute::Html) return Html().BookmarkEnd(Name);
}

void TMdWriter::Picture(const rtf::TPicture& P) {
    if (!FOptions.Images) return;
    if (FRoute == TRoute::Waiting) return FRecorder.Picture(P);
    if (FRoute == TRoute::Html) return Html().Picture(P);
    EnsureParagraph();
    // The picture as the HTML5 converter writes it (which kinds it embeds,
    // checked against their bytes, or stores through SavePicture); of its
    // img element the address is kept. What it leaves out, Markdown does.
    std::string html;
    {
        html5::TEmbedded embedded(FRtf, HtmlOptions(), [&html](std::string_view Chunk) { html.append(Chunk); });
        embedded.Handler().Picture(P);
        embedded.Finish();
    }
    constexpr std::string_view kImg = "<img src=\"";
    const size_t at = html.find(kImg);
    if (at == std::string::npos) return;
    const size_t from = at + kImg.size(), to = html.find('"', from);
    if (to == std::string::npos) return;
    CheckClosed('!');
    BeforeContent(true);
    Markup("![](");
    FP.Line.append(Destination(Unescaped(std::string_view(html).substr(from, to - from))));
    FP.Line.push_back(')');
    FP.Content = true;
}

html5::TOptions TMdWriter::HtmlOptions() const {
    html5::TOptions o;
    o.Fragment = true;
    o.Styles = html5::TStyles::None;
    o.Images = FOptions.Images;
    o.KeepHidden = FOptions.KeepHidden;
    o.Prefix = std::string(kIdPrefix);
    o.SavePicture = FOptions.SavePicture;
    return o;
}

}  // namespace tarnock::markdown
