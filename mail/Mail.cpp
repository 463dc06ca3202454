// E-mail bodies (Mail.h): the document's side chosen, the sender's HTML
// parsed by gumbo within bounds and written back from an allowlist, or the
// sender's text written as paragraphs, in the page the HTML5 writer makes.
#include "Mail.h"

#include "Compressed.h"
#include "Css.h"
#include "Encapsulated.h"
#include "Safe.h"
#include "Styles.h"
#include "Writer.h"  // PrefixOf, AppendEscaped

#include <gumbo.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tarnock::mail {
namespace {

using html5::TOptions;

// ---- bounds ------------------------------------------------------------------

// Elements open at once beyond this many, as far as a look at the tags can
// tell, and the message renders its RTF instead: a real message nests a few
// dozen deep, and the parser's work per tag grows with the depth.
constexpr size_t kMaxNesting = 400;
// The parser's memory: this many times the HTML plus a base. Past it the
// parse is abandoned and the message renders its RTF (a hostile message can
// make the parser repeat formatting elements over and over).
constexpr size_t kParseMemoryFactor = 24;
constexpr size_t kParseMemoryBase = 16 * 1024 * 1024;
// Elements deeper than this in the parsed tree are written as their content
// only, so the writer's stack stays small whatever the tree.
constexpr size_t kMaxWrittenDepth = 256;
// An id or class name longer than this is left out.
constexpr size_t kMaxNameLength = 128;
// A span or colspan beyond this is taken as this (the HTML5 writer's tables
// stop at the reader's cells per row).
constexpr long kMaxSpan = 1000;
// A length in a presentational attribute (width="600") beyond this many
// pixels is left out.
constexpr long kMaxPixels = 100000;

// ---- the parser's memory -------------------------------------------------------

// Chunks of the parser's memory kept on each thread between parses, at most
// this many (8 MB: the parse of a message of about a megabyte): the next
// parse reuses their pages instead of having the system map and clear new
// ones, which cost a parse about as much as a fifth of its time.
constexpr size_t kKeptChunks = 32;

// Every allocation of one parse comes from here and is freed together, so a
// parse that outgrows its budget can be abandoned at any point: the
// allocator jumps back to Parse, past the parser's own frames (plain C, with
// nothing to unwind). Allocations are carved from large chunks: the parser
// makes and drops many small strings, and nothing is given back before the
// end anyway.
struct TArena {
    // Each chunk starts with the address of the one allocated before it and
    // its size, in a header as large as the strictest alignment.
    static constexpr size_t kAlign = alignof(std::max_align_t);
    static_assert(kAlign >= 2 * sizeof(void*));
    static constexpr size_t kChunk = 256 * 1024;
    void* Last = nullptr;
    char* Free = nullptr;  // the unused rest of the current chunk
    size_t Left = 0;
    size_t Used = 0;
    size_t Budget = 0;
    std::jmp_buf Overflow;

    // Whole chunks of kChunk bytes that parses on this thread gave back.
    struct TKept {
        std::vector<void*> Chunks;
        TKept() { Chunks.reserve(kKeptChunks); }  // so giving one back never allocates
        ~TKept() {
            for (void* c : Chunks) std::free(c);
        }
    };
    static TKept& Kept() {
        thread_local TKept kept;
        return kept;
    }

    // A chunk of Size bytes after its header; null past the budget.
    char* Chunk(size_t Size) {
        Used += Size + kAlign;
        if (Used > Budget) return nullptr;
        void* block = nullptr;
        std::vector<void*>& kept = Kept().Chunks;
        if (Size == kChunk && !kept.empty()) {
            block = kept.back();
            kept.pop_back();
        } else {
            block = std::malloc(Size + kAlign);
            if (!block) return nullptr;
        }
        static_cast<void**>(block)[0] = Last;
        static_cast<size_t*>(block)[1] = Size;
        Last = block;
        return static_cast<char*>(block) + kAlign;
    }

