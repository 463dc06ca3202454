// The HTML5 converter's entry points (Html5.h): the input checked and read
// once or twice by the writer, as each form needs.
#include "Embedded.h"
#include "Writer.h"

#include <cstring>

namespace tarnock::html5 {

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

namespace {

// The default prefix of a fragment: "t", this many hex digits of a hash of
// the document, and "-": different documents on one page get different ids
// and classes (a 40-bit hash: two of a million documents share one with odds
// of about one in two million).
constexpr size_t kFragmentHashDigits = 10;

}  // namespace

std::string PrefixOf(const TOptions& Options, std::string_view Rtf) {
    const std::string& p = Options.Prefix;
    if (p.empty()) {
        if (!Options.Fragment) return "t-";
        // FNV-1a over 8-byte words: a few instructions per word of input.
        uint64_t h = 0xcbf29ce484222325u ^ Rtf.size();
        size_t i = 0;
        for (; i + 8 <= Rtf.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, Rtf.data() + i, 8);
            h = (h ^ w) * 0x100000001b3u;
            h ^= h >> 29;
        }
        for (; i < Rtf.size(); ++i) h = (h ^ uint8_t(Rtf[i])) * 0x100000001b3u;
        static constexpr char kHex[] = "0123456789abcdef";
        std::string s = "t";
        for (size_t d = 0; d < kFragmentHashDigits; ++d) s.push_back(kHex[(h >> (60 - 4 * d)) & 15]);
        s.push_back('-');
        return s;
    }
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    bool ok = p.size() <= kMaxPrefix && letter(p[0]);
    for (char c : p) ok = ok && (letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_');
    if (!ok)
        throw Error("the prefix must be an ASCII letter followed by letters, digits, - or _, at most " +
                    std::to_string(kMaxPrefix) + " in all");
    return p;
}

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
