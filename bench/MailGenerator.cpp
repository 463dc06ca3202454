/*
 * Builds a synthetic mail body by appending RTF to one string: a header, randomly chosen blocks
 * until the size is reached, then a footer. Each block writes its HTML tags through Tag and the
 * matching RTF formatting between \htmlrtf and \htmlrtf0, while the words themselves are written
 * once, outside both, for the two readings to share. The random draws and the text come from a
 * single writer object, so the order of the draws decides the output: adding, removing or moving
 * one changes the rest of the document for a given seed.
 */
#include "MailGenerator.h"

#include "Random.h"

#include <array>
#include <string_view>

namespace tarnock::bench {

namespace {

// Words of the message; a few carry characters above 127 as Outlook writes
// them (\'e9 in the document's code page, \u for the rest).
constexpr std::array<std::string_view, 64> kWords = {
    "the",
    "of",
    "and",
    "to",
    "in",
    "a",
    "is",
    "that",
    "for",
    "it",
    "as",
    "with",
    "be",
    "by",
    "on",
    "not",
    "this",
    "are",
    "from",
    "at",
    "which",
    "have",
    "we",
    "you",
    "will",
    "please",
    "report",
    "quarter",
    "figures",
    "customer",
    "delivery",
    "schedule",
    "meeting",
    "project",
    "budget",
    "review",
    "approved",
    "invoice",
    "summary",
    "minutes",
    "office",
    "shipment",
    "estimate",
    "revised",
    "attached",
    "document",
    "Monday",
    "Friday",
    "October",
    "Berlin",
    "Lisbon",
    "caf\\'e9",
    "M\\'fcller",
    "Z\\'fcrich",
    "se\\'f1or",
    "\\'80 120",
    "d\\'e9j\\'e0",
    // Entities as Outlook writes them: the reference in a tag group, the
    // character for the rendering.
    "R{\\*\\htmltag84 &amp;}\\htmlrtf &\\htmlrtf0 D",
    "a {\\*\\htmltag84 &lt;}\\htmlrtf <\\htmlrtf0  b",
    "\\u8364?5",
    "\\u8220?ok\\u8221?",
    "team",
    "thanks",
    "regards",
};

// What Word puts in a message's head: its style sheet, in a comment as it
// writes it.
constexpr std::string_view kHead =
    "{\\*\\htmltag19 <html xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:w=\"urn:schemas-microsoft-com:office:word\" xmlns=\"http://www.w3.org/TR/REC-html40\">}\r\n"
    "{\\*\\htmltag34 <head>}\r\n"
    "{\\*\\htmltag161 <meta name=\"Generator\" content=\"Microsoft Word 15 (filtered medium)\">}\r\n"
    "{\\*\\htmltag1 <title>Weekly update</title>}\r\n"
    "{\\*\\htmltag241 <style>}{\\*\\htmltag241 <!--\r\n/* Font Definitions */\r\n"
    "@font-face\r\n\t\\{font-family:\"Cambria Math\";\r\n\tpanose-1:2 4 5 3 5 4 6 3 2 4;\\}\r\n"
    "@font-face\r\n\t\\{font-family:Calibri;\r\n\tpanose-1:2 15 5 2 2 2 4 3 2 4;\\}\r\n"
    "/* Style Definitions */\r\n"
    "p.MsoNormal, li.MsoNormal, div.MsoNormal\r\n\t\\{margin:0cm;\r\n\tfont-size:11.0pt;\r\n"
    "\tfont-family:\"Calibri\",sans-serif;\\}\r\n"
    "a:link, "
    "span.MsoHyperlink\r\n\t\\{mso-style-priority:99;\r\n\tcolor:#0563C1;\r\n\ttext-decoration:underline;\\}\r\n"
    "span.EmailStyle17\r\n\t\\{mso-style-type:personal-compose;\r\n\tfont-family:\"Calibri\",sans-serif;\r\n"
    "\tcolor:windowtext;\\}\r\n"
    "@page WordSection1\r\n\t\\{size:612.0pt 792.0pt;\r\n\tmargin:72.0pt 72.0pt 72.0pt 72.0pt;\\}\r\n"
    "div.WordSection1\r\n\t\\{page:WordSection1;\\}\r\n-->}{\\*\\htmltag249 </style>}\r\n"
    "{\\*\\htmltag41 </head>}\r\n"
    "{\\*\\htmltag2 \\par }\r\n"
    "{\\*\\htmltag50 <body lang=EN-US link=\"#0563C1\" vlink=\"#954F72\" style='word-wrap:break-word'>}"
    "\\htmlrtf \\lang1033 \\htmlrtf0 \r\n"
    "{\\*\\htmltag96 <div class=WordSection1>}\\htmlrtf {\\htmlrtf0 \r\n";

class TMailWriter : TRandom {
public:
    TMailWriter(std::string& Out, uint64_t Seed) : TRandom(Seed), Out(Out) {}

