// TRichPopUpMenu on the real TRichEdit and TDBRichEdit, the latter linked to a
// SQLite file in a temporary folder, under Qt's offscreen platform.
#include "RichPopup.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QTextCursor>
#include <QTimer>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DataSetFixture.h"
#include "SysUtils.h"
#include "cTarnock.h"

using namespace tarnock;

namespace tarnock {
// Font styles in failure messages as their letters: B I U S.
void PrintTo(const TFontStyles& Styles, std::ostream* Out) {
    *Out << '{';
    // The first pair names std::pair and so fixes the element type for the braced ones after it.
    // Letters come out in this order whatever the set holds: bold with strike-out prints {BS}, no
    // style prints {}.
    for (auto [Style, Letter] : {std::pair{fsBold, 'B'}, {fsItalic, 'I'}, {fsUnderline, 'U'}, {fsStrikeOut, 'S'}})
        if (Styles.Contains(Style)) *Out << Letter;
    *Out << '}';
}
}  // namespace tarnock

namespace {

// Tests address this text by offset: "Hello" is 0 to 4, the space 5 and "world" 6 to 10, so a
// selection of 11 from 0 covers everything. A change of the wording has to be carried into those
// offsets.
const char* const Document = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Hello world}";
const std::string DocumentText = "Hello world";

// Item numbers count from 1 and include the separators, so the gaps here (2, 8, 10, 14, 18) are
// the separators of CaptionTable.
const std::set<int> AllCommands = {1, 3, 4, 5, 6, 7, 9, 11, 12, 13, 15, 16, 17, 19};

QClipboard* Clipboard() { return QGuiApplication::clipboard(); }

// googletest builds a new fixture for each test, so edits, menu state and handlers do not carry
// over. Members are destroyed in reverse order: both editors go before the menu and the data set
// they are attached to.
class RichPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Binding leaves the opening to the tests, which call Open themselves; several set
        // ReadOnly first.
        File.Bind(DataSet, "docs");
        // Loaded creates the items; before it the menu has no actions for Item to return.
        Menu.Loaded();
        Plain.SetRTF(Document);
        Plain.SetPopupMenu(&Menu);
        DB.SetPopupMenu(&Menu);
        // The clipboard belongs to the whole process, not to the fixture. Filling it here gives
        // each test the same start, with text for Paste to offer.
        Clipboard()->setText("clip");
    }

    // Offsets count from 0: on "Hello world", a start of 0 and a length of 6 take "Hello " with
    // its space.
    static void Select(TRichEdit& Control, int Start, int Length) {
        Control.SetSelStart(Start);
        Control.SetSelLength(Length);
    }

    // Opens the menu as a right click on the control does, then closes it.
    void Open(TRichEdit& Control) {
        // Item states are worked out during opening and stay readable after hide, so a test can
        // check them or run a command with the menu closed.
        Control.OpenContextMenu(QPoint(10, 10));
        Menu.hide();
    }

    // The check keeps a disabled item from looking like a command that had no effect. A failed
    // ASSERT returns from this helper alone; the calling test goes on with its next statement.
    void Run(int No) {
        ASSERT_TRUE(Menu.Item(No)->isEnabled()) << "item " << No;
        Menu.Item(No)->trigger();
    }

    std::set<int> EnabledCommands() const {
        std::set<int> Result;
        for (int No : AllCommands)
            if (Menu.Item(No)->isEnabled()) Result.insert(No);
        return Result;
    }

    // Unlike EnabledCommands this walks all 19 positions, because separators can be hidden too.
    std::set<int> HiddenItems() const {
        std::set<int> Result;
        for (int No = 1; No <= 19; ++No)
            if (!Menu.Item(No)->isVisible()) Result.insert(No);
        return Result;
    }

    // One table with a single row whose body is Document, so the data-aware editor starts from the
    // same text as Plain once the data set is open.
    const test::TSqliteFile File{"CREATE TABLE docs (id INTEGER PRIMARY KEY, body TEXT)",
                                 "INSERT INTO docs (body) VALUES (?)",
                                 {{QString::fromLatin1(Document)}}};
    TDataSet DataSet;
    TRichPopUpMenu Menu;
    TRichEdit Plain;
    test::TLinkedEditor Linked{&DataSet, "body"};
    // A reference to the editor inside Linked, not a second control; it has to follow Linked in
    // the declaration order.
    TDBRichEdit& DB = Linked.Edit;
};

// --- Building ---------------------------------------------------------------

struct TCaptionRow {
    const char* English;  // null: a separator
    const char* German;
};

