/*
 * Checks the rich edit control by itself: RTF is read into its Qt document, looked at or changed
 * through the control's methods, and written out again. Formats are mostly checked on the document
 * and again in the written RTF, so reading and writing are tested apart from each other. Positions
 * and lengths passed to the control count a paragraph break as two characters, as Text() does,
 * which is why many tests search Text() for the place to select. The layout tests need the control
 * shown at a fixed size, because tabs and wrapped lines have positions only after layout.
 */
#include "QtHelpers.h"
#include "RichEdit.h"

#include "SysUtils.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QTextLayout>
#include <QTextList>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <sstream>

using namespace tarnock;
using tarnock::testing::BlockOf;
using tarnock::testing::FormatAt;
using tarnock::testing::IsBold;

namespace {

// Has one paragraph for each feature: character formats, centring with a character above ASCII, a
// bullet, and a plain one to show that \pard ends the list. The line ends between the pieces are
// no part of the text, as RTF ignores them.
const char* kSample =
    R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}{\f1\fnil\fcharset2 Symbol;}})"
    "\r\n"
    R"({\colortbl ;\red255\green0\blue0;})"
    "\r\n"
    R"(\viewkind4\uc1\pard\f0\fs20 Hello \b bold\b0  and \cf1\i red\cf0\i0\par)"
    "\r\n"
    R"(\pard\qc Centred caf\'e9\par)"
    "\r\n"
    R"(\pard{\pntext\f1\'B7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'B7}}\fi-360\li720 item\par)"
    "\r\n"
    R"(\pard last\par)"
    "\r\n}\r\n";

void Load(TRichEdit& Edit, const std::string& Content) {
    std::istringstream in(Content);
    Edit.LoadFromStream(in);
}

std::string Save(TRichEdit& Edit) {
    std::ostringstream out;
    Edit.SaveToStream(out);
    return out.str();
}

TEST(RichEdit, LoadsRtfWithItsFormatting) {
    TRichEdit edit;
    Load(edit, kSample);
    // Text() gives one byte per character, E9 for the accented letter, and a carriage return and
    // line feed between paragraphs.
    EXPECT_EQ("Hello bold and red\r\nCentred caf\xE9\r\nitem\r\nlast", edit.Text());
    const QTextDocument& doc = *edit.document();
    EXPECT_TRUE(IsBold(FormatAt(doc, "bold")));
    EXPECT_FALSE(IsBold(FormatAt(doc, "Hello")));
    EXPECT_TRUE(FormatAt(doc, "red").fontItalic());
    EXPECT_EQ(QColor(255, 0, 0), FormatAt(doc, "red").foreground().color());
    // \fs20 counts half points, so the size is 10.
    EXPECT_EQ(10.0, FormatAt(doc, "Hello").fontPointSize());
    EXPECT_EQ(QStringList{"Arial"}, FormatAt(doc, "Hello").fontFamilies().toStringList());
    // The mask leaves only the horizontal part, since an alignment value may carry other flags.
    EXPECT_EQ(Qt::AlignHCenter, BlockOf(doc, "Centred").blockFormat().alignment() & Qt::AlignHorizontal_Mask);
    ASSERT_TRUE(BlockOf(doc, "item").textList());
    EXPECT_EQ(QTextListFormat::ListDisc, BlockOf(doc, "item").textList()->format().style());
    EXPECT_FALSE(BlockOf(doc, "last").textList());
    EXPECT_EQ(4, doc.blockCount()) << "the last \\par ends the document";
    EXPECT_FALSE(edit.CanUndo()) << "loading is no undo step";
}

