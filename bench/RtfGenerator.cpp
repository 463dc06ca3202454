/*
 * Builds a synthetic rich-text document by appending to one string: a header with fonts, colours
 * and default formatting, random paragraphs until the size is reached, and a closing brace.
 * Paragraphs are made of sentences, sentences of plain words and short formatted runs. Formatting
 * is switched on and off by control words rather than by groups, so each piece has to put back the
 * header's defaults (\f0, \fs20, \cf0 and the normal paragraph settings) before the next one
 * starts. One random sequence drives it all, so a changed draw alters everything after it.
 */
#include "RtfGenerator.h"

#include "Random.h"

#include <array>
#include <string_view>

namespace tarnock::bench {

namespace {

// Text words; a few carry hex escapes as the rich edit control writes
// characters above 127 (\'e9 for e-acute).
constexpr std::array<std::string_view, 96> kWords = {
    "the",        "of",         "and",        "to",           "in",
    "a",          "is",         "that",       "for",          "it",
    "as",         "was",        "with",       "be",           "by",
    "on",         "not",        "he",         "this",         "are",
    "or",         "his",        "from",       "at",           "which",
    "but",        "have",       "an",         "had",          "they",
    "you",        "were",       "their",      "one",          "all",
    "we",         "can",        "her",        "has",          "there",
    "been",       "if",         "more",       "when",         "will",
    "would",      "who",        "so",         "report",       "quarter",
    "figures",    "customer",   "delivery",   "schedule",     "meeting",
    "project",    "budget",     "review",     "approved",     "department",
    "contract",   "invoice",    "summary",    "minutes",      "office",
    "warehouse",  "shipment",   "estimate",   "revised",      "attached",
    "document",   "version",    "Monday",     "Tuesday",      "Friday",
    "January",    "October",    "Berlin",     "Chicago",      "Lisbon",
    "caf\\'e9",   "na\\'efve",  "M\\'fcller", "Stra\\'dfe",   "r\\'e9sum\\'e9",
    "fa\\'e7ade", "Z\\'fcrich", "se\\'f1or",  "50\\'b0C",     "\\'80 120",
    "\\'a7 4",    "1\\'bd",     "\\'a9 2024", "d\\'e9j\\'e0", "co\\'f6perate",
    "\\'c5sa",
};

// Bits of text that must be escaped in HTML.
constexpr std::array<std::string_view, 6> kSpecials = {
    "R&D", "a < b", "x > y", "Smith & Sons", "<none>", "A&B <-> C",
};

class TRtfWriter : TRandom {
public:
    TRtfWriter(std::string& Out, uint64_t Seed) : TRandom(Seed), Out(Out) {}

    void Header() {
        Out +=
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033"
            "{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}{\\f1\\froman\\fprq2\\fcharset0 Times New Roman;}"
            "{\\f2\\fmodern\\fprq1\\fcharset0 Courier New;}{\\f3\\fnil\\fcharset2 Symbol;}"
            "{\\f4\\fswiss\\fprq2\\fcharset0 Verdana;}}\r\n"
            "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;"
            "\\red128\\green0\\blue128;\\red192\\green80\\blue77;}\r\n"
            "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
            "\\pard\\sa200\\sl276\\slmult1\\f0\\fs20\\lang9 ";
    }

    void Paragraph() {
        // Of 100 draws on average, 68 give one to four plain sentences, 10 a centred sentence, 15
        // a bulleted list and 7 a bold heading.
        const uint32_t kind = Below(100);
        if (kind < 68) {
            Sentences(1 + Below(4));
            Out += "\\par\r\n";
        } else if (kind < 78) {
            // A centred paragraph, then back to the normal paragraph settings.
            Out += "\\pard\\qc\\sa200\\sl276\\slmult1 ";
            Sentences(1);
            Out += "\\par\r\n\\pard\\sa200\\sl276\\slmult1 ";
        } else if (kind < 93) {
            List();
        } else {
            // \fs counts half points, so the heading is 14 point and the \fs20 after it returns to
            // the normal 10.
            Out += "\\b\\fs28 ";
            Words(2 + Below(4));
            Out += "\\b0\\fs20\\par\r\n";
        }
    }

