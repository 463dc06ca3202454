/*
 * Drives the mail converter and the decompressor for compressed RTF bodies with fuzz bytes and
 * aborts at the first broken rule. MailEntry sends its input through Check twice, once as it
 * stands and once escaped into a message that encapsulates HTML. Check converts in three forms,
 * compares them and hands the reference string to CheckSafe, which walks the tags, and for the
 * wrapped input also to CheckSheet. LzfuEntry stands apart and shares only the failure report.
 */
#include "FuzzMail.h"

#include "Compressed.h"
#include "Html5Check.h"
#include "Mail.h"
#include "Output.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tarnock::fuzz {

namespace {

[[noreturn]] void Broken(const char* Rule, const std::string& Detail) {
    std::fprintf(stderr, "mail rule broken: %s: %s\n", Rule, Detail.c_str());
    std::abort();
}

// The attributes a sanitized message may carry, whatever it said.
constexpr std::string_view kAttributes[] = {"id",    "class",  "style",   "href",    "src",  "alt",
                                            "width", "height", "colspan", "rowspan", "span", "start",
                                            "lang",  "name",   "content", "charset", "type"};

// Every tag's attributes are from the allowlist, no element that runs or
// loads is there, and images load only from data: URLs.
void CheckSafe(std::string_view Html) {
    // Text escapes "<": these can only be elements.
    for (std::string_view bad :
         {"<script", "<iframe", "<object", "<embed", "<svg", "<math", "<form", "<input", "<base", "<link"})
        if (Html.find(bad) != std::string_view::npos) Broken("safety", std::string(bad));
    size_t i = 0;
    while ((i = Html.find('<', i)) != std::string_view::npos) {
        // The tag text ends at the first ">", so a raw ">" inside an attribute value cuts it short
        // and is reported as an unterminated value.
        const size_t end = Html.find('>', i);
        if (end == std::string_view::npos) break;
        std::string_view tag = Html.substr(i + 1, end - i - 1);
        i = end + 1;
        if (tag.substr(0, 6) == "style>" || tag.substr(0, 6) == "title>") continue;
        size_t p = tag.find(' ');
        while (p != std::string_view::npos && p < tag.size()) {
            const size_t eq = tag.find("=\"", p);
            if (eq == std::string_view::npos) break;
            // The name is all that lies between the space and the next =", so an attribute without
            // a value joins the one after it: "hidden href" matches no allowed name and fails.
            const std::string_view name = tag.substr(p + 1, eq - p - 1);
            bool known = false;
            for (auto a : kAttributes) known = known || name == a;
            if (!known) Broken("attribute", std::string(name));
            const size_t close = tag.find('"', eq + 2);
            if (close == std::string_view::npos) Broken("attribute", "unterminated value");
            const std::string_view value = tag.substr(eq + 2, close - eq - 2);
            if (name == "src" && value.substr(0, 11) != "data:image/") Broken("remote load", std::string(value));
            if (name == "style" && value.find("url(") != std::string_view::npos) Broken("style", std::string(value));
            // A scheme ends at the first ":" before any "/", "?" or "#"; else
            // the link is relative. Schemes are read without case ("httpS:").
            std::string scheme(value.substr(0, value.find(':') + 1));
            for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
            // Without a colon, npos + 1 wraps to 0 and the scheme is empty, which the npos test
            // accepts. "a/b:c" passes because its colon at 3 comes after the slash at 1; "x:y"
            // fails, since a missing slash counts as npos and 1 is not greater.
            if (name == "href" && !(scheme == "http:" || scheme == "https:" || scheme == "mailto:" ||
                                    scheme == "ftp:" || scheme == "tel:" || value.find(':') == std::string_view::npos ||
                                    value.find(':') > value.find_first_of("/?#")))
                Broken("link", std::string(value));
            p = tag.find(' ', close);
        }
    }
}

// The style sheet holds checked declarations only: nothing that loads,
// escapes a rule or ends the element.
void CheckSheet(std::string_view Html) {
    for (size_t at = Html.find("<style>"); at != std::string_view::npos; at = Html.find("<style>", at + 1)) {
        const size_t end = Html.find("</style>", at);
        if (end == std::string_view::npos) Broken("style sheet", "unterminated");
        // Skips the 7 characters of "<style>" and stops before the closing tag, so a "<" found in
        // between is stray markup.
        const std::string_view sheet = Html.substr(at + 7, end - at - 7);
        for (std::string_view bad : {"url(", "@", "\\", "<", "expression"})
            if (sheet.find(bad) != std::string_view::npos) Broken("style sheet", std::string(sheet));
    }
}

// Wrapped: Input is the bytes wrapped as a message's HTML, so whatever style
// sheet the page has is the recovered message's (the RTF side is empty).
void Check(std::string_view Input, const html5::TOptions& Options, bool Wrapped) {
    // Each conversion reports rising shares up to 100 at most.
    int last = -1;
    html5::TOptions options = Options;
    // A repeated share fails as well as a falling one: 40 then 40 breaks the rule. The handler
    // refers to last, which must therefore outlive all three conversions.
    options.Progress = [&last](int Percent) {
        if (Percent <= last || Percent > 100)
            Broken("progress", std::to_string(last) + " then " + std::to_string(Percent));
        last = Percent;
        return true;
    };
    std::string whole;
    try {
        whole = mail::Convert(Input, options);
    } catch (const html5::Error&) {
        return;
    }
    std::string chunked;
    // The three runs share one handler; without this reset the first share of the next run would
    // be compared with the final share of the one before.
    last = -1;
    mail::Convert(Input, options, [&](std::string_view Chunk) { chunked.append(Chunk); });
    if (chunked != whole) Broken("sink form", "other bytes than the string form");
    std::string body;
    last = -1;
    const std::string head =
        mail::ConvertBodyFirst(Input, options, [&](std::string_view Chunk) { body.append(Chunk); });
    if (head + body != whole) Broken("body-first form", "other bytes than the string form");
    if (whole.size() > html5::kOutputFactor * Input.size() + html5::kOutputSlack)
        Broken("output bound", std::to_string(whole.size()) + " bytes from " + std::to_string(Input.size()));
    if (!html5::IsValidUtf8(whole)) Broken("UTF-8", "the output is not valid UTF-8");
    const std::string unclosed = test::UnclosedElements(whole);
    if (!unclosed.empty()) Broken("elements", unclosed);
    CheckSafe(whole);
    if (Wrapped) CheckSheet(whole);
}

}  // namespace