TEST(RichEdit, SavesRtfThatReadsBackTheSame) {
    TRichEdit edit;
    Load(edit, kSample);
    const std::string rtf = Save(edit);
    EXPECT_EQ(0u, rtf.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl", 0)) << rtf;
    EXPECT_NE(std::string::npos, rtf.find("{\\colortbl ;\\red255\\green0\\blue0;}")) << rtf;
    EXPECT_NE(std::string::npos, rtf.find("\\viewkind4\\uc1\\pard")) << rtf;
    // \pard resets only the paragraph's properties. The colour and italic of "red" at the end of
    // the line before have to be switched off by \cf0\i0, or "Centred" would inherit them.
    EXPECT_NE(std::string::npos, rtf.find("\\pard\\qc\\cf0\\i0 Centred caf\\'e9\\par")) << rtf;
    EXPECT_NE(std::string::npos, rtf.find("{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
                                          "\\fi-360\\li720 item\\par"))
        << rtf;
    TRichEdit again;
    Load(again, rtf);
    EXPECT_EQ(edit.Text(), again.Text());
    EXPECT_EQ(rtf, again.RTF()) << "writing is stable";
}

// Lists group as on the HTML5 page: a list of another id starts a list of its
// own, and the list before it does not go on after it; a nested list counts
// apart from the one around it.
TEST(RichEdit, ListsGroupByListIdAndLevel) {
    TRichEdit edit;
    // Each \ls number leads through the override table to a list id: \ls1 to list 1 with two
    // levels, \ls2 to list 2 with one. The level texts hold the level's number and a full stop.
    Load(edit,
         "{\\rtf1\\ansi{\\*\\listtable"
         "{\\list\\listtemplateid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}"
         "{\\listlevel\\levelnfc0{\\leveltext\\'02\\'01.;}}\\listid1}"
         "{\\list\\listtemplateid2{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}\\listid2}}"
         "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
         "{\\listoverride\\listid2\\listoverridecount0\\ls2}}"
         "\\pard\\ls1 one\\par\\pard\\ls1\\ilvl1 inner\\par\\pard\\ls1 two\\par"
         "\\pard\\ls2 other\\par\\pard\\ls1 again\\par}");
    const QTextDocument& doc = *edit.document();
    const char* const blocks[] = {"one", "inner", "two", "other", "again"};
    // "two" goes on to 2 although "inner" stands between, because the nested level counts for
    // itself. "again" starts at 1, because a paragraph of the other list came before it.
    const char* const numbers[] = {"1.", "1.", "2.", "1.", "1."};
    for (int i = 0; i < 5; ++i) {
        const QTextBlock block = BlockOf(doc, blocks[i]);
        ASSERT_TRUE(block.textList()) << blocks[i];
        EXPECT_EQ(QString::fromLatin1(numbers[i]), block.textList()->itemText(block)) << blocks[i];
    }
    EXPECT_EQ(BlockOf(doc, "one").textList(), BlockOf(doc, "two").textList());
    EXPECT_NE(BlockOf(doc, "two").textList(), BlockOf(doc, "again").textList());
}

// A list whose numbers read "1)" or "(a)" shows them so, and saving keeps them.
TEST(RichEdit, ListNumbersKeepTheirPunctuation) {
    TRichEdit edit;
    // The older paragraph numbering gives the text before the number in \pntxtb and the text after
    // it in \pntxta. The second list has both, so its "a" becomes "(a)".
    Load(edit,
         "{\\rtf1\\ansi\\pard{\\pntext 1)\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta)}}one\\par"
         "\\pard{\\pntext (a)\\tab}{\\*\\pn\\pnlvlbody\\pnlcltr{\\pntxtb(}{\\pntxta)}}alpha\\par}");
    const QTextDocument& doc = *edit.document();
    ASSERT_TRUE(BlockOf(doc, "one").textList());
    ASSERT_TRUE(BlockOf(doc, "alpha").textList());
    EXPECT_EQ(QStringLiteral("1)"), BlockOf(doc, "one").textList()->itemText(BlockOf(doc, "one")));
    EXPECT_EQ(QStringLiteral("(a)"), BlockOf(doc, "alpha").textList()->itemText(BlockOf(doc, "alpha")));
    const std::string rtf = Save(edit);
    // The writer puts the finished marker into \pntext, for readers that do not build the number
    // themselves.
    EXPECT_NE(std::string::npos, rtf.find(" 1)\\tab}")) << rtf;
    EXPECT_NE(std::string::npos, rtf.find(" (a)\\tab}")) << rtf;
}

TEST(RichEdit, TextPositionsCountALineBreakAsTwo) {
    TRichEdit edit;
    Load(edit, kSample);
    const std::string text = edit.Text();
    EXPECT_EQ(int(text.size()), edit.GetTextLen());
    // "Hello bold and red" has 18 characters and the break counts as two, so this is 20, while the
    // Qt document's own position is 19. The control has to convert in both directions.
    const int at = int(text.find("Centred"));
    edit.SetSelStart(at);
    EXPECT_EQ(at, edit.SelStart());
    EXPECT_EQ(0, edit.SelLength()) << "setting the start collapses the selection";
    // The length has to be set after the start, since setting the start clears any selection.
    edit.SetSelLength(7);
    EXPECT_EQ(at, edit.SelStart());
    EXPECT_EQ(7, edit.SelLength());
    EXPECT_EQ("Centred", edit.textCursor().selectedText().toStdString());
    edit.SelectAll();
    EXPECT_EQ(0, edit.SelStart());
    EXPECT_EQ(edit.GetTextLen(), edit.SelLength());
}

TEST(RichEdit, SelectionStyleReadAndMerged) {
    TRichEdit edit;
    Load(edit, kSample);
    const int at = int(edit.Text().find("bold"));
    edit.SetSelStart(at);
    edit.SetSelLength(4);
    EXPECT_EQ(TFontStyles{fsBold}, edit.SelStyle());
    // The set passed in replaces the old one, so a style is added by reading the current set,
    // extending it and writing it back.
    edit.SetSelStyle(edit.SelStyle() + fsUnderline + fsItalic);
    EXPECT_EQ((TFontStyles{fsBold, fsUnderline, fsItalic}), edit.SelStyle());
    edit.SetSelStyle(edit.SelStyle() - fsBold);
    EXPECT_FALSE(IsBold(FormatAt(*edit.document(), "bold")));
    EXPECT_TRUE(FormatAt(*edit.document(), "bold").fontUnderline());
    EXPECT_EQ("Hello bold and red", edit.Text().substr(0, 18)) << "style changes keep the text";
    EXPECT_TRUE(edit.CanUndo());
    const std::string rtf = edit.RTF();
    // Bold was taken out again, so the run opens with italic and underline directly before the
    // word.
    EXPECT_NE(std::string::npos, rtf.find("\\i\\ul bold")) << rtf;
}

TEST(RichEdit, SelectionFontReadAndWritten) {
    TRichEdit edit;
    Load(edit, kSample);
    edit.SetSelStart(0);
    edit.SetSelLength(5);
    EXPECT_EQ("Arial", edit.SelFont().family().toStdString());
    EXPECT_EQ(10, edit.SelFont().pointSize());
    QFont font("Courier New", 14);
    font.setBold(true);
    // A font carries family, size and style together, so the selection also turns bold without a
    // call to SetSelStyle.
    edit.SetSelFont(font);
    EXPECT_EQ(14, edit.SelFont().pointSize());
    EXPECT_TRUE(edit.SelStyle().Contains(fsBold));
    EXPECT_NE(std::string::npos, edit.RTF().find("Courier New;")) << edit.RTF();
}

TEST(RichEdit, AlignmentAndBulletsOfTheParagraph) {
    TRichEdit edit;
    Load(edit, kSample);
    edit.SetSelStart(int(edit.Text().find("Centred")));
    EXPECT_EQ(taCenter, edit.ParagraphAlignment());
    // There is no selection here; the paragraph that holds the caret is the one read and changed.
    edit.SetSelStart(0);
    EXPECT_EQ(taLeftJustify, edit.ParagraphAlignment());
    EXPECT_EQ(nsNone, edit.ParagraphNumbering());
    edit.SetParagraphAlignment(taRightJustify);
    EXPECT_EQ(taRightJustify, edit.ParagraphAlignment());
    edit.SetParagraphNumbering(nsBullet);
    EXPECT_EQ(nsBullet, edit.ParagraphNumbering());
    const std::string rtf = edit.RTF();
    EXPECT_NE(std::string::npos, rtf.find("\\pnlvlblt")) << rtf;
    EXPECT_NE(std::string::npos, rtf.find("\\qr")) << rtf;
    edit.Undo();
    EXPECT_EQ(nsNone, edit.ParagraphNumbering()) << "the bullet was one undo step";
    // The Undo above took away only the bullet added in this test; the one loaded with the
    // document is still there.
    edit.SetSelStart(int(edit.Text().find("item")));
    EXPECT_EQ(nsBullet, edit.ParagraphNumbering());
    edit.SetParagraphNumbering(nsNone);
    EXPECT_EQ(nsNone, edit.ParagraphNumbering());
    // No list is left at this point, one bullet being undone and the other removed, so the writer
    // may leave no trace of a marker.
    EXPECT_EQ(std::string::npos, edit.RTF().find("pntext")) << edit.RTF();
}

// A typed marker ("1.", a bullet) and a tab in a paragraph with a hanging
// indent: the text after the tab begins at the left indent, where the wrapped
// lines begin, as in a rich edit; and a list's own marker stands just before
// its text.
TEST(RichEdit, ListItemsHaveTheirMarkerJustBeforeTheText) {
    TRichEdit edit;
    // Narrow enough for the first paragraph to wrap, which the check of its second line needs.
    edit.resize(300, 400);
    edit.SetRTF(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}\\pard\\fi-360\\li720\\f0\\fs20 "
        "1.\\tab typed item whose text is long enough to wrap onto a second line of its own\\par"
        "\\pard\\fi-360\\li360 \\'95\\tab typed bullet\\par"
        "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 "
        "list item\\par}");
    edit.show();
    QAbstractTextDocumentLayout* documentLayout = edit.document()->documentLayout();
    // Qt lays out a document lazily. Asking for the rectangle of each block makes sure that its
    // lines exist before they are measured.
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next()) documentLayout->blockBoundingRect(b);
    for (const char* Text : {"typed item", "typed bullet"}) {
        SCOPED_TRACE(Text);
        const QTextBlock block = BlockOf(*edit.document(), Text);
        ASSERT_TRUE(block.isValid());
        const QTextLayout* layout = block.layout();
        ASSERT_GE(layout->lineCount(), 1);
        // The index just after the tab, where the item's text begins.
        const int afterTab = int(block.text().indexOf(QLatin1Char('\t'))) + 1;
        const qreal left = block.blockFormat().leftMargin();
        EXPECT_NEAR(layout->lineAt(0).x(), left - 24, 1.0) << "the marker hangs";
        // The tab has to end at the left indent, so the hanging indent acts as a tab stop.
        EXPECT_NEAR(layout->lineAt(0).cursorToX(afterTab), left, 1.0);
        if (layout->lineCount() > 1) {
            EXPECT_NEAR(layout->lineAt(1).x(), left, 1.0) << "wrapped lines begin at the left indent";
        }
    }
    EXPECT_LE(2, BlockOf(*edit.document(), "typed item").layout()->lineCount()) << "the item wraps";

    const QTextBlock item = BlockOf(*edit.document(), "list item");
    ASSERT_NE(nullptr, item.textList());
    // 720 twips are 48 pixels, with half a pixel allowed for rounding. The marker of a real list
    // is not part of the block's text, so the line begins with the item itself.
    EXPECT_LE(item.layout()->lineAt(0).x(), 48.5) << "the text at the RTF left indent";
}