// clang-format off
const TCaptionRow CaptionTable[19] = {
    {"Undo", "Rückgängig"},   {nullptr, nullptr},
    {"Cut", "Ausschneiden"},  {"Copy", "Kopieren"},
    {"Paste", "Einfügen"},    {"Delete", "Löschen"},
    {"Select all", "Alles markieren"},
    {nullptr, nullptr},       {"Font...", "Schriftart..."},
    {nullptr, nullptr},       {"Bold", "Fett"},
    {"Underlined", "Unterstrichen"},
    {"Italic", "Kursiv"},     {nullptr, nullptr},
    {"Align left", "Linksbündig"},
    {"Centered", "Zentriert"},
    {"Align Right", "Rechtsbündig"},
    {nullptr, nullptr},       {"Bullet", "Aufzählung"},
};
// clang-format on

TEST(RichPopupBuild, ItemsInBothLanguages) {
    for (TLanguage Language : {roEnglish, roGerman}) {
        SCOPED_TRACE(Language == roEnglish ? "English" : "German");
        TRichPopUpMenu Menu;
        Menu.Language = Language;
        EXPECT_TRUE(Menu.actions().isEmpty()) << "no items before loading ends";
        Menu.Loaded();
        Menu.Language = Language == roEnglish ? roGerman : roEnglish;  // too late to matter
        Menu.Loaded();                                                 // builds only once

        // A second build would have added its items to the first ones and given 38 actions.
        ASSERT_EQ(Menu.actions().size(), 19);
        for (int No = 1; No <= 19; ++No) {
            SCOPED_TRACE(No);
            QAction* Item = Menu.Item(No);
            // Item counts from 1 and the action list from 0, so item 1 is actions()[0]. The next
            // checks rely on the two agreeing.
            ASSERT_EQ(Item, Menu.actions()[No - 1]);
            const TCaptionRow& Row = CaptionTable[No - 1];
            EXPECT_EQ(Item->isSeparator(), Row.English == nullptr);
            if (Row.English) {
                EXPECT_EQ(Item->text(), QString::fromUtf8(Language == roEnglish ? Row.English : Row.German));
            }
            // This gives 11, 12, 13, 15, 16, 17 and 19: the three styles, the three alignments and
            // the bullet. 14 and 18 are the separators between them.
            const bool Checkable = No >= 11 && No != 14 && No != 18;
            EXPECT_EQ(Item->isCheckable(), Checkable);
            // Before any popup there is no control to read from, and the one mark set is left
            // alignment.
            EXPECT_EQ(Item->isChecked(), No == 15);
            EXPECT_TRUE(Item->isEnabled() && Item->isVisible());
        }
        QActionGroup* Group = Menu.Item(15)->actionGroup();
        ASSERT_NE(Group, nullptr);
        EXPECT_TRUE(Group->isExclusive());
        // The exclusive group must hold exactly the alignments. With a style item in it, choosing
        // Bold would clear the alignment mark.
        EXPECT_EQ(Group->actions(), (QList<QAction*>{Menu.Item(15), Menu.Item(16), Menu.Item(17)}));
        // Numbers just outside 1 to 19 give null instead of reaching past the list.
        EXPECT_EQ(Menu.Item(0), nullptr);
        EXPECT_EQ(Menu.Item(20), nullptr);
    }
}

// A dialog the menu makes itself is its child, so Qt deletes it with the menu. An assigned one
// stays the host's: the pointer is kept and no second dialog is created.
TEST(RichPopupBuild, FontDialogOwnOrAssigned) {
    TRichPopUpMenu Own;
    Own.Loaded();
    ASSERT_NE(Own.FontDialog, nullptr);
    EXPECT_EQ(Own.FontDialog->parent(), &Own);

    QFontDialog HostDialog;
    TRichPopUpMenu Assigned;
    Assigned.FontDialog = &HostDialog;
    Assigned.Loaded();
    EXPECT_EQ(Assigned.FontDialog, &HostDialog);
    EXPECT_EQ(Assigned.findChildren<QFontDialog*>().size(), 0);
}

// With the constructor's second argument true, Loaded creates neither items nor a font dialog, so
// even a number within the range, such as 1, yields null.
TEST(RichPopupBuild, NothingInDesignMode) {
    TRichPopUpMenu Menu(nullptr, true);
    EXPECT_TRUE(Menu.Designing());
    Menu.Loaded();
    EXPECT_TRUE(Menu.actions().isEmpty());
    EXPECT_EQ(Menu.FontDialog, nullptr);
    EXPECT_EQ(Menu.Item(1), nullptr);
}

// --- Item states --------------------------------------------------------------

// clang-format off
enum TControlCase {
    // The order matters: AfterOpening uses Plain for every value up to ccPlainInPlainText and DB
    // for the rest. A new case for the plain control belongs before ccDataAware.
    ccPlain, ccPlainInPlainText, ccDataAware, ccDataAwareReadOnly, ccDataAwareInPlainText,
    ccOtherWidget, ccNoPopupComponent, ccDataAwareWithoutSource, ccDataAwareWithoutDataSet
};
// clang-format on

struct TStateCase {
    // Also the suffix of the generated test's name, so it has to be unique and made of letters and
    // digits.
    const char* Name;
    TControlCase Control;
    std::set<int> Enabled;  // of the command items
    std::set<int> Hidden;
};