    ~TArena() {
        std::vector<void*>& kept = Kept().Chunks;
        while (Last) {
            void* before = static_cast<void**>(Last)[0];
            if (static_cast<size_t*>(Last)[1] == kChunk && kept.size() < kKeptChunks)
                kept.push_back(Last);
            else
                std::free(Last);
            Last = before;
        }
    }
};

void* ArenaAllocate(void* UserData, size_t Size) {
    auto* a = static_cast<TArena*>(UserData);
    const size_t size = (Size + TArena::kAlign - 1) / TArena::kAlign * TArena::kAlign;
    if (size > TArena::kChunk / 4) {  // large: a chunk of its own
        char* p = a->Chunk(size);
        if (!p) std::longjmp(a->Overflow, 1);
        return p;
    }
    if (size > a->Left) {
        a->Free = a->Chunk(TArena::kChunk);
        if (!a->Free) std::longjmp(a->Overflow, 1);
        a->Left = TArena::kChunk;
    }
    char* p = a->Free;
    a->Free += size;
    a->Left -= size;
    return p;
}

void ArenaFree(void*, void*) {
    // Freed with the arena.
}

// ---- the look at the tags before parsing ---------------------------------------

bool NameChar(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == ':' || C == '-';
}

std::string LowerName(std::string_view S) {
    std::string l(S);
    for (char& c : l)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return l;
}

// Elements that never hold others, or that the next one of a kind closes.
constexpr std::string_view kFlat[] = {
    "area",  "base", "br",    "col",    "colgroup", "dd",    "dt",   "embed", "hr",     "img",   "input",
    "li",    "link", "meta",  "option", "p",        "param", "rp",   "rt",    "source", "tbody", "td",
    "tfoot", "th",   "thead", "tr",     "track",    "wbr",   "html", "head",  "body",
};

// An upper bound, near enough, of how deep the parsed tree can get: start
// tags of elements that hold others count until an end tag of their name.
size_t NestingOf(std::string_view Html) {
    std::vector<std::pair<std::string, size_t>> open;  // name, count
    size_t depth = 0, most = 0;
    size_t i = 0;
    while ((i = Html.find('<', i)) != std::string_view::npos) {
        ++i;
        const bool end = i < Html.size() && Html[i] == '/';
        if (end) ++i;
        const size_t start = i;
        while (i < Html.size() && NameChar(Html[i])) ++i;
        if (i == start) continue;
        const std::string name = LowerName(Html.substr(start, i - start));
        if (std::find(std::begin(kFlat), std::end(kFlat), name) != std::end(kFlat)) continue;
        auto it = std::find_if(open.begin(), open.end(), [&](const auto& e) { return e.first == name; });
        if (end) {
            if (it != open.end() && it->second > 0) {
                --it->second;
                --depth;
            }
            continue;
        }
        const size_t close = Html.find('>', i);
        if (close != std::string_view::npos && close > 0 && Html[close - 1] == '/') continue;
        if (it == open.end()) {
            open.emplace_back(name, 0);
            it = open.end() - 1;
        }
        ++it->second;
        most = std::max(most, ++depth);
        if (most > kMaxNesting) return most;
    }
    return most;
}

// ---- progress ------------------------------------------------------------------

// The shares of a recovered message's work, as Progress reports them: the
// RTF read up to kReadShare percent, the parse up to kParsedShare (gumbo
// reports nothing while it parses), the page written up to 100.
constexpr int kReadShare = 15;
constexpr int kParsedShare = 80;

// Options.Progress as the HTML5 writer calls it: rising shares, and an Error
// when the caller says stop.
struct TProgress {
    const std::function<bool(int Percent)>& Callback;
    int Last = -1;