    // Must run once, before the blocks. It leaves two groups open, the document's own and the one
    // that kHead opens after the WordSection1 div; Footer closes both. Blocks rely on the tables
    // set up here: \f4 is Calibri, \f2 is Symbol, and \cf1 is red 5, green 99, blue 193, the same
    // colour as the #0563C1 of the style sheet's links.
    void Header() {
        Out +=
            "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\fbidis \\deff0{\\fonttbl\r\n"
            "{\\f0\\fswiss\\fcharset0 Arial;}\r\n{\\f1\\fmodern Courier New;}\r\n{\\f2\\fnil\\fcharset2 Symbol;}\r\n"
            "{\\f3\\fmodern\\fcharset0 Courier New;}\r\n{\\f4\\fswiss\\fcharset0 Calibri;}}\r\n"
            "{\\colortbl\\red0\\green0\\blue0;\\red5\\green99\\blue193;\\red149\\green79\\blue114;}\r\n"
            "\\uc1\\pard\\plain\\deftab360 \\f0\\fs24 \r\n";
        Out += kHead;
    }

    void Block() {
        // Out of 100 draws on average, 70 give a paragraph, 15 a table, 10 a list and 5 an image.
        const uint32_t kind = Below(100);
        if (kind < 70)
            Paragraph();
        else if (kind < 85)
            Table();
        else if (kind < 95)
            List();
        else
            Image();
    }

    void Footer() {
        Out +=
            "\\htmlrtf }\\htmlrtf0 {\\*\\htmltag104 </div>}\r\n{\\*\\htmltag58 </body>}\r\n"
            "{\\*\\htmltag27 </html>}}\r\n";
    }

private:
    // Text of the message: the same bytes serve the HTML and the rendering.
    void Words(uint32_t Count) {
        for (uint32_t i = 0; i < Count; ++i) {
            // Spaces go between words only, so the caller decides what follows the last one.
            if (i) Out += ' ';
            Out += kWords[Below(kWords.size())];
        }
    }

    // Writes one markup group: Tag(72, "</p>") gives {\*\htmltag72 </p>}. The space ends the
    // control word and isn't part of the markup. Html goes in as it is, so a brace or backslash in
    // it would have to be escaped by the caller, as the style sheet in kHead does with \{ and \}.
    void Tag(int Flags, std::string_view Html) {
        Out += "{\\*\\htmltag" + std::to_string(Flags) + ' ';
        Out += Html;
        Out += '}';
    }