// Items 1 to 7 and 9 stay visible for a read-only field, though of these just Copy (4) and Select
// all (7) are enabled.
const std::set<int> ReadOnlyHidden = {8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
// AllCommands without item 1: these cases open the menu on text that has not been edited.
const std::set<int> AllButUndo = {3, 4, 5, 6, 7, 9, 11, 12, 13, 15, 16, 17, 19};

// Without this googletest would print the parameter as raw bytes or member by member; the name is
// enough to find the row.
void PrintTo(const TStateCase& Case, std::ostream* Out) { *Out << Case.Name; }

class RichPopupStates : public RichPopupTest, public ::testing::WithParamInterface<TStateCase> {};

// "Hello" is selected, the clipboard holds text and nothing can be undone.
TEST_P(RichPopupStates, AfterOpening) {
    const TStateCase& Case = GetParam();
    TDataSource EmptySource;
    QLineEdit Line;
    switch (Case.Control) {
        case ccPlain: break;
        case ccPlainInPlainText: Plain.SetPlainText(true); break;
        case ccDataAwareReadOnly: DataSet.ReadOnly = true; break;
        case ccDataAwareInPlainText: DB.SetPlainText(true); break;
        case ccDataAwareWithoutSource: DB.SetDataSource(nullptr); break;
        case ccDataAwareWithoutDataSet: DB.SetDataSource(&EmptySource); break;
        // The plainly linked editor, the other widget and the missing popup component need no
        // preparation here; the last two differ in how the menu is opened below.
        default: break;
    }
    // Opened after the switch, so that ReadOnly is already set when the data set opens.
    DataSet.Open();
    TRichEdit& Control = Case.Control <= ccPlainInPlainText ? Plain : static_cast<TRichEdit&>(DB);
    Select(Control, 0, 5);

    // A line edit has no OpenContextMenu, so the popup component is set by hand and Popup called
    // directly. The next branch leaves the component unset, as it is in a new menu.
    if (Case.Control == ccOtherWidget) {
        Menu.SetPopupComponent(&Line);
        Menu.Popup(10, 10);
        Menu.hide();
    } else if (Case.Control == ccNoPopupComponent) {
        Menu.Popup(10, 10);
        Menu.hide();
    } else {
        Open(Control);
        EXPECT_EQ(Menu.EditControl(), &Control);
    }
    EXPECT_EQ(EnabledCommands(), Case.Enabled);
    EXPECT_EQ(HiddenItems(), Case.Hidden);
}

// Plain-text mode matters for the data-aware editor alone: there Font and the formatting items are
// disabled, while the plain control keeps them. With nothing to edit, every command is disabled
// but none is hidden; hiding is kept for the read-only field.
INSTANTIATE_TEST_SUITE_P(RichPopupControls, RichPopupStates,
                         ::testing::Values(TStateCase{"Plain", ccPlain, AllButUndo, {}},
                                           TStateCase{"PlainInPlainText", ccPlainInPlainText, AllButUndo, {}},
                                           TStateCase{"DataAware", ccDataAware, AllButUndo, {}},
                                           TStateCase{"DataAwareReadOnly", ccDataAwareReadOnly, {4, 7}, ReadOnlyHidden},
                                           TStateCase{
                                               "DataAwareInPlainText", ccDataAwareInPlainText, {3, 4, 5, 6, 7}, {}},
                                           TStateCase{"OtherWidget", ccOtherWidget, {}, {}},
                                           TStateCase{"NoPopupComponent", ccNoPopupComponent, {}, {}},
                                           TStateCase{"DataAwareWithoutSource", ccDataAwareWithoutSource, {}, {}},
                                           TStateCase{"DataAwareWithoutDataSet", ccDataAwareWithoutDataSet, {}, {}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Cut, Copy and Delete need a selection, Paste needs clipboard text, Undo needs an edit, and
// Select all is off once everything is selected. So the row 0+11 lacks item 7, while 6+5, which
// takes just "world", has it.
TEST_F(RichPopupTest, EditingItemsFollowSelectionClipboardAndUndo) {
    struct TRow {
        int SelStart, SelLength;
        bool ClipboardText, Edited;
        std::set<int> Enabled;  // of items 1, 3..7
    } Rows[] = {
        {3, 0, false, false, {7}},
        {0, 11, true, false, {3, 4, 5, 6}},
        {6, 5, true, false, {3, 4, 5, 6, 7}},
        {0, 0, false, true, {1, 7}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.SelStart << "+" << Row.SelLength);
        Plain.SetRTF(Document);
        // textCursor returns a copy, but inserting through it changes the document itself and
        // records an undo step, which enables item 1.
        if (Row.Edited) Plain.textCursor().insertText("x");
        if (Row.ClipboardText)
            Clipboard()->setText("clip");
        else
            Clipboard()->clear();
        // Selection and clipboard are set before opening, because that is when the items take
        // their states from them.
        Select(Plain, Row.SelStart, Row.SelLength);
        Open(Plain);
        std::set<int> Enabled;
        for (int No : {1, 3, 4, 5, 6, 7})
            if (Menu.Item(No)->isEnabled()) Enabled.insert(No);
        EXPECT_EQ(Enabled, Row.Enabled);
    }
}

// Both editors share one menu. The read-only opening hides eleven items, and the next opening on
// Plain has to show and enable them again instead of keeping what the last control left.
TEST_F(RichPopupTest, PlainControlGetsItsItemsBackAfterReadOnlyDataAware) {
    DataSet.ReadOnly = true;
    DataSet.Open();
    Open(DB);
    Select(Plain, 0, 5);
    Open(Plain);
    EXPECT_EQ(EnabledCommands(), AllButUndo);
    EXPECT_TRUE(HiddenItems().empty());
}

TEST_F(RichPopupTest, CheckMarksFollowTheControl) {
    Select(Plain, 0, 5);
    Plain.SetSelStyle({fsBold, fsItalic});
    Plain.SetParagraphAlignment(taCenter);
    Plain.SetParagraphNumbering(nsBullet);
    // Two characters inside the formatted "Hello": the marks have to come from the formatting at
    // the selection, not from a selection matching the formatted range.
    Select(Plain, 1, 2);
    EXPECT_TRUE(Menu.Item(15)->isChecked()) << "marked before the first popup";
    Open(Plain);
    auto Marks = [this] {
        std::set<int> Result;
        for (int No : {11, 12, 13, 15, 16, 17, 19})
            if (Menu.Item(No)->isChecked()) Result.insert(No);
        return Result;
    };
    EXPECT_EQ(Marks(), (std::set<int>{11, 13, 16, 19}));

    // SetSelStyle replaces the whole style, so bold and italic go and the marks 11 and 13 must be
    // cleared, not just 12 added. Likewise 16 gives way to 17, and 19 goes off.
    Plain.SetSelStyle({fsUnderline});
    Plain.SetParagraphAlignment(taRightJustify);
    Plain.SetParagraphNumbering(nsNone);
    Open(Plain);
    EXPECT_EQ(Marks(), (std::set<int>{12, 17}));
}

// The handler is called once before the menu has taken up its control, when EditControl is still
// null, and once after. A handler that uses EditControl has to expect null in the first call.
TEST_F(RichPopupTest, PopupHandlerRunsTwiceAroundPrepareItems) {
    std::vector<QWidget*> SeenControls;
    Menu.OnPopup = [&](TPopupMenu* Sender) {
        EXPECT_EQ(Sender, &Menu);
        SeenControls.push_back(Menu.EditControl());
    };
    Open(Plain);
    EXPECT_EQ(SeenControls, (std::vector<QWidget*>{nullptr, &Plain}));
}

// --- Data-aware control -------------------------------------------------------

TEST_F(RichPopupTest, OpeningOnDataAwareEntersEditStateKeepingSelection) {
    DataSet.Open();
    // The data set starts in browse state, so the edit state seen after opening is the menu's
    // doing.
    ASSERT_EQ(DataSet.State(), dsBrowse);
    // Entering edit state may move the caret (as a control reloading its field
    // does); the menu puts the selection back.
    DataSet.OnStateChange = [this](TDataSet* Sender) {
        if (Sender->State() == dsEdit) Select(DB, 0, 0);
    };
    Select(DB, 6, 5);
    Open(DB);
    EXPECT_EQ(DataSet.State(), dsEdit);
    EXPECT_EQ(DB.SelStart(), 6);
    EXPECT_EQ(DB.SelLength(), 5);

    // A command then changes the field that Post stores.
    Run(11);
    DataSet.Post();
    // Document contains no \b of its own, so the search cannot be satisfied by the text as it was
    // first stored.
    EXPECT_NE(DB.Field()->AsString().find("\\b"), std::string::npos) << DB.Field()->AsString();
}

// Opening on a read-only field must not try to edit: the state stays as Open left it.
TEST_F(RichPopupTest, ReadOnlyDataAwareStaysInBrowseState) {
    DataSet.ReadOnly = true;
    DataSet.Open();
    Open(DB);
    EXPECT_EQ(DataSet.State(), dsBrowse);
}

// Edit state is entered before the menu is shown, so an exception from the state handler passes
// through OpenContextMenu to the caller and nothing appears on the screen.
TEST_F(RichPopupTest, FailureEnteringEditStateKeepsTheMenuClosed) {
    DataSet.Open();
    DataSet.OnStateChange = [](TDataSet* Sender) {
        if (Sender->State() == dsEdit) throw Exception("record locked");
    };
    try {
        DB.OpenContextMenu(QPoint(10, 10));
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "record locked");
    }
    EXPECT_FALSE(Menu.isVisible());
}

// The same failure as in the test before, but arriving through Qt's event delivery, where an
// exception must not escape. It is turned into one report carrying its message.
TEST_F(RichPopupTest, RightClickFailureGoesToTheApplicationReport) {
    DataSet.Open();
    DataSet.OnStateChange = [](TDataSet* Sender) {
        if (Sender->State() == dsEdit) throw Exception("record locked");
    };
    std::vector<std::string> reported;
    SetApplicationExceptionReport([&](const std::string& Message) { reported.push_back(Message); });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(15, 15));
    // Sent to the viewport, the child widget on which a Qt scroll area receives its mouse and
    // context menu events.
    QApplication::sendEvent(DB.viewport(), &event);  // no exception leaves the event
    // The report function is global and captures a local vector by reference, so it is taken back
    // before that vector goes out of scope.
    SetApplicationExceptionReport(nullptr);
    EXPECT_EQ(reported, std::vector<std::string>{"record locked"});
    EXPECT_FALSE(Menu.isVisible());
}

// ToggleStyle called directly, without a menu: it has to enter edit state itself and keep the
// selection through that change.
TEST_F(RichPopupTest, ToggleStyleEntersEditStateFirst) {
    DataSet.Open();
    Select(DB, 0, 5);
    ToggleStyle(&DB, fsItalic);
    EXPECT_EQ(DataSet.State(), dsEdit);
    EXPECT_EQ(DB.SelStart(), 0);
    EXPECT_EQ(DB.SelLength(), 5);
    EXPECT_TRUE(DB.SelStyle().Contains(fsItalic));

    // Controls it cannot edit are left alone.
    QLineEdit Line;
    // A data-aware editor with no data source. These calls have no expectations of their own; the
    // test passes them by returning without a crash or an exception.
    TDBRichEdit Unlinked;
    ToggleStyle(nullptr, fsBold);
    ToggleStyle(&Line, fsBold);
    EnsureEditState(nullptr);
    EnsureEditState(&Line);
    EnsureEditState(&Unlinked);
    ToggleStyle(&Unlinked, fsBold);
}

// --- Commands -----------------------------------------------------------------

TEST_F(RichPopupTest, StyleItemsToggle) {
    const struct {
        int No;
        TFontStyle Style;
    } Rows[] = {{11, fsBold}, {12, fsUnderline}, {13, fsItalic}};
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.No);
        Select(Plain, 0, 5);
        Open(Plain);
        Run(Row.No);
        EXPECT_EQ(Plain.SelStyle(), TFontStyles{Row.Style});
        // Opened again so that the mark is taken from the changed text; the second run then finds
        // the style present and removes it. Each row thus ends without styles, which the next
        // row's exact comparison needs.
        Open(Plain);
        EXPECT_TRUE(Menu.Item(Row.No)->isChecked());
        Run(Row.No);
        EXPECT_EQ(Plain.SelStyle(), TFontStyles{});
    }
}