    void Report(int Percent) {
        if (!Callback || Percent <= Last) return;
        Last = Percent;
        if (!Callback(Percent)) throw html5::Error("the conversion was stopped");
    }
    // Part Done of Total, as a share between From and To.
    void Report(int From, int To, uint64_t Done, uint64_t Total) {
        if (Callback && Total > 0) Report(From + int(std::min(Done, Total) * uint64_t(To - From) / Total));
    }
};

// ---- writing -------------------------------------------------------------------

// What becomes of an element of the message.
enum class TAct : uint8_t {
    Keep,    // written, as Name or its replacement
    Unwrap,  // its content only
    Drop,    // left out with its content
};

struct TElementRule {
    GumboTag Tag;
    TAct Act;
    const char* As;     // the element written (null: its own name)
    const char* Style;  // a declaration the replacement carries
};

// The message's elements: those the HTML5 writer writes are kept, their
// older or rarer kin become them, everything that runs, loads, submits or
// draws is left out; other elements give their content.
constexpr TElementRule kElements[] = {
    {GUMBO_TAG_P, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_DIV, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_SPAN, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_BR, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_H1, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_H2, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_H3, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_H4, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_H5, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_H6, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_UL, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_OL, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_LI, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_TABLE, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_CAPTION, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_THEAD, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_TBODY, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_TFOOT, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_TR, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_TD, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_TH, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_COLGROUP, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_COL, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_A, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_STRONG, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_EM, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_U, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_S, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_SUB, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_SUP, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_MARK, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_IMG, TAct::Keep, nullptr, nullptr},
    {GUMBO_TAG_B, TAct::Keep, "strong", nullptr},
    {GUMBO_TAG_I, TAct::Keep, "em", nullptr},
    {GUMBO_TAG_CITE, TAct::Keep, "em", nullptr},
    {GUMBO_TAG_DFN, TAct::Keep, "em", nullptr},
    {GUMBO_TAG_VAR, TAct::Keep, "em", nullptr},
    {GUMBO_TAG_STRIKE, TAct::Keep, "s", nullptr},
    {GUMBO_TAG_DEL, TAct::Keep, "s", nullptr},
    {GUMBO_TAG_INS, TAct::Keep, "u", nullptr},
    {GUMBO_TAG_FONT, TAct::Keep, "span", nullptr},
    {GUMBO_TAG_SMALL, TAct::Keep, "span", "font-size:smaller"},
    {GUMBO_TAG_BIG, TAct::Keep, "span", "font-size:larger"},
    {GUMBO_TAG_CODE, TAct::Keep, "span", "font-family:monospace"},
    {GUMBO_TAG_TT, TAct::Keep, "span", "font-family:monospace"},
    {GUMBO_TAG_KBD, TAct::Keep, "span", "font-family:monospace"},
    {GUMBO_TAG_SAMP, TAct::Keep, "span", "font-family:monospace"},
    {GUMBO_TAG_CENTER, TAct::Keep, "div", "text-align:center"},
    {GUMBO_TAG_BLOCKQUOTE, TAct::Keep, "div", "margin-left:2em"},
    {GUMBO_TAG_PRE, TAct::Keep, "div", "white-space:pre-wrap;font-family:monospace"},
    {GUMBO_TAG_ADDRESS, TAct::Keep, "div", nullptr},
    {GUMBO_TAG_ARTICLE, TAct::Keep, "div", nullptr},
    {GUMBO_TAG_ASIDE, TAct::Keep, "div", nullptr},
    {GUMBO_TAG_DL, TAct::Keep, "div", nullptr},
    {GUMBO_TAG_DT, TAct::Keep, "div", nullptr},
    {GUMBO_TAG_DD, TAct::Keep, "div", "margin-left:2em"},
    {GUMBO_TAG_FIGURE, TAct::Keep, "div", nullptr},
    {GUMBO_TAG_FOOTER, TAct::Keep, "div", nullptr},
    {GUMBO_TAG_HEADER, TAct::Keep, "div", nullptr},
    {GUMBO_TAG_MAIN, TAct::Keep, "div", nullptr},
    {GUMBO_TAG_NAV, TAct::Keep, "div", nullptr},
    {GUMBO_TAG_SECTION, TAct::Keep, "div", nullptr},
    {GUMBO_TAG_HR, TAct::Unwrap, nullptr, nullptr},
    {GUMBO_TAG_HEAD, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_TITLE, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_BASE, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_META, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_LINK, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_STYLE, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_SCRIPT, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_NOSCRIPT, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_TEMPLATE, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_IFRAME, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_FRAME, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_FRAMESET, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_NOFRAMES, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_OBJECT, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_EMBED, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_APPLET, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_PARAM, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_INPUT, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_BUTTON, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_SELECT, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_TEXTAREA, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_OPTION, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_DATALIST, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_KEYGEN, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_AUDIO, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_VIDEO, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_SOURCE, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_TRACK, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_CANVAS, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_MAP, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_AREA, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_SVG, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_MATH, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_XMP, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_PLAINTEXT, TAct::Drop, nullptr, nullptr},
    {GUMBO_TAG_NOEMBED, TAct::Drop, nullptr, nullptr},
};

// The rule of each gumbo tag, as a table by tag number.
struct TRules {
    TElementRule ByTag[GUMBO_TAG_LAST + 1];
    constexpr TRules() : ByTag{} {
        for (int t = 0; t <= GUMBO_TAG_LAST; ++t) ByTag[t] = {GumboTag(t), TAct::Unwrap, nullptr, nullptr};
        for (const auto& r : kElements) ByTag[r.Tag] = r;
    }
};
constexpr TRules kRules;

// Block elements that end an open <p> when a browser reads them.
bool EndsParagraph(std::string_view Name) {
    static constexpr std::string_view kBlocks[] = {"div", "h1", "h2", "h3", "h4", "h5", "h6", "ol", "p", "table", "ul"};
    return std::find(std::begin(kBlocks), std::end(kBlocks), Name) != std::end(kBlocks);
}

std::string_view AttributeOf(const GumboElement& E, const char* Name) {
    const GumboAttribute* a = gumbo_get_attribute(&E.attributes, Name);
    return a ? std::string_view(a->value) : std::string_view();
}
bool HasAttribute(const GumboElement& E, const char* Name) { return gumbo_get_attribute(&E.attributes, Name); }

// A whole number of pixels ("600", "600px"), or -1.
long Pixels(std::string_view V) {
    while (!V.empty() && V.front() == ' ') V.remove_prefix(1);
    long n = 0;
    size_t i = 0;
    for (; i < V.size() && V[i] >= '0' && V[i] <= '9'; ++i) {
        n = n * 10 + (V[i] - '0');
        if (n > kMaxPixels) return -1;
    }
    if (i == 0) return -1;
    return n;
}

// A presentational length: pixels or a percentage, as CSS.
std::string Length(std::string_view V) {
    const long n = Pixels(V);
    if (n < 0) return {};
    const size_t digits = V.find_first_not_of(" 0123456789");
    if (digits != std::string_view::npos && V[digits] == '%') return std::to_string(n) + "%";
    return std::to_string(n) + "px";
}

std::string ColorValue(std::string_view V) {
    std::string out;
    AppendCheckedDeclaration("color", V, out);
    return out.empty() ? std::string() : out.substr(std::strlen("color:"));
}

// The text of a node's subtree, without markup.
void TextOf(const GumboNode* N, std::string& Out, size_t Limit) {
    std::vector<const GumboNode*> todo{N};
    while (!todo.empty() && Out.size() < Limit) {
        const GumboNode* n = todo.back();
        todo.pop_back();
        if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA) {
            Out += n->v.text.text;
        } else if (n->type == GUMBO_NODE_ELEMENT) {
            const GumboVector& c = n->v.element.children;
            for (size_t i = c.length; i-- > 0;) todo.push_back(static_cast<const GumboNode*>(c.data[i]));
        }
    }
}

// The host of an address, for a placeholder: "example.com".
std::string HostOf(std::string_view Url) {
    size_t at = Url.find("//");
    if (at == std::string_view::npos) return {};
    std::string_view rest = Url.substr(at + 2);
    rest = rest.substr(0, rest.find_first_of("/?#\\"));
    const size_t user = rest.rfind('@');
    if (user != std::string_view::npos) rest.remove_prefix(user + 1);
    std::string host;
    for (char c : rest.substr(0, 253))
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
            c == ':')
            host.push_back(c);
    return host;
}

bool StartsWithNoCase(std::string_view S, std::string_view Prefix) {
    if (S.size() < Prefix.size()) return false;
    for (size_t i = 0; i < Prefix.size(); ++i) {
        char c = S[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != Prefix[i]) return false;
    }
    return true;
}