    // A styled run, as Word writes every run of a message.
    void Span() {
        static constexpr std::array<std::string_view, 4> kStyles = {
            "<span style='font-size:11.0pt;font-family:\"Calibri\",sans-serif'>",
            "<span style='font-size:10.0pt;font-family:\"Arial\",sans-serif;color:#1F497D'>",
            "<b><span style='font-size:12.0pt;color:#C00000'>",
            "<i><span lang=DE style='font-family:\"Calibri\",sans-serif'>",
        };
        // The style index also picks the RTF switch and the closing tags. Style 2 opens <b><span>,
        // sets \b, and closes </span> and then </b>; style 3 does the same with <i> and \i. Styles
        // 0 and 1 have only the span and use \f4. A reordering of kStyles must be matched in these
        // tests.
        const uint32_t s = Below(kStyles.size());
        Tag(84, kStyles[s]);
        // The brace opens a group in the rendering alone, so the font or bold set next ends with
        // the matching brace after the words.
        Out += "\\htmlrtf {";
        Out += s == 2 ? "\\b" : s == 3 ? "\\i" : "\\f4";
        Out += "\\htmlrtf0 ";
        Words(2 + Below(12));
        Out += "\\htmlrtf }\\htmlrtf0 ";
        Tag(92, "</span>");
        if (s == 2) Tag(92, "</b>");
        if (s == 3) Tag(92, "</i>");
    }

    // The address is built once and used twice, in the <a> tag for the HTML and in the HYPERLINK
    // field for the rendering, so that both point to the same page.
    void Link() {
        const std::string url = "https://intranet.example.com/docs/page" + std::to_string(Below(1000)) +
                                "?id=" + std::to_string(Below(100000)) + "&amp;ref=mail";
        Tag(84, "<a href=\"" + url + "\">");
        Out += "\\htmlrtf {\\field{\\*\\fldinst{HYPERLINK \"" + url + "\"}}{\\fldrslt\\cf1\\ul \\htmlrtf0 ";
        Words(1 + Below(4));
        // Two groups are still open here, \fldrslt and the \field around it, so two braces are
        // needed; \fldinst was closed where it was written.
        Out += "\\htmlrtf }\\htmlrtf0 \\htmlrtf }\\htmlrtf0 ";
        Tag(92, "</a>");
    }

    void Paragraph() {
        Tag(64, "<p class=MsoNormal>");
        Out += "\\htmlrtf {\\htmlrtf0 ";
        // One to five parts, each a styled span (6 in 10), a link (2 in 10) or bare words (2 in
        // 10).
        const uint32_t parts = 1 + Below(5);
        for (uint32_t i = 0; i < parts; ++i) {
            const uint32_t r = Below(10);
            if (r < 6)
                Span();
            else if (r < 8)
                Link();
            else
                Words(3 + Below(8));
            Out += ' ';
        }
        // One paragraph in four ends with a no-break space, written as the entity for the HTML and
        // as \'a0, its code page 1252 byte, for the rendering.
        if (Below(4) == 0) {
            Tag(84, "&nbsp;");
            Out += "\\htmlrtf \\'a0\\htmlrtf0 ";
        }
        // The \par sits inside the \htmlrtf stretch because the HTML gets its paragraph end from
        // </p>; outside it, the break would count in both. The brace closes the group opened after
        // the <p> tag.
        Out += "\\htmlrtf\\par}\\htmlrtf0\r\n";
        Tag(72, "</p>");
        Out += "\r\n";
    }

