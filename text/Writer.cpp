// The plain-text writer's events: paragraphs and list markers, tables as
// tab-separated lines, links' targets, pictures and notes; see Writer.h.
#include "Writer.h"

#include "Safe.h"

#include <algorithm>
#include <iterator>

namespace tarnock::text {
namespace {

// A bullet as word processors and browsers draw one, by the item's level: a
// disc, a circle, then squares; each with the space after it, appended in one.
constexpr std::string_view kBullets[] = {"\u2022 ", "\u25E6 ", "\u25AA "};

// Appends to Out the marker of the current item of the innermost list in
// Lists and the space after it; nothing for an item that shows no marker.
// Bullets, most markers, go in without a string of their own.
void AppendMarker(std::string& Out, const TParaFormat& F, const rtf::TListNesting& Lists) {
    if (F.List == rtf::TListKind::Bullet) {
        Out += kBullets[std::min(size_t(std::max(F.ListLevel, 0)), std::size(kBullets) - 1)];
    } else if (F.List != rtf::TListKind::NoMarker) {
        const std::string marker = rtf::ItemMarker(F.List, F.ListPunct, Lists.Open().back().Number());
        if (marker.empty()) return;
        Out += marker;
        Out += ' ';
    }
}

}  // namespace

TTextWriter::TTextWriter(std::string_view Rtf, const TOptions& Options, const TSink* Sink)
    : FRtf(Rtf), FOptions(Options), FSink(Sink), FProgress(bool(Options.Progress)), FTargetBudget(Rtf.size()) {
    if (FSink) FBody.FlushAt = kChunkBytes;
}

void TTextWriter::Pay() {
    TBuffer& d = FFlow->Out;
    if (FTargetOwed) WriteTarget();
    if (FOwed.Gap) {
        // One or two line ends: put in one by one, not by a call to memset.
        if (FFlow->Any)
            for (int i = 0; i < FOwed.Gap; ++i) d.push_back('\n');
        FOwed.Gap = 0;
    }
    if (FOwed.Tabs) {
        d.append(FOwed.Tabs, '\t');
        FOwed.Tabs = 0;
    }
    if (FOwed.Space) {
        if (FCellAny) d.push_back(' ');
        FOwed.Space = false;
    }
    if (!FOwed.Lead.empty()) {
        d.append(FOwed.Lead);
        FOwed.Lead.clear();
        if (!FNoteLead.empty()) {
            FNoteLead.clear();
            FTrimNote = true;
        }
    }
    if (FOwed.Breaks) {
        if (FParaAny) d.append(size_t(FOwed.Breaks), '\n');
        FOwed.Breaks = 0;
    }
    FParaAny = FCellAny = FRowAny = true;
    FFlow->Any = true;
    FOwing = FTrimNote || FTableDepth > 0 || FProgress;
}

void TTextWriter::TextAfterOwed(std::string_view Utf8) {
    if (FProgress) Progress(Utf8.data());
    Pay();
    if (FTrimNote && (Utf8 = TrimNote(Utf8)).empty()) return;
    if (FTableDepth > 0) return CellText(Utf8);
    AppendRun(Utf8);
}

std::string_view TTextWriter::TrimNote(std::string_view Utf8) {
    const size_t first = Utf8.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    FTrimNote = false;
    return Utf8.substr(first);
}

void TTextWriter::CellText(std::string_view Utf8) {
    char* at = FFlow->Out.Extend(Utf8.size());
    std::memcpy(at, Utf8.data(), Utf8.size());
    char* end = at + Utf8.size();
    while ((at = static_cast<char*>(std::memchr(at, '\t', size_t(end - at))))) *at++ = ' ';
}

void TTextWriter::Progress(const char* At) {
    const auto begin = reinterpret_cast<uintptr_t>(FRtf.data());
    const auto at = reinterpret_cast<uintptr_t>(At);
    if (at < begin || at >= begin + FRtf.size()) return;  // text the reader made, not a view of the input
    const int percent = int(uint64_t(at - begin) * 100 / FRtf.size());
    if (percent == FLastPercent) return;
    FLastPercent = percent;
    if (!FOptions.Progress(percent)) throw Error("the conversion was stopped");
}

// ---- paragraphs and lists -----------------------------------------------------

void TTextWriter::ParagraphStart(const TParaFormat& F) {
    FParaAny = false;
    FOwing = true;
    TFlow& flow = *FFlow;
    if (F.List == rtf::TListKind::None && FTableDepth == 0) {  // most paragraphs: no marker
        if (!flow.Lists.Empty()) flow.Lists.Clear();
        flow.LastItem = false;
        if (!FNoteLead.empty()) FOwed.Lead = FNoteLead;
        return;
    }
    FOwed.Lead = FNoteLead;
    if (FTableDepth > 0) {
        // A cell is one line: its items keep their markers, not their indents.
        if (FCellLists.Item(F).Item) AppendMarker(FOwed.Lead, F, FCellLists);
        return;
    }
    flow.Lists.Item(F);
    for (int i = 0; i < F.ListLevel && i < rtf::kMaxListLevel; ++i) FOwed.Lead += kListIndent;
    AppendMarker(FOwed.Lead, F, flow.Lists);
    // Items of a list follow each other line by line.
    if (flow.LastItem && FOwed.Gap > 1) FOwed.Gap = 1;
    flow.LastItem = true;
}

void TTextWriter::ParagraphEnd(const TParaFormat&) {
    if (!FOwed.Lead.empty()) FOwed.Lead.clear();
    FOwed.Breaks = 0;
    if (FParaAny) {
        if (FTableDepth > 0)
            FOwed.Space = true;
        else
            FOwed.Gap = std::max(FOwed.Gap, ParagraphGap());
    }
    FParaAny = false;
    Owe();
    Flush();
}

void TTextWriter::LineBreak(const TCharFormat& F) {
    if ((F.Hidden && !FOptions.KeepHidden) || F.Deleted) return;  // this writer has no option to show deleted text
    if (FTableDepth > 0)
        FOwed.Space = true;
    else if (FParaAny)
        ++FOwed.Breaks;
    Owe();
}

// ---- tables -------------------------------------------------------------------

void TTextWriter::TableStart(int Depth) {
    if (FTableDepth == 0) {
        FFlow->Lists.Clear();
        FFlow->LastItem = false;
    }
    FTableDepth = std::max(Depth, FTableDepth + 1);
    Owe();
}

void TTextWriter::TableEnd(int) {
    if (FTableDepth > 0) --FTableDepth;
    if (FTableDepth == 0) {
        FOwed.Tabs = 0;
        FOwed.Space = false;
        FOwed.Gap = std::max(FOwed.Gap, ParagraphGap());
        Owe();
    } else {
        FOwed.Space = true;
        FOwing = true;
    }
}

// A row of the outermost table is a line; the rows and cells of a table
// nested in one of its cells flow into that cell.
void TTextWriter::RowStart(const rtf::TTableRow&) {
    if (FTableDepth > 1) return;
    FRowAny = false;
    FOwed.Tabs = 0;
    Owe();
}

void TTextWriter::CellStart(const rtf::TTableRow&, int) {
    if (FTableDepth > 1) return;
    FCellAny = false;
    FOwed.Space = false;
    FCellLists.Clear();
    Owe();
}

void TTextWriter::CellEnd(const rtf::TTableRow&, int) {
    if (FTableDepth > 1) {
        FOwed.Space = true;
    } else {
        ++FOwed.Tabs;
        FOwed.Space = false;
    }
    Owe();
}

void TTextWriter::RowEnd(const rtf::TTableRow&) {
    if (FTableDepth > 1) {
        FOwed.Space = true;
        FOwing = true;
        return;
    }
    FOwed.Tabs = 0;
    FOwed.Space = false;
    if (FRowAny) FOwed.Gap = std::max(FOwed.Gap, 1);
    Owe();
    Flush();
}

// ---- links and pictures ---------------------------------------------------------

void TTextWriter::FieldStart(const rtf::TField& F) {
    ++FFieldDepth;
    if (!FOptions.Links || FLinkDepth != 0 || F.Kind != rtf::TFieldKind::Hyperlink || F.Url.empty()) return;
    // A link cut by paragraph ends starts again in each paragraph with the
    // same target, of up to 64 KB: it is checked once.
    if (F.Url != FCheckedUrl) {
        FCheckedUrl = F.Url;
        FCheckedTarget = rtf::SafeUrl(F.Url);
    }
    const std::optional<std::string>& target = FCheckedTarget;
    if (!target) return;
    if (FTargetOwed) {
        // A link cut by a paragraph end goes on in the next paragraph: its
        // target follows its last piece only.
        if (*target == FTarget && !FParaAny) {
            FTargetOwed = false;
            FTargetCarried = true;
        } else {
            WriteTarget();
        }
        Owe();
    }
    FTarget = *target;
    FLinkDepth = FFieldDepth;
    FLinkStart = FFlow->Out.size();
    FLinkFlushed = FFlushed;
}

void TTextWriter::FieldEnd(const rtf::TField&) {
    if (FLinkDepth != 0 && FLinkDepth == FFieldDepth) {
        FLinkDepth = 0;
        const TBuffer& d = FFlow->Out;
        const std::string_view shown = std::string_view(d).substr(std::min(FLinkStart, d.size()));
        // A link that shows its own target ("https://example.com", an
        // address for "mailto:") needs it no second time.
        auto ends = [&](std::string_view Tail) {
            return !Tail.empty() && shown.size() >= Tail.size() && shown.substr(shown.size() - Tail.size()) == Tail;
        };
        std::string_view bare = FTarget;
        if (bare.substr(0, 7) == "mailto:") bare.remove_prefix(7);
        const bool same = FLinkFlushed == FFlushed && (ends(FTarget) || ends(bare));
        if (FTargetCarried) {  // its earlier pieces showed text: the target follows the last one
            FTargetOwed = true;
            FOwing = true;
        } else if (d.size() > FLinkStart && !same && FTarget.size() + 3 <= FTargetBudget) {
            FTargetBudget -= FTarget.size() + 3;
            FTargetOwed = true;
            FOwing = true;
        }
        FTargetCarried = false;
    }
    if (FFieldDepth > 0) --FFieldDepth;
}

void TTextWriter::WriteTarget() {
    TBuffer& d = FFlow->Out;
    d.append(" <");
    d.append(FTarget);
    d.push_back('>');
    FTargetOwed = false;
}

void TTextWriter::Picture(const rtf::TPicture&) {
    if (FOptions.Pictures) Write("[picture]");
}

// ---- notes ------------------------------------------------------------------------

void TTextWriter::NoteStart(const rtf::TNote& N) {
    if (FNoteDepth++ > 0) return;  // the reader never nests notes; be safe all the same
    // Endnotes are numbered i, ii, iii, as Word numbers them, and comments
    // carry their writer's initials ("[JD1]"), so that no two kinds share a
    // mark.
    const bool endnote = N.Kind == rtf::TNoteKind::Endnote, comment = N.Kind == rtf::TNoteKind::Comment;
    const std::string mark = "[" +
                             (endnote   ? rtf::ItemNumber(rtf::TListKind::LowerRoman, N.Number)
                              : comment ? N.Initials + std::to_string(N.Number)
                                        : std::to_string(N.Number)) +
                             "]";
    const bool hidden = (N.MarkFormat.Hidden && !FOptions.KeepHidden) || (comment && !FOptions.KeepComments);
    if (FTargetOwed) WriteTarget();
    if (!hidden) Write(mark);
    FSaved =
        TSaved{FFlow, std::move(FOwed), FParaAny, FRowAny, FCellAny, FTableDepth, FFieldDepth, FLinkDepth, FLinkStart};
    FFlow = hidden ? &FDropped : endnote ? &FEndnotes : comment ? &FComments : &FFootnotes;
    FOwed = TOwed{};
    FOwed.Gap = ParagraphGap();
    FNoteLead = mark + " ";
    if (comment && !N.Author.empty()) FNoteLead += N.Author + ": ";
    FParaAny = false;
    FTableDepth = FFieldDepth = FLinkDepth = 0;
    FFlow->Lists.Clear();
    FFlow->LastItem = false;
    Owe();
}

void TTextWriter::NoteEnd(const rtf::TNote&) {
    if (FNoteDepth == 0 || --FNoteDepth > 0) return;
    if (!FNoteLead.empty()) {  // a note without text is listed all the same
        FNoteLead.pop_back();
        FOwed.Lead = FNoteLead;
        FOwed.Breaks = 0;
        Pay();
    }
    if (FTargetOwed) WriteTarget();
    if (FFlow == &FDropped) {
        FDropped.Out.clear();
        FDropped.Any = false;
    }
    FNoteLead.clear();
    FTrimNote = false;
    FFlow = FSaved.Flow;
    FOwed = std::move(FSaved.Owed);
    FParaAny = FSaved.ParaAny;
    FRowAny = FSaved.RowAny;
    FCellAny = FSaved.CellAny;
    FTableDepth = FSaved.TableDepth;
    FFieldDepth = FSaved.FieldDepth;
    FLinkDepth = FSaved.LinkDepth;
    FLinkStart = FSaved.LinkStart;
    Owe();
}

void TTextWriter::DocumentEnd(const TParaFormat&) {
    if (FNoteDepth > 0) {
        FNoteDepth = 1;
        NoteEnd(rtf::TNote{});
    }
    if (FTargetOwed) WriteTarget();
}

std::string TTextWriter::Finish() {
    if (FProgress && FLastPercent < 100 && !FOptions.Progress(100)) throw Error("the conversion was stopped");
    FFlow = &FBody;
    bool any = FBody.Any;
    if (any) FBody.Out.push_back('\n');
    for (TFlow* notes : {&FFootnotes, &FEndnotes, &FComments}) {
        if (!notes->Any) continue;
        if (any && FOptions.Paragraphs == TParagraphs::Blank) FBody.Out.push_back('\n');
        if (FSink) {
            HandOver();
            (*FSink)(std::string_view(notes->Out));
        } else {
            FBody.Out.append(notes->Out);
        }
        FBody.Out.push_back('\n');
        any = true;
    }
    if (FSink) {
        HandOver();
        return {};
    }
    return std::string(std::string_view(FBody.Out));
}

}  // namespace tarnock::text
