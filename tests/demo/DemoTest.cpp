// The demo window "Tarnock Converter": start-up, Open, the option boxes,
// Convert and Stop, the tab width, View and the link, and the application's
// report of failures. Every case runs in a temporary working directory, so
// "tarnock_tmp.html" lands there; dialogs, message boxes and the desktop are
// replaced by recorders.
#include "TestSupport.h"
#include "appfrm.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tarnock;
using tarnock::test::ReadFile;
using tarnock::test::WriteFile;

namespace {

// The program's Qt settings are read from an empty folder of their own, under
// the program's name.
class DemoEnvironment : public ::testing::Environment {
public:
    // The folder has to be in place before a test creates a QSettings object, because Qt looks for
    // the settings under XDG_CONFIG_HOME. An empty folder keeps the user's own settings out of the
    // results.
    void SetUp() override {
        FConfig = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", FConfig->path().toLocal8Bit());
        QApplication::setApplicationName(QStringLiteral("Tarnock Converter"));
    }
    // Destroying the QTemporaryDir removes the folder. This runs once, after all tests, so the
    // tests share one settings folder.
    void TearDown() override { FConfig.reset(); }

private:
    std::unique_ptr<QTemporaryDir> FConfig;
};
::testing::Environment* const kDemoEnvironment = ::testing::AddGlobalTestEnvironment(new DemoEnvironment);

const std::string kGenerated = "File \"tarnock_tmp.html\" generated - processing time: ";

// Runs the event loop until Done() holds or the time is up.
bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs = 20000) {
    // Done() is asked before the clock, so a condition that already holds returns true without
    // running any events. On a timeout the result is false and the caller's assertion reports it.
    QElapsedTimer Clock;
    Clock.start();
    while (!Done()) {
        if (Clock.elapsed() > TimeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// There is no early exit here. Use this to let a layout settle, or to show that something does not
// happen, where there is no condition to wait for.
void RunEventsFor(int Ms) {
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < Ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// The bold word and the second paragraph give the tests something to look for: "<B>world" or a
// span in the HTML, and "Hello world." as rendered text.
const char* kSmallRTF =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\r\n"
    "\\pard\\plain\\f0\\fs20 Hello \\b world\\b0 .\\par\r\n"
    "Second line\\par\r\n}\r\n";

// A document large enough that a conversion takes a while; its last
// paragraph is "END-OF-DOCUMENT".
std::string LargeRTF(int Paragraphs) {
    // The numbered paragraphs and the last marker tell a stopped run from a whole one: "Paragraph
    // 0 " is there in both, while "END-OF-DOCUMENT" is missing after a stop.
    std::string RTF = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\r\n\\pard\\plain\\f0\\fs20 ";
    for (int i = 0; i < Paragraphs; ++i)
        RTF += "Paragraph " + std::to_string(i) + " of a long document, with some words to convert.\\par\r\n";
    RTF += "END-OF-DOCUMENT\\par\r\n}\r\n";
    return RTF;
}

// One recorded call of the form's MessageBox hook. The name hides gtest's own class, so the traces
// below have to write testing::Message.
struct Message {
    TMessageKind Kind;
    std::string Text;
};

class DemoTest : public ::testing::Test {
protected:
    // The working directory changes before the form is made, because the form looks for its about
    // document in the current directory while it is being built.
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        SavedDir = QDir::currentPath();
        QDir::setCurrent(Dir.path());
        MakeForm();
    }

    // The form goes first: its hooks write into members declared after it, which would otherwise
    // be destroyed before it. The old directory is restored before Dir deletes the temporary one.
    void TearDown() override {
        Form.reset();
        QDir::setCurrent(SavedDir);
    }

    // Builds a new form with its outside contacts replaced by recorders. A test may call it again
    // to repeat the construction, for example after placing a file that the constructor reads.
    void MakeForm() {
        // make_unique would build the new form while the old one still exists, so the old one is
        // destroyed beforehand.
        Form.reset();
        // StopRequested and CurrentFileName live outside the form and survive it. Without this
        // reset a test could begin with a pending stop or with the file name of an earlier test.
        StopRequested = false;
        CurrentFileName.clear();
        Form = std::make_unique<TForm1>();
        // Stands in for the file dialog. It returns what the test put into NextOpen, and an empty
        // name means that the user cancelled.
        Form->ExecuteOpenDialog = [this] {
            ++DialogCalls;
            return NextOpen;
        };
        Form->MessageBox = [this](TMessageKind Kind, const std::string& Text) { Messages.push_back({Kind, Text}); };
        Form->OpenURL = [this](const QUrl& Url) { Urls.push_back(Url); };
        // An empty list means a start without arguments, which makes the start-up action ask for a
        // file. Tests for the other cases fill it before they show the window.
        Form->ParamStrs.clear();
        // Each change of the status line is recorded, including one to an empty text, so the tests
        // can check the order of messages that pass too quickly to be seen.
        QObject::connect(Form->StatusBar1, &QStatusBar::messageChanged,
                         [this](const QString& Text) { Statuses.push_back(Text.toStdString()); });
    }

    // Shows the window without its start-up action.
    void ShowQuietly() {
        // show() starts the timer for the start-up action. Stopping it before the event loop runs
        // again means that it cannot fire and open the dialog in the middle of a test.
        Form->show();
        Form->Timer1->stop();
    }

    // Opens a file through "Open" and the dialog recorder.
    void Open(const std::string& Name) {
        // The name has to be set before the click, because click() runs the whole handler,
        // including the dialog hook, before it returns.
        NextOpen = Name;
        Form->Button3->click();
    }

    std::string Path(const std::string& Name) const { return Dir.filePath(QString::fromStdString(Name)).toStdString(); }
    std::string Status() const { return Form->StatusBar1->currentMessage().toStdString(); }
    std::string Caption() const { return Form->btnConvert->text().toStdString(); }
    // The path is relative, so it refers to the temporary directory that SetUp made current.
    bool HTMLWritten() const { return QFile::exists(QStringLiteral("tarnock_tmp.html")); }
    // Leaves out the information messages, so a test that expects one of those has to look at
    // Messages itself.
    std::vector<std::string> Errors() const {
        std::vector<std::string> R;
        for (const auto& M : Messages)
            if (M.Kind == mkError) R.push_back(M.Text);
        return R;
    }

    // Declared first and therefore destroyed last, after the form and the recorders.
    QTemporaryDir Dir;
    QString SavedDir;
    std::unique_ptr<TForm1> Form;
    std::string NextOpen;
    int DialogCalls = 0;
    std::vector<Message> Messages;
    std::vector<QUrl> Urls;
    std::vector<std::string> Statuses;
};

// The processing time differs from run to run, so a pattern accepts any number of digits. It is
// anchored at both ends, so a status with the note about a stop does not match.
bool IsGeneratedStatus(const std::string& S) {
    static const QRegularExpression Pattern(
        QStringLiteral("^File \"tarnock_tmp\\.html\" generated - processing time: \\d+ msec$"));
    return Pattern.match(QString::fromStdString(S)).hasMatch();
}

// The status after a run that a stop request cut short.
bool IsPartialStatus(const std::string& S) {
    // The note must stand at the end, and what comes before it must be a complete normal status.
    // The length is compared first, so the subtractions of sizes cannot go below zero.
    const std::string Note = " (stopped by user: the HTML is partial)";
    return S.size() > Note.size() && S.compare(S.size() - Note.size(), Note.size(), Note) == 0 &&
           IsGeneratedStatus(S.substr(0, S.size() - Note.size()));
}

// ---- The window as built ---------------------------------------------------------

TEST_F(DemoTest, WindowHoldsItsControlsWithTheirTextsAndSettings) {
    EXPECT_EQ(Form->objectName(), "Form1");
    EXPECT_EQ(Form->windowTitle(), "Tarnock Converter - Tarnock 1.117");
    EXPECT_EQ(Form->size(), QSize(625, 589));
    EXPECT_EQ(Form->minimumSize(), QSize(400, 420));

    struct Expected {
        const char* Name;
        QString Caption;
        QString Hint;
    };
    const Expected Buttons[] = {
        {"Button3", "Open", "Open a RTF file"},
        {"btnConvert", "Convert", "Convert to HTML"},
        {"btnView", "View", "View in Browser"},
        {"Button4", "Exit", "Close program"},
    };
    // The buttons are looked up by object name and not through the members, so the names are
    // checked as well.
    for (const auto& E : Buttons) {
        auto* Button = Form->findChild<QPushButton*>(E.Name);
        ASSERT_NE(Button, nullptr) << E.Name;
        EXPECT_EQ(Button->text(), E.Caption);
        EXPECT_EQ(Button->statusTip(), E.Hint);
        EXPECT_EQ(Button->size(), QSize(112, 25));
    }

    // These controls, the dialogs and the timer share no closer base class than QObject, so the
    // search asks for that.
    const char* Names[] = {"StatusBar1",  "TPanel1",      "Label4",       "Label5",      "Edit1",    "UpDown1",
                           "CheckBox10",  "Label2",       "ProgressBar1", "pgcMain",     "tbsAbout", "rtfAbout",
                           "tbsRichEdit", "Memo3",        "RichEdit1",    "TabSheet2",   "Memo4",    "memHTML",
                           "TabSheet3",   "Memo5",        "Memo2",        "TabSheet4",   "Memo6",    "rtfRTF",
                           "TabSheet1",   "memTokenlist", "openRTF",      "FontDialog1", "Timer1",   "RichPop1"};
    for (const char* Name : Names) EXPECT_NE(Form->findChild<QObject*>(Name), nullptr) << Name;

    const QString Tabs[] = {"About Tarnock...", "RichEdit", "HTML", "Template", "RTF code", "Token List"};
    // The number of tabs is asserted before the loop, which reads six tab texts by index.
    ASSERT_EQ(Form->pgcMain->count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Form->pgcMain->tabText(i), Tabs[i]);
    EXPECT_EQ(Form->pgcMain->currentWidget(), Form->tbsAbout);

    const std::pair<QPlainTextEdit*, QString> Notes[] = {
        {Form->Memo3,
         "This page displays the RTF file in a TRichEdit control. To generate HTML code, \nclick on \"Convert\". Note "
         "that you can edit the text in this window using the context menu \n(free RichPop component)."},
        {Form->Memo4,
         "This page displays the generated HTML source. \nTo display the HTML file in your default browser, just "
         "click the \"View\" button."},
        {Form->Memo5,
         "Tarnock uses this HTML template to add a standard background.\nIf you modify it, do not delete the "
         "\"%HTML%\" keyword."},
        {Form->Memo6,
         "This page displays the source RTF code.\nNote that this is the RTF code in the RTF file. After loading it "
         "into a RichEdit component, \nthe RTF code in memory is not the same!"},
    };
    // The height is a lower bound here; that it follows the text is the subject of the test after
    // this one.
    for (const auto& [Note, Text] : Notes) {
        EXPECT_EQ(Note->toPlainText(), Text) << Note->objectName().toStdString();
        EXPECT_GE(Note->height(), 49) << "49 pixels, or what the text needs";
    }
    EXPECT_EQ(Form->memTokenlist->toPlainText(), "memTokenlist");
    EXPECT_TRUE(Form->memHTML->PlainText() && Form->memHTML->ReadOnly());
    EXPECT_TRUE(Form->rtfRTF->PlainText() && Form->rtfRTF->ReadOnly());
    EXPECT_EQ(Form->memHTML->statusTip(), "HTML code");
    EXPECT_EQ(Form->rtfRTF->statusTip(), "RTF code");
    EXPECT_EQ(Form->RichEdit1->statusTip(), "RichEdit");
    EXPECT_EQ(Form->Memo2->statusTip(), "Template");

    EXPECT_EQ(Form->Edit1->text(), "0");
    EXPECT_EQ(Form->Edit1->statusTip(), "Replace <tab> by n spaces");
    EXPECT_EQ(Form->CheckBox10->text(), "Auto Refresh");
    EXPECT_TRUE(Form->CheckBox10->isChecked());
    EXPECT_EQ(Form->Label2->text(), "Quarvel");
    // The bar stands at 100 while nothing runs; the stop test relies on this value at the start of
    // a conversion.
    EXPECT_EQ(Form->ProgressBar1->value(), 100);
    // The start-up tests depend on this interval: they expect the dialog no sooner than 600 ms and
    // wait 800 ms to rule out a second one.
    EXPECT_EQ(Form->Timer1->interval(), 700);
    EXPECT_FALSE(Form->Timer1->isActive());
    EXPECT_EQ(Form->openRTF->nameFilters(), QStringList{"Rich Text Files (*.rtf)"});
    EXPECT_EQ(Form->openRTF->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(Form->RichEdit1->PopupMenu(), Form->RichPop1);
    EXPECT_EQ(Form->RichPop1->Language, roEnglish);
    EXPECT_NE(Form->RichPop1->Item(1), nullptr);  // the items are built

    // The converter's stored settings; the boxes added their ticks.
    const TTarnock& T = *Form->Tarnock1;
    EXPECT_EQ(T.Name(), "Tarnock1");
    // The count is asserted because the next line reads the first entry.
    ASSERT_EQ(T.BodyOptions().Count(), 1);
    EXPECT_EQ(T.BodyOptions()[0], "BGCOLOR=#CCCCCC");
    EXPECT_EQ(T.DefaultFontName, "Arial,Helvetica");
    EXPECT_EQ(T.DefaultFontSize, 10);
    EXPECT_FALSE(T.FailIfFileExists);
    EXPECT_EQ(T.MetaContentType, "text/html;CHARSET=iso8859-1");
    EXPECT_EQ(T.TabWidth, 0);
    EXPECT_TRUE(T.Title.empty());

    // Without an about document in reach, the About page tells why.
    EXPECT_NE(Form->rtfAbout->Text().find("Cannot open file"), std::string::npos);

    // Shown: the template, the link's hint, the dialog's title and the timer.
    Form->show();
    EXPECT_EQ(Form->Memo2->toPlainText().toStdString(), kTemplate);
    EXPECT_EQ(Form->Label2->toolTip().toStdString(), TForm1::MakerPageAddress());
    EXPECT_EQ(Form->openRTF->windowTitle(), Form->windowTitle());
    EXPECT_TRUE(Form->Timer1->isActive());
    // The test ends here, and the start-up action is not part of it.
    Form->Timer1->stop();
}

// Each note shows its whole text, at the window's width and at its minimum
// width, in the window's font and in a larger one: its height follows the
// text and nothing scrolls.
TEST_F(DemoTest, NotesShowTheirWholeText) {
    ShowQuietly();
    const std::pair<QWidget*, QPlainTextEdit*> Pages[] = {{Form->tbsRichEdit, Form->Memo3},
                                                          {Form->TabSheet2, Form->Memo4},
                                                          {Form->TabSheet3, Form->Memo5},
                                                          {Form->TabSheet4, Form->Memo6}};
    // Zero stands for the font the window was built with. It comes first, because the larger font
    // stays set for the rest of the test.
    for (int PixelSize : {0, 16}) {
        if (PixelSize) {
            QFont Large = Form->font();
            Large.setPixelSize(PixelSize);
            Form->setFont(Large);
        }
        for (int Width : {625, 400}) {
            Form->resize(Width, 589);
            for (const auto& [Page, Note] : Pages) {
                SCOPED_TRACE(testing::Message() << Note->objectName().toStdString() << " at " << Width
                                                << " pixels, font " << Note->font().pixelSize());
                // A page is laid out at its real size once it is the current one, so each page is
                // brought to the front before it is measured.
                Form->pgcMain->setCurrentWidget(Page);
                // The resize, the change of page and the note's new height are settled through
                // events, so they need a moment before the numbers are final.
                RunEventsFor(30);
                QAbstractTextDocumentLayout* Layout = Note->document()->documentLayout();
                // The sum starts with the document margin at the top and at the bottom and then
                // adds the height of each block, wrapped lines included.
                qreal TextHeight = 2 * Note->document()->documentMargin();
                int Lines = 0;
                for (QTextBlock Block = Note->document()->begin(); Block.isValid(); Block = Block.next()) {
                    TextHeight += Layout->blockBoundingRect(Block).height();
                    Lines += Block.layout()->lineCount();
                }
                // Each block has at least one line when it has been laid out. A smaller number
                // would mean that the layout is missing and that the height below was computed
                // from nothing.
                EXPECT_GE(Lines, Note->document()->blockCount());
                EXPECT_LE(TextHeight, Note->viewport()->height());
                EXPECT_GE(Note->height(), 49);
                EXPECT_EQ(Note->verticalScrollBar()->maximum(), 0) << "the note never scrolls";
                EXPECT_GE(Note->width(), Page->width() - 1) << "across the page";
            }
        }
    }
}

// The panel's controls, from top to bottom.
std::vector<QWidget*> PanelControls(TForm1& Form) {
    // The panel test compares these controls pairwise and looks for each one inside the panel, so
    // a control added to the panel belongs in this list too.
    return {Form.Button3,
            Form.btnConvert,
            Form.btnView,
            Form.Button4,
            Form.Label4,
            Form.cbxUseColors,
            Form.cbxUseDefaultFont,
            Form.cbxUseTitle,
            Form.cbxWrapHTML,
            Form.CheckBox1,
            Form.cbxProcessFontFace,
            Form.CheckBox7,
            Form.cbxMoreCompatible,
            Form.cbxHyperlinks,
            Form.cbxCloseTags,
            Form.cbxNoISOCodes,
            Form.cbxTextOnly,
            Form.cbxUseCSS,
            Form.cbxUsePar,
            Form.cbxUseTemplate,
            Form.cbxEmbeddedHTML,
            Form.cbxPictures,
            Form.cbxTables,
            Form.Label5,
            Form.Edit1,
            Form.UpDown1,
            Form.CheckBox10,
            Form.Label2,
            Form.ProgressBar1};
}

// At the window's first size the whole panel fits beside the pages; at its
// smallest the panel keeps its width and scrolls, so every control can still
// be reached. Nowhere do two controls overlap or one lie outside the panel.
TEST_F(DemoTest, PanelFitsOrScrollsAtEverySize) {
    ShowQuietly();
    for (const QSize Size : {QSize(625, 589), QSize(400, 420)}) {
        SCOPED_TRACE(testing::Message() << Size.width() << " x " << Size.height());
        Form->resize(Size);
        RunEventsFor(50);
        EXPECT_EQ(Form->size(), Size);
        EXPECT_EQ(Form->TPanel1->width(), 123);
        EXPECT_GE(Form->TPanel1->height(), 536);
        // A scroll area puts its widget into a viewport, so the area is the panel's grandparent.
        // The cast gives null if the nesting changes, and the assertion stops before it is used.
        auto* Column = qobject_cast<QScrollArea*>(Form->TPanel1->parentWidget()->parentWidget());
        ASSERT_NE(Column, nullptr);
        // The panel's minimum of 536 pixels fits beside the pages at a window height of 589 and
        // does not at 420, so the scroll bar is expected at the small size.
        const bool Fits = Size.height() >= 589;
        EXPECT_EQ(Column->verticalScrollBar()->isVisible(), !Fits);
        EXPECT_LE(Column->geometry().bottom(), Form->StatusBar1->geometry().top()) << "above the status line";
        const std::vector<QWidget*> Controls = PanelControls(*Form);
        for (size_t i = 0; i < Controls.size(); ++i) {
            QWidget* Control = Controls[i];
            SCOPED_TRACE(Control->objectName().toStdString());
            // The position is mapped into the panel's coordinates, because pos() would be relative
            // to the direct parent, which need not be the panel.
            const QRect Box(Control->mapTo(Form->TPanel1, QPoint(0, 0)), Control->size());
            EXPECT_TRUE(Control->isVisible());
            EXPECT_TRUE(Form->TPanel1->rect().contains(Box)) << "inside the panel";
            // Starting behind i compares each pair once and keeps a control from being tested
            // against itself.
            for (size_t j = i + 1; j < Controls.size(); ++j)
                EXPECT_FALSE(
                    Box.intersects(QRect(Controls[j]->mapTo(Form->TPanel1, QPoint(0, 0)), Controls[j]->size())))
                    << "overlaps " << Controls[j]->objectName().toStdString();
            // Scrolled to it, the control shows whole.
            Column->verticalScrollBar()->setValue(Box.top());
            // Mapped after the scrolling, so this is where the control now stands in the viewport.
            // When the panel fits, the scroll range is empty, setValue has no effect, and the
            // control must be visible without it.
            const QRect Seen(Control->mapTo(Column->viewport(), QPoint(0, 0)), Control->size());
            EXPECT_TRUE(Column->viewport()->rect().contains(Seen))
                << Seen.y() << "+" << Seen.height() << " in " << Column->viewport()->height() << " at "
                << Column->verticalScrollBar()->value() << "/" << Column->verticalScrollBar()->maximum();
        }
        // The two arrows are cast to a common type because the braces of a range-for need elements
        // of one type.
        for (QWidget* Arrow :
             {static_cast<QWidget*>(Form->UpDown1->UpButton()), static_cast<QWidget*>(Form->UpDown1->DownButton())})
            EXPECT_TRUE(Form->UpDown1->rect().contains(QRect(Arrow->pos(), Arrow->size()))) << "the arrows show whole";
        EXPECT_EQ(Form->ProgressBar1->geometry().bottom(), Form->TPanel1->rect().bottom()) << "at the panel's bottom";
    }
}

// Tab moves the focus on from a note instead of typing into it.
TEST_F(DemoTest, TabLeavesTheNotes) {
    ShowQuietly();
    // hasFocus() is true only in the active window, so the window has to be activated before the
    // focus can be checked.
    Form->activateWindow();
    for (auto [Page, Note] :
         {std::pair<QWidget*, QPlainTextEdit*>{Form->tbsRichEdit, Form->Memo3}, {Form->TabSheet3, Form->Memo5}}) {
        SCOPED_TRACE(Note->objectName().toStdString());
        Form->pgcMain->setCurrentWidget(Page);
        Note->setFocus();
        RunEventsFor(20);
        // Without the focus at the start, the check at the end that the note has lost it would
        // pass for the wrong reason.
        ASSERT_TRUE(Note->hasFocus());
        const QString Before = Note->toPlainText();
        // The event carries the tab character as its text, so a note that accepted tabs as input
        // would insert it and the comparison below would show it.
        QKeyEvent Tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QApplication::sendEvent(Note, &Tab);
        RunEventsFor(20);
        EXPECT_EQ(Note->toPlainText(), Before);
        EXPECT_FALSE(Note->hasFocus());
    }
}

// The open dialog's file-name suggestions close with the dialog.
TEST_F(DemoTest, OpenDialogLeavesNoSuggestionsOnScreen) {
    // The fixture's form has its dialog replaced by a recorder, so a second form is made here that
    // keeps its real one.
    TForm1 Own;  // with the desktop's own dialog
    QCompleter* Completer = Own.openRTF->findChild<QCompleter*>();
    ASSERT_NE(Completer, nullptr);
    bool ShownInDialog = false;
    // ExecuteOpenDialog does not return until the dialog closes. The action is therefore queued
    // beforehand and runs in the dialog's own event loop, where it opens the suggestions and then
    // cancels.
    QTimer::singleShot(0, Own.openRTF, [&] {
        Completer->popup()->show();
        ShownInDialog = Completer->popup()->isVisible();
        Own.openRTF->reject();
    });
    EXPECT_EQ(Own.ExecuteOpenDialog(), "");
    EXPECT_TRUE(ShownInDialog);
    EXPECT_FALSE(Completer->popup()->isVisible());
}

TEST_F(DemoTest, AboutDocumentIsReadFromTheCurrentDirectory) {
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(TARNOCK_SOURCE_DIR "/demo/About Tarnock.rtf"), QStringLiteral("About Tarnock.rtf")));
    // SetUp built the first form before the file was there, so another form is needed to read it.
    MakeForm();
    EXPECT_NE(Form->rtfAbout->Text().find("Tarnock Converter"), std::string::npos);
    EXPECT_EQ(Form->rtfAbout->Text().find("Cannot open file"), std::string::npos);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(DemoTest, OptionBoxesInScreenOrderWithOrdinalsAndStartTicks) {
    // A null Hint stands for a box whose text is not compared; the loop still requires that it has
    // some hint. Option is the converter option the box must carry in its "Ordinal" property.
    struct Box {
        const char* Name;
        const char* Caption;
        const char* Hint;
        bool Ticked;
        TTarnockOption Option;
    };
    const Box Boxes[] = {
        {"cbxUseColors", "UseColors", "Create COLOR tags", true, toUseColors},
        {"cbxUseDefaultFont", "UseDefaultFont", "create a default <FONT> tag", true, toUseDefaultFont},
        {"cbxUseTitle", "UseTitle", "Create a <TITLE> tag", true, toUseTitle},
        {"cbxWrapHTML", "WrapHTML", "Create <HTML> and <BODY> tags", true, toWrapHTML},
        {"CheckBox1", "Optimize", "Reduce HTML file size", true, toOptimize},
        {"cbxProcessFontFace", "ProcessFontFace", "Create <FONT FACE= tags>", true, toProcessFontFace},
        {"CheckBox7", "ProcessFontSize", "Create <Font Size...> tags", true, toProcessFontSize},
        {"cbxMoreCompatible", "MoreCompatible", "Include alternate font names", true, toMoreCompatible},
        {"cbxHyperlinks", "Hyperlinks", "Convert hyperlinks", true, toHyperlinks},
        {"cbxCloseTags", "NoClosingTags", "Do not try to close all tags", true, toNoClosingTags},
        {"cbxNoISOCodes", "NoISOCodes", "Do not use ISO 8859-1 codes", false, toNoISOCodes},
        {"cbxTextOnly", "TextOnly", "Only create TEXT, no  HTML", false, toTextOnly},
        {"cbxUseCSS", "UseCSS", "Use Cascading Style Sheets", false, toUseCSS},
        {"cbxUsePar", "UsePar", "Use <P> tag instead of <BR>", false, toUsePar},
        {"cbxUseTemplate", "UseTemplate", "Process the HTML template", true, toUseTemplate},
        {"cbxEmbeddedHTML", "EmbeddedHTML", "Process embedded HTML commands", true, toEmbeddedHTML},
        {"cbxPictures", "Pictures", "Convert embedded pictures", false, toPictures},
        {"cbxTables", "Tables", nullptr, false, toHTMLTables},
    };
    // The vertical positions compared below need a window that has been laid out, so the form is
    // shown here.
    Form->show();
    Form->Timer1->stop();
    // Starts below zero, so that the first box passes even at the top edge of the panel.
    int LastY = -1;
    TTarnockOptions Ticked;
    for (const Box& B : Boxes) {
        auto* Check = Form->findChild<QCheckBox*>(B.Name);
        ASSERT_NE(Check, nullptr) << B.Name;
        EXPECT_EQ(Check->text(), B.Caption) << B.Name;
        if (B.Hint) {
            EXPECT_EQ(Check->statusTip(), B.Hint) << B.Name;
        }
        EXPECT_FALSE(Check->statusTip().isEmpty()) << B.Name;
        EXPECT_EQ(Check->isChecked(), B.Ticked) << B.Name;
        EXPECT_EQ(Check->property("Ordinal").toInt(), int(B.Option)) << B.Name;
        const int Y = Check->mapTo(Form->TPanel1, QPoint(0, 0)).y();
        EXPECT_GT(Y, LastY) << B.Name << " is out of screen order";
        LastY = Y;
        // Collects the set of options that the ticks stand for. After the loop it must equal the
        // converter's options exactly, so an extra option would be noticed too.
        if (B.Ticked) Ticked = Ticked + B.Option;
    }
    // At creation the ticks went into the converter, the stored options
    // gave way to them, and nothing was converted although Auto Refresh is on.
    EXPECT_EQ(Form->Tarnock1->Options(), Ticked);
    EXPECT_TRUE(Form->Tarnock1->OptionFlag(toOptimize));
    // The table above has no box for this option, so it must be off after the boxes have set the
    // options.
    EXPECT_FALSE(Form->Tarnock1->OptionFlag(toReplaceStrings));
    EXPECT_FALSE(HTMLWritten());
    EXPECT_TRUE(Form->memHTML->Text().empty());
    EXPECT_TRUE(Messages.empty());
}

// ---- Start-up ----------------------------------------------------------------------

TEST_F(DemoTest, StartsWithAFileArgumentByConvertingItAtOnce) {
    WriteFile(Path("input.rtf"), kSmallRTF);
    // The arguments are read when the start-up timer fires, so it is enough to set them before
    // show().
    Form->ParamStrs = {Path("input.rtf")};
    Form->show();
    // The status text is set at the end of a conversion, so waiting for it covers both the timer
    // and the whole run.
    ASSERT_TRUE(WaitUntil([&] { return IsGeneratedStatus(Status()); }));
    EXPECT_EQ(CurrentFileName, Path("input.rtf"));
    EXPECT_EQ(DialogCalls, 0);
    // Unlike "Open", a start with an argument stays on the About page and leaves the title empty.
    EXPECT_EQ(Form->pgcMain->currentWidget(), Form->tbsAbout);
    EXPECT_TRUE(Form->Tarnock1->Title.empty());
    EXPECT_EQ(Form->rtfRTF->Text().substr(0, 6), "{\\rtf1");
    EXPECT_NE(Form->RichEdit1->Text().find("Hello world."), std::string::npos);

    ASSERT_TRUE(HTMLWritten());
    const std::string HTML = ReadFile("tarnock_tmp.html");
    // There is no closing tag to look for, because NoClosingTags is ticked at the start.
    EXPECT_NE(HTML.find("<B>world"), std::string::npos) << HTML;
    EXPECT_NE(HTML.find("Tarnock</font><sup>"), std::string::npos) << "the template is used";
    EXPECT_NE(HTML.find("BGCOLOR=#CCCCCC"), std::string::npos);
    std::string Shown = Form->memHTML->Text();
    while (!Shown.empty() && (Shown.back() == '\n' || Shown.back() == '\r')) Shown.pop_back();
    // The file ends in a line break of two characters that the comparison leaves out; the line
    // breaks at the end of the shown text were removed above for the same reason.
    EXPECT_EQ(HTML.substr(0, HTML.size() - 2), Shown);
    EXPECT_EQ(Caption(), "Convert");
    EXPECT_EQ(Form->ProgressBar1->value(), 100);
    EXPECT_FALSE(Form->Timer1->isActive());
    EXPECT_TRUE(Messages.empty());
}

TEST_F(DemoTest, StartsWithAnEmptyArgumentByDoingNothing) {
    // One empty argument is not the same as no argument: the start-up action runs, finds no name
    // and must not fall back to the dialog.
    Form->ParamStrs = {""};
    Form->show();
    ASSERT_TRUE(WaitUntil([&] { return !Form->Timer1->isActive(); }));
    // The timer has fired by now. The extra time would let a conversion or a dialog show itself if
    // one had been started.
    RunEventsFor(100);
    EXPECT_EQ(DialogCalls, 0);
    EXPECT_FALSE(HTMLWritten());
    EXPECT_TRUE(Form->RichEdit1->Text().empty());
    EXPECT_TRUE(Status().empty());
    EXPECT_EQ(Form->pgcMain->currentWidget(), Form->tbsAbout);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(DemoTest, StartsWithoutArgumentsByAskingForAFile) {
    Form->show();
    QElapsedTimer Clock;
    Clock.start();
    ASSERT_TRUE(WaitUntil([&] { return DialogCalls > 0; }));
    // The timer was started before the clock, so the measured time may fall a little short of the
    // interval of 700 ms.
    EXPECT_GE(Clock.elapsed(), 600);  // the one-time timer, not the show itself
    // Longer than another interval of 700 ms, so a timer that repeats would have called the dialog
    // a second time.
    RunEventsFor(800);
    EXPECT_EQ(DialogCalls, 1);  // once only
    // Cancelled: nothing changes.
    EXPECT_TRUE(CurrentFileName.empty());
    EXPECT_EQ(Form->pgcMain->currentWidget(), Form->tbsAbout);
    EXPECT_TRUE(Status().empty());
    EXPECT_FALSE(HTMLWritten());
}

// ---- Open --------------------------------------------------------------------------

TEST_F(DemoTest, OpenLoadsTheFileIntoBothPagesWithoutConverting) {
    ShowQuietly();
    WriteFile(Path("letter.rtf"), kSmallRTF);
    Open(Path("letter.rtf"));
    EXPECT_EQ(DialogCalls, 1);
    EXPECT_EQ(CurrentFileName, Path("letter.rtf"));
    // "Open" changes to the RichEdit page, which shows that the file was loaded by the user's
    // choice and not at start-up.
    EXPECT_EQ(Form->pgcMain->currentWidget(), Form->tbsRichEdit);
    // The RTF page must return the text exactly, line breaks included, while the RichEdit page is
    // compared by its rendered words.
    EXPECT_EQ(Form->rtfRTF->Text(), kSmallRTF);
    EXPECT_NE(Form->RichEdit1->Text().find("Hello world."), std::string::npos);
    EXPECT_EQ(Form->Tarnock1->Title, "Tarnock conversion of " + Path("letter.rtf"));
    EXPECT_EQ(Status(), Path("letter.rtf"));
    EXPECT_FALSE(HTMLWritten());

    // A file that cannot be read: reported; the rendered page, the title and
    // the status line stay as they were.
    Open(Path("missing.rtf"));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Cannot open file"), std::string::npos) << Errors()[0];
    // The current name already belongs to the file that failed, while the page, the title and the
    // status still belong to the earlier one.
    EXPECT_EQ(CurrentFileName, Path("missing.rtf"));
    EXPECT_NE(Form->RichEdit1->Text().find("Hello world."), std::string::npos);
    EXPECT_EQ(Form->Tarnock1->Title, "Tarnock conversion of " + Path("letter.rtf"));
    EXPECT_EQ(Status(), Path("letter.rtf"));

    // Cancelled: nothing changes.
    Open("");
    EXPECT_EQ(CurrentFileName, Path("missing.rtf"));
    EXPECT_EQ(Errors().size(), 1u);
}

// ---- Options and Auto Refresh --------------------------------------------------

TEST_F(DemoTest, OptionClickConvertsUnderAutoRefreshOnly) {
    ShowQuietly();
    WriteFile(Path("letter.rtf"), kSmallRTF);
    Open(Path("letter.rtf"));

    // The handler converts within the click, so the file and the status can be checked at once
    // without waiting for events.
    Form->cbxUseCSS->click();
    EXPECT_TRUE(Form->Tarnock1->OptionFlag(toUseCSS));
    ASSERT_TRUE(HTMLWritten());
    EXPECT_TRUE(IsGeneratedStatus(Status())) << Status();
    // Under CSS the bold word is written as a span, so a span in the output shows that the changed
    // option was in force for this conversion.
    EXPECT_NE(ReadFile("tarnock_tmp.html").find("<span"), std::string::npos);
    EXPECT_NE(Form->memHTML->Text().find("<span"), std::string::npos);

    // Without Auto Refresh the change waits for the next "Convert".
    Form->CheckBox10->click();
    // The earlier output is removed, so that a file found later can only come from a new
    // conversion.
    QFile::remove(QStringLiteral("tarnock_tmp.html"));
    Form->cbxUseCSS->click();
    // The converter's option follows the box at once; it is the conversion alone that waits.
    EXPECT_FALSE(Form->Tarnock1->OptionFlag(toUseCSS));
    EXPECT_FALSE(HTMLWritten());
    Form->btnConvert->click();
    ASSERT_TRUE(HTMLWritten());
    EXPECT_EQ(ReadFile("tarnock_tmp.html").find("<span"), std::string::npos);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(DemoTest, PicturesAndTablesAreRefusedAndConvertGoesThroughTheFile) {
    ShowQuietly();
    WriteFile(Path("letter.rtf"), kSmallRTF);
    Open(Path("letter.rtf"));
    // This word exists in the rich edit and not in the file, so its presence in the output tells
    // which of the two was converted.
    Form->RichEdit1->append(QStringLiteral("EDITED"));  // an edit the file does not have

    // The refusal is reported, the box stays ticked, nothing is converted.
    Form->cbxPictures->click();
    ASSERT_EQ(Errors(), std::vector<std::string>{"toPictures is unsupported"});
    // The box and the converter disagree from here on: the tick stays while the option is not set,
    // so each further option click meets the refusal again.
    EXPECT_TRUE(Form->cbxPictures->isChecked());
    EXPECT_FALSE(Form->Tarnock1->Options().Contains(toPictures));
    EXPECT_FALSE(HTMLWritten());

    // Options before the refused one in the fixed order still take effect.
    Form->cbxUseCSS->click();
    // The click on UseCSS passes all the boxes to the converter again, and Pictures is refused a
    // second time.
    EXPECT_EQ(Errors().size(), 2u);
    EXPECT_TRUE(Form->Tarnock1->OptionFlag(toUseCSS));
    EXPECT_FALSE(HTMLWritten());

    // Pictures comes before Tables, so its refusal is the one reported.
    Form->cbxTables->click();
    EXPECT_EQ(Errors().back(), "toPictures is unsupported");

    // Convert: the note, then the file on disk, without the edit.
    Messages.clear();
    Form->btnConvert->click();
    // The note is an information message that Errors() would leave out, so the whole list is
    // checked.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Kind, mkInformation);
    EXPECT_EQ(Messages[0].Text, "Using ConvertRTFFile method. Note:\r\nresult does not look good in all browsers.");
    ASSERT_TRUE(HTMLWritten());
    std::string HTML = ReadFile("tarnock_tmp.html");
    EXPECT_NE(HTML.find("Hello"), std::string::npos);
    EXPECT_EQ(HTML.find("EDITED"), std::string::npos);
    EXPECT_TRUE(IsGeneratedStatus(Status()));
    EXPECT_EQ(Caption(), "Convert");

    // Unticking Pictures leaves Tables to be refused; unticking both ends
    // the refusals, and the rich edit with its edit is converted again.
    Messages.clear();
    // This click clears the tick on Pictures. Tables is still ticked and is now the first option
    // to be refused.
    Form->cbxPictures->click();
    EXPECT_EQ(Errors(), std::vector<std::string>{"toHTMLTables is unsupported"});
    Messages.clear();
    Form->cbxTables->click();
    EXPECT_TRUE(Messages.empty());
    // No click on Convert is needed: Auto Refresh is on, and the click that removed the last
    // refused tick also converted.
    HTML = ReadFile("tarnock_tmp.html");
    EXPECT_NE(HTML.find("EDITED"), std::string::npos);
}

// ---- Convert, Stop and failures --------------------------------------------------

TEST_F(DemoTest, ConvertAfterAFailureIsAConversionAgain) {
    ShowQuietly();
    // Pictures ticked and no file opened: the file error is reported.
    Form->cbxPictures->setChecked(true);
    Form->btnConvert->click();
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Cannot open file"), std::string::npos) << Errors()[0];
    EXPECT_FALSE(HTMLWritten());
    // The button says "Convert" again, and the next click converts (the empty
    // rich edit) instead of being taken as a stop request.
    EXPECT_EQ(Caption(), "Convert");
    // setChecked() emits toggled but not clicked, so it does not stand for a user's click on the
    // box, and the conversion below is left to the button.
    Form->cbxPictures->setChecked(false);
    Form->btnConvert->click();
    EXPECT_EQ(Errors().size(), 1u);
    ASSERT_TRUE(HTMLWritten());
    EXPECT_TRUE(IsGeneratedStatus(Status())) << Status();
    EXPECT_NE(Form->memHTML->Text().find("</HTML>"), std::string::npos);

    // A file without the RTF header on the file path: the converter's message.
    WriteFile(Path("plain.rtf"), "just text\r\n");
    Open(Path("plain.rtf"));
    Form->cbxPictures->setChecked(true);
    Form->btnConvert->click();
    // Counts the file error from the start of the test and the new one; the load of the plain file
    // before it added none.
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[1], "Tarnock: RTF header is missing. Conversion aborted.");
    EXPECT_EQ(Caption(), "Convert");
}

// A stop request arrives while a large document converts: by the button, or
// by an option click under Auto Refresh.
class StopTest : public DemoTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StopTest, StopsAtTheNextReportWithAWholeDocument) {
    ShowQuietly();
    // The document must be long enough for the stop to arrive before the end, since the request
    // takes effect at a progress report.
    WriteFile(Path("large.rtf"), LargeRTF(10000));
    Open(Path("large.rtf"));
    // Removes the file name that "Open" put into the status line, so that the indexes below count
    // from the start of the run.
    Statuses.clear();

    // The parameter may name a push button or a check box, so the search uses their common base
    // class.
    QAbstractButton* Trigger = Form->findChild<QAbstractButton*>(GetParam());
    ASSERT_NE(Trigger, nullptr);
    int ProgressAtStop = -1;
    QString CaptionWhileRunning;
    // The click that starts the conversion does not return until the run is over. This action is
    // queued before it and runs when the conversion processes events, which puts the stop request
    // in the middle of the run.
    QTimer::singleShot(0, Trigger, [&] {
        CaptionWhileRunning = Form->btnConvert->text();
        ProgressAtStop = Form->ProgressBar1->value();
        Trigger->click();
    });
    // All checks can follow directly, because the run has ended when click() returns.
    Form->btnConvert->click();

    EXPECT_EQ(CaptionWhileRunning, "Stop");
    EXPECT_EQ(ProgressAtStop, 100) << "the bar is not reset when a conversion starts";
    ASSERT_GE(Statuses.size(), 3u);
    // The request is confirmed at once, but the run goes on to its next report at 10%, stops there
    // and then writes the partial file. The order of the three messages shows that path.
    EXPECT_EQ(Statuses[0], "Conversion stopped by user");
    EXPECT_EQ(Statuses[1], "10% complete");
    EXPECT_TRUE(IsPartialStatus(Statuses[2])) << Statuses[2];
    EXPECT_EQ(Statuses.size(), 3u);
    EXPECT_EQ(Form->ProgressBar1->value(), 10);
    EXPECT_EQ(Caption(), "Convert");
    EXPECT_TRUE(Errors().empty());

    const std::string HTML = ReadFile("tarnock_tmp.html");
    EXPECT_NE(HTML.find("Paragraph 0 "), std::string::npos);
    EXPECT_EQ(HTML.find("END-OF-DOCUMENT"), std::string::npos) << "the result is partial";
    // Nine characters are "</HTML>" with its 7 and a line break with its 2.
    EXPECT_EQ(HTML.substr(HTML.size() - 9), "</HTML>\r\n") << "and still a whole document";
    EXPECT_NE(Form->memHTML->Text().find("</HTML>"), std::string::npos);

    // The next click converts the whole document.
    Form->btnConvert->click();
    // The stop request must not survive its run; a flag left set would cut this conversion short
    // as well.
    EXPECT_NE(ReadFile("tarnock_tmp.html").find("END-OF-DOCUMENT"), std::string::npos);
    EXPECT_EQ(Form->ProgressBar1->value(), 100);
}

// The push button asks for the stop directly, and the check box does so as an option click under
// Auto Refresh.
INSTANTIATE_TEST_SUITE_P(ByButtonOrOption, StopTest, ::testing::Values("btnConvert", "cbxUseColors"));

// After a stop request the caption says "Convert" while the run goes on to
// its next report; a click then must not start a second run on the same
// converter, it is one more stop request.
TEST_F(DemoTest, ClickAfterAStopRequestStartsNoSecondRun) {
    ShowQuietly();
    WriteFile(Path("large.rtf"), LargeRTF(10000));
    Open(Path("large.rtf"));
    Statuses.clear();
    // Both clicks fall into the same pass of events, so the second one arrives while the first run
    // is still on the stack.
    QTimer::singleShot(0, Form.get(), [&] {
        Form->btnConvert->click();
        EXPECT_EQ(Caption(), "Convert");
        Form->btnConvert->click();
    });
    Form->btnConvert->click();

    const std::vector<std::string> Expected = {"Conversion stopped by user", "10% complete"};
    // Three messages as after a single stop: the second request adds none, and a second run would
    // have added its own.
    ASSERT_EQ(Statuses.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(Statuses.begin(), Statuses.begin() + 2), Expected);
    EXPECT_TRUE(IsPartialStatus(Statuses[2])) << Statuses[2];
    const std::string HTML = ReadFile("tarnock_tmp.html");
    EXPECT_EQ(HTML.find("END-OF-DOCUMENT"), std::string::npos);
    EXPECT_EQ(HTML.substr(HTML.size() - 9), "</HTML>\r\n");
    EXPECT_EQ(Caption(), "Convert");
    EXPECT_FALSE(Form->Converting());
}

// A click pressed on "Stop" and released after the run ended was meant to
// stop it: it starts no new conversion. A whole run says nothing of a stop.
TEST_F(DemoTest, StopReleasedAfterTheRunEndedDoesNothing) {
    ShowQuietly();
    // Fewer paragraphs than in the stop tests, since this run goes on to its end, but still enough
    // for the press to arrive while it is running.
    WriteFile(Path("large.rtf"), LargeRTF(3000));
    Open(Path("large.rtf"));
    // A button counts a release as a click when it lies inside its area, so both events use the
    // centre.
    const QPoint Centre = Form->btnConvert->rect().center();
    const QPoint Global = Form->btnConvert->mapToGlobal(Centre);
    bool PressedOnStop = false;
    // Sends the press alone during the run, when the caption reads "Stop". The release follows
    // after the run, when the caption has changed back.
    QTimer::singleShot(0, Form->btnConvert, [&] {
        PressedOnStop = Caption() == "Stop";
        QMouseEvent Press(QEvent::MouseButtonPress, Centre, Global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form->btnConvert, &Press);
    });
    Form->btnConvert->click();
    // If the press had come before or after the run, the rest of the test would prove nothing.
    ASSERT_TRUE(PressedOnStop);
    ASSERT_TRUE(IsGeneratedStatus(Status())) << Status() << ": the run went on to its end";
    // With the output gone, a file that appears after the release would reveal a new conversion.
    ASSERT_TRUE(QFile::remove(QStringLiteral("tarnock_tmp.html")));
    Statuses.clear();

    // On a release the button that changed is the left one, and the set of buttons still held down
    // is empty.
    QMouseEvent Release(QEvent::MouseButtonRelease, Centre, Global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Form->btnConvert, &Release);
    // A conversion that the release had queued, and not started directly, would run in this time.
    RunEventsFor(50);
    EXPECT_FALSE(HTMLWritten()) << "no conversion started";
    EXPECT_TRUE(Statuses.empty());
    EXPECT_EQ(Caption(), "Convert");

    Form->btnConvert->click();  // a click of its own converts
    EXPECT_TRUE(HTMLWritten());
}

// The program runs its event loop; the window is closed in the middle of a
// conversion. The conversion stops first, then the window closes and the
// loop ends as it does when the last window closes.
TEST_F(DemoTest, ClosingDuringAConversionStopsItAndThenEndsTheProgram) {
    // The connection writes to this local variable, so it is disconnected again before the test
    // returns.
    bool LastWindowClosed = false;
    auto Connection = QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] { LastWindowClosed = true; });
    ShowQuietly();
    WriteFile(Path("large.rtf"), LargeRTF(10000));
    Open(Path("large.rtf"));

    bool VisibleAfterClose = false;
    bool ConvertingAtClose = false;
    bool TimedOut = false;
    // Two steps are needed: the outer action runs in the event loop and queues the inner one, then
    // its click starts the conversion. The inner action runs in the events processed by that
    // conversion and closes the window there.
    QTimer::singleShot(0, Form.get(), [&] {
        QTimer::singleShot(0, Form.get(), [&] {
            ConvertingAtClose = Form->Converting();
            Form->close();
            // Read directly after close(): the window must still be visible, because the
            // conversion that uses the form has not returned yet.
            VisibleAfterClose = Form->isVisible();
        });
        Form->btnConvert->click();
    });
    QTimer::singleShot(60000, qApp, [&] {
        TimedOut = true;
        QCoreApplication::quit();
    });
    // The loop ends when the last window has closed, and the result is then 0. The delayed close
    // must therefore be carried out after the stop, or the loop would go on.
    const int Result = QApplication::exec();
    QObject::disconnect(Connection);

    EXPECT_EQ(Result, 0);
    EXPECT_FALSE(TimedOut);
    EXPECT_TRUE(ConvertingAtClose);
    EXPECT_TRUE(VisibleAfterClose) << "the window waits for the conversion";
    EXPECT_TRUE(LastWindowClosed);
    EXPECT_FALSE(Form->isVisible());
    // The form may be destroyed only when no conversion is on the stack any more, and TearDown
    // destroys it next.
    EXPECT_FALSE(Form->Converting());
    const std::string HTML = ReadFile("tarnock_tmp.html");
    EXPECT_EQ(HTML.find("END-OF-DOCUMENT"), std::string::npos) << "the conversion was stopped";
    EXPECT_EQ(HTML.substr(HTML.size() - 9), "</HTML>\r\n");
    EXPECT_TRUE(Errors().empty());
}

// ---- Tab width ----------------------------------------------------------------------

TEST_F(DemoTest, TabWidthFollowsTheEditAndTheArrows) {
    // The cases run in this order on one form. 20 ends at the upper limit of 16, "abc" follows a
    // width of 16 and leaves it so, and the last case, 7, is where the arrows start.
    const std::pair<const char*, int> Cases[] = {
        {"3", 3}, {"16", 16}, {"20", 16}, {"abc", 16}, {"-1", 0}, {"", 0}, {"7", 7},
    };
    for (const auto& [Text, Width] : Cases) {
        Form->Edit1->setText(QString::fromLatin1(Text));
        EXPECT_EQ(Form->Tarnock1->TabWidth, Width) << '"' << Text << '"';
    }
    // The arrow changes the text of the edit, and the converter's width follows from there, so
    // both are checked.
    Form->UpDown1->UpButton()->click();
    EXPECT_EQ(Form->Edit1->text(), "8");
    EXPECT_EQ(Form->Tarnock1->TabWidth, 8);
    Form->Edit1->setText(QStringLiteral("16"));
    // 16 is the highest width. The arrow must stay there and not begin again at 0, just as the
    // down arrow stays at 0 below.
    Form->UpDown1->UpButton()->click();  // no wrap
    EXPECT_EQ(Form->Tarnock1->TabWidth, 16);
    Form->Edit1->setText(QStringLiteral("0"));
    Form->UpDown1->DownButton()->click();
    EXPECT_EQ(Form->Edit1->text(), "0");

    // The converter writes that many non-breaking spaces for a tab.
    ShowQuietly();
    WriteFile(Path("tabs.rtf"), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\plain A\\tab B\\par\r\n}");
    Open(Path("tabs.rtf"));
    // The width is changed after the file was opened, so it has to be applied when converting and
    // not when loading.
    Form->Edit1->setText(QStringLiteral("3"));
    Form->btnConvert->click();
    EXPECT_NE(ReadFile("tarnock_tmp.html").find("A&nbsp;&nbsp;&nbsp;B"), std::string::npos)
        << ReadFile("tarnock_tmp.html");
}

// ---- View, the link and the hints ------------------------------------------------

TEST_F(DemoTest, ViewAndTheLinkGoToTheDesktop) {
    Form->show();
    Form->Timer1->stop();
    // View before any conversion: the address is handed over all the same.
    Form->btnView->click();
    // Asserted because the next line reads the first entry.
    ASSERT_EQ(Urls.size(), 1u);
    // The expected address is built from an absolute path, because a browser does not share the
    // program's working directory.
    EXPECT_EQ(Urls[0], QUrl::fromLocalFile(QDir(Dir.path()).absoluteFilePath(QStringLiteral("tarnock_tmp.html"))));

    // Label2 is a label and not a button, so there is no click() to call. A release of the left
    // button on it is sent directly.
    QMouseEvent Release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2),
                        Form->Label2->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form->Label2, &Release);
    ASSERT_EQ(Urls.size(), 2u);
    // Without a stored setting the link leads to a local file, and the hint of the label shows the
    // same address.
    EXPECT_TRUE(Urls[1].isLocalFile());
    EXPECT_TRUE(Urls[1].toLocalFile().endsWith(QStringLiteral("/README.md"))) << Urls[1].toString().toStdString();
    EXPECT_EQ(Urls[1].toString(), Form->Label2->toolTip());

    // The address is a setting.
    QSettings(QStringLiteral("Tarnock"), QStringLiteral("Tarnock Converter"))
        .setValue(QStringLiteral("MakerPage"), QStringLiteral("https://example.org/maker"));
    // The setting was changed while the form was open, so the address must be read at the click
    // and not kept from the start.
    QCoreApplication::sendEvent(Form->Label2, &Release);
    // The settings folder is shared by all tests, and a failing ASSERT returns at once. The key is
    // therefore removed before the checks.
    QSettings(QStringLiteral("Tarnock"), QStringLiteral("Tarnock Converter")).remove(QStringLiteral("MakerPage"));
    ASSERT_EQ(Urls.size(), 3u);
    EXPECT_EQ(Urls[2], QUrl(QStringLiteral("https://example.org/maker")));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(DemoTest, HintsGoToTheStatusLine) {
    Form->show();
    Form->Timer1->stop();
    // The event is sent to the button directly, so the test does not depend on where the real
    // pointer is.
    QEnterEvent Enter(QPointF(2, 2), QPointF(2, 2), Form->btnView->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(Form->btnView, &Enter);
    EXPECT_EQ(Status(), "View in Browser");
    EXPECT_EQ(Form->ApplicationHint(), "View in Browser");
    QEvent Leave(QEvent::Leave);
    QCoreApplication::sendEvent(Form->btnView, &Leave);
    // Leaving the button clears the line, so a hint does not stay behind for a control that is no
    // longer under the pointer.
    EXPECT_EQ(Status(), "");
    // Only the long part of a two-part hint.
    Form->SetApplicationHint("short|the long part");
    EXPECT_EQ(Status(), "the long part");
}

}  // namespace
