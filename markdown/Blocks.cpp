// The Markdown writer's blocks: paragraphs, ATX headings, block quotes,
// lists (nested as rtf/Lists.h decides), footnotes and endnotes, and the
// document's end.
#include "MdWriter.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tarnock::markdown {
namespace {

// Whether a paragraph style is a quotation's: Word's "Quote", "Intense
// Quote", "Block Quotation" and "Block Text", in any letter case.
bool QuoteStyle(std::string_view Name) {
    std::string lower(Name.substr(0, 64));
    for (char& c : lower) c = char(std::tolower(uint8_t(c)));
    return lower.find("quot") != std::string::npos || lower == "block text";
}

// The id of a note's reference or of the note itself, as the HTML5
// converter names them: "t-fnref:3" and "t-fn:3" for a footnote, "t-enref:3"
// and "t-en:3" for an endnote (they are numbered apart).
std::string NoteId(const rtf::TNote& N, bool Reference) {
    const bool end = N.Kind == rtf::TNoteKind::Endnote;
    return std::string(kIdPrefix) + (end ? (Reference ? "enref:" : "en:") : (Reference ? "fnref:" : "fn:")) +
           std::to_string(N.Number);
}

}  // namespace

void TMdWriter::ParagraphStart(const TParaFormat& F) {
    const bool item = F.List != rtf::TListKind::None;
    if (FListRun && !item && FRunNotes == 0) EndListRun();
    if (FRoute == TRoute::Waiting) return FRecorder.ParagraphStart(F);
    if (FRoute == TRoute::Html) {
        // The list's numbers go on in this writer's lists after the run.
        if (FListRun && FRunNotes == 0) FContainers.back().Lists.Item(F);
        return Html().ParagraphStart(F);
    }
    if (FInParagraph) ParagraphEnd(FPara);
    if (!FInNote) {
        if (!item) {
            FRunOpen = false;
        } else if (FRoute == TRoute::None && !FRunOpen) {
            FRoute = TRoute::Waiting;
            FListRun = true;
            return FRecorder.ParagraphStart(F);
        }
    }
    FPara = F;
    FInParagraph = true;
    FHeading = false;
    FItem = false;
    if (FRoute == TRoute::Pipe && !FInNote) {
        // A cell's paragraphs share its one line; text outside any cell
        // gets one of its own.
        if (!FCellOpen) {
            FRowOpen = FCellOpen = true;
            FP = TInline{};
        }
        FP.Break = "<br>";
        return;
    }
    FP = TInline{};
    TContainer& c = FContainers.back();
    FLead.clear();
    FRest.clear();
    if (item) {
        // A note that begins with a list has its number in a paragraph of
        // its own: in front of the item's marker it would end the list.
        if (!FNoteLead.empty()) {
            WriteBlock({}, {}, FNoteLead, false);
            FNoteLead.clear();
        }
        FLead = ListItem(c, F, FRest);
        FItem = true;
        return;
    }
    CloseLists(c);
    if (F.HeadingLevel > 0) {
        FHeading = true;
        FLead.assign(size_t(std::min(F.HeadingLevel, kMaxHeading)), '#');
        FLead.push_back(' ');
    } else if (!F.StyleName.empty() && QuoteStyle(F.StyleName)) {
        FLead = FRest = "> ";
    }
    if (!FNoteLead.empty()) {
        // The note's number, linking back to its reference, begins its first
        // paragraph, a space apart from the text.
        Markup(FNoteLead);
        FNoteLead.clear();
        FP.Content = true;
        FP.Break = " ";
    }
}

void TMdWriter::ParagraphEnd(const TParaFormat& F) {
    if (FRoute == TRoute::Waiting) {
        FRecorder.ParagraphEnd(F);
        if (FListRun && FRunNotes == 0 && FRecorder.Bytes() >= kListWindowBytes) DecideList();
        return;
    }
    if (FRoute == TRoute::Html) return Html().ParagraphEnd(F);
    if (!FInParagraph) return;
    EndInline();
    FInParagraph = false;
    if (FRoute == TRoute::Pipe && !FInNote) return;  // the cell's line waits for its end
    // An empty list item is an item all the same (its number counts); any
    // other empty paragraph shows nothing. Written lean, empty items go too.
    if (FP.Content || (FItem && !Lean())) WriteBlock(FLead, FRest, FP.Line, FItem);
    FP.Line.clear();
    MaybeFlush();
}