// Tabs stop where RTF writers lay them out: default stops every \deftab
// (720 twips, 48 pixels, without one) from the page's left edge, whatever the
// paragraph's indent, and a hanging indent as a stop of its own unless the
// marker before the tab reaches it.
TEST(RichEdit, TabsStopAtTheDocumentsStops) {
    struct TCase {
        const char* Name;
        const char* Body;  // one paragraph; X marks the text after the tab
        // The third case shows why stops count from the page edge: \li750 starts the text at 50
        // pixels, and the next stop is 96, not 50 + 48 = 98. In the fourth the line starts at 24
        // and the hanging indent itself, at 48, is the stop.
        qreal Expected;    // where X begins; 0: the first stop past the marker
    } const kCases[] = {
        {"default stops", "\\pard A\\tab B\\tab X\\par", 96},
        {"the document's stops", "\\pard A\\tab X\\par", 0},
        {"stops from the page edge", "\\pard\\li750 1.\\tab X\\par", 96},
        {"hanging indent", "\\pard\\li720\\fi-360 1.\\tab X\\par", 48},
        {"marker as wide as the hang", "\\pard\\li720\\fi-360\\fs44 10.\\tab X\\par", 0},
    };
    for (const TCase& Case : kCases) {
        SCOPED_TRACE(Case.Name);
        // \deftab1440 spaces the stops 96 pixels apart instead of 48.
        const bool wideStops = std::string_view(Case.Name) == "the document's stops";
        TRichEdit edit;
        edit.resize(600, 200);
        edit.SetRTF(std::string("{\\rtf1\\ansi") + (wideStops ? "\\deftab1440" : "") +
                    "{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + Case.Body + "}");
        edit.show();
        const QTextBlock block = edit.document()->begin();
        edit.document()->documentLayout()->blockBoundingRect(block);
        const QTextLine line = block.layout()->lineAt(0);
        const int x = int(block.text().indexOf(QLatin1Char('X')));
        const int tab = int(block.text().indexOf(QLatin1Char('\t')));
        ASSERT_GT(x, 0);
        // Measured and not fixed in the table, because the width of the marker depends on the font
        // the machine has.
        const qreal markerEnd = line.cursorToX(tab);
        const qreal stop = wideStops ? 96 : 48;
        // The first stop at least two pixels past the marker. With stops every 48 pixels, a marker
        // ending at 30 gives floor(32 / 48) + 1 = 1, so 48; one ending at 47 gives floor(49 / 48)
        // + 1 = 2, so 96, as 48 would be too close.
        const qreal expected = Case.Expected ? Case.Expected : (std::floor((markerEnd + 2) / stop) + 1) * stop;
        EXPECT_NEAR(line.cursorToX(x), expected, 1.0) << "marker ends at " << markerEnd;
        EXPECT_GE(line.cursorToX(x), markerEnd + 2) << "the text never touches the marker";
    }
}