// The image type of a picture's bytes, or null.
const char* ImageType(std::string_view B) {
    if (B.substr(0, 8) == "\x89PNG\r\n\x1a\n") return "image/png";
    if (B.substr(0, 3) == "\xFF\xD8\xFF") return "image/jpeg";
    if (B.substr(0, 4) == "GIF8") return "image/gif";
    return nullptr;
}

void AppendBase64(std::string_view B, std::string& Out) {
    static constexpr char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    for (; i + 3 <= B.size(); i += 3) {
        const uint32_t v = uint32_t(uint8_t(B[i])) << 16 | uint32_t(uint8_t(B[i + 1])) << 8 | uint8_t(B[i + 2]);
        Out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
    }
    if (i + 1 == B.size()) {
        const uint32_t v = uint32_t(uint8_t(B[i])) << 16;
        Out += {k[v >> 18], k[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == B.size()) {
        const uint32_t v = uint32_t(uint8_t(B[i])) << 16 | uint32_t(uint8_t(B[i + 1])) << 8;
        Out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], '='};
    }
}

// A data: URL of an image type with base64 content, as it is; else empty.
std::string_view DataImage(std::string_view Src) {
    static constexpr std::string_view kTypes[] = {"data:image/png;base64,", "data:image/jpeg;base64,",
                                                  "data:image/gif;base64,"};
    for (auto t : kTypes) {
        if (!StartsWithNoCase(Src, t)) continue;
        for (char c : Src.substr(t.size()))
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
                  c == '='))
                return {};
        return Src;
    }
    return {};
}

// Text as it goes into the page, escaped; the HTML5 writer's escaping also
// leaves out the controls other than tab and line feed (C0, DEL and C1).
void AppendText(std::string& Out, std::string_view Utf8, bool InAttribute) {
    html5::AppendEscaped(Out, Utf8, InAttribute);
}

// What ends the start of a page: the style sheet goes before it.
constexpr char kHeadEnd[] = "</head>\n<body>\n";

std::string PageStart(const TOptions& Options, std::string_view Title) {
    if (Options.Fragment) return {};
    std::string h = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
    h += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    AppendText(h, Options.Title.empty() ? Title : std::string_view(Options.Title), false);
    h += "</title>\n";
    h += kHeadEnd;
    return h;
}

std::string PageEnd(const TOptions& Options) { return Options.Fragment ? "\n" : "\n</body>\n</html>\n"; }

class TWriter {
public:
    TWriter(const TOptions& Options, std::string Prefix, size_t Budget, TProgress& Progress, size_t HtmlSize)
        : FOptions(Options), FPrefix(std::move(Prefix)), FBudget(Budget), FProgress(Progress), FHtmlSize(HtmlSize) {}