// Each character's attributes, as the tests compare them.
struct TCharAttributes {
    TFontStyles Style;
    QString Family;
    qreal PointSize;
    bool operator==(const TCharAttributes&) const = default;
};

// A bold character in Arial at 10 points prints as {B} Arial 10.
void PrintTo(const TCharAttributes& A, std::ostream* Out) {
    PrintTo(A.Style, Out);
    *Out << ' ' << A.Family.toStdString() << ' ' << A.PointSize;
}

std::vector<TCharAttributes> AttributesOf(const TRichEdit& Control) {
    std::vector<TCharAttributes> Result;
    // The raw text has one entry per document position, paragraph separators included, so an index
    // in the result is also a position in the document.
    const QString Raw = Control.document()->toRawText();
    QTextCursor Cursor(Control.document());
    for (int Pos = 0; Pos < Raw.size(); ++Pos) {
        // charFormat describes the character before the cursor, so character 0 is read with the
        // cursor at 1.
        Cursor.setPosition(Pos + 1);
        // A character format may leave font attributes unset; resolve fills these from the
        // document's default font, so that two characters compare by the font in effect.
        const QFont Font = Cursor.charFormat().font().resolve(Control.document()->defaultFont());
        TFontStyles Style;
        if (Font.bold()) Style = Style + fsBold;
        if (Font.italic()) Style = Style + fsItalic;
        if (Font.underline()) Style = Style + fsUnderline;
        if (Font.strikeOut()) Style = Style + fsStrikeOut;
        Result.push_back({Style, Font.family(), Font.pointSizeF()});
    }
    return Result;
}