// A long load or write keeps the window painting and its timers running,
// and no input reaches the control meanwhile.
TEST(RichEdit, LongLoadsAndWritesLetTheWindowRepaint) {
    std::string rtf = "{\\rtf1\\ansi ";
    // Enough paragraphs for the load and the write to take a while, so that both have to let
    // events through on the way.
    for (int i = 0; i < 5000; ++i) rtf += "Paragraph " + std::to_string(i) + "\\par ";
    rtf += "}";
    TRichEdit edit;
    std::vector<int> percents;
    edit.OnLoadProgress = [&](int Percent) { percents.push_back(Percent); };
    int ticks = 0;
    bool readOnlyMeanwhile = true;
    QTimer timer;
    // An interval of zero fires whenever events are processed. The test never runs an event loop
    // itself, so each tick has to come from within SetRTF or RTF().
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        // Once false this stays false, so a single tick that finds the control open to input fails
        // the test.
        readOnlyMeanwhile = readOnlyMeanwhile && edit.isReadOnly() && edit.Busy();
    });
    timer.start(0);
    edit.SetRTF(rtf);
    // Kept so that ticks during the write can be told from those during the load.
    const int ticksLoading = ticks;
    EXPECT_GT(ticksLoading, 0);
    EXPECT_FALSE(percents.empty());
    // Repeated values are allowed, but progress may not go back.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    const std::string written = edit.RTF();
    timer.stop();
    EXPECT_GT(ticks, ticksLoading) << "the write repaints too";
    EXPECT_TRUE(readOnlyMeanwhile);
    // Both flags hold only during the work; an editor that was writable before has to be writable
    // again after it.
    EXPECT_FALSE(edit.isReadOnly());
    EXPECT_FALSE(edit.Busy());
    EXPECT_NE(written.find("Paragraph 4999"), std::string::npos);
}