    // The page of a parsed message: its start with the message's title (the
    // head's title element), the body without the blank lines around it, and
    // its end, written in one string. SizeHint is about how large the body
    // will be.
    std::string Page(const GumboNode* Document, size_t SizeHint) {
        std::string title;
        if (const GumboNode* head = HeadOf(Document)) TitleOf(head, title);
        FOut = PageStart(FOptions, title);
        FBodyStart = FOut.size();
        FOut.reserve(FBodyStart + SizeHint);
        Write(Document);
        while (FOut.size() > FBodyStart && (FOut.back() == '\n' || FOut.back() == '\r' || FOut.back() == ' '))
            FOut.pop_back();
        const size_t text = std::min(FOut.size(), FOut.find_first_not_of("\r\n ", FBodyStart));
        FOut.erase(FBodyStart, text - FBodyStart);
        FOut += PageEnd(FOptions);
        if (!FStyles.Empty()) {
            // The sheet goes where the HTML5 writer puts its own: at the end
            // of the head, or first in a fragment.
            std::string sheet = "<style>\n";
            FStyles.WriteSheet(sheet, FPrefix);
            sheet += "</style>\n";
            FOut.insert(FOptions.Fragment ? 0 : FBodyStart - std::strlen(kHeadEnd), sheet);
        }
        return std::move(FOut);
    }

private:
    void Write(const GumboNode* Root) {
        // Depth-first with an explicit stack: a node, or the end tag to write.
        struct TStep {
            const GumboNode* Node;
            const char* EndTag;  // non-null: write </EndTag> and pop the table state
            bool PopTable;
        };
        std::vector<TStep> todo{{Root, nullptr, false}};
        while (!todo.empty()) {
            const TStep step = todo.back();
            todo.pop_back();
            if (step.EndTag) {
                FOut += "</";
                FOut += step.EndTag;
                FOut += ">";
                if (step.PopTable) FTables.pop_back();
                --FDepth;
                continue;
            }
            const GumboNode* n = step.Node;
            if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA) {
                // Where the text was in the message tells how far the page is.
                FProgress.Report(kParsedShare, 100, n->v.text.start_pos.offset, FHtmlSize);
                AppendText(FOut, n->v.text.text, false);
                continue;
            }
            if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_DOCUMENT && n->type != GUMBO_NODE_TEMPLATE)
                continue;  // comments
            const GumboVector* children =
                n->type == GUMBO_NODE_DOCUMENT ? &n->v.document.children : &n->v.element.children;
            auto pushChildren = [&] {
                for (size_t i = children->length; i-- > 0;)
                    todo.push_back({static_cast<const GumboNode*>(children->data[i]), nullptr, false});
            };
            if (n->type == GUMBO_NODE_DOCUMENT) {
                pushChildren();
                continue;
            }
            const GumboElement& e = n->v.element;
            // Only HTML: SVG and MathML, with whatever they hold, never.
            if (e.tag_namespace != GUMBO_NAMESPACE_HTML) continue;
            const TElementRule& rule = kRules.ByTag[e.tag];
            if (rule.Act == TAct::Drop) continue;
            if (rule.Act == TAct::Unwrap || FDepth >= kMaxWrittenDepth || FOut.size() - FBodyStart > FBudget) {
                pushChildren();
                continue;
            }
            if (e.tag == GUMBO_TAG_IMG) {
                Image(e);
                continue;
            }
            std::string name = rule.As ? rule.As : gumbo_normalized_tagname(e.tag);
            std::string& attrs = FAttrs;  // kept between elements, so its room is reused
            attrs.clear();
            if (e.tag == GUMBO_TAG_A && !Link(e, attrs)) {
                pushChildren();  // a link to nowhere safe: its text
                continue;
            }
            // A paragraph that holds blocks would be closed by them in a
            // browser: written as a division.
            if (name == "p" && HoldsBlock(n)) name = "div";
            Attributes(e, rule, attrs);
            FOut += '<';
            FOut += name;
            FOut += attrs;
            FOut += '>';
            if (e.tag == GUMBO_TAG_BR || e.tag == GUMBO_TAG_COL) continue;
            const bool table = e.tag == GUMBO_TAG_TABLE;
            if (table) FTables.push_back(TableState(e));
            ++FDepth;
            todo.push_back({nullptr, Intern(name), table});
            pushChildren();
        }
    }

    static constexpr size_t kMaxTitle = 1024;

    // The first element of Tag among N's children, or null.
    static const GumboNode* ChildOf(const GumboNode* N, GumboTag Tag) {
        const GumboVector& c = N->type == GUMBO_NODE_DOCUMENT ? N->v.document.children : N->v.element.children;
        for (size_t i = 0; i < c.length; ++i) {
            const auto* n = static_cast<const GumboNode*>(c.data[i]);
            if (n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == Tag) return n;
        }
        return nullptr;
    }

    // The head element: the parser always makes one, inside the html element.
    static const GumboNode* HeadOf(const GumboNode* Document) {
        const GumboNode* html = ChildOf(Document, GUMBO_TAG_HTML);
        return html ? ChildOf(html, GUMBO_TAG_HEAD) : nullptr;
    }

    // The text of the head's title element.
    static void TitleOf(const GumboNode* Head, std::string& Title) {
        if (const GumboNode* title = ChildOf(Head, GUMBO_TAG_TITLE)) TextOf(title, Title, kMaxTitle);
    }

    struct TTable {
        std::string CellPadding;  // a padding declaration for its cells
        bool Borders = false;     // border="1": a line around each cell
    };

    static TTable TableState(const GumboElement& E) {
        TTable t;
        const long pad = Pixels(AttributeOf(E, "cellpadding"));
        if (pad >= 0) t.CellPadding = "padding:" + std::to_string(pad) + "px";
        const long border = Pixels(AttributeOf(E, "border"));
        t.Borders = border > 0;
        return t;
    }

    // End tag names live as long as the writer.
    const char* Intern(const std::string& Name) {
        for (const auto& n : FNames)
            if (*n == Name) return n->c_str();
        FNames.push_back(std::make_unique<std::string>(Name));
        return FNames.back()->c_str();
    }

    // Whether a block element sits somewhere inside N.
    static bool HoldsBlock(const GumboNode* N) {
        std::vector<const GumboNode*> todo;
        for (size_t i = 0; i < N->v.element.children.length; ++i)
            todo.push_back(static_cast<const GumboNode*>(N->v.element.children.data[i]));
        while (!todo.empty()) {
            const GumboNode* n = todo.back();
            todo.pop_back();
            if (n->type != GUMBO_NODE_ELEMENT) continue;
            const TElementRule& r = kRules.ByTag[n->v.element.tag];
            if (r.Act == TAct::Drop) continue;
            if (r.Act == TAct::Keep && EndsParagraph(r.As ? r.As : gumbo_normalized_tagname(n->v.element.tag)))
                return true;
            for (size_t i = 0; i < n->v.element.children.length; ++i)
                todo.push_back(static_cast<const GumboNode*>(n->v.element.children.data[i]));
        }
        return false;
    }

    void Attribute(std::string& Attrs, std::string_view Name, std::string_view Value) {
        Attrs += ' ';
        Attrs += Name;
        Attrs += "=\"";
        AppendText(Attrs, Value, true);
        Attrs += '"';
    }

    std::string Id(std::string_view Name) const {
        if (Name.empty() || Name.size() > kMaxNameLength) return {};
        return FPrefix + rtf::SafeId(Name);
    }

    // href through the scheme check; "#name" to the prefixed id.
    bool Link(const GumboElement& E, std::string& Attrs) {
        const std::string_view href = AttributeOf(E, "href");
        if (href.empty()) return HasAttribute(E, "name") || HasAttribute(E, "id");
        if (href[0] == '#') {
            const std::string id = Id(href.substr(1));
            if (id.empty()) return false;
            Attribute(Attrs, "href", "#" + id);
            return true;
        }
        const std::optional<std::string> safe = rtf::SafeUrl(href);
        if (!safe) return false;
        Attribute(Attrs, "href", *safe);
        return true;
    }

    void Attributes(const GumboElement& E, const TElementRule& Rule, std::string& Attrs) {
        std::string id(AttributeOf(E, "id"));
        if (id.empty() && E.tag == GUMBO_TAG_A) id = AttributeOf(E, "name");
        if (!(id = Id(id)).empty()) Attribute(Attrs, "id", id);
        std::string classes;
        const std::string_view cls = AttributeOf(E, "class");
        for (size_t start = 0; start < cls.size();) {
            size_t end = cls.find_first_of(" \t\n\r\f", start);
            if (end == std::string_view::npos) end = cls.size();
            const std::string_view name = cls.substr(start, end - start);
            start = end + 1;
            // A class named as the style sheet's are (s1, s2, ...) would take
            // their rules; the message's own rules are gone anyway.
            if (name.size() > 1 && name[0] == 's' && name.find_first_not_of("0123456789", 1) == std::string_view::npos)
                continue;
            const std::string c = Id(name);
            if (!c.empty()) classes += (classes.empty() ? "" : " ") + c;
        }
        std::string css;
        if (FOptions.Styles != html5::TStyles::None) {
            if (Rule.Style) css = Rule.Style;
            Presentational(E, css);
            AppendCheckedStyle(AttributeOf(E, "style"), css);
            StyleClasses(css, classes);
        }
        if (!classes.empty()) Attribute(Attrs, "class", classes);
        for (const char* span : {"colspan", "rowspan"}) {
            if ((E.tag != GUMBO_TAG_TD && E.tag != GUMBO_TAG_TH) || !HasAttribute(E, span)) continue;
            const long n = Pixels(AttributeOf(E, span));
            if (n > 1) Attribute(Attrs, span, std::to_string(std::min(n, kMaxSpan)));
        }
        if (E.tag == GUMBO_TAG_COL || E.tag == GUMBO_TAG_COLGROUP) {
            const long n = Pixels(AttributeOf(E, "span"));
            if (n > 1) Attribute(Attrs, "span", std::to_string(std::min(n, kMaxSpan)));
        }
        if (E.tag == GUMBO_TAG_OL) {
            const long n = Pixels(AttributeOf(E, "start"));
            if (n >= 0) Attribute(Attrs, "start", std::to_string(n));
        }
        if (FOptions.Styles == html5::TStyles::Inline && !css.empty()) Attribute(Attrs, "style", css);
    }

    // With a style sheet (as the HTML5 writer makes by default), a class of
    // the sheet for each declaration of Css, after the element's own
    // classes; inline styles stay for the style attribute.
    void StyleClasses(const std::string& Css, std::string& Classes) {
        if (FOptions.Styles != html5::TStyles::Classes || Css.empty()) return;
        // A message repeats a few styles on every run: each list of
        // declarations is split into its classes once.
        auto [known, fresh] = FClassLists.try_emplace(Css);
        if (fresh) {
            for (size_t start = 0; start < Css.size();) {
                size_t end = Css.find(';', start);
                if (end == std::string::npos) end = Css.size();
                if (end > start) {
                    if (!known->second.empty()) known->second += ' ';
                    known->second += FPrefix;
                    known->second += FStyles.ClassOf(Css.substr(start, end - start));
                }
                start = end + 1;
            }
        }
        if (known->second.empty()) return;
        if (!Classes.empty()) Classes += ' ';
        Classes += known->second;
    }

    // Tables' and fonts' presentational attributes as the same checked CSS.
    void Presentational(const GumboElement& E, std::string& Css) {
        const bool cell = E.tag == GUMBO_TAG_TD || E.tag == GUMBO_TAG_TH;
        const bool box = cell || E.tag == GUMBO_TAG_TABLE || E.tag == GUMBO_TAG_TR || E.tag == GUMBO_TAG_COL ||
                         E.tag == GUMBO_TAG_COLGROUP;
        if (box) {
            for (const char* dim : {"width", "height"}) {
                const std::string len = Length(AttributeOf(E, dim));
                if (!len.empty()) AppendCheckedDeclaration(dim, len, Css);
            }
            const std::string bg = ColorValue(AttributeOf(E, "bgcolor"));
            if (!bg.empty()) AppendCheckedDeclaration("background-color", bg, Css);
            const std::string_view valign = AttributeOf(E, "valign");
            if (!valign.empty()) AppendCheckedDeclaration("vertical-align", valign, Css);
        }
        const std::string_view align = AttributeOf(E, "align");
        if (!align.empty()) {
            if (E.tag == GUMBO_TAG_TABLE) {
                const std::string a = LowerName(align);
                if (a == "center")
                    AppendCheckedDeclaration("margin", "0 auto", Css);
                else if (a == "right")
                    AppendCheckedDeclaration("margin-left", "auto", Css);
            } else {
                AppendCheckedDeclaration("text-align", align, Css);
            }
        }
        if (E.tag == GUMBO_TAG_TABLE) {
            const long border = Pixels(AttributeOf(E, "border"));
            if (border > 0) AppendCheckedDeclaration("border", std::to_string(border) + "px solid", Css);
            const long spacing = Pixels(AttributeOf(E, "cellspacing"));
            if (spacing >= 0) AppendCheckedDeclaration("border-spacing", std::to_string(spacing) + "px", Css);
        }
        if (cell && !FTables.empty()) {
            if (!FTables.back().CellPadding.empty()) Css += (Css.empty() ? "" : ";") + FTables.back().CellPadding;
            if (FTables.back().Borders) AppendCheckedDeclaration("border", "1px solid", Css);
            if (HasAttribute(E, "nowrap")) AppendCheckedDeclaration("white-space", "nowrap", Css);
        }
        if (E.tag == GUMBO_TAG_FONT) {
            const std::string color = ColorValue(AttributeOf(E, "color"));
            if (!color.empty()) AppendCheckedDeclaration("color", color, Css);
            const std::string_view face = AttributeOf(E, "face");
            if (!face.empty()) AppendCheckedDeclaration("font-family", face, Css);
            // <font size="1".."7">, as browsers size them.
            static constexpr std::string_view kSizes[] = {"x-small", "small",    "medium",   "large",
                                                          "x-large", "xx-large", "xxx-large"};
            const long size = Pixels(AttributeOf(E, "size"));
            if (size >= 1 && size <= 7) AppendCheckedDeclaration("font-size", kSizes[size - 1], Css);
        }
    }

    // An image: the message's own picture, a data: image, a remote one when
    // allowed; else its alt text or a placeholder naming where it is.
    void Image(const GumboElement& E) {
        if (!FOptions.Images) return;
        const std::string_view src = AttributeOf(E, "src");
        const std::string_view alt = AttributeOf(E, "alt");
        std::string url;
        std::string placeholder;
        if (StartsWithNoCase(src, "cid:")) {
            const auto found = FOptions.ContentImages.find(src.substr(4));
            const char* type = found != FOptions.ContentImages.end() ? ImageType(found->second) : nullptr;
            if (type && FOptions.SavePicture) {
                url = FOptions.SavePicture(found->second, type);
            } else if (type) {
                url = std::string("data:") + type + ";base64,";
                AppendBase64(found->second, url);
            } else {
                // The content id, cut at a character boundary.
                std::string_view id = src.substr(4);
                if (id.size() > kMaxNameLength) {
                    size_t cut = kMaxNameLength;
                    while (cut > 0 && (uint8_t(id[cut]) & 0xC0) == 0x80) --cut;
                    id = id.substr(0, cut);
                }
                placeholder = "[image: " + std::string(id) + "]";
            }
        } else if (!DataImage(src).empty()) {
            url = DataImage(src);
        } else if (StartsWithNoCase(src, "http:") || StartsWithNoCase(src, "https:") || StartsWithNoCase(src, "//")) {
            const std::optional<std::string> safe = FOptions.AllowRemoteImages ? rtf::SafeUrl(src) : std::nullopt;
            if (safe && !StartsWithNoCase(src, "//"))
                url = *safe;
            else
                placeholder = "[image from " + HostOf(src) + "]";
        } else {
            placeholder = "[image]";
        }
        if (url.empty()) {
            // A remote image of one pixel or none is a tracking beacon: the
            // sender meant nothing to be seen, so nothing stands for it.
            const long w = Pixels(AttributeOf(E, "width")), h = Pixels(AttributeOf(E, "height"));
            if (alt.empty() && w >= 0 && w <= 1 && h >= 0 && h <= 1) return;
            FOut += "<span class=\"" + FPrefix + "image\">";
            AppendText(FOut, alt.empty() ? std::string_view(placeholder) : alt, false);
            FOut += "</span>";
            return;
        }
        std::string attrs;
        Attribute(attrs, "src", url);
        Attribute(attrs, "alt", alt);
        for (const char* dim : {"width", "height"}) {
            const long n = Pixels(AttributeOf(E, dim));
            if (n >= 0) Attribute(attrs, dim, std::to_string(n));
        }
        if (FOptions.Styles != html5::TStyles::None) {
            std::string css, classes;
            AppendCheckedStyle(AttributeOf(E, "style"), css);
            StyleClasses(css, classes);
            if (!classes.empty()) Attribute(attrs, "class", classes);
            if (FOptions.Styles == html5::TStyles::Inline && !css.empty()) Attribute(attrs, "style", css);
        }
        FOut += "<img" + attrs + ">";
    }

    const TOptions& FOptions;
    const std::string FPrefix;
    const size_t FBudget;  // past this many bytes, elements give only their text
    TProgress& FProgress;
    const size_t FHtmlSize;
    std::string FOut;
    size_t FBodyStart = 0;                                     // where the body starts in FOut
    html5::TStyleRegistry FStyles;                             // the classes of the style sheet
    std::unordered_map<std::string, std::string> FClassLists;  // declarations to their classes
    std::string FAttrs;                                        // the attributes of the element being written
    std::vector<TTable> FTables;
    std::vector<std::unique_ptr<std::string>> FNames;
    size_t FDepth = 0;
};

