#include "RtfReader.h"

namespace tarnock::rtf {

std::string_view LanguageTag(int /*Lcid*/) { return {}; }

TReadInfo Read(std::string_view Rtf, THandler& Handler) {
    TReadInfo info;
    info.HasHeader = Rtf.substr(0, 5) == "{\\rtf";
    Handler.DocumentInfo(TDocumentInfo{});
    Handler.DocumentEnd(TParaFormat{});
    return info;
}

}  // namespace tarnock::rtf