    void Footer() { Out += "}\r\n"; }

private:
    void Word() {
        // In 1000 draws, about 8 give a special, 4 an anchor, 1 an image tag and 987 a word from
        // the list. The markup is ordinary text here: <, > and & mean nothing to RTF, so they need
        // no escape.
        const uint32_t r = Below(1000);
        if (r < 8) {
            Out += kSpecials[Below(kSpecials.size())];
        } else if (r < 12) {
            // An anchor typed as text, as users paste them into documents.
            const uint32_t page = Below(1000);
            // The number is drawn once so that the address and the link text name the same page.
            Out += "<a href=\"http://www.example.com/docs/page" + std::to_string(page) + ".html\">page " +
                   std::to_string(page) + "</a>";
        } else if (r < 13) {
            Out += "<img src=\"images/figure" + std::to_string(Below(100)) + ".png\">";
        } else {
            Out += kWords[Below(kWords.size())];
        }
    }

    void Words(uint32_t Count) {
        for (uint32_t i = 0; i < Count; ++i) {
            if (i) Out += ' ';
            Word();
        }
    }

    // A run of 1 to 3 words between a switch and its reset.
    void Run(std::string_view On, std::string_view Off) {
        // The space after each control word ends it and is swallowed by the reader, so Run adds no
        // visible space around its words: \b report minutes\b0 shows just the two words.
        Out += On;
        Out += ' ';
        Words(1 + Below(3));
        Out += Off;
        Out += ' ';
    }

    void Sentence() {
        // Six to eighteen items, joined by a space or, one time in twelve, by a comma and a space.
        const uint32_t count = 6 + Below(13);
        for (uint32_t i = 0; i < count; ++i) {
            if (i) Out += (Below(12) == 0) ? ", " : " ";
            // The limits are running totals out of 200: bold has 12 chances, italic 9, underline
            // 7, colour 6, font 5, size 5, quotes 4, the contraction 2 and the tab 2. The other
            // 148, about three in four, are plain words.
            const uint32_t r = Below(200);
            if (r < 12) {
                Run("\\b", "\\b0");
            } else if (r < 21) {
                Run("\\i", "\\i0");
            } else if (r < 28) {
                Run("\\ul", "\\ulnone");
            } else if (r < 34) {
                // Colours 1 to 5 are those the header defines; entry 0 is left empty there and
                // stands for the default, which \cf0 restores.
                Run("\\cf" + std::to_string(1 + Below(5)), "\\cf0");
            } else if (r < 39) {
                // \f3 is left out because it is the Symbol font, which would show the words as
                // symbols.
                static constexpr std::array<std::string_view, 3> fonts = {"\\f1", "\\f2", "\\f4"};
                Run(fonts[Below(fonts.size())], "\\f0");
            } else if (r < 44) {
                static constexpr std::array<std::string_view, 4> sizes = {"\\fs16", "\\fs24", "\\fs28", "\\fs32"};
                Run(sizes[Below(sizes.size())], "\\fs20");
            } else if (r < 48) {
                Out += "\\ldblquote ";
                Words(1 + Below(4));
                Out += "\\rdblquote ";
            } else if (r < 50) {
                // The space is needed to end the control word; without it the reader would see
                // \rquotet.
                Out += "don\\rquote t";
            } else if (r < 52) {
                Out += "\\tab ";
                Word();
            } else {
                Word();
            }
        }
        Out += ". ";
    }

    void Sentences(uint32_t Count) {
        for (uint32_t i = 0; i < Count; ++i) Sentence();
    }

    void List() {
        const uint32_t items = 2 + Below(5);
        // Sets up the bullet and the indent, and already holds the first item's bullet text. These
        // settings carry over each \par, so later items add only their own \pntext group, and the
        // \pard after the loop ends the list.
        Out +=
            "\\pard{\\pntext\\f3\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf3\\pnindent0{\\pntxtb\\'B7}}"
            "\\fi-360\\li720\\sa200\\sl276\\slmult1 ";
        for (uint32_t i = 0; i < items; ++i) {
            if (i) Out += "{\\pntext\\f3\\'B7\\tab}";
            Words(3 + Below(10));
            Out += "\\par\r\n";
        }
        Out += "\\pard\\sa200\\sl276\\slmult1 ";
    }

    std::string& Out;
};

}  // namespace

std::string GenerateRichEditRTF(size_t TargetBytes, uint64_t Seed) {
    std::string rtf;
    rtf.reserve(TargetBytes + 4096);
    TRtfWriter writer(rtf, Seed);
    writer.Header();
    while (rtf.size() + 3 < TargetBytes) writer.Paragraph();
    // The loop stops once the size is within 3 bytes of the target, and the footer is exactly 3
    // bytes, so the result is never shorter than asked: text that stops at 997 of 1000 ends at
    // 1000.
    writer.Footer();
    return rtf;
}

}  // namespace tarnock::bench