// Parses Html within the arena's budget; null when it ran out (the arena
// frees everything the parse took either way). Kept apart so that nothing
// with a destructor lives between setjmp and longjmp.
GumboOutput* Parse(std::string_view Html, TArena& Arena) {
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = ArenaAllocate;
    options.deallocator = ArenaFree;
    options.userdata = &Arena;
    options.max_errors = 0;  // the errors are not read: none are kept
    if (setjmp(Arena.Overflow) != 0) return nullptr;
    return gumbo_parse_with_options(&options, Html.data(), Html.size());
}

// The sender's plain text: paragraphs at blank lines, lines kept.
std::string TextBody(std::string_view Text) {
    std::string out;
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= Text.size()) {
        size_t end = Text.find('\n', start);
        if (end == std::string_view::npos) end = Text.size();
        std::string_view line = Text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    bool open = false;
    for (std::string_view line : lines) {
        const bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
        if (blank) {
            if (open) out += "</p>\n";
            open = false;
            continue;
        }
        out += open ? "<br>\n" : "<p>";
        open = true;
        AppendText(out, line, false);
    }
    if (open) out += "</p>";
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The page of a recovered message, or nothing when Rtf wraps none that
// Options take (or the HTML cannot be parsed within its bounds).
std::optional<std::string> Sanitize(std::string_view Html, const TOptions& Options, std::string_view Source,
                                    TProgress& Progress) {
    const std::string prefix = html5::PrefixOf(Options, Source);
    if (NestingOf(Html) > kMaxNesting) return std::nullopt;
    TArena arena;
    arena.Budget = kParseMemoryBase + kParseMemoryFactor * Html.size();
    const GumboOutput* parsed = Parse(Html, arena);
    if (!parsed) return std::nullopt;
    Progress.Report(kParsedShare);
    const size_t budget = html5::kOutputFactor * Source.size() + html5::kOutputSlack / 2;
    TWriter writer(Options, prefix, budget, Progress, Html.size());
    std::string page = writer.Page(parsed->document, std::min(Html.size(), budget));
    Progress.Report(100);
    return page;
}

// The page of a recovered message, or nothing when Rtf wraps none that
// Options take (or the HTML cannot be parsed within its bounds).
std::optional<std::string> Recovered(std::string_view Rtf, const TOptions& Options, TProgress& Progress) {
    if (Options.Encapsulated == html5::TEncapsulated::Rtf) return std::nullopt;
    const rtf::TEncapsulation kind = rtf::EncapsulationOf(Rtf);
    if (kind == rtf::TEncapsulation::None) return std::nullopt;
    if (kind == rtf::TEncapsulation::Text && Options.Encapsulated != html5::TEncapsulated::Auto) return std::nullopt;
    std::function<void(size_t)> read;
    if (Options.Progress) read = [&](size_t Read) { Progress.Report(0, kReadShare, Read, Rtf.size()); };
    const std::string content = rtf::Deencapsulate(Rtf, read);
    Progress.Report(kReadShare);
    if (kind == rtf::TEncapsulation::Html) return Sanitize(content, Options, Rtf, Progress);
    html5::PrefixOf(Options, Rtf);  // an invalid prefix is an error here too
    std::string page = PageStart(Options, {}) + TextBody(content) + PageEnd(Options);
    Progress.Report(100);
    return page;
}

// The options for the RTF side when recovering gave up after reporting
// progress: the HTML5 writer's reports continue from there instead of
// starting again at 0.
TOptions Resumed(const TOptions& Options, TProgress& Progress) {
    TOptions resumed = Options;
    resumed.Progress = [&Progress](int Percent) {
        if (Percent <= Progress.Last) return true;
        Progress.Last = Percent;
        return Progress.Callback(Percent);
    };
    return resumed;
}

// The document's RTF: Bytes, or a compressed body's.
std::string_view RtfOf(std::string_view Bytes, std::string& Holder) {
    try {
        return rtf::DecompressIfCompressed(Bytes, Holder);
    } catch (const rtf::TCompressedError& e) {
        throw html5::Error(e.what());
    }
}

void Sink(std::string_view Page, const html5::TSink& To) {
    // In pieces of the size the HTML5 writer hands over.
    constexpr size_t kChunk = 64 * 1024;
    for (size_t i = 0; i < Page.size(); i += kChunk) To(Page.substr(i, kChunk));
}

}  // namespace

