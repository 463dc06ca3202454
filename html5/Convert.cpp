// The HTML5 converter's entry points (Html5.h): the input checked and read
// once or twice by the writer, as each form needs.
#include "Document.h"
#include "Embedded.h"
#include "Writer.h"

#include "Compressed.h"

#include <cstring>

namespace tarnock::html5 {

// The RTF to read (rtf/Document.h); anything else is refused.
std::string_view RtfDocumentOf(std::string_view Rtf, std::string& Holder) {
    if (const auto document = rtf::DocumentOf(Rtf, Holder)) return *document;
    throw Error(std::string(rtf::kNotRtf));
}

// The same for a compressed body (rtf/Compressed.h): its RTF, kept in Holder.
std::string_view DocumentOf(std::string_view Bytes, std::string& Holder) {
    if (!rtf::IsCompressed(Bytes)) return RtfDocumentOf(Bytes, Holder);
    std::string rtf;
    try {
        rtf = rtf::Decompress(Bytes);
    } catch (const rtf::TCompressedError& e) {
        throw Error(e.what());
    }
    std::string wrapped;
    const bool same = RtfDocumentOf(rtf, wrapped).data() == rtf.data();
    Holder = same ? std::move(rtf) : std::move(wrapped);
    return Holder;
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