// Runs of every style and of two faces and sizes; "mix" has all four styles.
const char* const MixedDocument =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\pard\\f0\\fs20 plain \\i italic\\i0  "
    "\\ul underlined\\ulnone  \\strike struck through\\strike0  \\b\\i\\ul\\strike mix\\b0\\i0\\ulnone\\strike0  "
    "\\f1\\fs28 big\\par}";

// A style command on a selection that mixes styles switches its own style on
// every character (on when the first character lacks it, off when it has it)
// and leaves every other attribute alone; one undo takes it back.
TEST_F(RichPopupTest, StyleItemsKeepTheOtherAttributesOfAMixedSelection) {
    const struct {
        int No;
        TFontStyle Style;
    } Items[] = {{11, fsBold}, {12, fsUnderline}, {13, fsItalic}};
    const std::string Text = "plain italic underlined struck through mix big";
    const int Mix = int(Text.find("mix"));
    // The whole text starts with the unstyled "plain", so each item switches on. The second
    // selection starts at "mix", offset 39, which has every style, so each item switches off over
    // the last 7 characters.
    const struct { int Start, Length; } Selections[] = {{0, int(Text.size())}, {Mix, int(Text.size()) - Mix}};
    for (const auto& Item : Items) {
        for (const auto& Selection : Selections) {
            SCOPED_TRACE(testing::Message() << "item " << Item.No << " from " << Selection.Start);
            Plain.SetRTF(MixedDocument);
            ASSERT_EQ(Plain.Text(), Text);
            const std::string RtfBefore = Plain.RTF();
            const std::vector<TCharAttributes> Before = AttributesOf(Plain);
            Select(Plain, Selection.Start, Selection.Length);
            const bool On = !Before[size_t(Selection.Start)].Style.Contains(Item.Style);
            Open(Plain);
            Run(Item.No);

            const std::vector<TCharAttributes> After = AttributesOf(Plain);
            ASSERT_EQ(After.size(), Before.size());
            for (size_t Pos = 0; Pos < Before.size(); ++Pos) {
                TCharAttributes Expected = Before[Pos];
                const bool Selected = int(Pos) >= Selection.Start && int(Pos) < Selection.Start + Selection.Length;
                // Adding a style already present or removing one that is absent leaves the set as
                // it was: "big" has none, so switching off does not alter it.
                if (Selected) Expected.Style = On ? Expected.Style + Item.Style : Expected.Style - Item.Style;
                EXPECT_EQ(After[Pos], Expected) << "character " << Pos << " '" << Text[Pos] << "'";
            }

            Open(Plain);
            Run(1);
            EXPECT_EQ(Plain.RTF(), RtfBefore) << "one undo step";
            // With nothing left to undo after a single Undo, the command was one step, however
            // many differently formatted runs it touched.
            EXPECT_FALSE(Plain.CanUndo());
        }
    }
}

