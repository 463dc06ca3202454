// Real documents from other writers: visible text against LibreOffice's
// reading of them, a few checked formats, and save-and-reload.
#include "QtHelpers.h"
#include "RichEdit.h"

#include "Classes.h"

#include <QRegularExpression>
#include <QTextList>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

using namespace tarnock;
using tarnock::testing::BlockOf;
using tarnock::testing::FormatAt;
using tarnock::testing::IsBold;
using tarnock::testing::Normalised;

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = TARNOCK_CORPUS_DIR;

// This is a macro because GTEST_SKIP returns from the function it stands in. Inside a helper
// function it would leave only the helper, and the test would run on without its files.
#define REQUIRE_CORPUS() \
    if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus

void LoadCorpusFile(TRichEdit& Edit, const std::string& Name) { Edit.LoadFromFile((kCorpus / Name).string()); }

// Files whose expected text the editor is not meant to match, and why.
const std::map<std::string, std::string> kTextExceptions = {
    {"pandoc_tables.rtf",
     "a body without {\\rtf1 around it: the rich edit control shows such text as it is, as plain text, where an "
     "RTF reader sees its seven tables"},
};

// Files whose expected text ends with the document's notes, as a page with a
// notes section shows them: how many lines they take. The editor shows no
// notes, so those lines are left out of the comparison.
const std::map<std::string, int> kNoteLines = {
    {"edge_footnote.rtf", 2},
};

// Trailing line ends go first, so that the last line break found is the one before a note. Each
// pass then cuts the last line together with the break before it: with a count of 2, "Body\n1 a\n2
// b\n" becomes "Body". A text with fewer lines than the count ends up empty.
std::string WithoutNoteLines(const std::string& Name, std::string Text) {
    const auto it = kNoteLines.find(Name);
    if (it == kNoteLines.end()) return Text;
    while (!Text.empty() && Text.back() == '\n') Text.pop_back();
    for (int i = 0; i < it->second; ++i) {
        const size_t eol = Text.rfind('\n');
        Text.erase(eol == std::string::npos ? 0 : eol);
    }
    return Text;
}

// The editor draws list bullets and numbers beside the text; the expected
// texts write them at the start of their lines. What looks like a marker at
// the start of a line is dropped from both sides.
QString WithoutListMarkers(const QString& Text) {
    // The marker has to be followed by a space or tab, so "1.5" at the start of a line stays. An
    // opening bracket is accepted before digits but not before letters: "(1) x" loses its marker
    // and "(a) x" keeps it. The multiline option lets the pattern match at the start of every line
    // and not just at the start of the text.
    static const QRegularExpression marker(
        QStringLiteral(
            "^[ \\t]*(?:[\u2022\u25E6\u25AA\u00B7\u25CF\u25A0\uF0B7]|\\(?[0-9]+[.)]|[a-zA-Z][.)]|[ivxlcIVXLC]+[.)])[ "
            "\\t]+"),
        QRegularExpression::MultilineOption);
    QString out = Text;
    out.replace(marker, QString());
    return out;
}

class CorpusText : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusText, VisibleTextMatchesTheExpectedText) {
    REQUIRE_CORPUS();
    const std::string name = GetParam();
    // The expected text has the document's base name, so "edge_footnote.rtf" is compared with
    // "expected_text/edge_footnote.txt". A document without such a file is skipped and does not
    // fail.
    const fs::path expected = kCorpus / "expected_text" / (fs::path(name).stem().string() + ".txt");
    if (!fs::exists(expected)) GTEST_SKIP() << "no expected text for " << name;
    if (const auto exception = kTextExceptions.find(name); exception != kTextExceptions.end())
        GTEST_SKIP() << name << ": " << exception->second;
    TRichEdit edit;
    LoadCorpusFile(edit, name);
    const std::string want = WithoutNoteLines(name, ReadFileBytes(expected.string()));
    // Markers have to go before Normalised runs. It joins all lines with single spaces, and after
    // that only a marker at the very start of the text could still be recognised.
    EXPECT_EQ(Normalised(WithoutListMarkers(QString::fromUtf8(want.data(), qsizetype(want.size())))),
              Normalised(WithoutListMarkers(edit.document()->toPlainText())));
}

