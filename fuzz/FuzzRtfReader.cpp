#include "FuzzRtfReader.h"

#include "FuzzEntries.h"
#include "RtfReader.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tarnock::fuzz {

namespace {

void Check(bool Condition, const char* Rule) {
    if (!Condition) FailRule(Rule);
}

class TCheckingHandler : public rtf::THandler {
public:
    void Text(std::u16string_view Text, const rtf::TCharFormat& Format) override {
        Check(!Ended, "no text after the end of the document");
        Check(!Text.empty(), "a run of text is never empty");
        Check(Format.FontSize >= 1 && Format.FontSize <= rtf::kMaxFontSize, "font sizes stay within their limit");
        Chars += Text.size();
    }
    void ParagraphEnd(const rtf::TParaFormat& Format) override {
        Check(!Ended, "no paragraph after the end of the document");
        CheckPara(Format);
        ++Paragraphs;
    }
    void DocumentEnd(const rtf::TParaFormat& Format) override {
        Check(!Ended, "the document ends once");
        CheckPara(Format);
        Ended = true;
    }

    bool Ended = false;
    size_t Chars = 0;
    size_t Paragraphs = 0;

private:
    static void CheckPara(const rtf::TParaFormat& Format) {
        for (int v : {Format.LeftIndent, Format.RightIndent, Format.FirstIndent, Format.SpaceBefore,
                      Format.SpaceAfter})
            Check(v >= -rtf::kMaxTwips && v <= rtf::kMaxTwips, "indents and spacing stay within their limit");
        Check(Format.ListLevel >= 0, "list levels are not negative");
    }
};

}  // namespace

void RtfReaderEntry(const uint8_t* Data, size_t Size) {
    const std::string_view rtf(reinterpret_cast<const char*>(Data), Size);
    TCheckingHandler handler;
    const rtf::TReadInfo info = rtf::Read(rtf, handler);
    Check(handler.Ended, "every document ends");
    Check(info.MaxDepthSeen >= 0, "the depth seen is not negative");
    // Every visible character and paragraph end comes from at least one byte.
    Check(handler.Chars + handler.Paragraphs <= Size * 2 + 1, "the reader invents no text");
}

}  // namespace tarnock::fuzz