// The converted document keeps the attributes too.
TEST_F(RichPopupTest, BoldOnAMixedSelectionKeepsTheOtherTagsInTheHtml) {
    Plain.SetRTF(MixedDocument);
    Plain.SelectAll();
    Open(Plain);
    Run(11);
    TTarnock Converter;
    Converter.SetOptions({});
    std::string Html;
    Converter.ConvertRichEdit(Plain, Html);
    // Bold encloses the entire selection, so one B tag opens at index 0 and the older tags nest
    // inside it. A tag closed and reopened around each run would not match.
    EXPECT_EQ(Html.find("<B>plain <I>italic</I> <U>underlined</U> <STRIKE>struck through</STRIKE> "
                        "<I><U><STRIKE>mix"),
              0u)
        << Html;
    EXPECT_GT(Html.find("</B>"), Html.find("big")) << Html;
}

TEST_F(RichPopupTest, AlignmentItemsSetAlignmentAndMarks) {
    // Left comes last because it is marked from the start: after the other two it has to be set
    // again, not merely left alone.
    const struct {
        int No;
        TAlignment Alignment;
    } Rows[] = {{16, taCenter}, {17, taRightJustify}, {15, taLeftJustify}};
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.No);
        Open(Plain);
        Run(Row.No);
        EXPECT_EQ(Plain.ParagraphAlignment(), Row.Alignment);
        // Read without opening again, so the marks come from the triggered item and its exclusive
        // group.
        for (int No : {15, 16, 17}) EXPECT_EQ(Menu.Item(No)->isChecked(), No == Row.No) << No;
    }
}

TEST_F(RichPopupTest, BulletSwitchesOnAndOff) {
    Open(Plain);
    Run(19);
    EXPECT_EQ(Plain.ParagraphNumbering(), nsBullet);
    Open(Plain);
    Run(19);
    EXPECT_EQ(Plain.ParagraphNumbering(), nsNone);
}

// Cut and Delete leave the same text and differ in the clipboard: Cut puts "Hello" there, Delete
// leaves "clip". Rows change both text and clipboard, so both are reset for each.
TEST_F(RichPopupTest, ClipboardItems) {
    const struct {
        const char* Name;
        int No;
        std::string Text;       // of the control afterwards
        const char* Clipboard;  // afterwards
    } Rows[] = {
        {"Cut", 3, " world", "Hello"},
        {"Copy", 4, "Hello world", "Hello"},
        {"Paste", 5, "clip world", "clip"},
        {"Delete", 6, " world", "clip"},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        Plain.SetRTF(Document);
        Clipboard()->setText("clip");
        Select(Plain, 0, 5);
        Open(Plain);
        Run(Row.No);
        EXPECT_EQ(Plain.Text(), Row.Text);
        EXPECT_EQ(Clipboard()->text(), QString(Row.Clipboard));
    }
}

