// The HTML5, plain-text and Markdown converters' entry points for JavaScript
// (embind). tarnock.mjs wraps them into toHtml5(bytes, options),
// toText(bytes, options) and toMarkdown(bytes, options).
//
// The document and the HTML cross between JavaScript and WebAssembly memory as
// bytes, not through embind's string conversion, which walks a 10 MB document
// one byte at a time in JavaScript: the module writes the input straight into
// the buffer InputBuffer hands out, and reads the output with one TextDecoder
// call from where Convert reports it.
#include "Html5.h"
#include "Markdown.h"
#include "Text.h"

#include <emscripten/bind.h>

#include <array>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace {

using tarnock::html5::TStyles;

// A conversion's state between the calls that make it up: the input written by
// JavaScript, then the output or the error message, until Release.
struct TRun {
    std::string Input;
    std::string Html;
};

TRun Run;

// What Convert and ConvertText report: where the HTML (or the text) lies in
// memory, or why there is none.
struct TResult {
    bool Ok = false;
    uintptr_t Html = 0;
    size_t Size = 0;
    std::string Error;
};

// Indexed by the number tarnock.mjs passes for its styles option.
constexpr std::array<TStyles, 3> StylesByIndex = {TStyles::Classes, TStyles::Inline, TStyles::None};

// Room for a document of Size bytes; JavaScript copies the bytes there.
uintptr_t InputBuffer(size_t Size) {
    Run.Input.assign(Size, '\0');
    return reinterpret_cast<uintptr_t>(Run.Input.data());
}

// Runs one converter on the document in Run.Input: its output stays in
// Run.Html, and what it throws becomes the result's error.
template <class TConverter>
TResult Produce(TConverter&& Converter) {
    TResult Result;
    try {
        Run.Html = Converter(std::string_view(Run.Input));
        Result.Ok = true;
        Result.Html = reinterpret_cast<uintptr_t>(Run.Html.data());
        Result.Size = Run.Html.size();
    } catch (const std::bad_alloc&) {
        Result.Error = "out of memory";
    } catch (const std::exception& E) {
        Result.Error = E.what();
    }
    return Result;
}

TResult Convert(bool Fragment, unsigned Styles, bool Images, bool Headers, bool KeepHidden, bool ShowRevisions,
                bool KeepComments, const std::string& Title, const std::string& Prefix) {
    tarnock::html5::TOptions Options;
    Options.Fragment = Fragment;
    Options.Styles = StylesByIndex.at(Styles);
    Options.Images = Images;
    Options.Headers = Headers;
    Options.KeepHidden = KeepHidden;
    Options.ShowRevisions = ShowRevisions;
    Options.KeepComments = KeepComments;
    Options.Title = Title;
    Options.Prefix = Prefix;
    return Produce([&](std::string_view Rtf) { return tarnock::html5::Convert(Rtf, Options); });
}

// Indexed by the number tarnock.mjs passes for its paragraphs option.
constexpr std::array<tarnock::text::TParagraphs, 2> ParagraphsByIndex = {tarnock::text::TParagraphs::Blank,
                                                                         tarnock::text::TParagraphs::Line};

TResult ConvertText(unsigned Paragraphs, bool Links, bool Pictures, bool KeepHidden, bool KeepComments) {
    tarnock::text::TOptions Options;
    Options.Paragraphs = ParagraphsByIndex.at(Paragraphs);
    Options.Links = Links;
    Options.Pictures = Pictures;
    Options.KeepHidden = KeepHidden;
    Options.KeepComments = KeepComments;
    return Produce([&](std::string_view Rtf) { return tarnock::text::Convert(Rtf, Options); });
}

// The same for the Markdown converter; the Markdown takes the HTML's place.
TResult ConvertMarkdown(bool Images, bool KeepHidden) {
    tarnock::markdown::TOptions Options;
    Options.Images = Images;
    Options.KeepHidden = KeepHidden;
    return Produce([&](std::string_view Rtf) { return tarnock::markdown::Convert(Rtf, Options); });
}

// Gives the memory of the last document and its output back.
void Release() {
    std::string().swap(Run.Input);
    std::string().swap(Run.Html);
}

}  // namespace

EMSCRIPTEN_BINDINGS(tarnock) {
    emscripten::value_object<TResult>("Result")
        .field("ok", &TResult::Ok)
        .field("html", &TResult::Html)
        .field("size", &TResult::Size)
        .field("error", &TResult::Error);
    emscripten::function("inputBuffer", &InputBuffer);
    emscripten::function("convert", &Convert);
    emscripten::function("convertText", &ConvertText);
    emscripten::function("convertMarkdown", &ConvertMarkdown);
    emscripten::function("release", &Release);
}
