/*
 * Turns raw bytes into runs of the converter, the string list and the integer reading, and checks
 * after each run the rules its result must keep. A broken rule goes through Check to FailRule,
 * which hands it to the installed handler or prints it and aborts. The conversion entry splits its
 * bytes into options, host settings and RTF, converts the text twice on one converter, compares
 * the two results and scans the HTML for script. ConvertInput builds bytes in the form that entry
 * reads, so the two must change together.
 */
#include "FuzzEntries.h"

#include "Classes.h"
#include "SysUtils.h"
#include "cTarnock.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace tarnock::fuzz {

namespace {

// The one handler of the process, empty until SetFailureHandler fills it. As a local static it is
// constructed on first use, so code that runs during static initialization can already set it.
TFailureHandler& Handler() {
    static TFailureHandler handler;
    return handler;
}

// Comes back to the caller after a broken rule when the installed handler returns, so the code
// behind a Check must still be able to run when its condition was false. The Rule text is built
// even when the condition holds.
void Check(bool Condition, const std::string& Rule) {
    if (!Condition) FailRule(Rule);
}

// Options that SetOptions takes (it refuses toPictures and toHTMLTables).
constexpr uint32_t kSettableOptions = ((1u << kOptionCount) - 1) & ~(1u << toPictures) & ~(1u << toHTMLTables);

// Used for input that is plain RTF and so carries no option bytes.
constexpr TTarnockOptions kDemoOptions = {toUseColors,  toUseDefaultFont,  toUseTitle,        toWrapHTML,
                                          toOptimize,   toProcessFontFace, toProcessFontSize, toMoreCompatible,
                                          toHyperlinks, toNoClosingTags,   toUseTemplate,     toEmbeddedHTML};

// Host settings picked by the fourth byte.
enum : uint8_t {
    hbStopProgress = 1 << 0,   // the progress handler stops the run at the report of 20%
    hbReplace = 1 << 1,        // replacement strings
    hbTokenHandlers = 1 << 2,  // before/after token handlers that change the HTML
    hbTabWidth = 1 << 3,       // TabWidth 4
    hbFontHandlers = 1 << 4,   // font name and size handlers
    hbNoTemplate = 1 << 5,     // a template without the placeholder
    hbLists = 1 << 6,          // two lines of BodyOptions, head lines, meta tags
    hbDefaultFont = 1 << 7,    // a default font name and size
};

// Expects a fresh converter: the lists are added to, not replaced, so a second call would double
// their lines. The fixed strings hold no script element, event attribute or script link. Keep it
// so when adding one, or ConvertEntry may report the host's own text as a broken rule.
void SetUpHost(TTarnock& Tarnock, uint8_t Host) {
    Tarnock.Title = "Fuzz <&> title \xe9";
    Tarnock.Template = (Host & hbNoTemplate) ? "<p>no placeholder</p>" : "<div>%HTML%</div>%HTML%";
    if (Host & hbStopProgress) {
        // Only a report of exactly 20 clears Continue; other positions leave it as the converter
        // passed it.
        Tarnock.OnProgress = [](TComponent*, int32_t Position, bool& Continue) {
            if (Position == 20) Continue = false;
        };
    } else {
        Tarnock.OnProgress = [](TComponent*, int32_t, bool&) {};
    }
    // Covers the forms a line can take: an entity, a tag, an empty value, an empty name and a line
    // with no "=" at all.
    if (Host & hbReplace) {
        Tarnock.ReplaceStrings().Add("&amp;=and");
        Tarnock.ReplaceStrings().Add("<BR>=<br />");
        Tarnock.ReplaceStrings().Add("x=");
        Tarnock.ReplaceStrings().Add("=y");
        Tarnock.ReplaceStrings().Add("no equals sign");
    }
    if (Host & hbTokenHandlers) {
        Tarnock.OnBeforeProcessToken = [](TComponent*, const std::string& Token, std::string& HTMLCode, bool& Handled) {
            if (Token == "b") {
                HTMLCode = "<STRONG>";
                Handled = true;
            }
        };
        Tarnock.OnAfterProcessToken = [](TComponent*, const std::string& Token, std::string& HTMLCode) {
            if (Token == "par") HTMLCode += "<!-- par -->";
        };
    }
    if (Host & hbTabWidth) Tarnock.TabWidth = 4;
    if (Host & hbFontHandlers) {
        Tarnock.OnGetFontName = [](std::string& Name) {
            if (Name == "Arial") Name = "Helvetica";
        };
        Tarnock.OnGetFontSize = [](int32_t RTFFontSize, int32_t& HTMLFontSize) {
            if (RTFFontSize > 40) HTMLFontSize = 7;
        };
    }
    if (Host & hbLists) {
        Tarnock.BodyOptions().Add("BGCOLOR=#CCCCCC");
        Tarnock.BodyOptions().Add("TEXT=#000000");
        Tarnock.Headtags().Add("<link rel=\"stylesheet\" href=\"a.css\">");
        Tarnock.MetaAuthor = "A. Author";
        Tarnock.MetaKeywords = "fuzz";
    } else {
        Tarnock.BodyOptions().Add("BGCOLOR=#CCCCCC");
        Tarnock.MetaContentType = "text/html;CHARSET=iso8859-1";
    }
    if (Host & hbDefaultFont) {
        Tarnock.DefaultFontName = "Arial";
        Tarnock.DefaultFontSize = 10;
    } else {
        Tarnock.DefaultFontName = "Arial,Helvetica";
        Tarnock.DefaultFontSize = 0;
    }
}

// One run: a document, or a tarnock::Exception with a message and the
// caller's string untouched. Returns the document, or the error's message
// behind a mark that no document starts with.
std::string ConvertOnce(TTarnock& Tarnock, const std::string& RTF) {
    // Starts with a control character so that it can be told from a result: still there after a
    // return means nothing was delivered, gone after an exception means the caller's string was
    // written too early.
    static const std::string kUntouched = "\x01untouched";
    std::string html = kUntouched;
    try {
        Tarnock.ConvertRTFString(RTF, html);
    } catch (const Exception& e) {
        const std::string message = e.Message();
        Check(!message.empty(), "a failed conversion says why");
        static const std::string kNotInteger = "' is not a valid integer value";
        // A message that opens with a quote is taken for an integer-reading error. The ending
        // itself begins with a quote, so the size test demands one more character, the opening
        // quote. Empty text gives two quotes and the ending, which passes; the ending alone does
        // not.
        if (message.starts_with('\''))
            Check(message.size() > kNotInteger.size() && message.ends_with(kNotInteger),
                  "an integer-reading error names the whole text");
        Check(html == kUntouched, "a failed conversion leaves the caller's string alone");
        // The mark lets ConvertEntry tell an error from a document, and keeps the message in the
        // comparison of the two runs.
        return "\x02" + e.Message();
    }
    Check(html != kUntouched, "a conversion delivers a document");
    return html;
}

// ---- Markup that could run script -------------------------------------------

std::string Lower(std::string_view S) {
    std::string r(S);
    for (char& c : r) c = LowerAscii(c);
    return r;
}

// LowerPattern must already be in lower case, since only Text is converted.
bool ContainsNoCase(std::string_view Text, std::string_view LowerPattern) {
    return Lower(Text).find(LowerPattern) != std::string::npos;
}

// A link target as a browser reads its scheme: character references decoded,
// spaces, tabs and line breaks dropped, letters in lower case.
bool JavaScriptTarget(std::string_view Value) {
    // Collects the target as it would be read. "JAVA&#9;SCRIPT&colon;x" becomes "javascript:x":
    // the letters are lowered, code 9 is dropped as a blank, and "&colon;" gives the colon.
    std::string target;
    for (size_t i = 0; i < Value.size(); ++i) {
        uint32_t c = uint8_t(Value[i]);
        if (c == '&') {
            const size_t semicolon = Value.find(';', i);
            // Without a semicolon the reference is empty, matches no case below, and the "&"
            // counts as an ordinary character.
            const std::string_view ref =
                semicolon == std::string_view::npos ? std::string_view() : Value.substr(i + 1, semicolon - i - 1);
            uint32_t code = 0;
            bool known = true;
            if (ref.size() > 1 && ref[0] == '#') {
                const bool hex = ref[1] == 'x' || ref[1] == 'X';
                for (char d : ref.substr(hex ? 2 : 1)) {
                    const char l = LowerAscii(d);
                    const int v = (d >= '0' && d <= '9') ? d - '0' : (hex && l >= 'a' && l <= 'f') ? l - 'a' + 10 : -1;
                    // The limit is tested before each multiplication, so code stays far below 32
                    // bits however many digits follow. The last digit may still carry it past
                    // 0x10FFFF; such a value ends up as "?".
                    if (v < 0 || code > 0x10FFFF) {
                        known = false;
                        break;
                    }
                    code = code * (hex ? 16 : 10) + uint32_t(v);
                }
            } else if (ref == "colon") {
                code = ':';
            } else if (ref == "tab" || ref == "newline") {
                code = ' ';
            } else if (ref == "amp") {
                code = '&';
            } else {
                known = false;
            }
            // Moving i to the semicolon skips the whole reference, as the loop then steps past it.
            // An unknown reference leaves i alone, and the characters after the "&" are read one
            // by one.
            if (known) {
                c = code;
                i = semicolon;
            }
        }
        // Codes from 0x80 up become "?" instead of being cut to a char: 362 is 0x16A, and its low
        // byte alone would pass for "j". The "?" also keeps the place, so a scheme behind such a
        // character is not at the start.
        if (c > ' ' && c < 0x80)
            target += LowerAscii(char(c));
        else if (c >= 0x80)
            target += '?';
    }
    return target.starts_with("javascript:") || target.starts_with("vbscript:");
}

// What in an HTML document could run script: a script element, an event
// attribute ("on..." with a value), or a link or source with a script scheme.
// Empty when there is none. Text is not looked at, only real tags.
std::string ActiveContent(const std::string& Html) {
    static const std::string kTargets[] = {"href",       "src",    "action", "formaction",
                                           "background", "lowsrc", "dynsrc", "data"};
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; };
    const size_t n = Html.size();
    for (size_t i = Html.find('<'); i != std::string::npos; i = Html.find('<', i)) {
        ++i;
        // The search for the end starts at the "!", so the opening dashes can also close, and
        // "<!-->" is a complete comment. A comment that never ends hides the rest of the text, so
        // the scan stops.
        if (Html.compare(i, 3, "!--") == 0) {
            const size_t end = Html.find("-->", i);
            if (end == std::string::npos) break;
            i = end + 3;
            continue;
        }
        // End tags go through the same reading, so "</script>" is reported as well.
        if (i < n && Html[i] == '/') ++i;
        size_t p = i;
        while (p < n && std::isalnum(uint8_t(Html[p]))) ++p;
        if (p == i) continue;  // "<" that starts no tag
        if (Lower(std::string_view(Html).substr(i, p - i)) == "script") return "a script element";
        // Each pass reads one attribute and moves p past it, until ">" or the end of the text.
        for (;;) {
            while (p < n && (isSpace(Html[p]) || Html[p] == '/')) ++p;
            if (p >= n || Html[p] == '>') break;
            const size_t nameStart = p;
            // An "=" in first place belongs to the name, so a name has at least one character and
            // each pass moves forward.
            while (p < n && !isSpace(Html[p]) && Html[p] != '/' && Html[p] != '>' && (p == nameStart || Html[p] != '='))
                ++p;
            const std::string name = Lower(std::string_view(Html).substr(nameStart, p - nameStart));
            std::string_view value;
            // q looks ahead for an "=" while p stays behind the name. When none follows, the
            // attribute has no value and the next pass goes on from p.
            size_t q = p;
            while (q < n && isSpace(Html[q])) ++q;
            if (q < n && Html[q] == '=') {
                ++q;
                while (q < n && isSpace(Html[q])) ++q;
                if (q < n && (Html[q] == '"' || Html[q] == '\'')) {
                    const size_t close = Html.find(Html[q], q + 1);
                    // An unclosed quote takes the rest of the text as its value, and p then stops
                    // at n, never beyond it.
                    const size_t end = close == std::string::npos ? n : close;
                    value = std::string_view(Html).substr(q + 1, end - q - 1);
                    p = end == n ? n : end + 1;
                } else {
                    const size_t start = q;
                    while (q < n && !isSpace(Html[q]) && Html[q] != '>') ++q;
                    value = std::string_view(Html).substr(start, q - start);
                    p = q;
                }
            }
            // The name alone decides; the attribute counts whether or not a value was read. "on"
            // by itself does not.
            if (name.size() > 2 && name.starts_with("on")) return "an event attribute " + name;
            for (const auto& t : kTargets)
                if (name == t && JavaScriptTarget(value)) return "a script link in " + name;
        }
        // Going on behind the attributes keeps a "<" inside a quoted value from being taken for a
        // new tag.
        i = p;
    }
    return std::string();
}