void TMdWriter::WriteBlock(std::string_view Lead, std::string_view Rest, std::string_view Text, bool Item) {
    TContainer& c = FContainers.back();
    TBuffer& d = *FDest;
    const bool written = FDest == &FOut.Buffer() ? FBodyBlocks : !d.empty();
    // Blocks are set apart by a blank line; the items of a list follow each
    // other (a tight list).
    if (written && !(Item && c.LastItem)) d.push_back('\n');
    bool first = true;
    for (size_t at = 0;;) {
        const size_t end = Text.find('\n', at);
        d.append(first ? Lead : Rest);
        d.append(Text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        d.push_back('\n');
        first = false;
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    c.LastItem = Item;
    if (FDest == &FOut.Buffer()) FBodyBlocks = true;
}

void TMdWriter::DecideList() {
    if (FRecorder.Letters() && !Lean()) {
        // Through this writer, which hands the events on and counts the
        // items (and the notes again).
        StartHtml();
        FRunNotes = 0;
        FRecorder.Replay(*this);
        return;
    }
    FRoute = TRoute::None;
    FListRun = false;
    FRunNotes = 0;
    FRunOpen = true;
    FRecorder.Replay(*this);
}

void TMdWriter::EndListRun() {
    if (FRoute == TRoute::Waiting) DecideList();
    if (FListRun && FRoute == TRoute::Html) {
        EndHtml();
        CloseLists(FContainers.back());
    }
    FListRun = false;
    FRunNotes = 0;
    FRunOpen = false;
}

void TMdWriter::CloseLists(TContainer& C) {
    C.Lists.Clear();
    C.Marks.clear();
    C.LastMarker.fill(0);
}

std::string TMdWriter::ListItem(TContainer& C, const TParaFormat& F, std::string& Rest) {
    const rtf::TListStep step = C.Lists.Plan(F);
    C.Marks.resize(C.Marks.size() - std::min(step.Close, C.Marks.size()));
    C.Lists.Apply(step, F);
    const auto& open = C.Lists.Open();
    const size_t depth = open.size();
    if (step.Open) {
        // A numbered list sets its numbers off as the document does ("1."
        // or "1)"); two lists one after the other at one depth would run
        // together in Markdown with the same marker character, so the
        // second takes the other one.
        const rtf::TOpenList& list = open.back();
        char& last = C.LastMarker[std::min(depth - 1, C.LastMarker.size() - 1)];
        TListMark mark;
        if (list.Kind == rtf::TListKind::Bullet || list.Kind == rtf::TListKind::NoMarker) {
            mark.Bullet = last == '-' ? '*' : '-';
            last = mark.Bullet;
        } else {
            mark.Delimiter = F.ListPunct == rtf::TListPunct::Parenthesis ? ')' : '.';
            if (last == mark.Delimiter) mark.Delimiter = mark.Delimiter == '.' ? ')' : '.';
            last = mark.Delimiter;
        }
        C.Marks.resize(depth - 1);
        C.Marks.push_back(mark);
    }
    TListMark& mark = C.Marks.back();
    const size_t indent = depth >= 2 ? C.Marks[depth - 2].Column : 0;
    std::string lead(indent, ' ');
    if (mark.Bullet) {
        lead.push_back(mark.Bullet);
    } else if (Lean()) {
        lead.push_back(mark.Delimiter == '.' ? '-' : '*');  // numbers left out: see kLeanFactor
    } else {
        lead.append(std::to_string(std::clamp(open.back().Number(), 0, kMaxListNumber)));
        lead.push_back(mark.Delimiter);
    }
    lead.push_back(' ');
    mark.Column = lead.size();
    Rest.assign(mark.Column, ' ');
    return lead;
}

void TMdWriter::NoteStart(const rtf::TNote& N) {
    if (FListRun) ++FRunNotes;
    if (FRoute == TRoute::Waiting) return FRecorder.NoteStart(N);
    if (FRoute == TRoute::Html) return Html().NoteStart(N);
    if (FInNote) {  // the reader never nests notes; be safe all the same
        ++FNoteDepth;
        return;
    }
    FNote = N;
    // Comments are left out: this writer has no option to keep them.
    FNoteHidden = (N.MarkFormat.Hidden && !FOptions.KeepHidden) || N.Kind == rtf::TNoteKind::Comment;
    const std::string number = std::to_string(N.Number);
    // The reference as the HTML5 converter writes it, a superscript number
    // linking to the note, which links back to it; every renderer shows it
    // so, GitHub's footnotes or not. Inside a link's text it is a number
    // only, as a link cannot hold a link; written lean, it has no ids.
    if (FInParagraph && !FNoteHidden) {
        CheckClosed('<');
        BeforeContent(true);
        if (Lean()) {
            Markup("<sup>");
        } else {
            Markup("<sup id=\"");
            FP.Line.append(NoteId(N, true));
            FP.Line.append("\">");
        }
        if (!FP.LinkOpen && !Lean()) {
            FP.Line.append("<a href=\"#");
            FP.Line.append(NoteId(N, false));
            FP.Line.append("\">");
            FP.Line.append(number);
            FP.Line.append("</a>");
        } else {
            FP.Line.append(number);
        }
        FP.Line.append("</sup>");
        FP.Content = true;
    }
    // The referring paragraph waits while the note is written.
    FSaved = std::move(FP);
    FP = TInline{};
    FSavedPara = FPara;
    FSavedInParagraph = FInParagraph;
    FSavedHeading = FHeading;
    FSavedItem = FItem;
    FSavedLead = FLead;
    FSavedRest = FRest;
    FSavedDest = FDest;
    FInParagraph = false;
    FInNote = true;
    FDest = FNoteHidden ? &FDropped : N.Kind == rtf::TNoteKind::Endnote ? &FEndnotes : &FFootnotes;
    FContainers.emplace_back();
    FNoteLead = Lean() ? number : "<a id=\"" + NoteId(N, false) + "\"></a>[" + number + "](#" + NoteId(N, true) + ")";
}

void TMdWriter::NoteEnd(const rtf::TNote& N) {
    if (FListRun && FRunNotes > 0) --FRunNotes;
    if (FRoute == TRoute::Waiting) return FRecorder.NoteEnd(N);
    if (FRoute == TRoute::Html) return Html().NoteEnd(N);
    if (FNoteDepth > 0) {
        --FNoteDepth;
        return;
    }
    if (!FInNote) return;
    if (FInParagraph) ParagraphEnd(FPara);
    if (!FNoteLead.empty()) {  // a note without paragraphs still links back
        WriteBlock({}, {}, FNoteLead, false);
        FNoteLead.clear();
    }
    if (FContainers.size() > 1) FContainers.pop_back();
    FDropped.clear();
    FInNote = false;
    FNoteHidden = false;
    FDest = FSavedDest;
    FP = std::move(FSaved);
    FSaved = TInline{};
    FPara = FSavedPara;
    FInParagraph = FSavedInParagraph;
    FHeading = FSavedHeading;
    FItem = FSavedItem;
    FLead = FSavedLead;
    FRest = FSavedRest;
}

void TMdWriter::DocumentEnd(const TParaFormat&) {
    if (FListRun) EndListRun();
    FRunOpen = false;
    while (FRoute != TRoute::None && FTableDepth > 0) TableEnd(FTableDepth);
    if (FInNote) {
        FNoteDepth = 0;
        NoteEnd(FNote);
    }
    if (FInParagraph) ParagraphEnd(FPara);
    for (auto& c : FContainers) CloseLists(c);
    // The notes after the body, footnotes first, each kind set apart by a
    // rule as on the HTML5 converter's pages.
    TBuffer& d = FOut.Buffer();
    for (TBuffer* notes : {&FFootnotes, &FEndnotes}) {
        if (notes->empty()) continue;
        if (FBodyBlocks) d.push_back('\n');
        d.append("---\n\n");
        d.append(*notes);
        FBodyBlocks = true;
        notes->clear();
    }
}

void TMdWriter::Finish() {
    if (FOptions.Progress && FLastPercent < 100 && !FOptions.Progress(100)) throw Error("the conversion was stopped");
}

}  // namespace tarnock::markdown
