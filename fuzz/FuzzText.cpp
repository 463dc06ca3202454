/*
 * Converts one input with both forms of Convert, using the string form's result as the reference
 * for the sink form, then checks that result's size, encoding and control characters. A broken
 * rule aborts; an input that both forms refuse ends the run early.
 */
#include "FuzzText.h"

#include "Output.h"
#include "Text.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tarnock::fuzz {

namespace {

[[noreturn]] void Broken(const char* Rule, const std::string& Detail) {
    std::fprintf(stderr, "text rule broken: %s: %s\n", Rule, Detail.c_str());
    std::abort();
}

}  // namespace

void TextEntry(const uint8_t* Data, size_t Size) {
    std::string_view input(reinterpret_cast<const char*>(Data), Size);
    text::TOptions options;
    // A leading brace stays part of the input and keeps the default options. Otherwise the byte is
    // consumed: 0x05 chooses Line and Pictures and turns the other three off.
    if (!input.empty() && input[0] != '{') {
        const uint8_t bits = uint8_t(input[0]);
        input.remove_prefix(1);
        options.Paragraphs = bits & 1 ? text::TParagraphs::Line : text::TParagraphs::Blank;
        options.Links = bits & 2;
        options.Pictures = bits & 4;
        options.KeepHidden = bits & 8;
        options.KeepComments = bits & 0x10;
    }
    std::string whole;
    try {
        whole = text::Convert(input, options);
    } catch (const text::Error&) {
        // Only a text that is not RTF is refused; the sink form must agree.
        try {
            text::Convert(input, options, [](std::string_view) {});
        } catch (const text::Error&) {
            return;
        }
        Broken("sink form", "converts what the string form refuses");
    }
    std::string chunked;
    // Outside the try, so a refusal here, after the string form accepted the input, escapes to the
    // caller.
    text::Convert(input, options, [&](std::string_view Chunk) { chunked.append(Chunk); });
    if (chunked != whole) Broken("sink form", "other bytes than the string form");
    // The input's size no longer counts the options byte.
    if (whole.size() > text::kOutputFactor * input.size() + text::kOutputSlack)
        Broken("output bound", std::to_string(whole.size()) + " bytes from " + std::to_string(input.size()));
    if (!html5::IsValidUtf8(whole)) Broken("UTF-8", "the output is not valid UTF-8");
    // The cast keeps UTF-8 bytes from 0x80 up from comparing as negative where char is signed.
    for (const char c : whole)
        if ((uint8_t(c) < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
            Broken("control characters", "byte " + std::to_string(int(uint8_t(c))) + " in the output");
}

}  // namespace tarnock::fuzz