// Without a corpus directory the list still has one name, so the suite keeps one test, which
// REQUIRE_CORPUS then skips. Subdirectories are not searched, and the extension has to be
// lower-case ".rtf".
std::vector<std::string> CorpusFiles() {
    std::vector<std::string> names;
    if (!fs::is_directory(kCorpus)) return {"absent.rtf"};
    for (const auto& entry : fs::directory_iterator(kCorpus))
        if (entry.path().extension() == ".rtf") names.push_back(entry.path().filename().string());
    // A directory is read in no particular order; sorting keeps the order of the tests the same
    // from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so "a-b.rtf"
// becomes "a_b". Names have to stay unique after this step: a second file called "a_b.rtf" would
// clash with it.
std::string TestName(const ::testing::TestParamInfo<std::string>& Info) {
    std::string name = fs::path(Info.param).stem().string();
    for (char& c : name)
        if (!isalnum((unsigned char)c)) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusText, ::testing::ValuesIn(CorpusFiles()), TestName);

TEST(Corpus, RichEditFormattingRuns) {
    REQUIRE_CORPUS();
    TRichEdit edit;
    LoadCorpusFile(edit, "richedit_msftedit_paragraph_properties.rtf");
    const QTextDocument& doc = *edit.document();
    EXPECT_EQ(22.0, FormatAt(doc, "is a").fontPointSize());
    // FormatAt looks at the first occurrence of the text, so each piece has to be chosen so that
    // its first occurrence is the run meant.
    EXPECT_EQ(11.0, FormatAt(doc, "This").fontPointSize());
    EXPECT_EQ(QStringList{"Calibri"}, FormatAt(doc, "This").fontFamilies().toStringList());
    EXPECT_TRUE(IsBold(FormatAt(doc, "simple")));
    EXPECT_FALSE(FormatAt(doc, "simple").fontUnderline());
    EXPECT_TRUE(FormatAt(doc, "five").fontUnderline());
    EXPECT_TRUE(FormatAt(doc, "paragraph document").fontItalic());
    EXPECT_FALSE(IsBold(FormatAt(doc, "document")));
    EXPECT_EQ(QColor(0, 77, 187), FormatAt(doc, "second").foreground().color());
    EXPECT_EQ(Qt::AlignHCenter,
              BlockOf(doc, "line break and it is centered").blockFormat().alignment() & Qt::AlignHorizontal_Mask);
    EXPECT_EQ(Qt::AlignRight, BlockOf(doc, "fourth").blockFormat().alignment() & Qt::AlignHorizontal_Mask);
    EXPECT_EQ(Qt::AlignLeft, BlockOf(doc, "left aligned").blockFormat().alignment() & Qt::AlignHorizontal_Mask);
    // At 96 pixels to the inch a pixel is 15 twips, so 200 twips are 13.33 pixels. The comparison
    // is exact, so the loader has to arrive at the same double.
    EXPECT_EQ(200 / 15.0, BlockOf(doc, "third").blockFormat().bottomMargin()) << "\\sa200";
}

TEST(Corpus, ColoursAndHighlights) {
    REQUIRE_CORPUS();
    TRichEdit edit;
    LoadCorpusFile(edit, "richedit_riched20_colors.rtf");
    const QTextDocument& doc = *edit.document();
    EXPECT_EQ(QColor(0, 255, 0), FormatAt(doc, "Colored Line").foreground().color());
    EXPECT_EQ(QColor(255, 0, 0), FormatAt(doc, "Highlighted Line").background().color());
    EXPECT_EQ(QColor(255, 255, 255), FormatAt(doc, "Colored & Highlighted").foreground().color());
    EXPECT_EQ(QColor(0, 0, 255), FormatAt(doc, "Colored & Highlighted").background().color());
    // RTF gives font sizes in half points, which is how a size such as 8.5 can occur.
    EXPECT_EQ(8.5, FormatAt(doc, "Normal Line 1").fontPointSize());
}

TEST(Corpus, CodePagesAndListsOfOtherWriters) {
    REQUIRE_CORPUS();
    TRichEdit edit;
    LoadCorpusFile(edit, "richedit_re3_cp1251_bytes.rtf");
    EXPECT_TRUE(edit.document()->toPlainText().contains(QString::fromUtf8("УХВАЛА")));
    EXPECT_TRUE(IsBold(FormatAt(*edit.document(), QString::fromUtf8("УХВАЛА"))));
    LoadCorpusFile(edit, "word_ansicpg1250_polish.rtf");
    const QString polish = edit.document()->toPlainText();
    // One of the two letters is enough to show that code page 1250 was used: their bytes, B9 and
    // B3, would read as superscript digits in code page 1252.
    EXPECT_TRUE(polish.contains(QString::fromUtf8("ą")) || polish.contains(QString::fromUtf8("ł")))
        << polish.left(200).toStdString();
    LoadCorpusFile(edit, "richedit_riched20_list.rtf");
    const QTextDocument& doc = *edit.document();
    ASSERT_TRUE(BlockOf(doc, "Bullet 2").textList());
    // Comparing the pointers shows that both paragraphs belong to the same QTextList, and not just
    // to two lists that look alike.
    EXPECT_EQ(BlockOf(doc, "Bullet").textList(), BlockOf(doc, "Bullet 2").textList()) << "one list";
    ASSERT_TRUE(BlockOf(doc, "List 2").textList());
    EXPECT_EQ(QTextListFormat::ListDecimal, BlockOf(doc, "List 2").textList()->format().style());
    EXPECT_FALSE(BlockOf(doc, "Paragraph 2").textList());
}

// Every character's format and every paragraph's format, as the writer sees
// them, so two documents can be compared.
struct TDocumentFacts {
    QString Text;
    // One entry for each character, whatever the fragments it lies in.
    std::vector<std::string> CharFacts;
    // One entry for each paragraph, in document order.
    std::vector<std::string> BlockFacts;
};

// Walks the blocks and their fragments and turns each format into a string, so that two documents
// can be compared with plain equality and a difference can be read in the test's output.
TDocumentFacts Facts(const QTextDocument& Doc) {
    TDocumentFacts f;
    // The raw text keeps the separators of paragraphs and of lines within a paragraph apart, where
    // toPlainText makes a newline of both. A line break that came back as a new paragraph would
    // therefore show.
    f.Text = Doc.toRawText();
    for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        // Stands in for a family or size that a fragment leaves unset, so a document that spells
        // out its default font equals one that merely implies it.
        const QFont font = Doc.defaultFont();
        std::ostringstream block;
        block << int(bf.alignment() & Qt::AlignHorizontal_Mask) << ' ' << bf.leftMargin() << ' ' << bf.rightMargin()
              << ' ' << bf.textIndent() << ' ' << bf.topMargin() << ' ' << bf.bottomMargin() << ' '
              << (b.textList() ? int(b.textList()->format().style()) : 0);
        f.BlockFacts.push_back(block.str());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat cf = it.fragment().charFormat();
            std::ostringstream c;
            const QStringList families = cf.fontFamilies().toStringList();
            c << (families.isEmpty() ? font.family() : families.first()).toStdString() << ' '
              << (cf.fontPointSize() > 0 ? cf.fontPointSize() : font.pointSizeF()) << ' ' << IsBold(cf)
              << cf.fontItalic() << cf.fontUnderline() << cf.fontStrikeOut() << ' ' << int(cf.verticalAlignment())
              << ' '
              << (cf.hasProperty(QTextFormat::ForegroundBrush) ? cf.foreground().color().name().toStdString() : "-")
              << ' '
              << (cf.hasProperty(QTextFormat::BackgroundBrush) ? cf.background().color().name().toStdString() : "-");
            // The same string is added once per character because a reload may split the text into
            // other fragments. "abcd" gives four entries whether it is one fragment or two.
            for (int i = 0; i < it.fragment().length(); ++i) f.CharFacts.push_back(c.str());
        }
    }
    return f;
}

