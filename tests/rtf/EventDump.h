// A reader handler that writes every event as one line of text, for tests
// that compare the events of a fragment with the lines they must give, and
// a renderer of a document's visible text.
//
// Lines: "[p ...]" and "[/p]" around a paragraph (with its heading level,
// style name, list, table depth and alignment when set), a run as its text in
// quotes followed by its character flags in braces when it has any, and one
// bracketed line for each other event.
#pragma once

#include "RtfReader.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace tarnock::testing {

// Two handlers turn the reader's events into text that tests can compare. TEventDump writes
// bracketed lines and gathers text in a buffer, which has to be flushed before another line goes
// out. TVisibleText builds the plain text, keeping notes apart until the document ends. In both,
// Out is complete once DocumentEnd has been called. The free functions here format single values
// for the dump and mostly leave out what is unset, so expected lines stay short.
inline std::string Quoted(std::string_view S) {
    std::string out = "\"";
    for (char c : S) {
        // Escaping quotes and backslashes keeps the end of the quoted text unambiguous.
        if (c == '"' || c == '\\') out += '\\';
        // A tab is written as \t so that it can be seen and typed in an expected line.
        if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out + "\"";
}

inline std::string Hex(rtf::TColor C) {
    // Room for six digits and the closing zero, as long as each channel is at most 0xff; 204, 0, 0
    // gives cc0000.
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", C.Red, C.Green, C.Blue);
    return buf;
}

inline const char* KindName(rtf::TListKind K) {
    // Indexed by the enum's value with no range check, so the names must follow the order of
    // TListKind and a new kind needs its name at the same place.
    static const char* const names[] = {"none",        "bullet",      "decimal",     "lower-alpha",
                                        "upper-alpha", "lower-roman", "upper-roman", "no-marker"};
    return names[int(K)];
}

inline const char* PunctName(rtf::TListPunct P) {
    // In the order of TListPunct, which indexes it.
    static const char* const names[] = {"period", "parenthesis", "parentheses", "bare"};
    return names[int(P)];
}

// A border as "solid/15/cc0000" (style, width in twips when given, colour
// when given).
inline std::string BorderText(const rtf::TBorder& B) {
    static const char* const names[] = {"unset",  "none",   "solid", "double", "dotted",
                                        "dashed", "groove", "ridge", "inset",  "outset"};
    std::string s = names[int(B.Style)];
    // A width of 0 is not printed, so it reads the same as no width.
    if (B.Width) s += "/" + std::to_string(B.Width);
    if (B.HasColor) s += "/" + Hex(B.Color);
    return s;
}

// Padding by side as "t,l,b,r" ("-" where none is given); empty when none is.
inline std::string PaddingText(const std::array<int16_t, 4>& P) {
    // -1 marks a side that is not given, while 0 is a real padding and is printed. With just the
    // top set to 108 the result is "108,-,-,-".
    if (P == std::array<int16_t, 4>{-1, -1, -1, -1}) return {};
    std::string s;
    for (size_t i = 0; i < 4; ++i) s += (i ? "," : "") + (P[i] < 0 ? std::string("-") : std::to_string(P[i]));
    return s;
}

// Borders given, as " top=solid/15 left=none" (Names by index).
inline std::string BordersText(const rtf::TBorder* Borders, size_t Count, const char* const* Names, char Sep) {
    std::string s;
    // Unset borders are skipped but None is printed: "left=none" says the document turned the
    // border off. Names must have at least Count entries.
    for (size_t i = 0; i < Count; ++i)
        if (Borders[i].Style != rtf::TBorderStyle::Unset)
            s += Sep + std::string(Names[i]) + "=" + BorderText(Borders[i]);
    return s;
}

// Lines come out in the order of the events, with nothing reordered or nested by indentation. An
// event without an override here leaves no line and does not split a run.
struct TEventDump : rtf::THandler {
    std::string Out;

    void Line(const std::string& L) {
        // Text that came before this event must be written first, or the event would appear ahead
        // of it. Overrides therefore write through Line and not to Out directly.
        FlushRun();
        Out += L + "\n";
    }
    void FlushRun() {
        // A flag of its own, not a test for an empty FRun, so that a run with empty text still
        // shows as "".
        if (!FHasRun) return;
        Out += Quoted(FRun) + (FFlags.empty() ? "" : "{" + FFlags + "}") + "\n";
        FRun.clear();
        FHasRun = false;
    }
    // Text with no event after it would otherwise stay in the buffer and be lost.
    void DocumentEnd(const rtf::TParaFormat&) override { FlushRun(); }

    void DocumentInfo(const rtf::TDocumentInfo& I) override {
        std::string s;
        auto add = [&](const char* Name, const std::string& V) {
            if (!V.empty()) s += std::string(" ") + Name + "=" + Quoted(V);
        };
        add("title", I.Title);
        add("subject", I.Subject);
        add("author", I.Author);
        add("keywords", I.Keywords);
        add("comment", I.Comment);
        add("company", I.Company);
        // Year 0 stands for no creation date.
        if (I.Created.Year) {
            char buf[40];
            std::snprintf(buf, sizeof buf, " created=%04d-%02d-%02dT%02d:%02d", I.Created.Year, I.Created.Month,
                          I.Created.Day, I.Created.Hour, I.Created.Minute);
            s += buf;
        }
        if (I.Language) s += " lang=" + std::to_string(I.Language);
        // A document with no information gives no line at all, even though the event came.
        if (!s.empty()) Line("[info" + s + "]");
    }
    void ParagraphStart(const rtf::TParaFormat& F) override {
        std::string s = "[p";
        if (F.HeadingLevel) s += " h" + std::to_string(F.HeadingLevel);
        if (!F.StyleName.empty()) s += " style=" + Quoted(F.StyleName);
        if (F.List != rtf::TListKind::None)
            s += std::string(" list=") + KindName(F.List) + " id=" + std::to_string(F.ListId) +
                 " level=" + std::to_string(F.ListLevel) + " start=" + std::to_string(F.ListStart);
        // Period is the default and is left out, so the absence of punct= means a period.
        if (F.ListPunct != rtf::TListPunct::Period) s += std::string(" punct=") + PunctName(F.ListPunct);
        if (F.TableDepth) s += " depth=" + std::to_string(F.TableDepth);
        if (F.Align == rtf::TAlign::Center) s += " center";
        if (F.Align == rtf::TAlign::Right) s += " right";
        if (F.Align == rtf::TAlign::Justify) s += " justify";
        if (F.Unterminated) s += " unterminated";
        Line(s + "]");
    }
    void ParagraphEnd(const rtf::TParaFormat&) override { Line("[/p]"); }
    void Text(std::string_view T, const rtf::TCharFormat& F) override {
        std::string flags;
        // Names are joined by single spaces in the fixed order of the calls below, so equal
        // formats give equal strings; Text relies on that when it compares runs. Bold with a
        // yellow highlight gives "b hl=ffff00".
        auto flag = [&](bool On, const char* Name) {
            if (On) flags += flags.empty() ? Name : std::string(" ") + Name;
        };
        flag(F.Bold, "b");
        flag(F.Italic, "i");
        flag(F.Underline, "u");
        flag(F.Strike, "s");
        flag(F.Vertical == rtf::TVertical::Sub, "sub");
        flag(F.Vertical == rtf::TVertical::Super, "sup");
        flag(F.Hidden, "hidden");
        flag(F.Caps, "caps");
        flag(F.SmallCaps, "scaps");
        flag(F.Deleted, "deleted");
        flag(F.Inserted, "inserted");
        if (F.Raise) flag(true, ("raise=" + std::to_string(F.Raise)).c_str());
        if (F.HasHighlight) flag(true, ("hl=" + Hex(F.Highlight)).c_str());
        // Consecutive runs with the same flags are one line: how the reader
        // cuts runs is not part of its contract.
        if (FHasRun && flags != FFlags) FlushRun();
        FHasRun = true;
        // Set after the flush above, which still needs the old flags for the run it writes.
        FFlags = flags;
        FRun += T;
    }
    void LineBreak(const rtf::TCharFormat&) override { Line("[br]"); }
    void PageBreak() override { Line("[page]"); }
    void SectionBreak() override { Line("[sect]"); }
    void TableStart(int D) override { Line("[table " + std::to_string(D) + "]"); }
    void TableEnd(int D) override { Line("[/table " + std::to_string(D) + "]"); }
    // Each cell is one word that starts with its right edge, its properties joined on by colons.
    // Two merged cells in a header row give "[row d=1 4680:hf 9360:hc header]".
    void RowStart(const rtf::TTableRow& R) override {
        std::string s = "[row d=" + std::to_string(R.Depth);
        for (const auto& c : R.Cells) {
            s += " " + std::to_string(c.RightEdge);
            if (c.HorizontalMerge == rtf::TMerge::First) s += ":hf";
            if (c.HorizontalMerge == rtf::TMerge::Continue) s += ":hc";
            if (c.VerticalMerge == rtf::TMerge::First) s += ":vf";
            if (c.VerticalMerge == rtf::TMerge::Continue) s += ":vc";
            if (c.HasShading) s += ":bg=" + Hex(c.Shading);
            if (c.VerticalAlign == rtf::TVerticalAlign::Center) s += ":middle";
            if (c.VerticalAlign == rtf::TVerticalAlign::Bottom) s += ":bottom";
            static const char* const sides[] = {"top", "left", "bottom", "right"};
            // A colon as separator keeps the borders attached to their cell; the row's own borders
            // below use a space.
            s += BordersText(c.Borders.data(), 4, sides, ':');
            if (std::string p = PaddingText(c.Padding); !p.empty()) s += ":pad=" + p;
        }
        if (R.Header) s += " header";
        if (R.Align == rtf::TAlign::Center) s += " center";
        if (R.Align == rtf::TAlign::Right) s += " right";
        if (R.LeftEdge) s += " left=" + std::to_string(R.LeftEdge);
        // A negative gap means none was given, so a gap of 0 is still printed, unlike a left edge
        // of 0.
        if (R.Gap >= 0) s += " gap=" + std::to_string(R.Gap);
        if (std::string p = PaddingText(R.Padding); !p.empty()) s += " pad=" + p;
        // The order is that of R.Borders: the four outer sides, then the two inner ones.
        static const char* const rowSides[] = {"top", "left", "bottom", "right", "inside-h", "inside-v"};
        s += BordersText(R.Borders.data(), 6, rowSides, ' ');
        Line(s + "]");
    }
    void RowEnd(const rtf::TTableRow&) override { Line("[/row]"); }
    void CellStart(const rtf::TTableRow&, int I) override { Line("[cell " + std::to_string(I) + "]"); }
    void CellEnd(const rtf::TTableRow&, int) override { Line("[/cell]"); }
    void FieldStart(const rtf::TField& F) override {
        // A field without a name shows as "-", which keeps the first word after "field" in place.
        std::string s = "[field " + (F.Name.empty() ? std::string("-") : F.Name);
        if (!F.Url.empty()) s += " url=" + Quoted(F.Url);
        if (!F.Anchor.empty()) s += " anchor=" + Quoted(F.Anchor) + (F.AnchorFound ? " found" : "");
        Line(s + "]");
    }
    void FieldEnd(const rtf::TField&) override { Line("[/field]"); }
    void HeaderStart(const rtf::THeader& H) override {
        // Indexed by H.Pages, so the order must follow that enum.
        static const char* const pages[] = {"all", "right", "left", "first"};
        Line(std::string(H.Kind == rtf::THeaderKind::Header ? "[header " : "[footer ") + pages[int(H.Pages)] +
             " section=" + std::to_string(H.Section) + "]");
    }
    void HeaderEnd(const rtf::THeader& H) override {
        Line(H.Kind == rtf::THeaderKind::Header ? "[/header]" : "[/footer]");
    }
    void BookmarkStart(std::string_view N, const rtf::TCharFormat& F) override {
        Line("[bookmark " + Quoted(N) + (F.Hidden ? " hidden" : "") + (F.Deleted ? " deleted" : "") + "]");
    }
    void BookmarkEnd(std::string_view N) override { Line("[/bookmark " + Quoted(N) + "]"); }
    void Picture(const rtf::TPicture& P) override {
        static const char* const kinds[] = {"png", "jpeg", "emf", "wmf", "pict", "bitmap", "other"};
        std::string bytes;
        // At most four bytes are shown, enough to tell a file signature such as 89504e47 for PNG;
        // the full size stands in bytes=.
        for (size_t i = 0; i < P.Bytes.size() && i < 4; ++i) {
            char buf[4];
            // Without the cast a negative char would be widened with its sign, and the two digits
            // would no longer fit the buffer.
            std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(P.Bytes[i]));
            bytes += buf;
        }
        Line(std::string("[pict ") + kinds[int(P.Kind)] + " " + std::to_string(P.Width) + "x" +
             std::to_string(P.Height) + " bytes=" + std::to_string(P.Bytes.size()) +
             (bytes.empty() ? "" : " " + bytes) + (P.Dropped ? " dropped" : "") + Crop(P) + Device(P) +
             (P.Format.Hidden ? " hidden" : "") + (P.Format.Deleted ? " deleted" : "") + "]");
    }
    static std::string Crop(const rtf::TPicture& P) {
        // One crop value that is not zero brings out all four, in the order left, top, right,
        // bottom.
        if (!P.CropLeft && !P.CropRight && !P.CropTop && !P.CropBottom) return {};
        return " crop=" + std::to_string(P.CropLeft) + "," + std::to_string(P.CropTop) + "," +
               std::to_string(P.CropRight) + "," + std::to_string(P.CropBottom);
    }
    static std::string Device(const rtf::TPicture& P) {
        if (!P.Device) return {};
        return " ddb " + std::to_string(P.PixelWidth) + "x" + std::to_string(P.PixelHeight) + "x" +
               std::to_string(P.BitsPerPixel) + " row=" + std::to_string(P.RowBytes);
    }
    void NoteStart(const rtf::TNote& N) override {
        // In the order of TNoteKind; the trailing blank separates the kind from the number.
        static constexpr const char* kKinds[] = {"footnote ", "endnote ", "comment "};
        std::string who;
        if (N.Kind == rtf::TNoteKind::Comment) who = " by \"" + N.Author + "\" \"" + N.Initials + "\"";
        Line(std::string("[note ") + kKinds[size_t(N.Kind)] + std::to_string(N.Number) + who + "]");
    }
    void NoteEnd(const rtf::TNote&) override { Line("[/note]"); }

private:
    // FFlags belongs to the text waiting in FRun and has meaning just while FHasRun is set.
    std::string FRun, FFlags;
    bool FHasRun = false;
};