// The integer reading, written out again from its rules.
bool ReferenceStrToInt(std::string_view Text, int32_t& Value) {
    // Only leading spaces are skipped; a tab or a trailing space makes the text fail. Value is
    // written only on success.
    size_t i = 0;
    while (i < Text.size() && Text[i] == ' ') ++i;
    Text.remove_prefix(i);
    auto hexDigit = [](char C) {
        if (C >= '0' && C <= '9') return C - '0';
        if (C >= 'a' && C <= 'f') return C - 'a' + 10;
        if (C >= 'A' && C <= 'F') return C - 'A' + 10;
        return -1;
    };
    size_t prefix = 0;
    if (Text.starts_with("0x") || Text.starts_with("0X"))
        prefix = 2;
    else if (Text.starts_with('$') || Text.starts_with('x') || Text.starts_with('X'))
        prefix = 1;
    // Hexadecimal digits fill all 32 bits and wrap into the sign: "$FFFFFFFF" gives -1, and
    // "$100000000" fails. No sign may stand before the prefix, since "-$10" takes the decimal path
    // and fails at the "$".
    if (prefix > 0) {
        const std::string_view digits = Text.substr(prefix);
        if (digits.empty()) return false;
        uint64_t v = 0;
        for (char c : digits) {
            if (hexDigit(c) < 0) return false;
            v = v * 16 + uint64_t(hexDigit(c));
            if (v > 0xFFFFFFFFu) return false;
        }
        Value = int32_t(uint32_t(v));
        return true;
    }
    bool negative = false;
    if (Text.starts_with('-') || Text.starts_with('+')) {
        negative = Text[0] == '-';
        Text.remove_prefix(1);
    }
    if (Text.empty()) return false;
    int64_t v = 0;
    for (char c : Text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // The bound is one above INT32_MAX because the sign is applied later: "-2147483648" reads,
        // while "2147483648" passes here and fails the range test below. Testing at each digit
        // also keeps v from overflowing on long texts.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    Value = int32_t(v);
    return true;
}

}  // namespace