void MailEntry(const uint8_t* Data, size_t Size) {
    std::string_view input(reinterpret_cast<const char*>(Data), Size);
    html5::TOptions options;
    if (!input.empty() && input[0] != '{') {
        const uint8_t bits = uint8_t(input[0]);
        input.remove_prefix(1);
        options.Fragment = bits & 1;
        options.Styles = (bits >> 1) % 3 == 0   ? html5::TStyles::Classes
                         : (bits >> 1) % 3 == 1 ? html5::TStyles::Inline
                                                : html5::TStyles::None;
        // Bit 0x20 also counts in the style choice above: alone it turns pictures off and picks
        // Inline, since 16 modulo 3 is 1.
        options.Images = !(bits & 0x20);
        options.Encapsulated = (bits & 0x40) ? html5::TEncapsulated::Html : html5::TEncapsulated::Auto;
        if (bits & 0x80) options.ContentImages["a"] = std::string("\x89PNG\r\n\x1a\n", 8);
    }
    Check(input, options, false);
    // The same bytes as the HTML of a message.
    std::string wrapped = "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag0 ";
    // Braces and backslashes are escaped so that the bytes stay text of the \htmltag0 group: "a}b"
    // becomes "a\}b", where a bare brace would close the group early.
    for (char c : input) {
        if (c == '{' || c == '}' || c == '\\') wrapped.push_back('\\');
        wrapped.push_back(c);
    }
    wrapped += "}}";
    Check(wrapped, options, true);
}

void LzfuEntry(const uint8_t* Data, size_t Size) {
    std::string body(reinterpret_cast<const char*>(Data), Size);
    // Byte 0 is tested before put overwrites it. Bodies with an even first byte or under 16 bytes
    // go to Decompress unchanged, so damaged headers are tried too.
    if (body.size() >= 16 && (body[0] & 1)) {
        auto put = [&](size_t At, uint32_t V) {
            for (int k = 0; k < 4; ++k) body[At + k] = char(V >> (8 * k));
        };
        // The size field does not count its own 4 bytes: a 20-byte body states 16, stored low byte
        // first.
        put(0, uint32_t(body.size() - 4));
        body.replace(8, 4, (body[1] & 1) ? "MELA" : "LZFu");
        // Starts at 0 and has no final inversion, unlike the common CRC-32 with the same
        // polynomial. It covers byte 16 to the end, so a body of exactly 16 bytes gives 0.
        uint32_t crc = 0;
        for (size_t i = 16; i < body.size(); ++i) {
            crc ^= uint8_t(body[i]);
            for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
        put(12, crc);
    }
    std::string rtf;
    try {
        rtf = rtf::Decompress(body);
    } catch (const rtf::TCompressedError&) {
        return;
    }
    // The raw size was not patched, so it is still the input's own claim. The casts to uint8_t
    // stop a byte of 0x80 or more from being sign-extended. These reads need 8 bytes and count on
    // Decompress having thrown for less.
    const uint32_t raw = uint32_t(uint8_t(body[4])) | uint32_t(uint8_t(body[5])) << 8 |
                         uint32_t(uint8_t(body[6])) << 16 | uint32_t(uint8_t(body[7])) << 24;
    if (rtf.size() != raw) Broken("raw size", std::to_string(rtf.size()) + " bytes, stated " + std::to_string(raw));
}

}  // namespace tarnock::fuzz