// Writes the editor's content, reads it into a second editor and compares the facts of both. A
// failed ASSERT leaves only this function, so a caller's loop goes on to its next file.
void ExpectSaveAndReloadKeepsAll(TRichEdit& Edit) {
    std::ostringstream out;
    Edit.SaveToStream(out);
    TRichEdit again;
    std::istringstream in(out.str());
    again.LoadFromStream(in);
    const TDocumentFacts a = Facts(*Edit.document()), b = Facts(*again.document());
    ASSERT_EQ(a.Text.toStdString(), b.Text.toStdString());
    ASSERT_EQ(a.BlockFacts, b.BlockFacts);
    // The sizes have to agree before the loop below uses one index for both vectors. Comparing
    // entry by entry names the first differing character instead of printing both vectors whole.
    ASSERT_EQ(a.CharFacts.size(), b.CharFacts.size());
    for (size_t i = 0; i < a.CharFacts.size(); ++i) ASSERT_EQ(a.CharFacts[i], b.CharFacts[i]) << "character " << i;
}

TEST(Corpus, SaveAndReloadKeepsTextAndFormatting) {
    REQUIRE_CORPUS();
    for (const std::string& name : CorpusFiles()) {
        SCOPED_TRACE(name);
        TRichEdit edit;
        LoadCorpusFile(edit, name);
        ExpectSaveAndReloadKeepsAll(edit);
    }
}

TEST(RichEditRoundTrip, EditedContentSurvivesSaveAndReload) {
    TRichEdit edit;
    edit.textCursor().insertText("First paragraph\nSecond one\nThird");
    // "First " is six characters long and "paragraph" nine, so this selects the second word.
    edit.SetSelStart(6);
    edit.SetSelLength(9);
    edit.SetSelStyle({fsBold, fsItalic});
    QTextCharFormat red;
    red.setForeground(QColor(200, 10, 10));
    red.setFontPointSize(15);
    // Merging changes only the properties set in this format, so the selected word keeps its bold
    // and italic and gains the colour and size.
    edit.mergeCurrentCharFormat(red);
    // Text() and SetSelStart both count a paragraph break as two, so the position found can be
    // used directly: 15 characters and one break put "Second" at 17. No selection is needed, as
    // the alignment applies to the paragraph of the caret.
    edit.SetSelStart(int(edit.Text().find("Second")));
    edit.SetParagraphAlignment(taCenter);
    edit.SetSelStart(int(edit.Text().find("Third")));
    edit.SetParagraphNumbering(nsBullet);
    ExpectSaveAndReloadKeepsAll(edit);
}

}  // namespace
