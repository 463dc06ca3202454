// Markdown rendered as GitHub renders it, through cmark-gfm's library (the
// extensions table, strikethrough and autolink; footnotes on request), with
// raw HTML kept so that what the converter writes as HTML is seen too.
// Shared by the Markdown tests and the fuzz target.
#pragma once

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>

namespace tarnock::test {

namespace gfm {

inline cmark_parser* Parser(bool Footnotes) {
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    (void)registered;
    const int options = CMARK_OPT_UNSAFE | (Footnotes ? CMARK_OPT_FOOTNOTES : 0);
    cmark_parser* parser = cmark_parser_new(options);
    for (const char* name : {"table", "strikethrough", "autolink"})
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    return parser;
}

// Renders Markdown with Render (cmark_render_html or cmark_render_commonmark's shape).
template <class TRender>
std::string Render(std::string_view Markdown, bool Footnotes, TRender RenderDocument) {
    cmark_parser* parser = Parser(Footnotes);
    cmark_parser_feed(parser, Markdown.data(), Markdown.size());
    cmark_node* document = cmark_parser_finish(parser);
    char* out = RenderDocument(document, CMARK_OPT_UNSAFE | (Footnotes ? CMARK_OPT_FOOTNOTES : 0),
                               cmark_parser_get_syntax_extensions(parser));
    std::string result(out ? out : "");
    std::free(out);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return result;
}

}  // namespace gfm

// Markdown as HTML.
inline std::string RenderGfm(std::string_view Markdown, bool Footnotes = false) {
    return gfm::Render(Markdown, Footnotes, [](cmark_node* Node, int Options, cmark_llist* Extensions) {
        return cmark_render_html(Node, Options, Extensions);
    });
}

// HTML without what cmark-gfm's own CommonMark writer changes: the comment
// it sets between two lists one after the other (it does not vary their
// markers), and autolinks of addresses in the text (it does not keep their
// escapes).
inline std::string WithoutWriterArtifacts(std::string Html) {
    constexpr std::string_view kEndList = "<!-- end list -->\n";
    for (size_t at; (at = Html.find(kEndList)) != std::string::npos;) Html.erase(at, kEndList.size());
    static const std::regex kAutolink("<a href=\"(?:http://|mailto:)?([^\"]*)\">([^<]*)</a>");
    std::string out;
    std::regex_replace(std::back_inserter(out), Html.begin(), Html.end(), kAutolink, "$2");
    return out;
}

// Markdown written back by cmark-gfm (its own CommonMark) and rendered again,
// for checking that a document reads the same once written again; compare
// WithoutWriterArtifacts of both renderings.
inline std::string RenderedAgain(std::string_view Markdown, bool Footnotes = false) {
    const std::string again = gfm::Render(Markdown, Footnotes, [](cmark_node* Node, int Options, cmark_llist*) {
        return cmark_render_commonmark(Node, Options, 0);
    });
    return WithoutWriterArtifacts(RenderGfm(again, Footnotes));
}

}  // namespace tarnock::test
