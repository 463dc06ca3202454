/*
 * Tests the RTF writer from two sides. The first tests hand events straight to a writer and
 * compare its output, whole or in part, with literal RTF, so they pin the exact order of control
 * words. The later ones read RTF into a recorder and into a writer, read the writer's result back,
 * and compare the two recordings. Both recordings are normalised first, so that only differences
 * the writer is expected to keep can fail a test.
 */
#include "RtfRecorder.h"
#include "RtfWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tarnock;
using tarnock::testing::Read;
using tarnock::testing::ReadFile;
using tarnock::testing::TRecorder;

namespace {

// RTF counts font sizes in half-points: 20 is ten point and comes out as \fs20.
rtf::TCharFormat Arial10() {
    rtf::TCharFormat f;
    f.FontName = "Arial";
    f.FontSize = 20;
    return f;
}

// Events must call DocumentEnd itself, since nothing here does so before the result is taken.
std::string Write(const std::function<void(rtf::TWriter&)>& Events) {
    rtf::TWriter w;
    Events(w);
    return w.Result();
}

TEST(RtfWriter, WritesWhatTheWindowsControlWrites) {
    std::string rtf = Write([](rtf::TWriter& w) {
        auto plain = Arial10();
        auto bold = plain;
        bold.Bold = true;
        auto red = plain;
        red.HasColor = true;
        red.Color = {255, 0, 0};
        w.Text("Hello ", plain);
        w.Text("bold", bold);
        w.Text(" red", red);
        w.ParagraphEnd({});
        rtf::TParaFormat centre;
        centre.Align = rtf::TAlign::Center;
        w.Text("centre", plain);
        w.ParagraphEnd(centre);
        w.Text("next", plain);
        w.ParagraphEnd({});
        w.DocumentEnd({});
    });
    // Colour 0 is the table's empty first entry, so red becomes \cf1 and the next paragraph goes
    // back with \cf0. Of the two spaces after \b0 the first only ends the control word; the second
    // belongs to " red".
    EXPECT_EQ(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 Hello \\b bold\\cf1\\b0  red\\par\r\n"
        "\\pard\\qc\\cf0 centre\\par\r\n"
        "\\pard next\\par\r\n"
        "}\r\n",
        rtf);
}

TEST(RtfWriter, EmptyDocumentIsOneParagraph) {
    rtf::TWriter w;
    // With no text to bring a font, this format supplies the \f0 and \fs20 expected below.
    w.DefaultFormat = Arial10();
    w.DocumentEnd({});
    EXPECT_EQ(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs20\\par\r\n}\r\n",
        w.Result());
}

TEST(RtfWriter, EscapesText) {
    std::string rtf = Write([](rtf::TWriter& w) {
        w.Text("a\\b{c}d \u00E9\u20AC\u03A9\U0001F600\tx\u2028y\uFFFC\x01z", Arial10());
        w.DocumentEnd({});
    });
    EXPECT_NE(std::string::npos,
              rtf.find("\\fs20 a\\\\b\\{c\\}d \\'e9\\'80\\u937?\\u-10179?\\u-8704?\\tab x\\line yz\\par"))
        << rtf;
}

TEST(RtfWriter, BulletsInTheControlsForm) {
    std::string rtf = Write([](rtf::TWriter& w) {
        rtf::TParaFormat bullet;
        bullet.List = rtf::TListKind::Bullet;
        bullet.LeftIndent = 720;
        bullet.FirstIndent = -360;
        w.Text("one", Arial10());
        w.ParagraphEnd(bullet);
        w.Text("two", Arial10());
        w.ParagraphEnd(bullet);
        w.Text("after", Arial10());
        w.ParagraphEnd({});
        w.DocumentEnd({});
    });
    EXPECT_NE(std::string::npos, rtf.find("{\\f1\\fnil\\fcharset2 Symbol;}")) << rtf;
    // Only the first item carries the \pn group and the indents. The second repeats just its
    // marker text, because paragraph properties last until the next \pard.
    EXPECT_NE(
        std::string::npos,
        rtf.find("\\viewkind4\\uc1\\pard\\f0\\fs20{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0"
                 "{\\pntxtb\\'B7}}\\fi-360\\li720 one\\par\r\n{\\pntext\\f1\\'B7\\tab}two\\par\r\n\\pard after\\par"))
        << rtf;
}

// Formats as the writer keeps them: the font's character set is not carried
// (text is Windows-1252 or \u), a run without a font gets the default, the
// one background is a highlight, and what the control has no words for
// (hidden text, capitals, languages) is not written.
rtf::TCharFormat Normalised(rtf::TCharFormat F) {
    F.FontCharset = F.FontCharset == 2 ? 2 : 0;
    if (F.FontName.empty()) F.FontName = "Arial";
    // A highlight wins over a background when a run has both.
    if (!F.HasHighlight && F.HasBackground) {
        F.HasHighlight = true;
        F.Highlight = F.Background;
    }
    F.HasBackground = false;
    F.Background = {};
    F.Hidden = F.Caps = F.SmallCaps = false;
    F.Language = 0;
    return F;
}