TEST(RichEdit, EditingCommands) {
    TRichEdit edit;
    // The space after \rtf1 ends the control word and is not text, so the content begins with
    // "alpha".
    Load(edit, "{\\rtf1 alpha beta}");
    EXPECT_FALSE(edit.CanUndo());
    edit.SetSelStart(0);
    edit.SetSelLength(6);
    edit.CopyToClipboard();
    EXPECT_EQ("alpha ", QApplication::clipboard()->text().toStdString());
    // Copying leaves the selection in place, so this cuts the same six characters, including the
    // space.
    edit.CutToClipboard();
    EXPECT_EQ("beta", edit.Text());
    EXPECT_TRUE(edit.CanUndo());
    // Position 4 is the end of "beta", so the pasted text follows it.
    edit.SetSelStart(4);
    edit.PasteFromClipboard();
    EXPECT_EQ("betaalpha ", edit.Text());
    edit.SetSelStart(0);
    edit.SetSelLength(4);
    edit.ClearSelection();
    EXPECT_EQ("alpha ", edit.Text());
    edit.Undo();
    EXPECT_EQ("betaalpha ", edit.Text());
    edit.Clear();
    EXPECT_EQ("", edit.Text());
}

TEST(RichEdit, ReadOnlyRefusesChanges) {
    TRichEdit edit;
    Load(edit, "{\\rtf1 fixed}");
    edit.SetReadOnly(true);
    EXPECT_TRUE(edit.ReadOnly());
    EXPECT_TRUE(edit.isReadOnly());
    edit.SelectAll();
    // With everything selected, each of these three calls would change the text if it were let
    // through.
    edit.ClearSelection();
    edit.CutToClipboard();
    edit.PasteFromClipboard();
    EXPECT_EQ("fixed", edit.Text());
    edit.SetReadOnly(false);
    // The selection made above has survived the refused calls, so the same command now empties the
    // control.
    edit.ClearSelection();
    EXPECT_EQ("", edit.Text());
}

