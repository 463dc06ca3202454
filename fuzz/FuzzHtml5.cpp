/*
 * Turns one fuzz input into options plus RTF text, converts it in three ways and aborts on the
 * first broken rule. The string form's result is the reference: the joined chunks of the sink
 * form, and the head plus body of the body-first form, must equal it byte for byte. The size,
 * UTF-8 and element checks then need that one string only.
 */
#include "FuzzHtml5.h"

#include "Html5.h"
#include "Html5Check.h"
#include "Output.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tarnock::fuzz {

namespace {

[[noreturn]] void Broken(const char* Rule, const std::string& Detail) {
    std::fprintf(stderr, "html5 rule broken: %s: %s\n", Rule, Detail.c_str());
    std::abort();
}

}  // namespace

void Html5Entry(const uint8_t* Data, size_t Size) {
    std::string_view input(reinterpret_cast<const char*>(Data), Size);
    html5::TOptions options;
    if (!input.empty() && input[0] != '{') {
        const uint8_t bits = uint8_t(input[0]);
        input.remove_prefix(1);
        options.Fragment = bits & 1;
        // The shift keeps the higher flags in the number, so they move the style too: 0x02 gives 1
        // and Inline, while 0x42 gives 33, which is 0 modulo 3, and Classes.
        options.Styles = (bits >> 1) % 3 == 0   ? html5::TStyles::Classes
                         : (bits >> 1) % 3 == 1 ? html5::TStyles::Inline
                                                : html5::TStyles::None;
        options.Images = !(bits & 0x20);
        options.KeepHidden = bits & 0x40;
        options.KeepComments = bits & 0x40;  // no bit is free: what hides text is kept together
        options.ShowRevisions = bits & 0x10;
        if (bits & 0x80) options.Title = "T\xC3\xADtulo <&>";
    }
    std::string whole;
    try {
        whole = html5::Convert(input, options);
    } catch (const html5::Error&) {
        // Only a text that is not RTF is refused; the sink form must agree.
        try {
            html5::Convert(input, options, [](std::string_view) {});
        } catch (const html5::Error&) {
            return;
        }
        Broken("sink form", "converts what the string form refuses");
    }
    std::string chunked;
    // No catch here: an Error after the string form accepted the same input escapes and ends the
    // run.
    html5::Convert(input, options, [&](std::string_view Chunk) { chunked.append(Chunk); });
    if (chunked != whole) Broken("sink form", "other bytes than the string form");
    std::string body;
    const std::string head =
        html5::ConvertBodyFirst(input, options, [&](std::string_view Chunk) { body.append(Chunk); });
    if (head + body != whole) Broken("body-first form", "other bytes than the string form");
    // The option byte is already removed, so the bound counts RTF bytes only.
    if (whole.size() > html5::kOutputFactor * input.size() + html5::kOutputSlack)
        Broken("output bound", std::to_string(whole.size()) + " bytes from " + std::to_string(input.size()));
    if (!html5::IsValidUtf8(whole)) Broken("UTF-8", "the output is not valid UTF-8");
    const std::string unclosed = test::UnclosedElements(whole);
    if (!unclosed.empty()) Broken("elements", unclosed);
}

}  // namespace tarnock::fuzz
