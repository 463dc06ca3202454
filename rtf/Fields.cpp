// Fields (an instruction and its result, HYPERLINK and the like parsed from
// the instruction) and bookmarks, with their control words (FieldWord).
#include "ReaderState.h"

namespace tarnock::rtf::detail {

void TReader::FieldWord(TState& S, TWordInfo Info) {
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
        default: break;
    }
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
    Hold(TRec::FieldStart, uint32_t(FFields.size() - 1));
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
