// The Markdown converter's entry points (Markdown.h).
#include "MdWriter.h"

namespace tarnock::markdown {
namespace {

// The RTF to read, as the HTML5 converter takes it (a fragment of groups is
// read as a document's body); anything else is refused.
std::string_view DocumentOf(std::string_view Text, std::string& Holder) {
    try {
        return html5::DocumentOf(Text, Holder);
    } catch (const html5::Error& e) {
        throw Error(e.what());
    }
}

}  // namespace

std::string Convert(std::string_view Text, const TOptions& Options) {
    std::string holder;
    const std::string_view Rtf = DocumentOf(Text, holder);
    TOutput out(nullptr);
    out.Reserve(Rtf.size() / 2 + 1024);
    TMdWriter writer(Rtf, Options, out);
    rtf::Read(Rtf, writer);
    writer.Finish();
    return out.Take();
}

void Convert(std::string_view Text, const TOptions& Options, const TSink& Sink) {
    std::string holder;
    const std::string_view Rtf = DocumentOf(Text, holder);
    TOutput out(&Sink);
    TMdWriter writer(Rtf, Options, out);
    rtf::Read(Rtf, writer);
    writer.Finish();
    out.Flush();
}

}  // namespace tarnock::markdown
