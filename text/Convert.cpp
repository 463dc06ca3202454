// The plain-text converter's entry points (Text.h): the input checked and
// read once by the writer.
#include "Document.h"
#include "Writer.h"

namespace tarnock::text {
namespace {

std::string_view DocumentOf(std::string_view Text, std::string& Holder) {
    if (const auto document = rtf::DocumentOf(Text, Holder)) return *document;
    throw Error(std::string(rtf::kNotRtf));
}

}  // namespace

std::string Convert(std::string_view Text, const TOptions& Options) {
    std::string holder;
    const std::string_view rtf = DocumentOf(Text, holder);
    TTextWriter writer(rtf, Options, nullptr);
    // Room for text as long as the RTF, which few documents reach: growing
    // copies everything written so far, and room never written costs no
    // memory where the system gives pages as they are touched.
    writer.Reserve(rtf.size() + 1024);
    rtf::Read(rtf, writer);
    return writer.Finish();
}

void Convert(std::string_view Text, const TOptions& Options, const TSink& Sink) {
    std::string holder;
    const std::string_view rtf = DocumentOf(Text, holder);
    TTextWriter writer(rtf, Options, &Sink);
    rtf::Read(rtf, writer);
    writer.Finish();
}

}  // namespace tarnock::text