// An empty handler brings back the printing and the abort.
void SetFailureHandler(TFailureHandler NewHandler) { Handler() = std::move(NewHandler); }

// With a handler that returns, the entry goes on, so one input can report several rules.
void FailRule(const std::string& Rule) {
    if (Handler()) {
        Handler()(Rule);
        return;
    }
    std::fprintf(stderr, "fuzz rule broken: %s\n", Rule.c_str());
    std::abort();
}

std::string ConvertInput(uint32_t OptionBits, uint8_t HostBits, const std::string& RTF) {
    // The low byte comes first, as ConvertEntry reads it: 0x012345 is written as 45 23 01. Bits
    // above the 24th are dropped.
    std::string s;
    s += char(OptionBits & 0xFF);
    s += char((OptionBits >> 8) & 0xFF);
    s += char((OptionBits >> 16) & 0xFF);
    s += char(HostBits);
    // A low byte of 0x7B leaves as 0xFB, so in this one case option bit 7 is set on top of the
    // bits asked for.
    if (s[0] == '{') s[0] = char('{' ^ 0x80);  // keep the prefix form; "{" would mean plain RTF
    return s + RTF;
}

void ConvertEntry(const uint8_t* Data, size_t Size) {
    TTarnockOptions options = kDemoOptions;
    uint8_t host = 0;
    std::string rtf;
    if (Size > 0 && Data[0] == '{') {
        rtf.assign(reinterpret_cast<const char*>(Data), Size);
    } else {
        // Too short for three option bytes and the host byte, so there is nothing to run.
        if (Size < 4) return;
        const uint32_t bits = uint32_t(Data[0]) | uint32_t(Data[1]) << 8 | uint32_t(Data[2]) << 16;
        // The mask removes the refused options and the bits that name no option; otherwise the
        // comparison with Options() below would fail on them.
        options = TTarnockOptions::FromBits(bits & kSettableOptions);
        host = Data[3];
        rtf.assign(reinterpret_cast<const char*>(Data) + 4, Size - 4);
    }

    // Both runs share this converter on purpose: anything the first leaves behind can show as a
    // difference in the second.
    TTarnock tarnock;
    SetUpHost(tarnock, host);
    tarnock.SetOptions(options);
    Check(tarnock.Options() == options, "SetOptions keeps every option it does not refuse");

    const std::string first = ConvertOnce(tarnock, rtf);
    // Markup passes as it is only in plain-text output and between the
    // embedded-HTML markers; anything else the document holds is escaped.
    const bool markupPasses =
        options.Contains(toTextOnly) || (options.Contains(toEmbeddedHTML) && ContainsNoCase(rtf, "<html>"));
    // Errors are left out of the scan because their message is not HTML and may quote the input.
    if (!markupPasses && !first.starts_with('\x02')) {
        const std::string active = ActiveContent(first);
        Check(active.empty(),
              "no script, event attribute or script link in the HTML of a document (found " + active + ")");
    }
    const std::string second = ConvertOnce(tarnock, rtf);
    Check(first == second, "two runs of one text on one converter give the same result");
    Check(tarnock.ConversionMSec() >= 0, "ConversionMSec is never negative");
}