TEST(RichEdit, PlainTextModeLoadsAndSavesTheRawText) {
    TRichEdit edit;
    // The mode is set before the load because it decides whether the RTF is rendered or kept as it
    // stands.
    edit.SetPlainText(true);
    EXPECT_TRUE(edit.PlainText());
    // Contains RTF source, a line break and two bytes above ASCII, so any rendering or conversion
    // on the way would change it. The same bytes have to come back from Text() and from saving.
    const std::string raw = "{\\rtf1 not rendered}\r\ncaf\xE9 \x80";
    Load(edit, raw);
    EXPECT_EQ(raw, edit.Text());
    EXPECT_EQ(raw, Save(edit));
    EXPECT_EQ(0u, edit.RTF().rfind("{\\rtf1\\ansi", 0)) << "RTF() writes RTF whatever the mode";
}

TEST(RichEdit, RtfModeShowsOtherContentAsText) {
    TRichEdit edit;
    // There is no RTF header, so the content is shown as text. A lone line feed and a lone
    // carriage return each end a line, and both read back as the pair.
    Load(edit, "line one\nline two\rthree");
    EXPECT_EQ("line one\r\nline two\r\nthree", edit.Text());
}

TEST(RichEdit, FilesAndTheirErrors) {
    TRichEdit edit;
    try {
        edit.LoadFromFile("/nonexistent/dir/file.rtf");
        FAIL() << "no error";
    } catch (const Exception& e) {
        // Only the beginning is compared, so the message may go on after the file name.
        EXPECT_EQ(0u, e.Message().rfind("Cannot open file \"/nonexistent/dir/file.rtf\".", 0)) << e.Message();
    }
    const std::string path = TARNOCK_TEST_DATA "/qt/sample.rtf";
    edit.LoadFromFile(path);
    EXPECT_EQ("Tarnock sample\r\nBold and centred", edit.Text());
    EXPECT_TRUE(IsBold(FormatAt(*edit.document(), "Bold")));
}

TEST(RichEdit, SaveContentToStreamIsSaveToStream) {
    TRichEdit edit;
    Load(edit, kSample);
    // Called through the base class, to show that code knowing only this interface gets the same
    // RTF.
    TRichEditContent& content = edit;
    std::ostringstream out;
    content.SaveContentToStream(out);
    EXPECT_EQ(edit.RTF(), out.str());
}

TEST(RichEdit, ContextMenuOpensWithTheControlRecorded) {
    TRichEdit edit;
    TPopupMenu menu;
    edit.SetPopupMenu(&menu);
    EXPECT_EQ(&menu, edit.PopupMenu());
    int popups = 0;
    menu.OnPopup = [&](TPopupMenu* Sender) {
        EXPECT_EQ(&menu, Sender);
        // The control has to be recorded before OnPopup runs, so that a handler can tell which
        // control the menu was opened for.
        EXPECT_EQ(&edit, Sender->PopupComponent());
        ++popups;
    };
    edit.OpenContextMenu(QPoint(20, 20));
    EXPECT_EQ(1, popups);
    // OpenContextMenu returns while the menu is still open, so it is closed by hand before the
    // next one opens.
    menu.hide();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(30, 30));
    // The event goes to the viewport, the child widget that receives mouse input in a Qt scroll
    // area; the control has to pick it up from there.
    QApplication::sendEvent(edit.viewport(), &event);
    EXPECT_EQ(2, popups);
    menu.hide();
}

TEST(RichEdit, OnChangeFollowsTheText) {
    TRichEdit edit;
    int changes = 0;
    // Set before the load, which builds the document in many small changes but has to be reported
    // once.
    edit.OnChange = [&] { ++changes; };
    Load(edit, "{\\rtf1 a}");
    EXPECT_EQ(1, changes) << "a load is one change";
    edit.textCursor().insertText("b");
    EXPECT_EQ(2, changes);
}

}  // namespace
