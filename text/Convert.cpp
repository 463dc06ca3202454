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
    writer.Reserve(rtf.size() / 2 + 1024);  // the text of most documents is less than half their RTF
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