TEST_F(RichPopupTest, UndoAndSelectAll) {
    Select(Plain, 0, 6);
    Open(Plain);
    Run(6);
    ASSERT_EQ(Plain.Text(), "world");
    Open(Plain);
    Run(1);
    EXPECT_EQ(Plain.Text(), DocumentText);

    // A bare caret, since Select all is disabled when everything is already selected.
    Select(Plain, 2, 0);
    Open(Plain);
    Run(7);
    EXPECT_EQ(Plain.SelStart(), 0);
    EXPECT_EQ(Plain.SelLength(), Plain.GetTextLen());
}

// The font dialog runs modally; a timer inside its event loop plays the user.
TEST_F(RichPopupTest, FontItemAppliesOnlyAConfirmedFont) {
    Select(Plain, 0, 5);
    QFont Start = Plain.SelFont();
    Start.setPointSize(15);
    Plain.SetSelFont(Start);
    // Cancelling comes first: the size must still be 15 for the second round, whose dialog is
    // again expected to start from 15.
    for (bool Confirm : {false, true}) {
        SCOPED_TRACE(Confirm ? "confirmed" : "cancelled");
        Select(Plain, 0, 5);
        Open(Plain);
        int Shown = 0;
        // A zero timer fires when an event loop next runs, which here is the dialog's own loop
        // inside Run(9). It has to be set before Run, which does not return until the dialog is
        // closed.
        QTimer::singleShot(0, Menu.FontDialog, [&] {
            ++Shown;
            EXPECT_TRUE(Menu.FontDialog->isVisible());
            EXPECT_EQ(Menu.FontDialog->currentFont().pointSize(), 15) << "given the selection's font";
            QFont Chosen = Menu.FontDialog->currentFont();
            Chosen.setPointSize(23);
            // The new size is set in both rounds, so cancelling shows that a changed choice is
            // dropped.
            Menu.FontDialog->setCurrentFont(Chosen);
            if (Confirm)
                Menu.FontDialog->accept();
            else
                Menu.FontDialog->reject();
        });
        Run(9);
        EXPECT_EQ(Shown, 1);
        Select(Plain, 0, 5);
        EXPECT_EQ(Plain.SelFont().pointSize(), Confirm ? 23 : 15);
    }
}

// Confirming the dialog unchanged keeps the selection's style, also for a
// family whose upright style is not called "Normal" ("Book" in DejaVu).
TEST_F(RichPopupTest, FontItemConfirmedUnchangedKeepsTheStyle) {
    if (!QFontDatabase::families().contains("DejaVu Sans")) GTEST_SKIP() << "font DejaVu Sans not installed";
    // Stands in for the modal loop: the dialog is accepted untouched, and true tells the menu that
    // it was confirmed.
    Menu.ExecFontDialog = [](QFontDialog* Dialog) {
        Dialog->accept();
        return true;
    };
    for (TFontStyles Style :
         {TFontStyles{}, TFontStyles{fsBold}, TFontStyles{fsItalic}, TFontStyles{fsBold, fsItalic}}) {
        SCOPED_TRACE(int(Style.Bits()));
        Select(Plain, 0, 5);
        QFont Font("DejaVu Sans", 15);
        Font.setBold(Style.Contains(fsBold));
        Font.setItalic(Style.Contains(fsItalic));
        Plain.SetSelFont(Font);
        Open(Plain);
        Run(9);
        EXPECT_EQ(Plain.SelStyle(), Style);
        EXPECT_EQ(Plain.SelFont().family(), "DejaVu Sans");
        EXPECT_EQ(Plain.SelFont().pointSize(), 15);
        // In Qt a style name takes precedence over weight and italic when a font is matched, so
        // one left behind by the dialog could defeat a later Bold or Italic command.
        EXPECT_TRUE(Plain.SelFont().styleName().isEmpty());
    }
}