// The visible text of a document as a browser would show the reader's
// events: a line per paragraph, cell and line break, list markers written
// out, hidden text and comments left out, and each note's text after the
// body behind its number, as a page with a notes section shows it.
struct TVisibleText : rtf::THandler {
    std::string Out;
    // Depth of open footnotes and endnotes; comments are tracked by InComment and leave it alone.
    int Note = 0;
    bool InComment = false;                       // the reader nests no notes: a comment holds none
    std::map<std::pair<int, int>, int> Counters;  // (list, level) -> next number
    // Each note's text, after its number, as a page with a notes section
    // shows it below the body; added to Out at the document's end.
    std::string Notes;

    // Inside a note, text goes to Notes, so the body runs on unbroken after the note's number.
    std::string& Target() { return Note ? Notes : Out; }

    void ParagraphStart(const rtf::TParaFormat& F) override {
        // Returns before the counters are touched, so a list inside a comment does not advance the
        // numbering of the body.
        if (InComment) return;
        if (Note) {
            // Paragraphs in a note are joined by a blank, which keeps each note on one line.
            Notes += " ";
            return;
        }
        // The break goes before the paragraph, not after it, so the text of a document starts with
        // an empty line.
        Out += "\n";
        if (F.List == rtf::TListKind::None || F.List == rtf::TListKind::NoMarker) return;
        if (F.List == rtf::TListKind::Bullet) {
            Out += "\xE2\x80\xA2 ";
            return;
        }
        // Numbering is kept per list and level, so a list interrupted by other paragraphs goes on
        // where it stopped.
        auto key = std::make_pair(F.ListId, F.ListLevel);
        auto it = Counters.find(key);
        // ListStart counts just when the pair is first seen. A list starting at 3 gives "3. ",
        // then "4. ", and the number is decimal whatever the list kind.
        if (it == Counters.end()) it = Counters.emplace(key, F.ListStart).first;
        Out += std::to_string(it->second++) + ". ";
    }
    void Text(std::string_view T, const rtf::TCharFormat& F) override {
        if (!F.Hidden && !InComment) Target() += T;
    }
    void LineBreak(const rtf::TCharFormat&) override {
        if (!InComment) Target() += Note ? " " : "\n";
    }
    void NoteStart(const rtf::TNote& N) override {
        if (N.Kind == rtf::TNoteKind::Comment) {
            InComment = true;
            return;
        }
        if (!Note) {
            // Written while Note is still 0 and with no blank before it: "word" with note 1
            // becomes "word1", which a word count takes as one word.
            Out += std::to_string(N.Number);
            // Opens the note's line; the note's first paragraph adds the blank after the number.
            Notes += "\n" + std::to_string(N.Number);
        }
        ++Note;
    }
    void NoteEnd(const rtf::TNote& N) override {
        // Must mirror NoteStart: a comment never raised Note, so lowering it here would send later
        // body text to Notes.
        if (N.Kind == rtf::TNoteKind::Comment)
            InComment = false;
        else
            --Note;
    }
    void CellStart(const rtf::TTableRow&, int) override {
        // Cells go on lines of their own, which keeps the text of neighbouring cells from running
        // together.
        if (!InComment) Target() += Note ? " " : "\n";
    }
    // Notes reach Out just here, in the order their numbers appeared in the body.
    void DocumentEnd(const rtf::TParaFormat&) override { Out += Notes; }
};

}  // namespace tarnock::testing