std::optional<std::string> SanitizeHtml(std::string_view Html, const TOptions& Options, std::string_view Source) {
    TProgress progress{Options.Progress};
    return Sanitize(Html, Options, Source, progress);
}

std::string Convert(std::string_view Bytes, const TOptions& Options) {
    std::string holder;
    const std::string_view rtf = RtfOf(Bytes, holder);
    TProgress progress{Options.Progress};
    if (auto page = Recovered(rtf, Options, progress)) return std::move(*page);
    return progress.Last < 0 ? html5::Convert(rtf, Options) : html5::Convert(rtf, Resumed(Options, progress));
}

void Convert(std::string_view Bytes, const TOptions& Options, const html5::TSink& To) {
    std::string holder;
    const std::string_view rtf = RtfOf(Bytes, holder);
    TProgress progress{Options.Progress};
    if (auto page = Recovered(rtf, Options, progress)) return Sink(*page, To);
    if (progress.Last < 0) return html5::Convert(rtf, Options, To);
    html5::Convert(rtf, Resumed(Options, progress), To);
}

std::string ConvertBodyFirst(std::string_view Bytes, const TOptions& Options, const html5::TSink& To) {
    std::string holder;
    const std::string_view rtf = RtfOf(Bytes, holder);
    TProgress progress{Options.Progress};
    if (auto page = Recovered(rtf, Options, progress)) {
        // The head is the page up to <body>, as the HTML5 writer's is.
        const size_t body = Options.Fragment ? 0 : page->find("<body>\n") + 7;
        Sink(std::string_view(*page).substr(body), To);
        page->resize(body);
        return std::move(*page);
    }
    if (progress.Last < 0) return html5::ConvertBodyFirst(rtf, Options, To);
    return html5::ConvertBodyFirst(rtf, Resumed(Options, progress), To);
}

}  // namespace tarnock::mail