void StringListEntry(const uint8_t* Data, size_t Size) {
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    TStringList list;
    list.SetText(text);

    // The line rule: no line holds a break or a NUL, and the lines with their
    // breaks are never longer than the text up to its first NUL.
    const std::string_view upToNul = text.substr(0, text.find('\0'));
    size_t total = 0;  // the lines and at least one break between two of them
    for (int i = 0; i < list.Count(); ++i) {
        const std::string& line = list[i];
        // The length 3 is needed for the NUL to be among the characters searched for; a plain
        // literal would end before it.
        Check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos, "a line holds no CR, LF or NUL");
        // A break counts as one byte although CR LF takes two, so the sum is a lower bound. "a",
        // CR LF, "b" is 4 bytes up to the NUL and gives 1 + 1 + 1 = 3.
        total += line.size() + (i > 0 ? 1 : 0);
    }
    Check(total <= upToNul.size(), "the lines come from the text");
    Check(list.Count() == 0 || upToNul.size() > 0, "an empty text gives no lines");

    // Text() puts CR LF after every line, and reading it back gives the same lines.
    const std::string joined = list.Text();
    // Lines "a" and "" must give 5 bytes: 1 + 2 and 0 + 2. Only the length is compared here; the
    // content is covered by reading the text back.
    size_t expected = 0;
    for (int i = 0; i < list.Count(); ++i) expected += list[i].size() + 2;
    Check(joined.size() == expected, "Text() is every line followed by CR LF");
    TStringList again;
    again.SetText(joined);
    Check(again == list, "setting Text() gives the same lines back");

    // A stream gives the same lines as the text, and saving writes Text().
    std::istringstream in{std::string(text)};
    TStringList streamed;
    streamed.LoadFromStream(in);
    Check(streamed == list, "LoadFromStream reads as SetText does");
    std::ostringstream out;
    list.SaveToStream(out);
    Check(out.str() == joined, "SaveToStream writes Text()");

    // name=value: the name is the text before the first "=", and the value for
    // a name comes from the first line whose name matches in any letter case.
    const int limit = std::min(list.Count(), 64);
    // Each line searches the lines before it, so the cap keeps long lists from taking quadratic
    // time.
    for (int i = 0; i < limit; ++i) {
        const std::string& line = list[i];
        const size_t eq = line.find('=');
        const std::string name = list.Names(i);
        Check(name == (eq == std::string::npos ? std::string() : line.substr(0, eq)),
              "Names is the text before the first \"=\"");
        if (eq == std::string::npos) continue;
        int first = 0;
        // Ends at i at the latest, as line i has the name itself, so the owner is sure to hold an
        // "=". For "A=1" and "a=2" the second line finds the first, and Values("a") must give "1".
        while (first < i) {
            const std::string& other = list[first];
            const size_t e = other.find('=');
            if (e != std::string::npos && SameText(std::string_view(other).substr(0, e), name)) break;
            ++first;
        }
        const std::string& owner = list[first];
        Check(list.Values(name) == owner.substr(owner.find('=') + 1),
              "Values gives the value of the first line with that name");
    }
}

void StrToIntEntry(const uint8_t* Data, size_t Size) {
    const std::string_view text(reinterpret_cast<const char*>(Data), std::min<size_t>(Size, 256));
    int32_t expected = 0;
    const bool reads = ReferenceStrToInt(text, expected);
    // Differs from the 0 that expected starts with, so a call that reports success without writing
    // shows up, unless the text reads as 12345.
    int32_t value = 12345;
    const bool tryReads = TryStrToInt(text, value);
    Check(tryReads == reads, "TryStrToInt accepts exactly the texts the integer reading accepts");
    if (reads) Check(value == expected, "TryStrToInt gives the value of the text");

    // Both ways out are checked: a return requires that the reference read the text, an exception
    // that it did not.
    try {
        const int32_t v = StrToInt(text);
        Check(reads, "StrToInt fails on a text that does not read");
        Check(v == expected, "StrToInt gives the value of the text");
    } catch (const Exception& e) {
        Check(!reads, "StrToInt reads every text that reads");
        // The text is quoted as it was passed, leading spaces and NUL bytes included.
        Check(e.Message() == "'" + std::string(text) + "' is not a valid integer value",
              "StrToInt's error names the text");
    }
}

}  // namespace tarnock::fuzz
