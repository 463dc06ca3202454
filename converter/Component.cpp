// TTarnock as a component: construction, the option set and its flags, the
// version text, and the option names used by hosts such as the command line.
#include "cTarnock.h"

namespace tarnock {

namespace {

// Declared names by ordinal.
// clang-format off
constexpr const char* kOptionNames[kOptionCount] = {
    "toUseColors",       "toUseDefaultFont", "toUseTitle",      "toWrapHTML",   "toOptimize",
    "toReplaceStrings",  "toProcessFontFace", "toProcessFontSize", "toMoreCompatible", "toHyperlinks",
    "toNoClosingTags",   "toNoISOCodes",     "toTextOnly",      "toUseCSS",     "toUsePar",
    "toUseTemplate",     "toEmbeddedHTML",   "toPictures",      "toHTMLTables",
};
// clang-format on

constexpr const char* kRevision = "$Revision: 1.117 $";

}  // namespace

TTarnock::TTarnock(TComponent* Owner, bool Designing)
    : TComponent(Owner, Designing), FontInfo(std::make_unique<TFontInfo>(this)) {
    if (Designing) {
        FOptions = {toProcessFontFace, toProcessFontSize};
        DefaultFontSize = 10;
        MetaContentType = "text/html;CHARSET=iso8859-1";
    }
}

TTarnock::~TTarnock() = default;

void TTarnock::SetOptions(TTarnockOptions Value) {
    if (Value.Contains(toPictures)) throw Exception("toPictures is unsupported");
    if (Value.Contains(toHTMLTables)) throw Exception("toHTMLTables is unsupported");
    FOptions = Value;
}

void TTarnock::UnpackOptions() {
    for (int i = 0; i < kOptionCount; ++i) FFlag[i] = FOptions.Contains(TTarnockOption(i));
}

bool TTarnock::SetOption(TTarnockOption Option, bool Value) {
    SetOptions(Value ? FOptions + Option : FOptions - Option);
    const bool result = FOptions.Contains(Option);
    UnpackOptions();
    return result;
}

std::string TTarnock::GetVersionText() {
    // The five characters at positions 12 to 16 of the revision literal.
    return "Tarnock " + std::string(kRevision).substr(11, 5);
}

const char* OptionName(TTarnockOption Option) { return kOptionNames[Option]; }

bool OptionFromName(const std::string& Name, TTarnockOption& Option) {
    for (int i = 0; i < kOptionCount; ++i) {
        const std::string_view full = kOptionNames[i];
        if (SameText(Name, full) || SameText(Name, full.substr(2))) {
            Option = TTarnockOption(i);
            return true;
        }
    }
    return false;
}

}  // namespace tarnock
