// The HTML5 converter's entry points (Html5.h): the input checked and read
// once or twice by the writer, as each form needs.
#include "Writer.h"

namespace tarnock::html5 {
namespace {

// The RTF to read: Rtf itself, or for a fragment (see below) a copy inside a
// document's braces, kept in Holder. Anything else is refused.
std::string_view DocumentOf(std::string_view Rtf, std::string& Holder) {
    size_t i = 0;
    if (Rtf.substr(0, 3) == "\xEF\xBB\xBF") i = 3;  // a byte order mark some editors add
    while (i < Rtf.size() && (Rtf[i] == ' ' || Rtf[i] == '\t' || Rtf[i] == '\r' || Rtf[i] == '\n')) ++i;
    if (Rtf.substr(i, 5) == "{\\rtf") return Rtf;
    // Groups that start with a control word are RTF too: pandoc and others
    // write document fragments ("{\\pard ... \\par}{\\trowd ...}") without
    // the header. They are read as the body of a document.
    if (Rtf.substr(i, 2) == "{\\" && i + 2 < Rtf.size() &&
        ((Rtf[i + 2] >= 'a' && Rtf[i + 2] <= 'z') || Rtf[i + 2] == '*')) {
        Holder.reserve(Rtf.size() + 16);
        Holder.append("{\\rtf1\\ansi ");
        Holder.append(Rtf.substr(i));
        Holder.append("}");
        return Holder;
    }
    throw Error("not an RTF document: the text does not start with {\\rtf");
}

}  // namespace

std::string Convert(std::string_view Text, const TOptions& Options) {
    std::string holder;
    const std::string_view Rtf = DocumentOf(Text, holder);
    TOutput out(nullptr);
    out.Reserve(Rtf.size() + Rtf.size() / 4 + 1024);
    TStyleRegistry styles;
    THtml5Writer writer(Rtf, Options, out, styles, THtml5Writer::TPass::Whole, 0, 100);
    rtf::Read(Rtf, writer);
    writer.Finish();
    return out.Take();
}

void Convert(std::string_view Text, const TOptions& Options, const TSink& Sink) {
    std::string holder;
    const std::string_view Rtf = DocumentOf(Text, holder);
    TStyleRegistry styles;
    const bool twoPasses = Options.Styles == TStyles::Classes;
    if (twoPasses) {
        TOutput scratch(nullptr);
        THtml5Writer collector(Rtf, Options, scratch, styles, THtml5Writer::TPass::Collect, 0, 50);
        rtf::Read(Rtf, collector);
    }
    TOutput out(&Sink);
    THtml5Writer writer(Rtf, Options, out, styles, THtml5Writer::TPass::Stream, twoPasses ? 50 : 0, 100);
    rtf::Read(Rtf, writer);
    writer.Finish();
    out.Flush();
}

std::string ConvertBodyFirst(std::string_view Text, const TOptions& Options, const TSink& Sink) {
    std::string holder;
    const std::string_view Rtf = DocumentOf(Text, holder);
    TStyleRegistry styles;
    TOutput out(&Sink);
    THtml5Writer writer(Rtf, Options, out, styles, THtml5Writer::TPass::BodyFirst, 0, 100);
    rtf::Read(Rtf, writer);
    writer.Finish();
    out.Flush();
    return writer.Head();
}

}  // namespace tarnock::html5
