// Fields (an instruction and its result, HYPERLINK and the like parsed from
// the instruction) and bookmarks, with their control words (FieldWord).
#include "ReaderState.h"

#include <functional>

namespace tarnock::rtf::detail {

void TReader::FieldWord(TState& S, TWordInfo Info, int Param) {
    const TDest dest = S.Dest;
    switch (Info.Id) {
        case wField:
            if (dest == TDest::Normal) {
                TFieldState f;
                f.GroupDepth = FStack.size();
                size_t reported = 0;
                for (const auto& g : FFieldStack) reported += g.Reported ? 1 : 0;
                f.Reported = reported < size_t(kMaxFieldDepth);
                FFieldStack.push_back(std::move(f));
            }
            break;
        case wFldinst:
            if (dest == TDest::Normal && !FFieldStack.empty() && FFieldStack.back().ResultDepth == 0 &&
                !FFieldStack.back().Ended)
                S.Dest = TDest::FieldInst;
            else
                S.Dest = TDest::Skip;
            break;
        case wFldrslt:
            if (dest == TDest::FieldInst) break;  // a result inside an instruction is instruction text
            S.Dest = TDest::Normal;
            if (!FFieldStack.empty() && FFieldStack.back().ResultDepth == 0 && !FFieldStack.back().Ended) {
                FFieldStack.back().ResultDepth = FStack.size();
                StartField();
                // A form field's value stands for the result the document holds.
                if (FFieldStack.back().ValueWritten) S.Dest = TDest::Skip;
            }
            break;
        case wBkmkstart:
        case wBkmkend:
            FBookmark.clear();
            if (dest != TDest::Normal)
                S.Dest = TDest::Skip;
            else
                S.Dest = Info.Id == wBkmkstart ? TDest::BookmarkStart : TDest::BookmarkEnd;
            break;
        case wFormfield: {
            // Word writes the form data in the instruction; some writers put
            // it in the field's own group, beside the instruction.
            const bool open = !FFieldStack.empty() && FFieldStack.back().ResultDepth == 0 && !FFieldStack.back().Ended;
            const bool beside = dest == TDest::Normal && open && FFieldStack.back().GroupDepth + 1 == FStack.size();
            S.Dest = open && (dest == TDest::FieldInst || beside) ? TDest::FormField : TDest::Skip;
            break;
        }
        case wFftype: break;  // the instruction's name says the kind
        case wFfres:
        case wFfdefres:
            if (dest != TDest::FormField || FFieldStack.empty()) break;
            (Info.Id == wFfres ? FFieldStack.back().FormResult : FFieldStack.back().FormDefault) = Param;
            break;
        case wFfl:
            FFormEntry.clear();
            S.Dest = dest == TDest::FormField ? TDest::FormEntry : TDest::Skip;
            break;
        default: break;
    }
}

// The end of a drop-down entry's group: the entry joins its field's list.
void TReader::EndFormEntry(TDest Parent) {
    if (Parent == TDest::FormEntry) return;  // a group inside the entry
    FlushCollect();
    if (!FFieldStack.empty() && FFieldStack.back().FormEntries.size() < kMaxFormEntries)
        FFieldStack.back().FormEntries.push_back(FFormEntry);
    FFormEntry.clear();
}

// What a check box or drop-down shows, from the form data read with its
// instruction; empty when the document's own result stands.
std::string_view TReader::FormValue(const TField& F) const {
    const TFieldState& fs = FFieldStack.back();
    const int chosen = fs.FormResult == kFormUnset ? fs.FormDefault : fs.FormResult;
    if (F.Kind == TFieldKind::FormCheckBox) return chosen == 1 ? "\xE2\x98\x91" : "\xE2\x98\x90";  // ☑ ☐
    if (F.Kind == TFieldKind::FormDropDown && chosen >= 0 && size_t(chosen) < fs.FormEntries.size())
        return fs.FormEntries[size_t(chosen)];
    return {};
}

// ---- whether a bookmark exists -------------------------------------------------

namespace {

// The length of a \bkmkcolf N or \bkmkcoll N word (with its delimiting
// space) at the start of Rtf, else 0: Word writes them in a table bookmark's
// name group, and they are no part of the name.
size_t TableBookmarkWord(std::string_view Rtf) {
    if (Rtf.substr(0, 9) != "\\bkmkcolf" && Rtf.substr(0, 9) != "\\bkmkcoll") return 0;
    size_t i = 9;
    if (i < Rtf.size() && Rtf[i] == '-') ++i;
    while (i < Rtf.size() && Rtf[i] >= '0' && Rtf[i] <= '9') ++i;
    if (i < Rtf.size() && Rtf[i] >= 'a' && Rtf[i] <= 'z') return 0;  // a longer word
    if (i < Rtf.size() && Rtf[i] == ' ') ++i;
    return i;
}

}  // namespace

// A field that names a bookmark may come before it (a table of contents
// before its headings), and the events stream: the names are gathered from
// the whole input at once, the first time a field needs them. Only names
// written plainly or with \'xx escapes are read; any other makes the answer
// uncertain, and uncertain means found, so a link is never lost for it.
void TReader::GatherBookmarks() {
    FBookmarksGathered = true;
    static constexpr std::string_view kWord = "\\bkmkstart";
#if defined(__cpp_lib_boyer_moore_searcher)
    const std::boyer_moore_horspool_searcher search(kWord.begin(), kWord.end());
#endif
    const char* const end = FSrc.data() + FSrc.size();
    std::string raw, name;
    for (const char* at = FSrc.data();;) {
#if defined(__cpp_lib_boyer_moore_searcher)
        at = std::search(at, end, search);
#else  // the WebAssembly build's libc++ has no searchers
        const size_t found = FSrc.find(kWord, size_t(at - FSrc.data()));
        at = found == std::string_view::npos ? end : FSrc.data() + found;
#endif
        if (at == end) break;
        at += kWord.size();
        const char* p = at;
        if (p < end && ((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '-')) continue;  // another word
        if (p < end && *p == ' ') ++p;
        raw.clear();
        bool plain = true;
        for (; p < end && *p != '}' && plain; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == '{') {
                plain = false;
            } else if (c == '\\') {
                const int hi = end - p > 3 && p[1] == '\'' ? kHex[static_cast<unsigned char>(p[2])] : -1;
                const int lo = hi >= 0 ? kHex[static_cast<unsigned char>(p[3])] : -1;
                if (lo >= 0) {
                    raw.push_back(char(hi * 16 + lo));
                    p += 3;
                } else if (const size_t skip = TableBookmarkWord(std::string_view(p, size_t(end - p)))) {
                    p += skip - 1;
                } else {
                    plain = false;
                }
            } else if (c >= 0x20 && c != 0x7F) {
                raw.push_back(char(c));
            }
            // A longer name is cut when it is read; what follows is no part of it.
            if (raw.size() > 4 * kMaxNameLength) break;
        }
        if (!plain || FBookmarkNames.size() >= kMaxKnownBookmarks) {
            FBookmarksUncertain = true;
            continue;
        }
        FScratch.clear();
        codepage::DecodeToUtf8(FDocCp, raw, FScratch);
        name.clear();
        AppendCapped(name, FScratch, kMaxNameLength);
        FBookmarkNames.insert(name);
    }
}

bool TReader::BookmarkExists(std::string_view Name) {
    if (Name.empty()) return false;
    if (!FBookmarksGathered) GatherBookmarks();
    if (FBookmarksUncertain) return true;
    std::string capped;
    AppendCapped(capped, Name, kMaxNameLength);
    return FBookmarkNames.contains(capped);
}

// The end of a bookmark's group (Closing: BookmarkStart or BookmarkEnd): its
// name is held where the group stood in the text.
void TReader::EndBookmark(TDest Closing, TDest Parent) {
    if (Parent == Closing) return;  // a group inside the name
    FlushCollect();
    if (Parent == TDest::Normal) {
        OpenParagraph();
        size_t off = FArena.size();
        FArena.append(FBookmark);
        Hold(Closing == TDest::BookmarkStart ? TRec::BookmarkStart : TRec::BookmarkEnd, CurrentFormat(), off,
             FBookmark.size());
    }
    FBookmark.clear();
}

void TReader::StartField() {
    TFieldState& fs = FFieldStack.back();
    if (!fs.Reported) return;
    FlushBytes();
    FlushSurrogate();
    OpenParagraph();
    fs.Started = true;
    FFields.push_back(TField{});
    TField& f = FFields.back();
    f.Instruction = fs.Instruction;
    int depth = 0;
    for (const auto& g : FFieldStack) depth += g.Reported ? 1 : 0;
    f.Depth = depth;
    // The instruction: its first word names the kind; the rest are arguments,
    // quoted or not, and switches ("\l", "\o").
    std::vector<std::string> args;
    std::vector<bool> switches;
    std::string_view in = f.Instruction;
    size_t i = 0;
    while (i < in.size()) {
        char c = in[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        std::string arg;
        bool isSwitch = false;
        const bool curly = in.substr(i, 3) == "\xE2\x80\x9C";  // Word also writes curly quotes
        if (c == '"' || curly) {
            i += curly ? 3 : 1;
            while (i < in.size() && in[i] != '"' && in.substr(i, 3) != "\xE2\x80\x9D") {
                if (in[i] == '\\' && i + 1 < in.size() && (in[i + 1] == '\\' || in[i + 1] == '"')) ++i;
                arg.push_back(in[i]);
                ++i;
            }
            if (i < in.size()) i += in[i] == '"' ? 1 : 3;
            args.push_back(std::move(arg));
            switches.push_back(false);
            continue;
        }
        if (c == '\\' && i + 1 < in.size() && in[i + 1] != '\\') isSwitch = true;
        while (i < in.size() && in[i] != ' ' && in[i] != '\t' && in[i] != '"') {
            if (in[i] == '\\' && i + 1 < in.size() && in[i + 1] == '\\') ++i;
            arg.push_back(in[i]);
            ++i;
        }
        args.push_back(std::move(arg));
        switches.push_back(isSwitch);
    }
    if (!args.empty()) {
        f.Name = args[0];
        for (char& c : f.Name)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    struct TKindName {
        std::string_view Name;
        TFieldKind Kind;
    };
    static constexpr TKindName kKinds[] = {
        {"HYPERLINK", TFieldKind::Hyperlink},
        {"REF", TFieldKind::Ref},
        {"PAGEREF", TFieldKind::PageRef},
        {"NOTEREF", TFieldKind::NoteRef},
        {"TOC", TFieldKind::Toc},
        {"PAGE", TFieldKind::Page},
        {"NUMPAGES", TFieldKind::Page},
        {"SECTIONPAGES", TFieldKind::Page},
        {"DATE", TFieldKind::Date},
        {"TIME", TFieldKind::Date},
        {"CREATEDATE", TFieldKind::Date},
        {"SAVEDATE", TFieldKind::Date},
        {"PRINTDATE", TFieldKind::Date},
        {"SYMBOL", TFieldKind::Symbol},
        {"INCLUDEPICTURE", TFieldKind::IncludePicture},
        {"MERGEFIELD", TFieldKind::MergeField},
        {"FORMTEXT", TFieldKind::FormText},
        {"FORMCHECKBOX", TFieldKind::FormCheckBox},
        {"FORMDROPDOWN", TFieldKind::FormDropDown},
    };
    f.Kind = TFieldKind::Other;
    for (const auto& k : kKinds)
        if (k.Name == f.Name) f.Kind = k.Kind;
    auto capped = [](std::string S) {
        if (S.size() > kMaxFieldInstruction) S.resize(kMaxFieldInstruction);
        return S;
    };
    switch (f.Kind) {
        case TFieldKind::Hyperlink:
            for (size_t a = 1; a < args.size(); ++a) {
                if (switches[a]) {
                    std::string_view sw = args[a];
                    bool takesArg = sw == "\\l" || sw == "\\o" || sw == "\\t";
                    if (takesArg && a + 1 < args.size()) {
                        if (sw == "\\l") f.Anchor = capped(args[a + 1]);
                        ++a;
                    }
                    continue;
                }
                if (f.Url.empty()) f.Url = capped(args[a]);
            }
            // LibreOffice writes a link to a bookmark of the document (its
            // tables of contents too) as a target that is only a fragment.
            if (f.Url.size() > 1 && f.Url[0] == '#' && f.Anchor.empty()) {
                f.Anchor = f.Url.substr(1);
                f.Url.clear();
            }
            break;
        case TFieldKind::Ref:
        case TFieldKind::PageRef:
        case TFieldKind::NoteRef:
            if (args.size() > 1 && !switches[1]) f.Anchor = args[1];
            break;
        case TFieldKind::IncludePicture:
            for (size_t a = 1; a < args.size(); ++a)
                if (!switches[a]) {
                    f.Url = args[a];
                    break;
                }
            break;
        default: break;
    }
    f.AnchorFound = BookmarkExists(f.Anchor);
    Hold(TRec::FieldStart, uint32_t(FFields.size() - 1));
    const std::string_view value = FormValue(f);
    if (!value.empty()) {
        ArenaText(value);
        fs.ValueWritten = true;
    }
    std::vector<std::string>().swap(fs.FormEntries);  // read: not held while the result goes on
}

void TReader::FinishField() {
    TFieldState& fs = FFieldStack.back();
    if (fs.Ended) return;
    fs.Ended = true;
    if (!fs.Reported) return;
    if (!fs.Started) StartField();  // a field without a result: the pair next to each other
    FlushBytes();
    FlushSurrogate();
    Hold(TRec::FieldEnd);
}

void TReader::EndFieldsFrom(size_t GroupDepth) {
    while (!FFieldStack.empty() && FFieldStack.back().GroupDepth >= GroupDepth) {
        FinishField();
        FFieldStack.pop_back();
    }
}

}  // namespace tarnock::rtf::detail
