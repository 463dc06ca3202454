// The HTML5 writer's footnotes, endnotes and comments: the numbered
// reference in the text, the note's own blocks in a buffer of their own, and
// the sections after the body that hold them, each note linking back to its
// reference. Comments are written only with TOptions::KeepComments.
#include "Writer.h"

#include <string>

namespace tarnock::html5 {

// Writes the reference mark into the body, sets the paragraph's state aside in FSaved, and points
// FDest at the note's buffer, so the ordinary text and paragraph methods fill the note until
// NoteEnd. A nested start is only counted, so its content joins the outer note.
void THtml5Writer::NoteStart(const rtf::TNote& N) {
    if (FInNote) {  // the reader never nests notes; be safe all the same
        ++FNoteDepth;
        return;
    }
    // Must be set before NoteId, AppendNoteMark and AppendNoteLead are used, since they read the
    // kind and number from FNote.
    FNote = N;
    FInNote = true;
    FNoteHidden = !Shown(N.MarkFormat) || (N.Kind == rtf::TNoteKind::Comment && !FOptions.KeepComments);
    const std::string ref = NoteId(true), note = NoteId(false);
    TBuffer& d = *FDest;
    if (FInParagraph && !FNoteHidden) {
        d.append("<sup id=\"");
        d.append(ref);
        d.append("\">");
        // HTML allows no link inside a link, so within an open one the mark stays plain and
        // carries only its id.
        if (!FLinkOpen) {
            d.append("<a href=\"#");
            d.append(note);
            d.append("\">");
        }
        AppendNoteMark(d);
        if (!FLinkOpen) d.append("</a>");
        d.append("</sup>");
        FParaHasContent = true;
    }
    // The referring paragraph's state waits while the note is written.
    FSaved = TParaState{FPara,     FInParagraph, FParaHasContent, FParaStart,  FParaClose,
                        FLinkOpen, FLinkPending, FLinkDepth,      FFieldDepth, FInlines};
    // Cleared without writing end tags: these elements are still open in the body and continue
    // after the note.
    FInlines.clear();
    FInlinesSynced = false;
    FInParagraph = false;
    FLinkOpen = false;
    FLinkPending = false;
    FLinkDepth = 0;
    FFieldDepth = 0;
    // A hidden note is still rendered, but into a scratch buffer that NoteEnd empties.
    TBuffer& notes = FNoteHidden                         ? FDropped
                     : N.Kind == rtf::TNoteKind::Endnote ? FEndnotes
                     : N.Kind == rtf::TNoteKind::Comment ? FComments
                                                         : FFootnotes;
    notes.append("<div class=\"");
    notes.append(FPrefix);
    notes.append(N.Kind == rtf::TNoteKind::Comment ? "comment\" id=\"" : "note\" id=\"");
    notes.append(note);
    notes.append("\">\n");
    FDest = &notes;
    // A list level of its own, so that the note's lists neither continue nor close those of the
    // body.
    FContainers.emplace_back();
    FNoteFirstParagraph = true;
}

void THtml5Writer::NoteEnd(const rtf::TNote&) {
    // Ends pair with starts: nested ones use up the count first, and only the outermost end
    // restores the body.
    if (FNoteDepth > 0) {
        --FNoteDepth;
        return;
    }
    if (!FInNote) return;
    if (FInParagraph) EndParagraph();
    CloseLists(FContainers.back());
    if (FContainers.size() > 1) FContainers.pop_back();
    if (FNoteFirstParagraph) {  // a note without paragraphs still links back
        FNoteFirstParagraph = false;
        FDest->append("<p>");
        AppendNoteLead(*FDest);
        FDest->append("</p>\n");
    }
    FDest->append("</div>\n");
    // Clears the note's whole buffer, so it must run before FDest returns to the body.
    if (FCollecting || FNoteHidden) FDest->clear();
    FNoteHidden = false;
    FDest = &FOut.Buffer();
    FInNote = false;
    FPara = FSaved.Para;
    FInParagraph = FSaved.InParagraph;
    FParaHasContent = FSaved.HasContent;
    FParaStart = FSaved.Start;
    FParaClose = FSaved.Close;
    FLinkOpen = FSaved.LinkOpen;
    FLinkPending = FSaved.LinkPending;
    FLinkDepth = FSaved.LinkDepth;
    FFieldDepth = FSaved.FieldDepth;
    // The pointers still hold if the tag table was rebuilt during the note, because
    // ForgetUnusedTags updates FSaved as well.
    FInlines = FSaved.Inlines;
    FInlinesSynced = false;
}

// With prefix "t-", footnote 3 has the id "t-fn:3" and its reference "t-fnref:3". The rows are
// indexed by the kind's numeric value, so they must follow the order of TNoteKind.
std::string THtml5Writer::NoteId(bool Reference) const {
    static constexpr const char* kIds[][2] = {{"fn:", "fnref:"}, {"en:", "enref:"}, {"cm:", "cmref:"}};
    return FPrefix + kIds[size_t(FNote.Kind)][Reference ? 1 : 0] + std::to_string(FNote.Number);
}

void THtml5Writer::AppendNoteMark(TBuffer& D) const {
    if (FNote.Kind != rtf::TNoteKind::Comment) {
        D.append(std::to_string(FNote.Number));
        return;
    }
    D.append("[");
    // Initials are document text and need escaping, unlike the number.
    AppendEscaped(D, FNote.Initials, false);
    D.append(std::to_string(FNote.Number));
    D.append("]");
}

void THtml5Writer::AppendNoteLead(TBuffer& D) const {
    D.append("<a href=\"#");
    D.append(NoteId(true));
    D.append("\">");
    AppendNoteMark(D);
    D.append("</a>");
    if (FNote.Kind == rtf::TNoteKind::Comment && !FNote.Author.empty()) {
        D.append(" <strong>");
        AppendEscaped(D, FNote.Author, false);
        D.append(":</strong>");
    }
}

// Appends to the main buffer whatever FDest is, so it belongs after the last NoteEnd, when each
// note's div is closed. A kind without notes gets no section.
void THtml5Writer::WriteNotes() {
    TBuffer& d = FOut.Buffer();
    if (!FFootnotes.empty()) {
        d.append("<section class=\"");
        d.append(FPrefix);
        d.append("footnotes\">\n<hr>\n");
        d.append(FFootnotes);
        d.append("</section>\n");
    }
    if (!FEndnotes.empty()) {
        d.append("<section class=\"");
        d.append(FPrefix);
        d.append("endnotes\">\n<hr>\n");
        d.append(FEndnotes);
        d.append("</section>\n");
    }
    if (!FComments.empty()) {
        d.append("<section class=\"");
        d.append(FPrefix);
        d.append("comments\">\n<hr>\n");
        d.append(FComments);
        d.append("</section>\n");
    }
}

}  // namespace tarnock::html5
