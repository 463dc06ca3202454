/*
 * Converts fuzz bytes to Markdown, checks that text, then renders it and checks the HTML that
 * comes of it. Convert runs in string and sink form, which must refuse the same inputs and
 * otherwise give the same bytes. Only a result that passes the size and UTF-8 checks is rendered.
 */
#include "FuzzMarkdown.h"

#include "GfmRender.h"
#include "Html5Check.h"
#include "Markdown.h"
#include "MarkupSafety.h"
#include "Output.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tarnock::fuzz {

namespace {

[[noreturn]] void Broken(const char* Rule, const std::string& Detail) {
    std::fprintf(stderr, "markdown rule broken: %s: %s\n", Rule, Detail.c_str());
    std::abort();
}

}  // namespace

void MarkdownEntry(const uint8_t* Data, size_t Size) {
    std::string_view input(reinterpret_cast<const char*>(Data), Size);
    markdown::TOptions options;
    if (!input.empty() && input[0] != '{') {
        const uint8_t bits = uint8_t(input[0]);
        input.remove_prefix(1);
        // Pictures are on unless bit 0 is set: byte 0x02 keeps both pictures and hidden text, 0x01
        // neither. The byte is consumed whatever its other bits hold.
        options.Images = !(bits & 1);
        options.KeepHidden = bits & 2;
    }
    std::string whole;
    try {
        whole = markdown::Convert(input, options);
    } catch (const markdown::Error&) {
        try {
            markdown::Convert(input, options, [](std::string_view) {});
        } catch (const markdown::Error&) {
            return;
        }
        Broken("sink form", "converts what the string form refuses");
    }
    std::string chunked;
    markdown::Convert(input, options, [&](std::string_view Chunk) { chunked.append(Chunk); });
    if (chunked != whole) Broken("sink form", "other bytes than the string form");
    if (whole.size() > markdown::kOutputFactor * input.size() + markdown::kOutputSlack)
        Broken("output bound", std::to_string(whole.size()) + " bytes from " + std::to_string(input.size()));
    if (!html5::IsValidUtf8(whole)) Broken("UTF-8", "the Markdown is not valid UTF-8");
    // Footnote syntax changes how the same Markdown is parsed, so passing in one mode does not
    // settle the other.
    for (const bool footnotes : {false, true}) {
        const std::string html = test::RenderGfm(whole, footnotes);
        if (!html5::IsValidUtf8(html)) Broken("UTF-8", "the rendered HTML is not valid UTF-8");
        if (const std::string unsafe = test::UnsafeMarkup(html); !unsafe.empty()) Broken("safety", unsafe);
        if (const std::string unclosed = test::UnclosedElements(html); !unclosed.empty()) Broken("elements", unclosed);
    }
}

}  // namespace tarnock::fuzz