// Paragraph formats as the writer keeps them: alignment, indents, spacing,
// list kind, level and marker punctuation.
rtf::TParaFormat Normalised(const rtf::TParaFormat& P) {
    // Starting from a default format makes every field not copied here, such as ListId or
    // TableDepth, compare equal.
    rtf::TParaFormat f;
    f.Align = P.Align;
    f.LeftIndent = P.LeftIndent;
    f.RightIndent = P.RightIndent;
    f.FirstIndent = P.FirstIndent;
    f.SpaceBefore = P.SpaceBefore;
    f.SpaceAfter = P.SpaceAfter;
    f.List = P.List;
    f.ListLevel = P.ListLevel;
    f.ListPunct = P.ListPunct;
    return f;
}

// Reading what the writer wrote gives the same paragraphs, texts and formats.
void ExpectSameDocument(const TRecorder& A, const TRecorder& B) {
    ASSERT_EQ(A.PlainText(), B.PlainText());
    ASSERT_EQ(A.Paras.size(), B.Paras.size());
    for (size_t p = 0; p < A.Paras.size(); ++p) {
        EXPECT_EQ(Normalised(A.Paras[p].Format), Normalised(B.Paras[p].Format)) << "paragraph " << p;
        // One format per UTF-8 byte, so run boundaries don't matter: runs that differ only in
        // Hidden are two before normalising but equal after it.
        std::vector<rtf::TCharFormat> formatsA, formatsB;
        for (const auto& r : A.Paras[p].Runs)
            for (size_t c = 0; c < r.Text.size(); ++c) formatsA.push_back(Normalised(r.Format));
        for (const auto& r : B.Paras[p].Runs)
            for (size_t c = 0; c < r.Text.size(); ++c) formatsB.push_back(Normalised(r.Format));
        ASSERT_EQ(formatsA.size(), formatsB.size());
        for (size_t i = 0; i < formatsA.size(); ++i)
            ASSERT_EQ(formatsA[i], formatsB[i]) << "paragraph " << p << " character " << i;
    }
}

TEST(RtfWriter, ReadingWhatItWroteGivesTheSameDocument) {
    // The bytes c4 and e0 stand in a font of character set 204, so they are Cyrillic letters that
    // must survive without that set. The final "last" has no \par.
    const char* rtf =
        R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1 Times New Roman;}{\f2\fcharset204 Courier;}})"
        R"({\colortbl ;\red255\green0\blue0;\red0\green128\blue0;})"
        R"(\pard\fs20 plain {\b bold {\i both}} \ul under\ulnone  \strike gone\strike0  \cf1 red\cf0 )"
        R"(\highlight2 hl\highlight0  H\sub 2\nosupersub O x\super 2\nosupersub\par)"
        R"(\pard\qc\f1\fs32 centred {\'e9t\'e9 \u8364? \u20320?}\par)"
        R"(\pard\qr\li720\ri360\fi-240\sb100\sa200 right\tab tab\line line\par)"
        R"(\pard{\pntext\f0\'B7\tab}{\*\pn\pnlvlblt\pnf0\pnindent0{\pntxtb\'B7}}\fi-360\li720 b1\par)"
        R"({\pntext\f0\'B7\tab}b2\par)"
        R"(\pard{\pntext 1.\tab}{\*\pn\pnlvlbody\pnindent0\pnstart1\pnlcrm{\pntxta.}}\fi-360\li720 r1\par)"
        R"(\pard{\pntext 1)\tab}{\*\pn\pnlvlbody\pndec{\pntxta)}}p1\par)"
        R"(\pard{\pntext (a)\tab}{\*\pn\pnlvlbody\pnlcltr{\pntxtb(}{\pntxta)}}p2\par)"
        R"(\pard\f2 \'c4\'e0 a\{b\}c\\\par\par last})";
    TRecorder first = Read(rtf, true);
    rtf::TWriter writer;
    rtf::Read(rtf, writer);
    TRecorder second = Read(writer.Result(), true);
    ExpectSameDocument(first, second);
}

TEST(RtfWriter, CorpusRoundTrips) {
    const std::filesystem::path corpus = TARNOCK_CORPUS_DIR;
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() != ".rtf") continue;
        // The comparison's own messages name no file, so the trace adds it.
        SCOPED_TRACE(entry.path().filename().string());
        const std::string rtf = ReadFile(entry.path().string());
        // Both reads flatten tables, so a row compares as one tabbed paragraph.
        TRecorder first = Read(rtf, true);
        rtf::TWriter writer;
        rtf::Read(rtf, writer);
        // A failed ASSERT leaves only the helper; the loop goes on and the file still counts.
        ExpectSameDocument(first, Read(writer.Result(), true));
        ++files;
    }
    // A missing directory skips the test, but one with ten files or fewer fails it.
    EXPECT_GT(files, 10);
}

}  // namespace