    // Groups nest as the tags do: one for the table, one for each row, and in each cell one for
    // the cell and one for its paragraph. \par, \cell and \row each come just before the brace
    // that closes their level, so a change to one opening string needs the same change at its end.
    void Table() {
        Tag(96,
            "<table class=MsoNormalTable border=0 cellspacing=0 cellpadding=0 width=600 "
            "style='width:450.0pt;border-collapse:collapse'>");
        Out += "\\htmlrtf {\\htmlrtf0 ";
        Tag(96, "<tbody>");
        // Two to five rows and two to four columns.
        const uint32_t rows = 2 + Below(4), cols = 2 + Below(3);
        for (uint32_t r = 0; r < rows; ++r) {
            Tag(96, "<tr>");
            Out += "\\htmlrtf {\\trowd\\cellx3000\\cellx6000\\htmlrtf0 ";
            for (uint32_t c = 0; c < cols; ++c) {
                // The columns share 600 pixels evenly: 300 each for two, 200 for three, 150 for
                // four. Only the first row gets the header shading.
                Tag(96, std::string("<td width=") + std::to_string(600 / cols) +
                            " valign=top style='border:solid #BFBFBF 1.0pt;padding:0cm 5.4pt 0cm 5.4pt" +
                            (r == 0 ? ";background:#DEEAF6" : "") + "'>");
                Out += "\\htmlrtf {\\htmlrtf0 ";
                Tag(64, "<p class=MsoNormal>");
                Out += "\\htmlrtf {\\htmlrtf0 ";
                if (Below(3) == 0)
                    Span();
                else
                    Words(1 + Below(5));
                Out += "\\htmlrtf\\par}\\htmlrtf0 ";
                Tag(72, "</p>");
                Out += "\\htmlrtf\\cell}\\htmlrtf0 ";
                Tag(104, "</td>");
            }
            Out += "\\htmlrtf\\row}\\htmlrtf0 ";
            Tag(104, "</tr>");
            Out += "\r\n";
        }
        Tag(104, "</tbody>");
        Out += "\\htmlrtf }\\htmlrtf0 ";
        Tag(104, "</table>");
        Out += "\r\n";
    }

    void List() {
        Tag(96, "<ul style='margin-top:0cm' type=disc>");
        Out += "\\htmlrtf {\\htmlrtf0 ";
        const uint32_t items = 2 + Below(4);
        for (uint32_t i = 0; i < items; ++i) {
            Tag(64, "<li class=MsoListParagraph style='margin-left:0cm;mso-list:l0 level1 lfo1'>");
            // The first brace opens the item's group and the second holds just the bullet,
            // character b7 in the Symbol font. The bullet is for the rendering alone, since <li>
            // draws its own in the HTML.
            Out += "\\htmlrtf {{\\pntext\\f2\\'b7\\tab}\\htmlrtf0 ";
            Words(3 + Below(9));
            Out += "\\htmlrtf\\par}\\htmlrtf0 ";
            Tag(72, "</li>");
            Out += "\r\n";
        }
        Out += "\\htmlrtf }\\htmlrtf0 ";
        Tag(104, "</ul>");
        Out += "\r\n";
    }

    // The picture exists only as an <img> tag with a content id; the rendering gets an empty
    // paragraph. With ten possible ids, a long message repeats them.
    void Image() {
        const std::string id = "image" + std::to_string(Below(10)) + ".png@01DA2B3C.4D5E6F70";
        Tag(64, "<p class=MsoNormal>");
        Out += "\\htmlrtf {\\htmlrtf0 ";
        Tag(84, "<img width=320 height=200 style='width:3.3333in;height:2.0833in' id=\"Picture_" +
                    std::to_string(Below(100)) + "\" src=\"cid:" + id + "\" alt=\"Chart\">");
        Out += "\\htmlrtf\\par}\\htmlrtf0 ";
        Tag(72, "</p>");
        Out += "\r\n";
    }

    // Refers to the caller's string, which must outlive the writer; the caller reads its size
    // between blocks.
    std::string& Out;
};

}  // namespace

std::string GenerateOutlookMail(size_t TargetBytes, uint64_t Seed) {
    std::string rtf;
    // Spare room for the last block and the footer; a longer overshoot just makes the string grow.
    rtf.reserve(TargetBytes + 4096);
    TMailWriter writer(rtf, Seed);
    writer.Header();
    while (rtf.size() + 64 < TargetBytes) writer.Block();
    // The loop ends once the size is within 64 bytes of the target, and the footer adds 93, so the
    // result passes the target. A target smaller than the header gives a header and footer with no
    // blocks.
    writer.Footer();
    return rtf;
}

}  // namespace tarnock::bench