// A text in fonts that are not installed: the dialog shows a substitute
// family. Confirmed unchanged it changes nothing; a changed size changes only
// the size of each character.
TEST_F(RichPopupTest, FontItemAppliesOnlyWhatTheDialogChanged) {
    // The test depends on substitution, which an installed family of that name would prevent.
    for (const char* Face : {"Tarnock Missing Face", "Other Missing Face"})
        ASSERT_FALSE(QFontDatabase::families().contains(Face)) << Face;
    const char* const Missing =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tarnock Missing Face;}{\\f1 Other Missing Face;}}\\pard"
        "\\f0\\fs20 first \\b bold\\b0  \\f1\\fs28\\i second\\i0\\par}";
    // Zero means confirm without a change. The handler captures this by reference, so one handler
    // serves both rounds.
    int NewSize = 0;
    Menu.ExecFontDialog = [&](QFontDialog* Dialog) {
        if (NewSize) {
            QFont Font = Dialog->currentFont();
            Font.setPointSize(NewSize);
            Dialog->setCurrentFont(Font);
        }
        Dialog->accept();
        return true;
    };
    for (int Size : {0, 17}) {
        SCOPED_TRACE(Size);
        NewSize = Size;
        Plain.SetRTF(Missing);
        const std::string RtfBefore = Plain.RTF();
        std::vector<TCharAttributes> Expected = AttributesOf(Plain);
        ASSERT_EQ(Expected.front().Family, "Tarnock Missing Face");
        Plain.SelectAll();
        Open(Plain);
        Run(9);
        if (Size == 0) {
            EXPECT_EQ(Plain.RTF(), RtfBefore);
            EXPECT_FALSE(Plain.CanUndo()) << "nothing was changed";
        } else {
            // RTF sizes are half-points, so the text starts at 10 and 14 points. Both become 17,
            // while each character keeps its own family, bold and italic.
            for (TCharAttributes& Character : Expected) Character.PointSize = Size;
        }
        EXPECT_EQ(AttributesOf(Plain), Expected);
    }
}

// Bold or italic text in a family that is not installed: the dialog shows
// the style the text has, in the family that draws it, and a style changed
// there is applied while the text keeps its own family.
TEST_F(RichPopupTest, FontItemShowsTheStyleOfAMissingFamily) {
    ASSERT_FALSE(QFontDatabase::families().contains("Tarnock Missing Face"));
    for (TFontStyles Style : {TFontStyles{fsBold}, TFontStyles{fsItalic}, TFontStyles{fsBold, fsItalic}}) {
        SCOPED_TRACE(int(Style.Bits()));
        // For bold and italic this gives \fs22\b\i before the text. The space in front of "styled"
        // ends the last control word and is not part of the text.
        Plain.SetRTF(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Tarnock Missing Face;}}\\pard\\f0\\fs22") +
                     (Style.Contains(fsBold) ? "\\b" : "") + (Style.Contains(fsItalic) ? "\\i" : "") +
                     " styled text\\par}");
        bool ShownBold = false, ShownItalic = false;
        Menu.ExecFontDialog = [&](QFontDialog* Dialog) {
            QFont Font = Dialog->currentFont();
            ShownBold = Font.bold();
            ShownItalic = Font.italic();
            // The family's own upright style chosen from the dialog's list.
            QString Upright;
            // Takes the shortest name among the styles that are not italic and no heavier than
            // normal, so "Book" wins over "ExtraLight". On equal length the first stays; with no
            // match the name is empty. The inner Style hides the loop's style set.
            for (const QString& Style : QFontDatabase::styles(Font.family()))
                if (!QFontDatabase::italic(Font.family(), Style) &&
                    QFontDatabase::weight(Font.family(), Style) <= QFont::Normal &&
                    (Upright.isEmpty() || Style.size() < Upright.size()))
                    Upright = Style;
            Font.setBold(false);
            Font.setItalic(false);
            Font.setStyleName(Upright);
            Dialog->setCurrentFont(Font);
            Dialog->accept();
            return true;
        };
        Plain.SelectAll();
        Open(Plain);
        Run(9);
        EXPECT_EQ(ShownBold, Style.Contains(fsBold));
        EXPECT_EQ(ShownItalic, Style.Contains(fsItalic));
        for (const TCharAttributes& Character : AttributesOf(Plain)) {
            EXPECT_EQ(Character.Style, TFontStyles{});
            EXPECT_EQ(Character.Family, "Tarnock Missing Face");
        }
    }
}

TEST_F(RichPopupTest, FontItemUsesTheHostsDialog) {
    QFontDialog HostDialog;
    TRichPopUpMenu HostMenu;
    HostMenu.FontDialog = &HostDialog;
    HostMenu.Loaded();
    QFontDialog* Used = nullptr;
    HostMenu.ExecFontDialog = [&](QFontDialog* Dialog) {
        Used = Dialog;
        QFont Chosen = Dialog->currentFont();
        Chosen.setPointSize(31);
        Dialog->setCurrentFont(Chosen);
        Dialog->accept();
        return true;
    };
    Plain.SetPopupMenu(&HostMenu);
    Select(Plain, 0, 5);
    // Opened by hand, because the fixture's Open would hide its own menu instead of HostMenu.
    Plain.OpenContextMenu(QPoint(10, 10));
    HostMenu.hide();
    HostMenu.Item(9)->trigger();
    EXPECT_EQ(Used, &HostDialog);
    EXPECT_EQ(Plain.SelFont().pointSize(), 31);
}

}  // namespace
